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
      {"--json", false},      {"--id", true},         {"--page-size", true}, {"--page", true},
      {"--sql", false},       {"--tick", true},       {"--include", true},   {"--exclude", true},
      {"--deleted", false},   {"--not-deleted", false}, {"--min-size", true}, {"--max-size", true},
      {"--created", true},    {"--changed", true},    {"--accessed", true},  {"--folder", true},
      {"--folder-id", true},  {"--subfolders", false},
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
      return paging + QSet<QString>{"--include", "--exclude", "--deleted", "--not-deleted", "--min-size",
                                    "--max-size", "--created", "--changed", "--accessed", "--folder",
                                    "--folder-id", "--subfolders"};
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
    {"info", TCommand::Info},     {"ls", TCommand::List},         {"tick", TCommand::Tick},
    {"comment", TCommand::Comment}, {"find", TCommand::Find},     {"search", TCommand::Search},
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
    throw usage(aName + " needs a whole number from " + QString::number(aMinimum) + " to " +
                QString::number(aMaximum) + ", not " + quoted(aText));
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

}  // namespace

TCommandLine TCommandLine::Parse(const QStringList& aArgs) {
  TCommandLine line;
  const qsizetype end = aArgs.indexOf(QStringLiteral("--"));
  const QStringList beforeEnd = end < 0 ? aArgs : aArgs.mid(0, end);
  if (beforeEnd.contains(QStringLiteral("--help")) || beforeEnd.contains(QStringLiteral("-h"))) {
    line.help = true;
    return line;
  }

  // Options may stand anywhere; "--" ends them.
  QStringList positional;
  QList<TOption> options;
  QSet<QString> seen;
  for (qsizetype i = 0; i < aArgs.size(); ++i) {
    const QString& arg = aArgs[i];
    if (i == end) {
      positional += aArgs.mid(i + 1);
      break;
    }
    if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
      positional << arg;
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
      if (i + 1 >= aArgs.size() || i + 1 == end) throw usage(name + " needs a value");
      value = aArgs[++i];
    }
    if (!*known && value) throw usage(name + " takes no value");
    const bool repeatable = name == QLatin1String("--include") || name == QLatin1String("--exclude");
    if (!repeatable && seen.contains(name)) throw usage(name + " is given twice");
    seen.insert(name);
    options.append({name, value.value_or(QString())});
  }

  if (positional.isEmpty()) throw usage(QStringLiteral("no command given"));
  const QString commandName = positional.takeFirst();
  bool knownCommand = false;
  for (const TCommandName& c : kCommands)
    if (commandName == QLatin1String(c.name)) {
      line.command = c.command;
      knownCommand = true;
    }
  if (!knownCommand) throw usage("unknown command " + quoted(commandName));

  const QSet<QString> allowed = OptionsOf(line.command) + QSet<QString>{QStringLiteral("--json")};
  for (const TOption& option : options)
    if (!allowed.contains(option.name)) throw usage(option.name + " does not go with " + commandName);

  for (const TOption& option : options) {
    const QString& name = option.name;
    const QString& value = option.value;
    if (name == QLatin1String("--json")) {
      line.format = TOutputFormat::Json;
    } else if (name == QLatin1String("--id")) {
      line.item.id = parseId(name, value);
    } else if (name == QLatin1String("--page-size")) {
      line.pageSize = int(parseCount(name, value, 0, std::numeric_limits<int>::max()));
    } else if (name == QLatin1String("--page")) {
      line.page = parseCount(name, value, 1, std::numeric_limits<qint64>::max());
    } else if (name == QLatin1String("--sql")) {
      line.sqlOnly = true;
    } else if (name == QLatin1String("--tick")) {
      line.tickMatches = true;
      line.state = parseState(name, value);
    } else if (name == QLatin1String("--include")) {
      line.criteria.includeNames += SearchQueryBuilder::SplitNamePatterns(value);
    } else if (name == QLatin1String("--exclude")) {
      line.criteria.excludeNames += SearchQueryBuilder::SplitNamePatterns(value);
    } else if (name == QLatin1String("--deleted")) {
      line.criteria.deleted = TDeletedFilter::DeletedFiles;
    } else if (name == QLatin1String("--not-deleted")) {
      line.criteria.deleted = TDeletedFilter::NotDeletedFiles;
    } else if (name == QLatin1String("--min-size")) {
      parseSize(name, value, line.criteria.minSizeText, line.criteria.minSizeUnit);
      line.criteria.useSize = true;
    } else if (name == QLatin1String("--max-size")) {
      parseSize(name, value, line.criteria.maxSizeText, line.criteria.maxSizeUnit);
      line.criteria.useSize = true;
    } else if (name == QLatin1String("--created")) {
      line.criteria.dateRanges.push_back(parseRange(name, value, TDateType::dtCreate));
    } else if (name == QLatin1String("--changed")) {
      line.criteria.dateRanges.push_back(parseRange(name, value, TDateType::dtUpdate));
    } else if (name == QLatin1String("--accessed")) {
      line.criteria.dateRanges.push_back(parseRange(name, value, TDateType::dtAccess));
    } else if (name == QLatin1String("--folder")) {
      line.searchFolder = TItemName{value, std::nullopt};
    } else if (name == QLatin1String("--folder-id")) {
      line.searchFolder = TItemName{QString(), parseId(name, value)};
    }
  }
  if (seen.contains(QStringLiteral("--deleted")) && seen.contains(QStringLiteral("--not-deleted")))
    throw usage(QStringLiteral("--deleted and --not-deleted exclude each other"));
  if (seen.contains(QStringLiteral("--folder")) && seen.contains(QStringLiteral("--folder-id")))
    throw usage(QStringLiteral("--folder and --folder-id exclude each other"));
  if (seen.contains(QStringLiteral("--subfolders")) && !line.searchFolder)
    throw usage(QStringLiteral("--subfolders needs --folder or --folder-id"));
  if (line.tickMatches && line.sqlOnly) throw usage(QStringLiteral("--tick and --sql exclude each other"));
  // --tick stores the tick on every match, not on one page: paging it would mislead.
  if (line.tickMatches && (seen.contains(QStringLiteral("--page")) || seen.contains(QStringLiteral("--page-size"))))
    throw usage(QStringLiteral("--tick ticks every match; it takes no --page or --page-size"));

  // The window's name group is ticked exactly when a list holds an entry.
  line.criteria.useName = !line.criteria.includeNames.isEmpty() || !line.criteria.excludeNames.isEmpty();
  line.criteria.useDate = !line.criteria.dateRanges.empty();
  if (line.searchFolder)
    line.criteria.folder = seen.contains(QStringLiteral("--subfolders")) ? TFolderScope::SelectedFolderAndSubfolders
                                                                         : TFolderScope::SelectedFolder;

  // The positional arguments after the command.
  const bool byId = line.item.id.has_value();
  auto expect = [&](const QString& aForm, qsizetype aCount) {
    if (positional.size() < aCount) throw usage(commandName + " needs " + aForm);
    if (positional.size() > aCount) throw usage("too many arguments for " + commandName + ": " + aForm);
  };
  switch (line.command) {
    case TCommand::Info:
    case TCommand::Search:
    case TCommand::Export:
      expect(QStringLiteral("REPORT"), 1);
      break;
    case TCommand::List:
      if (byId) {
        expect(QStringLiteral("REPORT (the folder is given by --id)"), 1);
      } else {
        if (positional.size() > 2) throw usage("too many arguments for ls: REPORT [FOLDER]");
        expect(QStringLiteral("REPORT [FOLDER]"), qMax<qsizetype>(positional.size(), 1));
        if (positional.size() == 2) line.item.path = positional[1];
      }
      break;
    case TCommand::Tick:
      expect(byId ? QStringLiteral("REPORT checked|unchecked (the item is given by --id)")
                  : QStringLiteral("REPORT ITEM checked|unchecked"),
             byId ? 2 : 3);
      if (!byId) line.item.path = positional[1];
      line.state = parseState(QStringLiteral("the state"), positional.last());
      break;
    case TCommand::Comment:
      expect(byId ? QStringLiteral("REPORT TEXT (the item is given by --id)") : QStringLiteral("REPORT ITEM TEXT"),
             byId ? 2 : 3);
      if (!byId) line.item.path = positional[1];
      line.text = positional.last();
      break;
    case TCommand::Find:
      expect(QStringLiteral("REPORT PATTERNS"), 2);
      line.text = positional[1];
      if (line.text.isEmpty()) throw usage(QStringLiteral("find needs at least one character of PATTERNS"));
      break;
  }
  line.report = positional.first();
  if (line.report.isEmpty()) throw usage(QStringLiteral("the report path is empty"));
  return line;
}
