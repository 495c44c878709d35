// What will be recovered, on the information tab: after what a user does
// (clicks on boxes in both views, "Select all" and results on search pages,
// opening folders, closing and opening reports) the panel's figures equal a
// count over every file's effective tick, read by brute force; while a count
// runs the panel says "counting…", and a tick during a count ends with the
// figures of the last tick.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TTickedSummaryPanel.h"
#include "browse/TDirectoryList.h"
#include "marks/CheckStore.h"
#include "marks/TickedSummary.h"
#include "report/TSQLiteDatabase.h"
#include "tests/marks/TickRuleCheck.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TListView.h"
#include "tree/TTreeView.h"

namespace {
using S = TCheckState;

// The drive:  1 Photos/ { 10 2024/ { 101 a.jpg, 102 b.jpg (deleted) }, 11 c.jpg (negative size) }
//             2 Docs/ { 21 d.txt, 22 e.jpg (deleted) }   3 top.bin (2 GiB)
std::vector<TReportRow> Drive() {
  std::vector<TReportRow> rows{
      Folder(1, -1, "Photos"),         Folder(10, 1, "2024"),         File(101, 10, "a.jpg", 3000000),
      File(102, 10, "b.jpg", 5000000), File(11, 1, "c.jpg", -20),     Folder(2, -1, "Docs"),
      File(21, 2, "d.txt", 700),       File(22, 2, "e.jpg", 1048576), File(3, -1, "top.bin", 2147483648LL)};
  rows[3].isDeleted = true;
  rows[7].isDeleted = true;
  return rows;
}

struct TSummaryFixture : TMainWindowFixture {
  TSummaryFixture() : TMainWindowFixture(QStringLiteral("disk.orcarep")) {}
  TDrive drive{Drive()};

  void SetUp() override {
    TMainWindowFixture::SetUp();
    WriteReport(path, drive.rows);
    Open(path);
  }
  void TearDown() override {
    if (form) form->close();
    EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join("|").toStdString();
  }
  // Opens aPath, shown a little smaller than the screen so that the rows clicked are shown.
  void Open(const QString& aPath) {
    path = aPath;
    TMainWindowFixture::Open();
    form->resize(1200, 800);
    form->show();
  }
  TTickedSummaryPanel& Panel() { return form->TickedSummary(); }
  QString Whole() { return Panel().WholeLabel()->text(); }
  QString Here() { return Panel().HereLabel()->text(); }
  bool WaitCurrent() {
    return QTest::qWaitFor([&] { return Panel().IsCurrent(); }, 60000);
  }

  // The files whose effective tick is checked, below aTop (-1: all), by brute force.
  TTickedSummary Expected(qint64 aTop) {
    const std::map<qint64, S> ticks = EffectiveTicks(form->Report()->DB(), drive);
    TTickedSummary expected;
    for (const TReportRow& row : drive.rows) {
      if (row.isFolder || ticks.at(row.id) != S::csCheckedNormal || (aTop != -1 && !drive.IsBelow(row.id, aTop)))
        continue;
      ++expected.files;
      expected.bytes += std::max<qint64>(row.size, 0);
      expected.deleted += row.isDeleted ? 1 : 0;
    }
    return expected;
  }
  // The panel shows the figures of the ticks as they are: the whole drive,
  // and the folder whose size the size label shows.
  void ExpectCurrentFigures(const std::string& aAfter) {
    ASSERT_TRUE(WaitCurrent()) << aAfter;
    EXPECT_EQ(Whole(), TTickedSummaryPanel::WholeText(Expected(-1))) << aAfter;
    TSQLiteConnection reader(form->CurrentReportPath(), TSQLiteConnection::TOpenMode::ReadOnly);
    EXPECT_EQ(CountTickedFiles(reader), Expected(-1)) << aAfter << ": the ticks are saved as they are made";
    if (const std::optional<qint64> folder = Panel().HereFolder())
      EXPECT_EQ(Here(), TTickedSummaryPanel::HereText(Expected(*folder))) << aAfter;
    else
      EXPECT_EQ(Here(), QString()) << aAfter;
  }

  void ClickSelectAll() {
    TTreeNode* selectAll = form->FilesTree().Root()->FirstChild();
    ASSERT_TRUE(selectAll);
    ASSERT_TRUE(ClickCheckBox(FileView(), selectAll));
  }
  void Reopen(const QString& aPath) {
    ASSERT_TRUE(form->close());
    form.reset();
    Open(aPath);
  }
};

// What a user does, one step of a session.
struct TStep {
  std::string what;
  std::function<void(TSummaryFixture&)> act;
};

TStep FocusFolder(const char* aPath) {
  return {std::string("open ") + aPath, [=](TSummaryFixture& f) {
            ASSERT_TRUE(f.form->FocusFolderPath(aPath));
            EXPECT_EQ(f.Panel().HereFolder(), f.FolderAt(aPath)->id) << "the size label's folder";
          }};
}
TStep ClickFolder(const char* aPath) {
  return {std::string("click the box of ") + aPath + " in the folder tree",
          [=](TSummaryFixture& f) { f.ClickFolderBox(aPath); }};
}
TStep ClickListed(const char* aName) {
  return {std::string("click the box of ") + aName + " in the file list",
          [=](TSummaryFixture& f) { f.ClickListedBox(aName); }};
}
TStep SearchFor(const char* aText) {
  return {std::string("search ") + aText, [=](TSummaryFixture& f) { f.Search(aText); }};
}
TStep SelectAll() {
  return {"click \"Select all\"", [](TSummaryFixture& f) { f.ClickSelectAll(); }};
}
TStep CloseAndOpen() {
  return {"close and open again", [](TSummaryFixture& f) { f.Reopen(f.path); }};
}

TEST_F(TSummaryFixture, FollowsEveryTickInBothViewsAndOnSearchPages) {
  const struct {
    const char* what;
    std::vector<TStep> steps;
  } sessions[] = {
      {"the folder tree",
       {FocusFolder("Photos/2024"), ClickFolder("Photos"), ClickFolder("Photos/2024"), ClickFolder("Docs"),
        FocusFolder("Docs")}},
      {"the file list",
       {FocusFolder("Photos"), ClickListed("c.jpg"), ClickListed("2024"), FocusFolder("Photos/2024"),
        ClickListed("b.jpg"), FocusFolder("Photos")}},
      {"search pages",
       {SearchFor("*.jpg"), SelectAll(), ClickListed("b.jpg"), SelectAll(), SelectAll(), SearchFor("top*"),
        ClickListed("top.bin"), FocusFolder("Docs")}},
      {"stored ticks when the report opens",
       {ClickFolder("Photos"), FocusFolder("Photos/2024"), ClickListed("a.jpg"), CloseAndOpen(),
        FocusFolder("Photos/2024"), CloseAndOpen()}},
  };
  for (const auto& session : sessions) {
    SCOPED_TRACE(session.what);
    ExpectCurrentFigures("opening");
    for (const TStep& step : session.steps) {
      step.act(*this);
      ExpectCurrentFigures(step.what);
      if (HasFatalFailure()) return;
    }
    // The next session starts on a report without ticks.
    form->close();
    form.reset();
    path = dir.Path(QString::fromLatin1(session.what) + ".orcarep");
    WriteReport(path, drive.rows);
    Open(path);
  }
}

// A figure shown is never nought only because nothing was counted yet: the
// report opens with ticks stored, the drive and the focused folder show them.
TEST_F(TSummaryFixture, AReportOpenedWithTicksShowsThemAndAnotherReportItsOwn) {
  ClickFolder("Photos").act(*this);
  ClickFolder("Docs").act(*this);
  Reopen(path);
  ASSERT_TRUE(WaitCurrent());
  EXPECT_EQ(Whole(), QString("Ticked: 5 files, 8.63 MB (2 deleted)"));
  ASSERT_TRUE(form->FocusFolderPath("Photos"));
  ASSERT_TRUE(WaitCurrent());
  EXPECT_EQ(Here(), QString(" \u2014 ticked here: 3 files, 7.63 MB"));

  const QString other = dir.Path("other.orcarep");
  WriteReport(other, {Folder(5, -1, "elsewhere"), File(51, 5, "one", 10)});
  form->OpenReport(other);
  ASSERT_EQ(form->CurrentReportPath(), other);
  ExpectCurrentFigures("opening another report");
  EXPECT_EQ(Whole(), QString("Ticked: 0 files, 0.00 KB (0 deleted)"));
}

// While the count runs the panel says so; the figures replace it when it ends.
TEST_F(TSummaryFixture, SaysCountingWhileTheCountRuns) {
  ASSERT_TRUE(WaitCurrent());
  ASSERT_TRUE(form->FocusFolderPath("Photos"));
  ASSERT_TRUE(WaitCurrent());
  Panel().Counter()->SetHeld(true);
  ClickFolderBox("Photos/2024");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Panel().Counter()->HeldCounts() >= 1; }, 60000));
  EXPECT_EQ(Whole(), QString("Ticked: counting\u2026"));
  EXPECT_EQ(Here(), QString(" \u2014 ticked here: counting\u2026"));
  EXPECT_FALSE(Panel().IsCurrent());
  Panel().Counter()->SetHeld(false);
  ExpectCurrentFigures("the count ended");
  EXPECT_EQ(Whole(), QString("Ticked: 2 files, 7.63 MB (1 deleted)"));
}

// A tick while the count of the tick before is still running: the count
// gives way (the second tick is saved all the same), starts again, and the
// panel ends with the figures of both ticks.
TEST_F(TSummaryFixture, ATickDuringACountEndsWithTheLastAnswer) {
  ASSERT_TRUE(WaitCurrent());
  Panel().Counter()->SetHeld(true);
  ClickFolderBox("Photos");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Panel().Counter()->HeldCounts() >= 1; }, 60000));
  ClickFolderBox("Docs");
  EXPECT_EQ(Whole(), QString("Ticked: counting\u2026"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return Panel().Counter()->StoppedCounts() >= 1; }, 60000))
      << "the count of the first tick gave way";
  Panel().Counter()->SetHeld(false);
  ExpectCurrentFigures("both ticks");
  EXPECT_EQ(Whole(), QString("Ticked: 5 files, 8.63 MB (2 deleted)"));
}

// Another program reads the report while the user ticks: the tick cannot be
// saved yet, so it cannot be counted, and the line says so instead of showing
// the figures from before; the save button, once the reader is gone, brings
// the figures.
// A tick refused by the store (another program reads the report for longer
// than the wait) changes nothing: the figures are counted again and show
// what is stored. The same click once the reader is gone is counted.
TEST_F(TSummaryFixture, ATickThatCannotBeStoredLeavesTheFiguresAsStored) {
  ASSERT_TRUE(form->FocusFolderPath("Docs"));
  ASSERT_TRUE(WaitCurrent());
  {
    TSQLiteConnection reader(path);
    reader.Exec("BEGIN;");
    TSQLiteStatement reading = reader.Prepare("SELECT ID_FILE FROM struct_drive_table;");
    ASSERT_TRUE(reading.Step());
    ClickListedBox("d.txt");
    ASSERT_EQ(messages.Log().size(), 1);
    EXPECT_TRUE(messages.Log()[0].contains("database is locked")) << messages.Log()[0].toStdString();
    EXPECT_EQ(ReadEffectiveCheck(*form->Report(), 21), S::csUncheckedNormal) << "nothing of the tick was stored";
    messages.Log().clear();
  }
  ExpectCurrentFigures("refused");
  EXPECT_EQ(Whole(), QString("Ticked: 0 files, 0.00 KB (0 deleted)"));
  EXPECT_EQ(Here(), QString(" \u2014 ticked here: 0 files, 0.00 KB"));
  ClickListedBox("d.txt");
  ExpectCurrentFigures("stored");
  EXPECT_EQ(Whole(), QString("Ticked: 1 file, 0.68 KB (0 deleted)"));
  EXPECT_EQ(Here(), QString(" \u2014 ticked here: 1 file, 0.68 KB"));
}

// The texts: digits grouped by three, the size label's units, one file.
TEST(TickedSummaryPanel, Texts) {
  const struct {
    TTickedSummary summary;
    const char* whole;
    const char* here;
  } cases[] = {
      {{0, 0, 0}, "Ticked: 0 files, 0.00 KB (0 deleted)", " \u2014 ticked here: 0 files, 0.00 KB"},
      {{1, 1023, 1}, "Ticked: 1 file, 1.00 KB (1 deleted)", " \u2014 ticked here: 1 file, 1.00 KB"},
      {{12408, 51754139320LL, 1203},
       "Ticked: 12 408 files, 48.20 GB (1 203 deleted)",
       " \u2014 ticked here: 12 408 files, 48.20 GB"},
      {{1022, 1288490189LL, 0},
       "Ticked: 1 022 files, 1.20 GB (0 deleted)",
       " \u2014 ticked here: 1 022 files, 1.20 GB"},
      {{1000000, 3298534883328LL, 999},
       "Ticked: 1 000 000 files, 3.00 TB (999 deleted)",
       " \u2014 ticked here: 1 000 000 files, 3.00 TB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TTickedSummaryPanel::WholeText(c.summary), QString(c.whole));
    EXPECT_EQ(TTickedSummaryPanel::HereText(c.summary), QString(c.here));
  }
}
}  // namespace
