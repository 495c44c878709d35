#pragma once

#include <QString>
#include <QStringList>

// The benchmark scenarios: each runs one user action once through the
// viewer's own code paths (the main window offscreen where the action
// involves it), measures it with BenchMeter and prints the results. They need
// a QApplication. Each returns the process exit code; a result that differs
// from what the action must produce is an error (code 3).
namespace BenchScenarios {

int Unpack(const QString& aPacked);
// aEngine: "zlib" or "isal"; empty for the unpack's own engine.
int Inflate(const QString& aPacked, const QString& aOut, const QString& aEngine);
// What browsing needs, before the window.
int Prepare(const QString& aReport);
// The search indexes, built by the builder the window uses (without a window).
int Index(const QString& aReport);
int Open(const QString& aReport);
// The first open of a packed report in the window, until the folder tree
// shows the top level; prints that moment's wall-clock time (usable_epoch_s)
// for run.sh, which times it from the command, then waits for the search
// indexes and prints how long after that they were all there. aAllFirst:
// every index built before the window, as the viewer did before.
int FirstOpen(const QString& aPacked, bool aAllFirst);
// Ticks of a small top-level folder every 0.2 s while the search indexes are
// built behind the window (a report prepared for browsing only), then as many
// after the build; the time is the slowest tick during the build.
int TickDuringBuild(const QString& aReport);
int Focus(const QString& aReport, const QString& aFolder);
int QuickSearch(const QString& aReport, const QString& aText);
int ExtendedSearch(const QString& aReport);
int Tick(const QString& aReport, bool aFocused);
// "Select all" on the first page (1000 results) of a search for every item
// of the folder "big", the search window scoped to that folder.
int SelectAll(const QString& aReport);
// The store alone, as kestrel-report runs it, each in one transaction:
// every child of a folder ticked at once; one tick at the bottom of a chain
// of folders (every folder above gets its row); and the search for "bottom"
// in a folder and all its subfolders.
int TickMany(const QString& aReport, qint64 aFolder);
// The store's part of "Select all": the first page of folder aFolder's
// children ticked at once in the running transaction, aRounds times (each
// undone); prints the mean.
int TickPage(const QString& aReport, qint64 aFolder, int aRounds);
int DeepTick(const QString& aReport, qint64 aItem);
int Subfolders(const QString& aReport, qint64 aFolder);
// What will be recovered, counted over the whole drive.
int CountTicked(const QString& aReport);
// What will be recovered, in the window: the folder "big" ticked in the folder
// tree, timed until the information tab's figures are current again.
int TickSummary(const QString& aReport);
// Opening a report (with ticks stored) until the information tab's figures
// are current, timed from the moment the window is usable.
int OpenSummary(const QString& aReport);
int Export(const QString& aReport);
int Sort(const QString& aReport);
int Memory(const QString& aReport);

}  // namespace BenchScenarios
