#include "tools/TMakeReportCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QSet>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "common/NativePath.h"

namespace {

std::invalid_argument badArgument(const QString& aMessage) { return std::invalid_argument(aMessage.toStdString()); }

qint64 parseCount(const QString& aName, const QString& aText) {
  bool ok = false;
  const qint64 value = aText.toLongLong(&ok, 10);
  if (!ok || value < 0) throw badArgument(aName + " needs a whole number of 0 or more, not \"" + aText + "\"");
  return value;
}

// Removes the files it names when it goes out of scope, unless released.
class TRemoveOnExit {
public:
  void Add(const QString& aPath) { fPaths << aPath; }
  void Release(const QString& aPath) { fPaths.removeAll(aPath); }
  ~TRemoveOnExit() {
    for (const QString& path : fPaths) NativePath::Remove(path);
  }

private:
  QStringList fPaths;
};

// A file name beside aPath that is not taken yet.
QString temporaryBeside(const QString& aPath) {
  for (int n = 0;; ++n) {
    const QString candidate = QStringLiteral("%1.%2-%3.unpacked.tmp").arg(aPath).arg(qint64(::getpid())).arg(n);
    if (!NativePath::Exists(candidate)) return candidate;
  }
}

}  // namespace

const char* TMakeReportCommand::UsageText() {
  return "Usage: kestrel-make-report OUT.orcarep (--from-dir DIR | --entries N) [options]\n"
         "\n"
         "Builds a Kestrel Viewer report: an SQLite database with the tables\n"
         "struct_drive_table and information, plain or packed as one zlib stream.\n"
         "\n"
         "Where the entries come from (exactly one):\n"
         "  --from-dir DIR      walk the folder tree DIR; DIR plays the drive's root.\n"
         "                      Symbolic links are not followed, unreadable entries\n"
         "                      are skipped.\n"
         "  --entries N         make up N entries (rows) in a plausible hierarchy.\n"
         "\n"
         "Options:\n"
         "  --big-folder M      with --entries: the top-level folder \"big\" holds M\n"
         "                      files; the folder and its files count towards N.\n"
         "  --deleted-share F   mark about the share F (0 to 1) of the entries as\n"
         "                      deleted (default 0).\n"
         "  --seed S            seed of the made-up entries and of the deleted marks\n"
         "                      (default 1); the same seed gives the same rows.\n"
         "  --version V         the \"version\" information item (default 1); a whole\n"
         "                      number is stored as an integer, anything else as text.\n"
         "  --no-version        write no \"version\" item.\n"
         "  --pack              write OUT as a zlib stream (RFC 1950) of the database,\n"
         "                      as reports are delivered; otherwise OUT is the plain\n"
         "                      database.\n"
         "  --level L           zlib level 0 to 9 for --pack (0 stores; default 6).\n"
         "  --help              show this text.\n"
         "\n"
         "Options take their value as the next argument or after '=' (--seed=7).\n"
         "An existing OUT is replaced. Exit status: 0 done, 1 bad arguments,\n"
         "2 the report could not be written.\n";
}

TMakeReportCommand::TMakeReportCommand(const QStringList& aArgs) {
  if (aArgs.contains(QStringLiteral("--help")) || aArgs.contains(QStringLiteral("-h"))) {
    fHelp = true;
    return;
  }
  QSet<QString> seen;
  bool haveEntries = false, haveDirectory = false, haveBigFolder = false, haveLevel = false;
  for (qsizetype i = 0; i < aArgs.size(); ++i) {
    const QString& arg = aArgs[i];
    if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
      if (!fOutput.isEmpty()) throw badArgument("more than one output file: \"" + fOutput + "\" and \"" + arg + "\"");
      fOutput = arg;
      continue;
    }
    QString name = arg, inlineValue;
    bool hasInlineValue = false;
    const qsizetype eq = arg.indexOf(QLatin1Char('='));
    if (arg.startsWith(QLatin1String("--")) && eq > 2) {
      name = arg.left(eq);
      inlineValue = arg.mid(eq + 1);
      hasInlineValue = true;
    }
    if (seen.contains(name)) throw badArgument(name + " is given twice");
    seen.insert(name);
    const auto value = [&]() -> QString {
      if (hasInlineValue) return inlineValue;
      if (i + 1 >= aArgs.size()) throw badArgument(name + " needs a value");
      return aArgs[++i];
    };
    const auto noValue = [&]() {
      if (hasInlineValue) throw badArgument(name + " takes no value");
    };

    if (name == QLatin1String("--from-dir")) {
      fOptions.source = TReportGeneratorOptions::TSource::Directory;
      fOptions.directory = value();
      if (fOptions.directory.isEmpty()) throw badArgument("--from-dir needs a folder");
      haveDirectory = true;
    } else if (name == QLatin1String("--entries")) {
      fOptions.entries = parseCount(name, value());
      haveEntries = true;
    } else if (name == QLatin1String("--big-folder")) {
      fOptions.bigFolderFiles = parseCount(name, value());
      if (fOptions.bigFolderFiles == 0) throw badArgument("--big-folder needs at least 1 file");
      haveBigFolder = true;
    } else if (name == QLatin1String("--deleted-share")) {
      const QString text = value();
      bool ok = false;
      fOptions.deletedShare = text.toDouble(&ok);
      if (!ok || !(fOptions.deletedShare >= 0.0 && fOptions.deletedShare <= 1.0))
        throw badArgument("--deleted-share needs a number from 0 to 1, not \"" + text + "\"");
    } else if (name == QLatin1String("--seed")) {
      const QString text = value();
      bool ok = false;
      fOptions.seed = text.toULongLong(&ok, 10);
      if (!ok) throw badArgument("--seed needs a whole number of 0 or more, not \"" + text + "\"");
    } else if (name == QLatin1String("--version")) {
      fOptions.version = value();
      if (fOptions.version->isEmpty()) throw badArgument("--version needs a value");
    } else if (name == QLatin1String("--no-version")) {
      noValue();
      fOptions.version.reset();
    } else if (name == QLatin1String("--pack")) {
      noValue();
      fPack = true;
    } else if (name == QLatin1String("--level")) {
      const QString text = value();
      bool ok = false;
      fLevel = text.toInt(&ok, 10);
      if (!ok || fLevel < 0 || fLevel > 9)
        throw badArgument("--level needs a number from 0 to 9, not \"" + text + "\"");
      haveLevel = true;
    } else {
      throw badArgument("unknown option " + arg);
    }
  }

  if (fOutput.isEmpty()) throw badArgument(QStringLiteral("no output file given"));
  if (haveEntries && haveDirectory) throw badArgument(QStringLiteral("--from-dir and --entries exclude each other"));
  if (!haveEntries && !haveDirectory) throw badArgument(QStringLiteral("give either --from-dir DIR or --entries N"));
  if (haveBigFolder && !haveEntries) throw badArgument(QStringLiteral("--big-folder goes with --entries only"));
  if (seen.contains(QStringLiteral("--version")) && seen.contains(QStringLiteral("--no-version")))
    throw badArgument(QStringLiteral("--version and --no-version exclude each other"));
  if (haveLevel && !fPack) throw badArgument(QStringLiteral("--level goes with --pack only"));
  TReportGenerator check(fOptions);  // the remaining rules, such as a big folder that does not fit
}

void TMakeReportCommand::Run(std::ostream& aOut) const {
  struct stat status;
  if (::stat(NativePath::ToBytes(fOutput).constData(), &status) == 0 && S_ISDIR(status.st_mode))
    throw std::runtime_error(fOutput.toStdString() + " is a folder");
  if (::stat(NativePath::ToBytes(NativePath::FolderOf(fOutput)).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
    throw std::runtime_error("the folder of " + fOutput.toStdString() + " does not exist");

  TRemoveOnExit cleanup;
  const QString database = fPack ? temporaryBeside(fOutput) : fOutput;
  // Whatever stood at OUT goes now, so that a walk of the folder that holds
  // it does not list it.
  NativePath::Remove(fOutput);
  cleanup.Add(fOutput);
  cleanup.Add(database);

  TReportGeneratorOptions options = fOptions;
  options.excludedFiles = QStringList{fOutput, database};
  const TReportStats stats = TReportGenerator(options).WriteReport(database);
  if (fPack) PackReportFile(database, fOutput, fLevel);
  cleanup.Release(fOutput);

  QString line = QStringLiteral("%1: %2 entries, %3 folders, %4 files, %5 deleted, %6 bytes in files")
                     .arg(fOutput)
                     .arg(stats.entries)
                     .arg(stats.folders)
                     .arg(stats.files)
                     .arg(stats.deleted)
                     .arg(stats.bytes);
  if (stats.skipped > 0) line += QStringLiteral(", %1 unreadable entries skipped").arg(stats.skipped);
  line += fPack ? QStringLiteral("; packed at level %1, ").arg(fLevel) : QStringLiteral("; plain database, ");
  line += QStringLiteral("%1 bytes on disk")
              .arg(::stat(NativePath::ToBytes(fOutput).constData(), &status) == 0 ? qint64(status.st_size) : 0);
  aOut << line.toStdString() << std::endl;
}

int TMakeReportCommand::Main(const QStringList& aArgs, std::ostream& aOut, std::ostream& aErr) {
  std::optional<TMakeReportCommand> command;
  try {
    command.emplace(aArgs);
  } catch (const std::invalid_argument& e) {
    aErr << "kestrel-make-report: " << e.what() << "\n\n" << UsageText();
    return BadArguments;
  }
  if (command->HelpAsked()) {
    aOut << UsageText();
    return Success;
  }
  try {
    command->Run(aOut);
  } catch (const std::exception& e) {
    aErr << "kestrel-make-report: error: " << e.what() << std::endl;
    return Failure;
  }
  return Success;
}
