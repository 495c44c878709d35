// kestrel-bench: runs one benchmark scenario once through the viewer's own
// code paths and prints its results as key=value lines; also prepares the
// benchmark's data and prints the sqlite3 scripts of the baselines.
// bench/run.sh drives it; run without arguments for the list.
#include <QApplication>
#include <QLocale>
#include <QStringList>
#include <cstdio>
#include <exception>

#include "bench/BenchData.h"
#include "bench/BenchScenarios.h"

namespace {
// The defaults named here (big, *photo*, ID 1) are applied in run(), so a changed default or a new
// scenario needs an edit in both places.
const char* const kUsage =
    "usage: kestrel-bench SCENARIO ARGS\n"
    "scenarios (each runs once and prints key=value lines):\n"
    "  unpack PACKED            unpack in place through the main window\n"
    "  inflate PACKED OUT [ENGINE]  the inflate routine alone, into OUT, with zlib or isal (default: the\n"
    "                           unpack's own engine)\n"
    "  prepare REPORT           the statements before the window (what browsing needs) on a plain report\n"
    "  index REPORT             build the search indexes (the builder behind the window, alone)\n"
    "  first-open PACKED [--all-first]  open a packed report in the window until the top level shows,\n"
    "                           then wait for the search indexes (--all-first: every index first)\n"
    "  tick-during-build REPORT tick a small folder every 0.2 s while the search indexes are built\n"
    "  open REPORT              open as the command line does\n"
    "  focus REPORT [FOLDER]    focus a top-level folder (default big) until the list is filled\n"
    "  quick REPORT [TEXT]      quick search (default *photo*) until the first page is shown\n"
    "  extended REPORT          extended search until the first page is shown\n"
    "  tick REPORT [--focused]  tick the folder big in the folder tree\n"
    "  select-all REPORT        \"Select all\" on the first page of a search in big\n"
    "  tick-page REPORT [ID [N]] tick the first page (1 000) of folder ID's children at once through the\n"
    "                           store, inside one transaction; N rounds, each undone; the mean\n"
    "  tick-many REPORT [ID]    tick every child of folder ID (default 1) at once, through the store\n"
    "  deep-tick REPORT ID      tick item ID through the store (the bottom of a chain)\n"
    "  subfolders REPORT [ID]   search \"bottom\" in folder ID (default 1) and its subfolders\n"
    "  count-ticked REPORT      count the files that show checked, their bytes and the deleted\n"
    "  tick-summary REPORT      tick the folder big until the window's ticked-files summary is current\n"
    "  open-summary REPORT      open until the window's ticked-files summary is current\n"
    "  export REPORT            build the export file\n"
    "  sort REPORT              sort the list of big by every column, both ways\n"
    "  memory REPORT            memory per loaded entry of big\n"
    "data and baselines:\n"
    "  make-names20 OUT N       plain report: folder big with N files of 20-character names\n"
    "  make-chain OUT D         plain report: a chain of D nested folders with a file at the bottom\n"
    "  add-marks REPORT [ID]    prepare, then tick and comment every child of folder ID (default 1)\n"
    "  baseline SCENARIO REPORT [ARGS]  print the sqlite3 script of the scenario's baseline (also\n"
    "                           prepare-all: every index first; worth KIND: a search of BenchSearch)\n";

// Finds the scenario by comparing its name in turn and hands back its exit code. A missing second
// word or an unknown name prints the usage on standard error and gives 1, which keeps standard
// output free for results.
int run(const QStringList& aArgs) {
  // value() yields an empty string past the end of the list, so omitted arguments need no length
  // check and the defaults below test for empty text: "focus R" leaves extra empty and so focuses
  // big.
  const QString scenario = aArgs.value(0);
  const QString path = aArgs.value(1);
  const QString extra = aArgs.value(2);
  if (path.isEmpty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  using namespace BenchScenarios;
  if (scenario == "unpack") return Unpack(path);
  // The third word is the output path here, so the engine comes fourth; left out, it arrives
  // empty, which stands for the unpack's own engine.
  if (scenario == "inflate") return Inflate(path, extra, aArgs.value(3));
  if (scenario == "prepare") return Prepare(path);
  if (scenario == "index") return Index(path);
  // The flag counts only in this exact spelling and position; other text in its place leaves it
  // off.
  if (scenario == "first-open") return FirstOpen(path, extra == "--all-first");
  if (scenario == "tick-during-build") return TickDuringBuild(path);
  if (scenario == "open") return Open(path);
  if (scenario == "focus") return Focus(path, extra.isEmpty() ? QStringLiteral("big") : extra);
  if (scenario == "quick") return QuickSearch(path, extra.isEmpty() ? QStringLiteral("*photo*") : extra);
  if (scenario == "extended") return ExtendedSearch(path);
  if (scenario == "tick") return Tick(path, extra == "--focused");
  if (scenario == "select-all") return SelectAll(path);
  // qMax keeps the round count at one or more, since toInt() gives 0 for text that is no number:
  // "tick-page R 7 x" runs one round on folder 7, "tick-page R 7 20" runs twenty.
  if (scenario == "tick-page")
    return TickPage(path, extra.isEmpty() ? 1 : extra.toLongLong(),
                    qMax(1, aArgs.value(3, QStringLiteral("1")).toInt()));
  if (scenario == "tick-many") return TickMany(path, extra.isEmpty() ? 1 : extra.toLongLong());
  // The item has no default, unlike the folder of the scenarios around it: an omitted ID converts
  // to 0.
  if (scenario == "deep-tick") return DeepTick(path, extra.toLongLong());
  if (scenario == "subfolders") return Subfolders(path, extra.isEmpty() ? 1 : extra.toLongLong());
  if (scenario == "count-ticked") return CountTicked(path);
  if (scenario == "tick-summary") return TickSummary(path);
  if (scenario == "open-summary") return OpenSummary(path);
  if (scenario == "export") return Export(path);
  if (scenario == "sort") return Sort(path);
  if (scenario == "memory") return Memory(path);
  // The data makers' branches return 0 themselves, so a failure shows in the exit code only as an
  // exception, which main turns into 2.
  if (scenario == "make-names20") {
    BenchData::MakeNames20Report(path, extra.toLongLong());
    return 0;
  }
  if (scenario == "make-chain") {
    BenchData::MakeChainReport(path, extra.toLongLong());
    return 0;
  }
  if (scenario == "add-marks") {
    BenchData::AddMarks(path, extra.isEmpty() ? 1 : extra.toLongLong());
    return 0;
  }
  // The words shift by one: path holds the name of the baseline's scenario, the next word is the
  // report and the rest are its arguments. "baseline worth R size" asks for the script of worth on
  // R with the one argument size.
  if (scenario == "baseline") {
    std::fputs(qPrintable(BenchData::BaselineScript(path, aArgs.value(2), aArgs.mid(3))), stdout);
    return 0;
  }
  std::fputs(kUsage, stderr);
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication constructor, which chooses its platform plugin by this
  // variable. A value already set is kept, so a run can still use a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Set before a scenario creates its window, so that text formatted with the default locale does
  // not depend on the machine's settings.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  try {
    // mid(1) drops the program name, which makes the scenario's name element 0 in run().
    return run(app.arguments().mid(1));
  } catch (const std::exception& e) {
    // Code 2 keeps a failed run apart from wrong usage (1) and from a scenario's wrong result (3).
    std::fprintf(stderr, "kestrel-bench: %s\n", e.what());
    return 2;
  }
}
