#include "cli/TReportCommand.h"

#include <optional>
#include <ostream>
#include <stdexcept>

#include "browse/BrowseSql.h"
#include "browse/RowsLeftOut.h"
#include "browse/TDirectoryList.h"
#include "cli/CliSql.h"
#include "cli/EntryRecord.h"
#include "cli/TFolderCheckStates.h"
#include "cli/TItemLocator.h"
#include "cli/TRecordWriter.h"
#include "common/NativePath.h"
#include "marks/CheckStore.h"
#include "marks/CommentStore.h"
#include "marks/TCommentReader.h"
#include "marks/TOpenReport.h"
#include "marks/TickedSummary.h"
#include "report/BuildReportThread.h"
#include "report/ReportExport.h"
#include "report/ReportOpener.h"
#include "report/ReportSchema.h"

namespace {
constexpr const char* kProgram = "kestrel-report: ";
}  // namespace

const char* TReportCommand::UsageText() {
  return "Usage: kestrel-report [--json] COMMAND REPORT [ARGUMENTS] [OPTIONS]\n"
         "\n"
         "  info    REPORT\n"
         "  ls      REPORT [FOLDER | --id N]\n"
         "  tick    REPORT (ITEM | --id N) checked|unchecked\n"
         "  comment REPORT (ITEM | --id N) TEXT\n"
         "  find    REPORT PATTERNS [--page-size N] [--page K] [--sql | --tick STATE]\n"
         "  search  REPORT [CRITERIA] [--page-size N] [--page K] [--sql | --tick STATE]\n"
         "  export  REPORT\n"
         "\n"
         "Run \"kestrel-report --help\" for the whole description.\n";
}

const char* TReportCommand::HelpText() {
  return "Usage: kestrel-report [--json] COMMAND REPORT [ARGUMENTS] [OPTIONS]\n"
         "\n"
         "The command-line companion of Kestrel Viewer: reads and changes a\n"
         "data-recovery report by the viewer's own rules, so that the ticks, comments\n"
         "and export files it writes are the ones the viewer writes for the same\n"
         "actions. No window opens.\n"
         "\n"
         "Every command first opens REPORT as the viewer does: a packed report (a zlib\n"
         "stream) is unpacked in place, the report version is checked (a version\n"
         "other than 1 gives the viewer's warning), and the indexes that browsing\n"
         "needs and the table of ticks and comments are created when they are\n"
         "missing. The indexes that only the searches use are left to the viewer,\n"
         "which builds them behind its window: no command waits for them, and find\n"
         "and search run without them where they are missing (with the same\n"
         "results; building them would take longer than the search they speed up).\n"
         "\n"
         "Commands:\n"
         "  info REPORT\n"
         "      Records of section, name and value: the report's path and whether\n"
         "      this run unpacked it; every information item; the version and its\n"
         "      check (matching or mismatching); the counts of entries, folders,\n"
         "      files, deleted entries, rows stored ticked and mixed, and comments;\n"
         "      what will be recovered: the files that show checked (ticked\n"
         "      files), their bytes (ticked bytes; no size counts as 0) and the\n"
         "      deleted among them (ticked deleted).\n"
         "  ls REPORT [FOLDER]\n"
         "      The children of FOLDER (default: the top level) in the viewer's load\n"
         "      order, folders first, then by name: id, type (folder or file),\n"
         "      deleted, size in bytes (a folder's contents size when the report has\n"
         "      one), the created, changed and accessed dates as YYYY-MM-DD HH:MM:SS,\n"
         "      the tick the viewer shows (checked, unchecked or mixed: the item's\n"
         "      own, else the one it takes from the folders above), comment, name.\n"
         "  tick REPORT ITEM checked|unchecked\n"
         "      Stores the tick as a tick in the viewer's folder tree does: the item,\n"
         "      the rows below it and the folders above it as far as they change.\n"
         "      Prints the path list: the item's ID, then its ancestors' IDs upwards,\n"
         "      then -1 when the row of the whole drive was written.\n"
         "  comment REPORT ITEM TEXT\n"
         "      Stores TEXT as the item's comment as leaving the viewer's comment box\n"
         "      does; an item without a row gets one in the tick state it shows.\n"
         "      Line feeds are stored as CR LF; an empty TEXT stores an empty\n"
         "      comment. Prints nothing.\n"
         "  find REPORT PATTERNS\n"
         "      The quick search. PATTERNS is cut at every \";\" and \",\" into\n"
         "      patterns, blanks kept; a pattern matches whole names, \"*\" and \"%\"\n"
         "      any run of characters, \"_\" any one character, ASCII letters in\n"
         "      either case.\n"
         "  search REPORT [CRITERIA]\n"
         "      The extended search, with the criteria of its window (none: every\n"
         "      entry matches):\n"
         "      --include TEXT      names that contain one of the patterns of TEXT\n"
         "                          (cut at \";\" and \",\"; \"*\" matches any run)\n"
         "      --exclude TEXT      and none of the patterns of TEXT; both repeatable\n"
         "      --deleted           only entries found deleted\n"
         "      --not-deleted       only entries not found deleted\n"
         "      --min-size SIZE     at least SIZE: digits, then B, KB, MB or GB\n"
         "                          (1 KB = 1024 bytes; no unit: bytes)\n"
         "      --max-size SIZE     at most SIZE\n"
         "      --created FROM..TO  created from the first second of day FROM to\n"
         "                          the last second of day TO (days as YYYY-MM-DD)\n"
         "      --changed FROM..TO  the same for the date of the last change\n"
         "      --accessed FROM..TO the same for the date of the last access\n"
         "                          (the window's \"Opened\")\n"
         "      --folder FOLDER     only the entries directly in FOLDER\n"
         "      --folder-id N       the same, the folder given by its ID\n"
         "      --subfolders        with --folder or --folder-id: in every folder\n"
         "                          below it as well\n"
         "  export REPORT\n"
         "      Writes the export file of the viewer beside the report: the report's\n"
         "      path up to its extension, then \"_Export.roa\"; an existing file is\n"
         "      replaced. Prints its path.\n"
         "\n"
         "Options of find and search:\n"
         "  --page-size N   results per page (default 1000)\n"
         "  --page K        the page to print, from 1 (default 1); the statement is\n"
         "                  stepped through page by page as in the viewer\n"
         "  --sql           print the statement and its parameters (the SQLite\n"
         "                  parameter positions 1, 2, ...) instead of running it\n"
         "  --tick STATE    store STATE (checked or unchecked) on every match, on all\n"
         "                  pages, as ticking \"Select all\" on each page does; prints\n"
         "                  each match's ID and its path list\n"
         "  A page prints position, parent and then the columns of ls, with the\n"
         "  tick the viewer shows on a search page. Standard error gets the number of\n"
         "  matches and the range shown, as in \"Founded: 2500  Shown: 1 - 1000\".\n"
         "\n"
         "Naming items:\n"
         "  FOLDER and ITEM are a path of names from the top level separated by \"/\",\n"
         "  such as Users/anna/photo.jpg (letter case counts; \"\" or \"/\" is the top\n"
         "  level, the whole drive), or --id N with the item's ID (-1: the whole\n"
         "  drive). A name that two items of one folder share must be given by --id.\n"
         "  \"--\" ends the options, for a TEXT or a name that starts with \"-\".\n"
         "\n"
         "Output:\n"
         "  A header line, then one tab-separated line per record; a backslash, tab,\n"
         "  line feed or carriage return inside a field is written \\\\, \\t, \\n or \\r,\n"
         "  any other control character (such as ESC) as the octal values of its\n"
         "  bytes (\\033), a flag as yes or no. With --json, one JSON object per\n"
         "  record and line instead, keyed by the header's names. Messages (the\n"
         "  viewer's warnings, the search counts, errors) go to standard error.\n"
         "\n"
         "Exit status: 0 done; 1 usage error (with the usage text); 2 the report\n"
         "cannot be opened, an item is not found, or the command failed (the reason\n"
         "on standard error; a command that failed has stored nothing).\n";
}

TReportCommand::TReportCommand(const TCommandLine& aLine, std::ostream& aOut, std::ostream& aErr)
    : fLine(aLine), fOut(aOut), fErr(aErr) {}

void TReportCommand::Message(const QString& aText) {
  QString text = aText;
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  fErr << kProgram << TRecordWriter::MessageText(text).toStdString() << std::endl;
}

void TReportCommand::Run() {
  const QString path = NativePath::Absolute(fLine.report);
  // The export reads the report on a connection of its own: the mended ticks
  // must be stored for it, as the viewer stores them when it opens a report.
  const bool writes = fLine.command == TCommand::Tick || fLine.command == TCommand::Comment ||
                      fLine.command == TCommand::Export ||
                      ((fLine.command == TCommand::Find || fLine.command == TCommand::Search) && fLine.tickMatches);
  ReportOpener::TOpenSteps steps;
  steps.versionChecked = [this](const ReportOpener::TReadyReport& aReady) {
    if (!aReady.VersionMatches()) Message(QString::fromLatin1(ReportOpener::VersionMismatchText));
  };
  TOpenReport report(path, steps, writes);
  switch (fLine.command) {
    case TCommand::Info:
      Info(report);
      break;
    case TCommand::List:
      List(report);
      break;
    case TCommand::Tick:
      Tick(report);
      break;
    case TCommand::Comment:
      Comment(report);
      break;
    case TCommand::Find:
      Find(report);
      break;
    case TCommand::Search:
      Search(report);
      break;
    case TCommand::Export:
      Export(report);
      break;
  }
  fOut.flush();
}

void TReportCommand::Info(TOpenReport& aReport) {
  TSQLiteConnection& db = aReport.DB();
  TRecordWriter out(fOut, fLine.format, {"section", "name", "value"});
  const QString report = QStringLiteral("report"), count = QStringLiteral("count");
  out.Write({report, QStringLiteral("path"), NativePath::Shown(aReport.Path())});
  out.Write({report, QStringLiteral("unpacked"), aReport.Ready().unpacked});
  {
    TSQLiteStatement items(db, ReportSchema::InformationItems);
    while (items.Step()) out.Write({QStringLiteral("information"), items.ColumnText(0), items.ColumnText(1)});
  }
  out.Write({QStringLiteral("version"), QStringLiteral("report"), aReport.Ready().version});
  out.Write({QStringLiteral("version"), QStringLiteral("check"),
             aReport.Ready().VersionMatches() ? QStringLiteral("matching") : QStringLiteral("mismatching")});
  {
    TSQLiteStatement entries(db, CliSql::EntryCounts);
    entries.Step();
    const qint64 all = entries.ColumnInt64(0), folders = entries.ColumnInt64(1);
    out.Write({count, QStringLiteral("entries"), all});
    out.Write({count, QStringLiteral("folders"), folders});
    out.Write({count, QStringLiteral("files"), all - folders});
    out.Write({count, QStringLiteral("deleted"), entries.ColumnInt64(2)});
  }
  {
    TSQLiteStatement states(db, CliSql::StateCounts);
    states.Step();
    out.Write({count, QStringLiteral("ticked"), states.ColumnInt64(0)});
    out.Write({count, QStringLiteral("mixed"), states.ColumnInt64(1)});
  }
  qint64 comments = 0;
  {
    // A comment counts as the viewer's comment mark does: something besides blanks.
    TSQLiteStatement stored(db, CliSql::StoredComments);
    while (stored.Step())
      if (CommentHasText(stored.ColumnText(0))) ++comments;
  }
  out.Write({count, QStringLiteral("comments"), comments});
  const TTickedSummary ticked = CountTickedFiles(aReport.DB());
  out.Write({count, QStringLiteral("ticked files"), ticked.files});
  out.Write({count, QStringLiteral("ticked bytes"), ticked.bytes});
  out.Write({count, QStringLiteral("ticked deleted"), ticked.deleted});
}

void TReportCommand::List(TOpenReport& aReport) {
  TSQLiteConnection& db = aReport.DB();
  const qint64 folder = TItemLocator(db).Locate(fLine.item, true);
  const TFolderCheckStates states(aReport, folder);
  TCommentReader comments(db);
  TSQLiteStatement rows(db, BrowseSql::FolderChildren);
  rows.BindInt64(1, folder);
  TRecordWriter out(fOut, fLine.format, EntryRecord::ListColumns());
  qint64 leftOut = 0;
  while (rows.Step()) {
    std::unique_ptr<TDirectoryList> entry;
    try {
      entry = EntryFromRow(rows, &comments);
    } catch (const ESQLiteError&) {
      ++leftOut;  // a row the viewer cannot read is left out there too, and counted
      continue;
    }
    // A tick that cannot be read ends the command with the engine's error.
    out.Write(EntryRecord::ListValues(*entry, states.ChildState(entry->id), entry->HasCommentCached()));
  }
  if (leftOut > 0) Message(RowsLeftOutText(leftOut));
}

void TReportCommand::Tick(TOpenReport& aReport) {
  TSQLiteConnection& db = aReport.DB();
  const qint64 id = TItemLocator(db).Locate(fLine.item, false);
  TPathList path;
  PropagateCheck(aReport, fLine.state, path, id);
  TRecordWriter out(fOut, fLine.format, {"id"});
  for (const qint64 step : path) out.Write({step});
}

void TReportCommand::Comment(TOpenReport& aReport) {
  TSQLiteConnection& db = aReport.DB();
  const qint64 id = TItemLocator(db).Locate(fLine.item, false);
  SaveComment(aReport, CommentToStore(fLine.text), id);
}

void TReportCommand::Export(TOpenReport& aReport) {
  // Every tick and comment is stored already: the export's own connection
  // sees them all.
  const QString exportPath = ReportExport::ExportPathFor(aReport.Path());
  BuildReportThread worker(nullptr, aReport.Path(), exportPath);
  try {
    worker.RunBehind();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("The export file could not be written: ") + e.what());
  }
  TRecordWriter out(fOut, fLine.format, {"export"});
  out.Write({NativePath::Shown(exportPath)});
}

namespace {
// An error's text as standard error shows it (TRecordWriter::MessageText).
std::string shownMessage(const QString& aText) { return TRecordWriter::MessageText(aText).toStdString(); }
std::string shownMessage(const char* aText) { return shownMessage(QString::fromUtf8(aText)); }
}  // namespace

int TReportCommand::Main(const QStringList& aArgs, std::ostream& aOut, std::ostream& aErr) {
  std::optional<TCommandLine> line;
  try {
    line = TCommandLine::Parse(aArgs);
  } catch (const EUsageError& e) {
    aErr << kProgram << shownMessage(e.what()) << "\n\n" << UsageText() << std::flush;
    return UsageError;
  }
  if (line->help) {
    aOut << HelpText() << std::flush;
    return Success;
  }
  try {
    TReportCommand(*line, aOut, aErr).Run();
    return Success;
  } catch (const ReportOpener::EReportOpenError& e) {
    aErr << kProgram << shownMessage(e.what()) << '\n';
    if (!e.Reason().isEmpty()) aErr << kProgram << shownMessage(e.Reason()) << '\n';
  } catch (const std::exception& e) {
    aErr << kProgram << shownMessage(e.what()) << '\n';
  }
  aOut.flush();
  aErr.flush();
  return Failure;
}
