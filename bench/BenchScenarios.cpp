/*
 * Measures the viewer's actions on a report, from unpacking and opening to searching, ticking,
 * sorting and exporting, and the memory they take. A scenario sets up outside the clock, runs its
 * action under TTimedAction, then compares the outcome with a count taken by SQL or by the search
 * statement itself, and prints named figures. Some drive the real main window through simulated
 * clicks, where stalls of the event loop matter too; others call the store code on a plain
 * connection. A wrong outcome returns kWrongResult, while a report that does not open or a missing
 * folder throws, and nothing here catches it. Several scenarios commit ticks, and their checks
 * count rows in the marks table, so they need a report without earlier marks there.
 */
#include "bench/BenchScenarios.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TSearchIndexStatus.h"
#include "app/TTickedSummaryPanel.h"
#include "bench/BenchData.h"
#include "bench/BenchSearch.h"
#include "bench/TBenchMeter.h"
#include "browse/BrowseSql.h"
#include "browse/EntryPresentation.h"
#include "browse/TDirectoryList.h"
#include "marks/CheckStore.h"
#include "marks/TickedSummary.h"
#include "report/ReportExport.h"
#include "report/ReportInflate.h"
#include "report/ReportPreparer.h"
#include "report/ReportProbe.h"
#include "report/TIndexBuilder.h"
#include "report/TSQLiteDatabase.h"
#include "search/QuickSearch.h"
#include "search/SearchQueryBuilder.h"
#include "search/TSearchCriteria.h"
#include "search/TSearchForm.h"
#include "tests/support/OpenedMainForm.h"
#include "tests/support/ViewInput.h"
#include "tree/TListView.h"
#include "tree/TTreeNode.h"
#include "tree/TTreeView.h"

namespace BenchScenarios {
namespace {
using namespace BenchMeter;

// Kept apart from the 0 of success and the 1 that Inflate returns for an unknown engine name.
constexpr int kWrongResult = 3;
// Results on one page of a search in the window.
constexpr qint64 kSearchPage = 1000;

// Times one action: from its start until the event loop has nothing left to
// do (the views laid out and painted), with the stall meter running.
class TTimedAction {
public:
  // The clock starts last, so that reading the memory figures and starting the stall meter are not
  // part of the time.
  void Begin() {
    fPeakBefore = PeakRssKb();
    fRssBefore = RssKb();
    fStalls.Start();
    fClock.start();
  }
  // Settling comes before the clock is read, so the layout and painting an action causes count as
  // its time. The stall meter stops only afterwards and therefore covers the same stretch.
  void End() {
    Settle();
    fSeconds = double(fClock.nsecsElapsed()) / 1e9;
    fStalls.Stop();
  }
  // An exception from aAction skips End: the time stays 0, and the caller has to let the exception
  // pass instead of printing results.
  void Run(const std::function<void()>& aAction) {
    Begin();
    aAction();
    End();
  }
  // The common results of every scenario; the stalls only where the action
  // runs through the window (aThroughWindow).
  // aSeconds, when given, is printed as the time instead of the action's own.
  void PrintResults(bool aThroughWindow = true, double aSeconds = -1) const {
    // Any negative aSeconds means "not given". 0 is a real value, which OpenSummary passes when
    // the figures were current before the window was usable.
    Print("time_s", aSeconds >= 0 ? aSeconds : fSeconds);
    Print("maxrss_kb", PeakRssKb());
    // The peak belongs to the whole process and never falls, so only the part above the earlier
    // mark is the action's. With 300000 kB before and 350000 kB after, the growth is 50000; an
    // action that stays below an earlier peak shows 0. The larger of the two readings is the base,
    // in case the current size reads above the recorded peak.
    Print("peak_growth_kb", PeakRssKb() - qMax(fPeakBefore, fRssBefore));
    if (!aThroughWindow) return;
    Print("ui_stall_ms", fStalls.MaxStallMs());
    Print("ui_unguarded_stall_ms", fStalls.MaxUnguardedStallMs());
  }
  double Seconds() const { return fSeconds; }

private:
  QElapsedTimer fClock;
  TStallMeter fStalls;
  qint64 fPeakBefore = 0;
  qint64 fRssBefore = 0;
  double fSeconds = 0;
};

// Reports on stderr, which keeps the message out of the figures, and hands back the code so that a
// scenario can fail in one return statement.
int Wrong(const char* aWhat) {
  std::fprintf(stderr, "kestrel-bench: wrong result: %s\n", aWhat);
  return kWrongResult;
}

// The main window with aReport open as the command line opens it, shown.
std::unique_ptr<TMainForm> OpenForm(const QString& aReport) {
  // Settling here keeps the work of opening out of whatever the caller times next. The search
  // indexes may still be building in the background when this returns; TickDuringBuild depends on
  // that.
  auto form = std::make_unique<TLoggedMainForm>(aReport);
  form->resize(1200, 800);
  form->show();
  Settle();
  if (!form->IsReportOpen()) throw std::runtime_error("the report did not open");
  return form;
}

// The pointer belongs to the root entry's list of children, so it must not be used after the form
// is gone. Both a root without loaded children and an unknown name end in the exception, so
// callers need no null check.
TDirectoryList* TopLevelEntry(TMainForm& aForm, const QString& aName) {
  if (const TDirectoryChildren* children = aForm.RootEntry()->ChildrenIfAny())
    for (const auto& child : *children)
      if (child && child->Name() == aName) return child.get();
  throw std::runtime_error("no top-level folder of that name");
}

// Expects a statement whose first column is a number. The -1 for no row cannot equal a real count,
// so a comparison with it fails.
qint64 CountRows(TSQLiteConnection& aDB, const QByteArray& aSql) {
  TSQLiteStatement count(aDB, aSql);
  return count.Step() ? count.ColumnInt64(0) : -1;
}

// The indexes of a report prepared for browsing, and with the search indexes too.
constexpr qint64 kBrowsingIndexes = 4;
constexpr qint64 kEveryIndex = 10;
// Indexes that SQLite makes by itself for UNIQUE or PRIMARY KEY constraints have a NULL sql
// column. Leaving them out keeps the count to those made by a CREATE INDEX statement, which is
// what the two constants stand for.
qint64 IndexCount(TSQLiteConnection& aDB) {
  return CountRows(aDB, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL;");
}

// Counts direct children only, files and folders alike, which is also what the file list shows for
// a focused folder.
qint64 ChildCount(TSQLiteConnection& aDB, qint64 aFolder) {
  return CountRows(
      aDB, QByteArray("SELECT COUNT(*) FROM struct_drive_table WHERE ID_PARENT = ") + QByteArray::number(aFolder));
}

// The number of matches of a search statement, counted by stepping it.
qint64 Matches(TSQLiteConnection& aDB, const TSearchStatement& aSearch) {
  // Stepping through the rows takes the search statement as it is, without rewriting it into a
  // COUNT. SQLite numbers parameters from 1, hence k + 1 for the list's index k.
  TSQLiteStatement statement(aDB, aSearch.query);
  for (qsizetype k = 0; k < aSearch.parameters.size(); ++k) statement.BindText(int(k + 1), aSearch.parameters[k]);
  qint64 count = 0;
  while (statement.Step()) ++count;
  return count;
}
}  // namespace

// The form is opened without a report, so the time holds the unpacking alone, run through the
// window's document with the stall meter on. The report is unpacked in place: the same path is
// checked afterwards, and "bytes" is its unpacked size.
int Unpack(const QString& aPacked) {
  TLoggedMainForm form;
  Settle();
  TTimedAction action;
  bool unpacked = false;
  action.Run([&] { unpacked = form.Document().Unpack(aPacked); });
  if (!unpacked || !ReportProbe::IsUnpackedReport(aPacked)) return Wrong("the report was not unpacked");
  action.PrintResults();
  Print("bytes", qint64(QFile(aPacked).size()));
  Print("engine", QString::fromLatin1(InflateEngineName(UnpackEngine())));
  return 0;
}

int Inflate(const QString& aPacked, const QString& aOut, const QString& aEngine) {
  // The engine that unpacking normally uses is the default, and an empty aEngine keeps it.
  TInflateEngine engine = UnpackEngine();
  for (const TInflateEngine built : BuiltInflateEngines())
    if (aEngine == QLatin1String(InflateEngineName(built))) engine = built;
  // If no built engine matched, engine is still the default and its name differs from the one
  // asked for. This one comparison therefore catches every unknown name, and naming the default
  // itself passes.
  if (!aEngine.isEmpty() && aEngine != QLatin1String(InflateEngineName(engine))) {
    std::fprintf(stderr, "kestrel-bench: no inflate engine %s in this build\n", qPrintable(aEngine));
    return 1;
  }
  TTimedAction action;
  action.Run([&] {
    // Both files live inside the timed lambda, so closing the output, with the writing of what is
    // still buffered, is part of the time.
    QFile in(aPacked), out(aOut);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw std::runtime_error("cannot open the files");
    InflateReport(in, out, {}, {}, engine);
  });
  action.PrintResults(false);
  Print("engine", QString::fromLatin1(InflateEngineName(engine)));
  return 0;
}

int Prepare(const QString& aReport) {
  TSQLiteConnection db(aReport);
  TTimedAction action;
  action.Run([&] { ReportPreparer::Prepare(db); });
  // Four indexes are what preparing for browsing leaves; ten are found when the report already had
  // its search indexes as well. Any other number means that a statement did not take effect.
  if (IndexCount(db) != kBrowsingIndexes && IndexCount(db) != kEveryIndex) return Wrong("the indexes are missing");
  action.PrintResults(false);
  return 0;
}

int Index(const QString& aReport) {
  TTimedAction action;
  TIndexBuilder::TPhase phase = TIndexBuilder::TPhase::Building;
  action.Run([&] {
    // No window takes part, so a plain sleep is enough for the wait, at the cost of about a
    // millisecond at the end. The phase is copied out before the lambda ends, because the builder
    // is destroyed there; the checking connection is opened only after that.
    TIndexBuilder builder(aReport, nullptr, {});
    while (!builder.Ended()) QThread::msleep(1);
    phase = builder.Progress().phase;
  });
  TSQLiteConnection db(aReport, TSQLiteConnection::TOpenMode::ReadOnly);
  if (phase != TIndexBuilder::TPhase::Finished || IndexCount(db) != kEveryIndex)
    return Wrong("the search indexes are missing");
  action.PrintResults(false);
  return 0;
}

// Runs a first open from packed file to finished search indexes. Begin and End are called
// separately because the usable moment in between has to be caught too. time_s spans everything,
// while indexed_after_s starts at the usable window: usable after 3 s and indexed 5 s later gives
// about 8 and 5.
int FirstOpen(const QString& aPacked, bool aAllFirst) {
  TTimedAction action;
  action.Begin();
  auto form = std::make_unique<TLoggedMainForm>();
  form->resize(1200, 800);
  form->show();
  if (aAllFirst) {
    // As the viewer opened a report when it built every index first: the
    // unpack, then all the statements in one transaction behind the wait
    // window, then the window.
    if (!form->Document().Unpack(aPacked)) return Wrong("the report was not unpacked");
    // This connection closes at the end of the block, so the form opens the report without a
    // second one from here still holding it.
    TSQLiteConnection db(aPacked);
    db.Exec("BEGIN DEFERRED TRANSACTION;");
    for (const char* statement : BenchData::EveryStatementFirst()) db.Exec(statement);
    db.Exec("COMMIT;");
  }
  form->OpenReport(aPacked);
  Settle();
  // From the command: run.sh takes the start time before the program starts.
  Print("usable_epoch_s", double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
  if (!form->IsReportOpen() || form->FolderTree().NodeCount() < 2) return Wrong("the report did not open");
  QElapsedTimer afterUsable;
  afterUsable.start();
  // The wait handles events instead of sleeping, so the window goes on working as it would for a
  // user. The 50 ms bound makes the loop look at Ended again even when no event arrives.
  TIndexBuilder* builder = form->SearchIndexes().Builder();
  while (!builder->Ended()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const double indexed = double(afterUsable.nsecsElapsed()) / 1e9;
  action.End();
  if (builder->Progress().phase != TIndexBuilder::TPhase::Finished || IndexCount(form->Report()->DB()) != kEveryIndex)
    return Wrong("the search indexes are missing");
  action.PrintResults();
  Print("indexed_after_s", indexed);
  Print("indexes_built", qint64(builder->Progress().built));
  return 0;
}

// Measures how long a tick waits while the search indexes are being built, then repeats the ticks
// without a build for comparison. Each tick is timed on its own, while the outer action collects
// stalls and peak memory over the whole time of the build.
int TickDuringBuild(const QString& aReport) {
  auto form = OpenForm(aReport);
  TIndexBuilder* builder = form->SearchIndexes().Builder();
  // A small top-level folder: its tick is quick, so the time is the wait.
  TDirectoryList* folder = nullptr;
  // There is no break, so the last matching folder is the one used. Any folder but "big" will do.
  for (const auto& child : *form->RootEntry()->ChildrenIfAny())
    if (child->isFolder && child->Name() != QLatin1String("big")) folder = child.get();
  if (!folder) return Wrong("no small top-level folder");
  auto* view = Part<TTreeView>(*form, "tv_FolderTree");
  // Ticks for as long as aGoOn agrees, at most aMost times, and returns the times sorted upwards.
  // Callers rely on the order: back() is the slowest and the element at size / 2 the median. For
  // 10, 12, 15, 40 and 90 ms these are 90 and 15. An empty result is possible and must be checked
  // before either is read.
  const auto tickTimes = [&](const std::function<bool()>& aGoOn, int aMost) {
    std::vector<double> seconds;
    while (aGoOn() && int(seconds.size()) < aMost) {
      TTimedAction tick;
      tick.Run([&] { ClickCheckBox(view, folder->NodeInFoldTr()); });
      seconds.push_back(tick.Seconds());
      // The gap of 200 ms spreads the ticks over the build instead of crowding them at its start,
      // and events are handled meanwhile.
      QElapsedTimer pause;
      pause.start();
      while (pause.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    std::sort(seconds.begin(), seconds.end());
    return seconds;
  };
  TTimedAction action;
  action.Begin();
  const std::vector<double> during = tickTimes([&] { return !builder->Ended(); }, 1000);
  action.End();
  // This also fails when the limit of 1000 ticks was reached first. With 200 ms between ticks that
  // takes a build of more than 200 s.
  if (builder->Progress().phase != TIndexBuilder::TPhase::Finished) {
    std::fprintf(stderr, "kestrel-bench: the build ended in phase %d: %s\n", int(builder->Progress().phase),
                 qPrintable(builder->Progress().error));
    return Wrong("the build did not finish");
  }
  // As many ticks as during the build, so that both slowest values come from samples of equal
  // size, but at least 3 for a median with some meaning.
  const std::vector<double> after = tickTimes([] { return true; }, int(qMax<size_t>(during.size(), 3)));
  if (during.empty()) return Wrong("the build ended before the first tick");
  // time_s is the slowest tick here, not the length of the build.
  action.PrintResults(true, during.back());
  Print("ticks", qint64(during.size()));
  QStringList times;
  for (const double seconds : during) times << QString::number(seconds * 1000, 'f', 0);
  // The times are already sorted, so the list shows their spread and not the order in which they
  // happened.
  Print("tick_ms", times.join(QLatin1Char(',')));
  Print("tick_median_s", during[during.size() / 2]);
  Print("tick_after_max_s", after.back());
  Print("tick_after_median_s", after[after.size() / 2]);
  Print("gave_way", qint64(builder->GaveWay()));
  return 0;
}

int Open(const QString& aReport) {
  TTimedAction action;
  // Declared outside the lambda so that the form outlives the action; otherwise destroying it
  // would be timed as well.
  std::unique_ptr<TMainForm> form;
  action.Run([&] {
    form = std::make_unique<TLoggedMainForm>(aReport);
    form->resize(1200, 800);
    form->show();
  });
  if (!form->IsReportOpen() || form->FolderTree().NodeCount() < 2) return Wrong("the report did not open");
  action.PrintResults();
  return 0;
}

int Focus(const QString& aReport, const QString& aFolder) {
  auto form = OpenForm(aReport);
  TDirectoryList* folder = TopLevelEntry(*form, aFolder);
  TTimedAction action;
  action.Run([&] { FocusRow(Part<TTreeView>(*form, "tv_FolderTree"), folder->NodeInFoldTr()); });
  // The expected number comes from the database and not from the entries in memory, so a list that
  // was filled only in part is noticed.
  const qint64 expected = ChildCount(form->Report()->DB(), folder->id);
  if (qint64(form->FilesTree().Root()->ChildCount()) != expected) return Wrong("the file list is not filled");
  action.PrintResults();
  Print("rows", expected);
  return 0;
}

int QuickSearch(const QString& aReport, const QString& aText) {
  auto form = OpenForm(aReport);
  TTimedAction action;
  action.Run([&] {
    Part<QLineEdit>(*form, "edit_Search")->setText(aText);
    ClickButton(*form, "tb_FastSearch");
  });
  // Counted after the action, with the statement QuickSearch builds for the same text, so the
  // check neither adds to the time nor warms the page cache for it.
  const qint64 expected = Matches(form->Report()->DB(), *QuickSearch::BuildQuickSearch(aText));
  if (Part<QLabel>(*form, "lbl_FoundedCount")->text().toLongLong() != expected) return Wrong("the match count differs");
  // The results hang below the first node of the list, one level under its root. The label counts
  // all matches but the node holds one page: with a limit of 1000, 2500 matches show 2500 in the
  // label and 1000 rows, while 40 matches show 40 in both.
  TTreeNode* root = form->FilesTree().Root()->FirstChild();
  if (!root || qint64(root->ChildCount()) != qMin<qint64>(expected, form->SearchPages().PageLimit()))
    return Wrong("the first page is not shown");
  action.PrintResults();
  Print("matches", expected);
  return 0;
}

int ExtendedSearch(const QString& aReport) {
  auto form = OpenForm(aReport);
  TSearchForm window(form.get());
  // Messages go to the form's log, because a real message box would wait for a user and stop the
  // run.
  window.SetMessageBox([&form](QMessageBox::Icon, const QString& aText) { form->Messages().Log() << aText; });
  form->SetSearchForm(&window);
  TTimedAction action;
  // The time runs from the OK button, as the user waits from there.
  QTimer::singleShot(0, &window, [&] {
    BenchSearch::Fill(window);
    action.Begin();
    window.bb_OkBitBtn->click();
  });
  ClickButton(*form, "tb_FullSearch");
  action.End();
  const TSearchStatement expected = BenchSearch::ExtendedStatement();
  // The raw-engine baseline measures this very statement. If the window built a different one, the
  // two times would not be comparable, even with equal match counts.
  if (window.query != expected.query || window.parameters != expected.parameters)
    return Wrong("the window built another statement than the baseline counts");
  const qint64 matches = Matches(form->Report()->DB(), expected);
  if (Part<QLabel>(*form, "lbl_FoundedCount")->text().toLongLong() != matches) return Wrong("the match count differs");
  action.PrintResults();
  Print("matches", matches);
  return 0;
}

int Tick(const QString& aReport, bool aFocused) {
  auto form = OpenForm(aReport);
  TDirectoryList* folder = TopLevelEntry(*form, QStringLiteral("big"));
  // Focusing the folder loads its children in either case. For the unfocused variant the focus
  // then moves to the root, so the file list no longer shows the folder and the tick has no
  // visible rows to update. Settling keeps all of this out of the time.
  FocusRow(Part<TTreeView>(*form, "tv_FolderTree"), folder->NodeInFoldTr());
  if (!aFocused) FocusRow(Part<TTreeView>(*form, "tv_FolderTree"), form->RootEntry()->NodeInFoldTr());
  Settle();
  TTreeNode* node = folder->NodeInFoldTr();
  const TCheckState before = node->CheckState();
  TTimedAction action;
  action.Run([&] { ClickCheckBox(Part<TTreeView>(*form, "tv_FolderTree"), node); });
  // The expected state is worked out from the one before the click, so the check holds whether the
  // click ticks or unticks the folder.
  const TCheckState after = TVirtualTree::ClickResult(before);
  if (node->CheckState() != after) return Wrong("the folder's box did not change");
  const qint64 rows = ChildCount(form->Report()->DB(), folder->id);
  // The rows are counted by the new state, so one left over with the old state makes the total
  // fall short.
  const qint64 written =
      CountRows(form->Report()->DB(), QByteArray("SELECT COUNT(*) FROM check_and_comment_map WHERE id_parent = ") +
                                          QByteArray::number(folder->id) +
                                          " AND checked = " + QByteArray::number(CheckStateToInt(after)));
  if (written != rows) return Wrong("the rows below the folder were not written");
  // The database can be right while the tree still shows old boxes, so the loaded nodes are
  // checked separately.
  for (TTreeNode* child : node->Children())
    if (child->CheckState() != after) return Wrong("a node below the folder did not follow");
  action.PrintResults();
  Print("rows", rows);
  return 0;
}

int SelectAll(const QString& aReport) {
  auto form = OpenForm(aReport);
  TDirectoryList* folder = TopLevelEntry(*form, QStringLiteral("big"));
  // The search below is limited to the selected folder, so "big" has to have the focus before the
  // search window opens.
  FocusRow(Part<TTreeView>(*form, "tv_FolderTree"), folder->NodeInFoldTr());
  TSearchForm window(form.get());
  window.SetMessageBox([&form](QMessageBox::Icon, const QString& aText) { form->Messages().Log() << aText; });
  form->SetSearchForm(&window);
  QTimer::singleShot(0, &window, [&] {
    window.edit_AddName->setText(QStringLiteral("*"));
    window.btn_AddName->click();
    window.cb_Folder->setCurrentIndex(int(TFolderScope::SelectedFolder));
    window.bb_OkBitBtn->click();
  });
  ClickButton(*form, "tb_FullSearch");
  Settle();
  TTreeNode* selectAll = form->FilesTree().Root()->FirstChild();
  // The check after the tick expects exactly one full page of rows, so a folder with fewer matches
  // than the page limit cannot serve here.
  if (!selectAll || qint64(selectAll->ChildCount()) != form->SearchPages().PageLimit())
    return Wrong("no full first page");
  TTimedAction action;
  action.Run([&] { ClickCheckBox(Part<TListView>(*form, "tv_FilesTree"), selectAll); });
  // Counts every ticked child of the folder, not just those on the page. A tick left from an
  // earlier run on another page would push the number past the limit.
  const qint64 written =
      CountRows(form->Report()->DB(), QByteArray("SELECT COUNT(*) FROM check_and_comment_map WHERE id_parent = ") +
                                          QByteArray::number(folder->id) + " AND checked = 1");
  if (written != form->SearchPages().PageLimit()) return Wrong("the page's results were not ticked");
  action.PrintResults();
  Print("rows", written);
  return 0;
}

int TickMany(const QString& aReport, qint64 aFolder) {
  TReportSession report;
  report.DB().Open(aReport, TSQLiteConnection::TOpenMode::ReadWrite);
  TSQLiteConnection& db = report.DB();
  std::vector<qint64> ids;
  {
    // The ids are collected beforehand, so reading them is not timed. The block ends the
    // statement, which leaves no open read on the connection when the ticking starts its
    // transaction.
    TSQLiteStatement children(db, "SELECT ID_FILE FROM struct_drive_table WHERE ID_PARENT = ?;");
    children.BindInt64(1, aFolder);
    while (children.Step()) ids.push_back(children.ColumnInt64(0));
  }
  std::vector<TStoredTick> stored;
  TTimedAction action;
  // One action: its own transaction, committed.
  action.Run([&] { PropagateChecks(report, TCheckState::csCheckedNormal, ids, stored); });
  const qint64 written =
      CountRows(db, QByteArray("SELECT COUNT(*) FROM check_and_comment_map WHERE checked = 1 AND id_parent = ") +
                        QByteArray::number(aFolder));
  if (written != qint64(ids.size()) || stored.size() != ids.size()) return Wrong("the items were not ticked");
  action.PrintResults(false);
  Print("rows", written);
  return 0;
}

// Times the ticking of one page of results, averaged over aRounds, which must be at least 1
// because it is the divisor. For example, 20 rounds taking 0.5 s together print 0.025. Nothing
// here commits, so the report keeps none of these ticks.
int TickPage(const QString& aReport, qint64 aFolder, int aRounds) {
  TReportSession report;
  report.DB().Open(aReport, TSQLiteConnection::TOpenMode::ReadWrite);
  TSQLiteConnection& db = report.DB();
  const std::vector<qint64> ids = BenchData::PageOfChildren(db, aFolder, kSearchPage);
  // Inside one transaction, each round undone, so that every round ticks the
  // same untouched page (the commit left out, as in the baseline).
  db.Exec("BEGIN DEFERRED TRANSACTION;");
  const qint64 peakBefore = PeakRssKb();
  double seconds = 0;
  for (int round = 0; round < aRounds; ++round) {
    db.Exec("SAVEPOINT page;");
    std::vector<TStoredTick> stored;
    QElapsedTimer clock;
    clock.start();
    PropagateChecks(report, TCheckState::csCheckedNormal, ids, stored);
    // Only PropagateChecks lies between the two clock readings. The savepoint, the count and the
    // rollback stay outside the sum.
    seconds += double(clock.nsecsElapsed()) / 1e9;
    const qint64 written =
        CountRows(db, QByteArray("SELECT COUNT(*) FROM check_and_comment_map WHERE checked = 1 AND id_parent = ") +
                          QByteArray::number(aFolder));
    if (written != qint64(ids.size()) || stored.size() != ids.size()) return Wrong("the page was not ticked");
    // ROLLBACK TO undoes the changes but leaves the savepoint standing. RELEASE removes it;
    // without that, each round would nest another one inside the last.
    db.Exec("ROLLBACK TO page;");
    db.Exec("RELEASE page;");
  }
  Print("time_s", seconds / aRounds);
  Print("maxrss_kb", PeakRssKb());
  Print("peak_growth_kb", PeakRssKb() - peakBefore);
  Print("rows", qint64(ids.size()));
  Print("rounds", qint64(aRounds));
  return 0;
}

int DeepTick(const QString& aReport, qint64 aItem) {
  TReportSession report;
  report.DB().Open(aReport, TSQLiteConnection::TOpenMode::ReadWrite);
  TSQLiteConnection& db = report.DB();
  TPathList path;
  TTimedAction action;
  // One action: its own transaction, committed.
  action.Run([&] { PropagateCheck(report, TCheckState::csCheckedNormal, path, aItem); });
  // The whole table is counted, not just the chain, so the report must hold no marks before the
  // run. The path comes back from PropagateCheck and has to have one step for each row.
  const qint64 rows = CountRows(db, "SELECT COUNT(*) FROM check_and_comment_map;");
  if (qint64(path.size()) != rows) return Wrong("not every folder of the chain has its row");
  action.PrintResults(false);
  Print("rows", rows);
  return 0;
}

int Subfolders(const QString& aReport, qint64 aFolder) {
  TSQLiteConnection db(aReport, TSQLiteConnection::TOpenMode::ReadOnly);
  TSearchCriteria criteria;
  criteria.useName = true;
  criteria.includeNames = {QStringLiteral("bottom")};
  criteria.folder = TFolderScope::SelectedFolderAndSubfolders;
  criteria.folderId = aFolder;
  qint64 found = 0;
  TTimedAction action;
  action.Run([&] {
    std::vector<qint64> subfolders;
    // Collecting the subfolder ids is timed along with the search, since a search through
    // subfolders cannot be built without them. On a deep chain each level adds one more id.
    SearchQueryBuilder::CollectSubfolderIds(db, subfolders, criteria.folderId);
    const TSearchStatement search = SearchQueryBuilder::BuildSearchQuery(criteria, subfolders);
    TSQLiteStatement query(db, search.query);
    for (qsizetype k = 0; k < search.parameters.size(); ++k) query.BindText(int(k + 1), search.parameters[k]);
    while (query.Step()) ++found;
  });
  // The chain report holds a single "bottom.txt", so exactly one match shows that the search got
  // through every level and found nothing twice.
  if (found != 1) return Wrong("the file at the bottom was not found");
  action.PrintResults(false);
  Print("rows", found);
  return 0;
}

int CountTicked(const QString& aReport) {
  TSQLiteConnection db(aReport, TSQLiteConnection::TOpenMode::ReadOnly);
  TTickedSummary summary;
  TTimedAction action;
  action.Run([&] { summary = CountTickedFiles(db); });
  // The check uses a differently shaped statement than the summary. The inner SELECT keeps folders
  // out, as a ticked folder has a row in the same table but is not a file.
  if (summary.files != CountRows(db,
                                 "SELECT COUNT(*) FROM check_and_comment_map WHERE checked = 1 AND fileID IN "
                                 "(SELECT ID_FILE FROM struct_drive_table WHERE IS_FOLDER = 0);"))
    return Wrong("the ticked files were not all counted");
  action.PrintResults(false);
  Print("rows", summary.files);
  return 0;
}

namespace {
// Lets the event loop wait for the panel's figures; false when they say the
// report could not be counted.
bool WaitForSummary(TMainForm& aForm) {
  TTickedSummaryPanel& panel = aForm.TickedSummary();
  while (!panel.IsCurrent()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  // A failed count is recognised only by the words in the label. If the panel's texts change,
  // these two have to change with them, or a failure will pass as a finished count.
  return !panel.WholeLabel()->text().contains(QStringLiteral("not counted")) &&
         !panel.WholeLabel()->text().contains(QStringLiteral("could not"));
}

// The figures counted afresh on a connection of their own, for checking.
TTickedSummary CountedAfresh(const QString& aReport) {
  // A separate connection sees only what has been committed, so comparing against it also shows
  // that the window's ticks reached the file.
  TSQLiteConnection db(aReport, TSQLiteConnection::TOpenMode::ReadOnly);
  return CountTickedFiles(db);
}
}  // namespace

int TickSummary(const QString& aReport) {
  auto form = OpenForm(aReport);
  // The count started by opening the report has to finish first; otherwise the wait inside the
  // action would include it.
  if (!WaitForSummary(*form)) return Wrong("the summary could not be counted");
  TDirectoryList* folder = TopLevelEntry(*form, QStringLiteral("big"));
  TTreeNode* node = folder->NodeInFoldTr();
  QElapsedTimer clock;
  double tickSeconds = 0;
  TTimedAction action;
  action.Run([&] {
    clock.start();
    ClickCheckBox(Part<TTreeView>(*form, "tv_FolderTree"), node);
    // Taken between the click and the wait: tick_s is what the click itself costs, time_s runs on
    // until the panel's figures are current again.
    tickSeconds = double(clock.nsecsElapsed()) / 1e9;
    if (!WaitForSummary(*form)) throw std::runtime_error("the summary could not be counted");
  });
  const TTickedSummary counted = CountedAfresh(aReport);
  // Tells a tick from an untick, which would leave few files counted. Half is enough because
  // ChildCount includes subfolders, which the summary does not count: 1000 children ask for at
  // least 500 ticked files.
  if (counted.files < ChildCount(form->Report()->DB(), folder->id) / 2)
    return Wrong("the folder's files were not ticked");
  if (form->TickedSummary().WholeLabel()->text() != TTickedSummaryPanel::WholeText(counted))
    return Wrong("the window shows other figures than the count");
  action.PrintResults();
  Print("tick_s", tickSeconds);
  Print("rows", counted.files);
  return 0;
}

int OpenSummary(const QString& aReport) {
  TTimedAction action;
  double usable = 0;
  // Negative until the figures were first seen to be current. The clock and this value are
  // declared before the form, so they outlive the connection whose lambda refers to them.
  double current = -1;
  QElapsedTimer clock;
  std::unique_ptr<TMainForm> form;
  action.Run([&] {
    clock.start();
    form = std::make_unique<TLoggedMainForm>(aReport);
    form->resize(1200, 800);
    form->show();
    // The moment its figures are current, seen as it happens.
    QObject::connect(&form->TickedSummary(), &TTickedSummaryPanel::Shown, [&] {
      if (current < 0 && form->TickedSummary().IsCurrent()) current = double(clock.nsecsElapsed()) / 1e9;
    });
    // The figures may have become current while the form was being built, before the connection
    // existed, and the signal would then have been missed.
    if (form->TickedSummary().IsCurrent()) current = double(clock.nsecsElapsed()) / 1e9;
    Settle();
    usable = double(clock.nsecsElapsed()) / 1e9;
    if (!form->IsReportOpen()) throw std::runtime_error("the report did not open");
    if (!WaitForSummary(*form)) throw std::runtime_error("the summary could not be counted");
  });
  if (form->TickedSummary().WholeLabel()->text() != TTickedSummaryPanel::WholeText(CountedAfresh(aReport)))
    return Wrong("the window shows other figures than the count");
  // The viewer's time: from the usable window to current figures (none when
  // they were current before it was usable).
  action.PrintResults(true, qMax(0.0, current - usable));
  Print("usable_s", usable);
  Print("current_s", current);
  return 0;
}

int Export(const QString& aReport) {
  auto form = OpenForm(aReport);
  const QString exportPath = ReportExport::ExportPathFor(aReport);
  // An export left by an earlier run could otherwise pass the row count below without anything
  // having been written.
  QFile::remove(exportPath);
  TTimedAction action;
  action.Run([&] { ClickButton(*form, "tb_ExportBase"); });
  const qint64 rows = CountRows(form->Report()->DB(), "SELECT COUNT(*) FROM check_and_comment_map;");
  // Opening read-only does not create a file, so a missing export cannot turn up here as an empty
  // database.
  TSQLiteConnection exported(exportPath, TSQLiteConnection::TOpenMode::ReadOnly);
  if (CountRows(exported, "SELECT COUNT(*) FROM check_and_comment_map;") != rows) return Wrong("rows are missing");
  action.PrintResults();
  Print("rows", rows);
  return 0;
}

int Sort(const QString& aReport) {
  auto form = OpenForm(aReport);
  TDirectoryList* folder = TopLevelEntry(*form, QStringLiteral("big"));
  FocusRow(Part<TTreeView>(*form, "tv_FolderTree"), folder->NodeInFoldTr());
  Settle();
  TTreeNode* list = form->FilesTree().Root();
  double slowest = 0;
  TTimedAction total;
  total.Begin();
  // Each column is clicked twice in a row, and the check expects the first click to sort upwards
  // and the second to reverse it. Another click on the header in between would swap the two
  // directions.
  for (int column = 0; column <= EntryPresentation::colType; ++column) {
    for (const bool ascending : {true, false}) {
      TTimedAction action;
      action.Run([&] { ClickHeader(Part<TListView>(*form, "tv_FilesTree"), column); });
      slowest = qMax(slowest, action.Seconds());
      std::printf("sort_col%d_%s_s=%.6f\n", column, ascending ? "asc" : "desc", action.Seconds());
      for (quint32 i = 1; i < list->ChildCount(); ++i) {
        // Comparing neighbours is enough to prove the order of the whole list. Equal entries give
        // 0 and pass in both directions, and a list of one entry or none passes without a
        // comparison.
        const int order =
            EntryPresentation::CompareEntries(*list->Child(i - 1)->Entry(), *list->Child(i)->Entry(), column);
        if (ascending ? order > 0 : order < 0) return Wrong("the list is not sorted");
      }
    }
  }
  total.End();
  // The slowest single sort stands for the scenario; the separate times have already been printed
  // for each column and direction.
  Print("time_s", slowest);
  Print("maxrss_kb", PeakRssKb());
  Print("rows", qint64(list->ChildCount()));
  return 0;
}

int Memory(const QString& aReport) {
  auto form = OpenForm(aReport);
  TDirectoryList* folder = TopLevelEntry(*form, QStringLiteral("big"));
  Settle();
  // Heap in use less SQLite's own part (its page cache grows while it reads).
  auto entryHeap = [] { return HeapInUse() - SqliteInUse(); };
  // The starting point for all growth figures, so the form must have settled and "big" must not
  // have been expanded yet.
  const qint64 rss0 = RssKb(), heap0 = entryHeap(), sqlite0 = SqliteInUse();
  // First the folder is loaded (entries, subfolder nodes and the files as
  // counts in the folder tree), then focused (nodes in the file list; its
  // view keeps nothing per row).
  ExpandRow(Part<TTreeView>(*form, "tv_FolderTree"), folder->NodeInFoldTr());
  Settle();
  const qint64 heapLoaded = entryHeap();
  // Only the filling of the file list is timed; loading the folder's entries was done by the
  // expansion above.
  TTimedAction action;
  action.Run([&] { FocusRow(Part<TTreeView>(*form, "tv_FolderTree"), folder->NodeInFoldTr()); });
  // Read before the checks below, whose queries and loops would change the memory themselves.
  const qint64 rss1 = RssKb(), heap1 = entryHeap(), sqlite1 = SqliteInUse();
  const qint64 entries = qint64(form->FilesTree().Root()->ChildCount());
  if (entries != ChildCount(form->Report()->DB(), folder->id)) return Wrong("the file list is not filled");
  qint64 nameChars = 0;
  for (const auto& child : *folder->ChildrenIfAny()) nameChars += child->Name().size();
  action.PrintResults();
  const double n = double(entries);
  Print("rows", entries);
  Print("name_chars_avg", double(nameChars) / n);
  Print("rss_growth_kb", rss1 - rss0);
  Print("sqlite_growth_kb", (sqlite1 - sqlite0) / 1024);
  // The resident size is in kB, hence the 1024, and still includes SQLite's share, unlike the heap
  // figures below. The folder must hold at least one entry, as n is the divisor throughout.
  Print("bytes_per_entry_rss", double(rss1 - rss0) * 1024.0 / n);
  Print("bytes_per_entry_heap", double(heap1 - heap0) / n);
  // Loaded and listed add up to the heap figure. With 100000 entries and a heap of 20000000 bytes
  // that grows to 36000000 and then 40000000, they are 160 and 40, together 200.
  Print("bytes_per_entry_loaded", double(heapLoaded - heap0) / n);
  Print("bytes_per_entry_listed", double(heap1 - heapLoaded) / n);
  // The bare size of the objects, without what they point to on the heap, such as the name's
  // characters. The gap to the measured bytes is that extra memory and the allocator's overhead.
  Print("sizeof_entry", qint64(sizeof(TDirectoryList)));
  Print("sizeof_node", qint64(sizeof(TTreeNode)));
  return 0;
}

}  // namespace BenchScenarios
