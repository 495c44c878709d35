#include "cli/TCommandLine.h"

#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <limits>

#include "search/SearchQueryBuilder.h"

namespace {

EUsageError usage(const QString& aMessage) { return EUsageError(aMessage.toStdString()); }

QString quoted(const QString& aText) { return QLatin1Char('"') + aText + QLatin1Char('"'); }

// Every option of the program and whether it takes a value.
const QMap<QString, bool>& KnownOptions() {
  static const QMap<QString, bool> options{
      {"--json", false},     {"--id", true},           {"--page-size", true}, {"--page", true},
      {"--sql", false},      {"--tick", true},         {"--include", true},   {"--exclude", true},
      {"--deleted", false},  {"--not-deleted", false}, {"--min-size", true},  {"--max-size", true},
      {"--created", true},   {"--changed", true},      {"--accessed", true},  {"--folder", true},
      {"--folder-id", true}, {"--subfolders", false},
  };
  return options;
}

// The options each command accepts besides --json.
QSet<QString> OptionsOf(TCommand aCommand) {
  const QSet<QString> paging{"--page-size", "--page", "--sql", "--tick"};
  switch (aCommand) {
    case TCommand::List:
    case TCommand::Tick:
    case TCommand::Comment:
      return {"--id"};
    case TCommand::Find:
      return paging;
    case TCommand::Search:
      return paging + QSet<QString>{"--include",  "--exclude",  "--deleted",   "--not-deleted",
                                    "--min-size", "--max-size", "--created",   "--changed",
                                    "--accessed", "--folder",   "--folder-id", "--subfolders"};
    case TCommand::Info:
    case TCommand::Export:
      break;
  }
  return {};
}

struct TCommandName {
  const char* name;
  TCommand command;
};
constexpr TCommandName kCommands[] = {
    {"info", TCommand::Info},       {"ls", TCommand::List},   {"tick", TCommand::Tick},
    {"comment", TCommand::Comment}, {"find", TCommand::Find}, {"search", TCommand::Search},
    {"export", TCommand::Export},
};

struct TOption {
  QString name;
  QString value;
};

qint64 parseId(const QString& aName, const QString& aText) {
  bool ok = false;
  const qint64 value = aText.toLongLong(&ok, 10);
  if (!ok) throw usage(aName + " needs a whole number, not " + quoted(aText));
  return value;
}

qint64 parseCount(const QString& aName, const QString& aText, qint64 aMinimum, qint64 aMaximum) {
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  bool ok = digits.match(aText).hasMatch();
  const qint64 value = ok ? aText.toLongLong(&ok, 10) : 0;
  if (!ok || value < aMinimum || value > aMaximum)
    throw usage(aName + " needs a whole number from " + QString::number(aMinimum) + " to " + QString::number(aMaximum) +
                ", not " + quoted(aText));
  return value;
}

TCheckState parseState(const QString& aWhat, const QString& aText) {
  if (aText == QLatin1String("checked")) return TCheckState::csCheckedNormal;
  if (aText == QLatin1String("unchecked")) return TCheckState::csUncheckedNormal;
  throw usage(aWhat + " must be checked or unchecked, not " + quoted(aText));
}

// A size bound: digits with an optional unit B, KB, MB or GB (any letter
// case); without a unit the number counts bytes.
void parseSize(const QString& aName, const QString& aText, QString& aDigits, TSizeUnit& aUnit) {
  static const QRegularExpression form(QStringLiteral("^([0-9]+)\\s*([KMG]?B)?$"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = form.match(aText);
  bool ok = match.hasMatch();
  if (ok) match.captured(1).toLongLong(&ok, 10);
  if (!ok) throw usage(aName + " needs a size such as 500, 10KB, 3MB or 2GB, not " + quoted(aText));
  aDigits = match.captured(1);
  const QString unit = match.captured(2).toUpper();
  aUnit = unit == QLatin1String("KB")   ? TSizeUnit::KB
          : unit == QLatin1String("MB") ? TSizeUnit::MB
          : unit == QLatin1String("GB") ? TSizeUnit::GB
                                        : TSizeUnit::Byte;
}

QDate parseDay(const QString& aName, const QString& aText) {
  static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
  const QDate day = form.match(aText).hasMatch() ? QDate::fromString(aText, QStringLiteral("yyyy-MM-dd")) : QDate();
  if (!day.isValid()) throw usage(aName + " needs days as YYYY-MM-DD, not " + quoted(aText));
  return day;
}

TStartEndDate parseRange(const QString& aName, const QString& aText, TDateType aType) {
  const qsizetype dots = aText.indexOf(QLatin1String(".."));
  if (dots < 0) throw usage(aName + " needs a range FROM..TO, such as 2024-01-01..2024-12-31, not " + quoted(aText));
  return TStartEndDate(parseDay(aName, aText.left(dots)), parseDay(aName, aText.mid(dots + 2)), aType);
}

// The arguments sorted: options with their values, the positional
// arguments, and the names of the options seen. Options may stand anywhere;
// "--" ends them.
struct TArguments {
  QStringList positional;
  QList<TOption> options;
  QSet<QString> seen;
};

TArguments splitArguments(const QStringList& aArgs, qsizetype aEnd) {
  TArguments args;
  for (qsizetype i = 0; i < aArgs.size(); ++i) {
    const QString& arg = aArgs[i];
    if (i == aEnd) {
      args.positional += aArgs.mid(i + 1);
      break;
    }
    if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
      args.positional << arg;
      continue;
    }
    QString name = arg;
    std::optional<QString> value;
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    if (arg.startsWith(QLatin1String("--")) && eq > 2) {
      name = arg.left(eq);
      value = arg.mid(eq + 1);
    }
    const auto known = KnownOptions().constFind(name);
    if (known == KnownOptions().constEnd()) throw usage("unknown option " + arg);
    if (*known && !value) {
      if (i + 1 >= aArgs.size() || i + 1 == aEnd) throw usage(name + " needs a value");
      value = aArgs[++i];
    }
    if (!*known && value) throw usage(name + " takes no value");
    const bool repeatable = name == QLatin1String("--include") || name == QLatin1String("--exclude");
    if (!repeatable && args.seen.contains(name)) throw usage(name + " is given twice");
    args.seen.insert(name);
    args.options.append({name, value.value_or(QString())});
  }
  return args;
}

// Takes the command's name from the positional arguments into aLine.
QString takeCommand(TCommandLine& aLine, QStringList& aPositional) {
  if (aPositional.isEmpty()) throw usage(QStringLiteral("no command given"));
  const QString commandName = aPositional.takeFirst();
  bool knownCommand = false;
  for (const TCommandName& c : kCommands)
    if (commandName == QLatin1String(c.name)) {
      aLine.command = c.command;
      knownCommand = true;
    }
  if (!knownCommand) throw usage("unknown command " + quoted(commandName));
  return commandName;
}

void checkOptionsOfCommand(const QList<TOption>& aOptions, TCommand aCommand, const QString& aCommandName) {
  const QSet<QString> allowed = OptionsOf(aCommand) + QSet<QString>{QStringLiteral("--json")};
  for (const TOption& option : aOptions)
    if (!allowed.contains(option.name)) throw usage(option.name + " does not go with " + aCommandName);
}

void applyOption(TCommandLine& aLine, const TOption& aOption) {
  const QString& name = aOption.name;
  const QString& value = aOption.value;
  if (name == QLatin1String("--json")) {
    aLine.format = TOutputFormat::Json;
  } else if (name == QLatin1String("--id")) {
    aLine.item.id = parseId(name, value);
  } else if (name == QLatin1String("--page-size")) {
    aLine.pageSize = int(parseCount(name, value, 0, std::numeric_limits<int>::max()));
  } else if (name == QLatin1String("--page")) {
    aLine.page = parseCount(name, value, 1, std::numeric_limits<qint64>::max());
  } else if (name == QLatin1String("--sql")) {
    aLine.sqlOnly = true;
  } else if (name == QLatin1String("--tick")) {
    aLine.tickMatches = true;
    aLine.state = parseState(name, value);
  } else if (name == QLatin1String("--include")) {
    aLine.criteria.includeNames += SearchQueryBuilder::SplitNamePatterns(value);
  } else if (name == QLatin1String("--exclude")) {
    aLine.criteria.excludeNames += SearchQueryBuilder::SplitNamePatterns(value);
  } else if (name == QLatin1String("--deleted")) {
    aLine.criteria.deleted = TDeletedFilter::DeletedFiles;
  } else if (name == QLatin1String("--not-deleted")) {
    aLine.criteria.deleted = TDeletedFilter::NotDeletedFiles;
  } else if (name == QLatin1String("--min-size")) {
    parseSize(name, value, aLine.criteria.minSizeText, aLine.criteria.minSizeUnit);
    aLine.criteria.useSize = true;
  } else if (name == QLatin1String("--max-size")) {
    parseSize(name, value, aLine.criteria.maxSizeText, aLine.criteria.maxSizeUnit);
    aLine.criteria.useSize = true;
  } else if (name == QLatin1String("--created")) {
    aLine.criteria.dateRanges.push_back(parseRange(name, value, TDateType::dtCreate));
  } else if (name == QLatin1String("--changed")) {
    aLine.criteria.dateRanges.push_back(parseRange(name, value, TDateType::dtUpdate));
  } else if (name == QLatin1String("--accessed")) {
    aLine.criteria.dateRanges.push_back(parseRange(name, value, TDateType::dtAccess));
  } else if (name == QLatin1String("--folder")) {
    aLine.searchFolder = TItemName{value, std::nullopt};
  } else if (name == QLatin1String("--folder-id")) {
    aLine.searchFolder = TItemName{QString(), parseId(name, value)};
  }
}

// Options that exclude or need each other.
void checkCombinations(const TCommandLine& aLine, const QSet<QString>& aSeen) {
  if (aSeen.contains(QStringLiteral("--deleted")) && aSeen.contains(QStringLiteral("--not-deleted")))
    throw usage(QStringLiteral("--deleted and --not-deleted exclude each other"));
  if (aSeen.contains(QStringLiteral("--folder")) && aSeen.contains(QStringLiteral("--folder-id")))
    throw usage(QStringLiteral("--folder and --folder-id exclude each other"));
  if (aSeen.contains(QStringLiteral("--subfolders")) && !aLine.searchFolder)
    throw usage(QStringLiteral("--subfolders needs --folder or --folder-id"));
  if (aLine.tickMatches && aLine.sqlOnly) throw usage(QStringLiteral("--tick and --sql exclude each other"));
  // --tick stores the tick on every match, not on one page: paging it would mislead.
  if (aLine.tickMatches && (aSeen.contains(QStringLiteral("--page")) || aSeen.contains(QStringLiteral("--page-size"))))
    throw usage(QStringLiteral("--tick ticks every match; it takes no --page or --page-size"));
}

// What the search window would tick and choose for the criteria given.
void completeCriteria(TCommandLine& aLine, const QSet<QString>& aSeen) {
  // The window's name group is ticked exactly when a list holds an entry.
  aLine.criteria.useName = !aLine.criteria.includeNames.isEmpty() || !aLine.criteria.excludeNames.isEmpty();
  aLine.criteria.useDate = !aLine.criteria.dateRanges.empty();
  if (aLine.searchFolder)
    aLine.criteria.folder = aSeen.contains(QStringLiteral("--subfolders")) ? TFolderScope::SelectedFolderAndSubfolders
                                                                           : TFolderScope::SelectedFolder;
}

// The positional arguments after the command, by the command's form.
void readPositional(TCommandLine& aLine, const QStringList& aPositional, const QString& aCommandName) {
  const bool byId = aLine.item.id.has_value();
  auto expect = [&](const QString& aForm, qsizetype aCount) {
    if (aPositional.size() < aCount) throw usage(aCommandName + " needs " + aForm);
    if (aPositional.size() > aCount) throw usage("too many arguments for " + aCommandName + ": " + aForm);
  };
  switch (aLine.command) {
    case TCommand::Info:
    case TCommand::Search:
    case TCommand::Export:
      expect(QStringLiteral("REPORT"), 1);
      break;
    case TCommand::List:
      if (byId) {
        expect(QStringLiteral("REPORT (the folder is given by --id)"), 1);
      } else {
        if (aPositional.size() > 2) throw usage("too many arguments for ls: REPORT [FOLDER]");
        expect(QStringLiteral("REPORT [FOLDER]"), qMax<qsizetype>(aPositional.size(), 1));
        if (aPositional.size() == 2) aLine.item.path = aPositional[1];
      }
      break;
    case TCommand::Tick:
      expect(byId ? QStringLiteral("REPORT checked|unchecked (the item is given by --id)")
                  : QStringLiteral("REPORT ITEM checked|unchecked"),
             byId ? 2 : 3);
      if (!byId) aLine.item.path = aPositional[1];
      aLine.state = parseState(QStringLiteral("the state"), aPositional.last());
      break;
    case TCommand::Comment:
      expect(byId ? QStringLiteral("REPORT TEXT (the item is given by --id)") : QStringLiteral("REPORT ITEM TEXT"),
             byId ? 2 : 3);
      if (!byId) aLine.item.path = aPositional[1];
      aLine.text = aPositional.last();
      break;
    case TCommand::Find:
      expect(QStringLiteral("REPORT PATTERNS"), 2);
      aLine.text = aPositional[1];
      if (aLine.text.isEmpty()) throw usage(QStringLiteral("find needs at least one character of PATTERNS"));
      break;
  }
  aLine.report = aPositional.first();
  if (aLine.report.isEmpty()) throw usage(QStringLiteral("the report path is empty"));
}

}  // namespace

TCommandLine TCommandLine::Parse(const QStringList& aArgs) {
  TCommandLine line;
  const qsizetype end = aArgs.indexOf(QStringLiteral("--"));
  const QStringList beforeEnd = end < 0 ? aArgs : aArgs.mid(0, end);
  if (beforeEnd.contains(QStringLiteral("--help")) || beforeEnd.contains(QStringLiteral("-h"))) {
    line.help = true;
    return line;
  }
  TArguments args = splitArguments(aArgs, end);
  const QString commandName = takeCommand(line, args.positional);
  checkOptionsOfCommand(args.options, line.command, commandName);
  for (const TOption& option : args.options) applyOption(line, option);
  checkCombinations(line, args.seen);
  completeCriteria(line, args.seen);
  readPositional(line, args.positional, commandName);
  return line;
}
