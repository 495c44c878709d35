/*
 * Checks the main window's search from the user's side: texts given to the quick search or the
 * search window, pages of results, the counts shown for them and the ticks on them. A fixture
 * writes a report to disk and opens it in the window; the tests then work the real controls and
 * read back labels, actions, tree nodes and, for ticks, the database. Results hang under a "Select
 * all" row, and the page limit decides how many rows one fetch from the open statement adds. A
 * limit therefore has to be set before the search runs.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "browse/TDirectoryList.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TListView.h"
#include "tree/TTreeModel.h"
#include "tree/TTreeView.h"

namespace {
using S = TCheckState;

// The photos get ids from 1000 up, clear of the ids 1 to 5 of the other entries, so a query can
// pick them out with fileID >= 1000. They lie inside "pics", while the other files stand at the
// top level with parent -1.
struct TSearchFixture : TMainWindowFixture {
  // A folder "pics" holding aPhotos files named photo<n>.jpg, and a few others.
  void Open(int aPhotos) {
    TReportWriter writer(path);
    writer.AddInformation("version", "1");
    writer.AddEntry(Folder(1, -1, "pics"));
    for (int i = 0; i < aPhotos; ++i) writer.AddEntry(File(1000 + i, 1, QString("photo%1.jpg").arg(i)));
    writer.AddEntry(File(2, -1, "report.doc"));
    // Differs from the entry before in case alone, which shows whether matching ignores case.
    writer.AddEntry(File(3, -1, "Report.DOC"));
    writer.AddEntry(File(4, -1, "50%_off.txt"));
    // Matches "50%*" only if the percent sign works as a wildcard; the entry before would match
    // either way.
    writer.AddEntry(File(5, -1, "5000_off.txt"));
    writer.Finish();
    TMainWindowFixture::Open();
  }
  // The "Select all" row while a search is shown. In the folder view the first child is an
  // ordinary row, so call this after a search.
  TTreeNode* SearchRoot() { return form->FilesTree().Root()->FirstChild(); }
  QString Shown() { return Control<QLabel>("lbl_ShownCount")->text(); }
  void Quick(const QString& aText) {
    SearchField()->setText(aText);
    Click("tb_FastSearch");
  }
  // QStringList::sort is case-sensitive by default and puts capitals before small letters:
  // "Report.DOC", "photo1.jpg", "report.doc". Expected lists must be written in that order.
  QStringList ResultNames() {
    QStringList names;
    for (TTreeNode* n : SearchRoot()->Children()) names << n->Entry()->Name();
    names.sort();
    return names;
  }
};
}  // namespace

TEST_F(TSearchFixture, PagesShowTheirRangesUntilTheStatementIsExhausted) {
  // No limit is set here and a page holds 1000 results, so 2500 matches give pages of 1000, 1000
  // and 500.
  Open(2500);
  Quick("photo*");
  // The total covers all matches and is there with the first page, before the later ones are
  // fetched.
  EXPECT_EQ(Control<QLabel>("lbl_FoundedCount")->text(), "2500");
  EXPECT_EQ(SearchRoot()->Entry()->Name(), "Select all");
  // The id lies above the signed 32-bit range; cut down to an int it would read -4097.
  EXPECT_EQ(SearchRoot()->Entry()->id, 4294963199LL);
  EXPECT_TRUE(SearchRoot()->IsExpanded());
  EXPECT_EQ(Shown(), "1 - 1000");
  EXPECT_TRUE(Control<QAction>("mi_MoreResults")->isEnabled());
  Click("btn_MoreResults");
  EXPECT_EQ(Shown(), "1001 - 2000");
  Click("btn_MoreResults");
  // The third page runs out after 500 rows, short of the limit. That ends the request, so the
  // action goes off.
  EXPECT_EQ(Shown(), "2001 - 2500");
  EXPECT_FALSE(Control<QAction>("mi_MoreResults")->isEnabled());
  EXPECT_FALSE(form->SearchPages().HasRequest()) << "an exhausted statement is released";
}

// The engine stops a later page as it steps (a damaged page, a lock): the
// user is told why, and the next page stays offered.
TEST_F(TSearchFixture, APageTheEngineStopsSaysWhyAndStaysOffered) {
  Open(30);
  // Ten per page leaves 20 of the 30 matches unread, so there is still something to fetch at the
  // click below.
  form->SetSearchPageLimit(10);
  Quick("photo*");
  ASSERT_EQ(Shown(), "1 - 10");
  messages.Log().clear();
  // SQLite calls the handler as the statement's instructions run, and a non-zero return makes the
  // running step fail as interrupted. It is installed after the first page, so that the fetch of
  // the second one is what stops.
  sqlite3_progress_handler(
      form->Report()->DB().Handle(), 1, [](void*) { return 1; }, nullptr);
  QTest::mouseClick(Control<QPushButton>("btn_MoreResults"), Qt::LeftButton);
  // The handler must go before the connection is used again, or that use would be interrupted too.
  sqlite3_progress_handler(form->Report()->DB().Handle(), 0, nullptr, nullptr);
  ASSERT_EQ(messages.Log().size(), 1);
  EXPECT_TRUE(messages.Log()[0].contains("interrupted")) << messages.Log()[0].toStdString();
  EXPECT_TRUE(Control<QPushButton>("btn_MoreResults")->isEnabled());
  EXPECT_TRUE(Control<QAction>("mi_MoreResults")->isEnabled());
  // A request whose step failed is kept, unlike an exhausted one, which is released.
  EXPECT_TRUE(form->SearchPages().HasRequest());
  messages.Log().clear();
}

TEST_F(TSearchFixture, ExactlyTwoFullPagesEndWithAnEmptyThird) {
  // The second page is full at row 2000 before the statement has reported its end, so the action
  // stays on. The third fetch then finds no row, shows "0 - 0" and turns it off.
  Open(2000);
  Quick("photo*");
  Click("btn_MoreResults");
  EXPECT_EQ(Shown(), "1001 - 2000");
  EXPECT_TRUE(Control<QAction>("mi_MoreResults")->isEnabled());
  Click("btn_MoreResults");
  EXPECT_EQ(Shown(), "0 - 0");
  EXPECT_FALSE(Control<QAction>("mi_MoreResults")->isEnabled());
}

TEST_F(TSearchFixture, PageSizeZeroAndNoMatchShowTheRootAlone) {
  Open(3);
  form->SetSearchPageLimit(0);
  Quick("photo*");
  EXPECT_EQ(Shown(), "0 - 0");
  EXPECT_FALSE(Control<QAction>("mi_MoreResults")->isEnabled());
  // With the limit still zero the next search would show "0 - 0" for that reason, and the missing
  // match would go untested.
  form->SetSearchPageLimit(1000);
  Quick("nothing like this");
  EXPECT_EQ(SearchRoot()->ChildCount(), 0u);
  EXPECT_EQ(Shown(), "0 - 0");
  EXPECT_TRUE(messages.Log().isEmpty()) << "the quick search shows no message";
}

TEST_F(TSearchFixture, PatternsFollowTheLikeRules) {
  Open(2);
  // An asterisk stands for any run of characters and a semicolon separates alternatives. The
  // percent sign and the underscore act as wildcards too, so "50%*" also finds "5000_off.txt" and
  // "photo_.jpg" finds both photos, while a question mark is an ordinary character. The quote in
  // the last text must stay part of the name looked for; if it ended the SQL string, OR 1=1 would
  // bring in rows.
  const struct {
    const char* text;
    QStringList names;
  } cases[] = {
      {"report.doc", {"Report.DOC", "report.doc"}},
      {"*.doc", {"Report.DOC", "report.doc"}},
      {"50%*", {"50%_off.txt", "5000_off.txt"}},
      {"photo_.jpg", {"photo0.jpg", "photo1.jpg"}},
      {"photo?.jpg", {}},
      {"report.doc;photo1.jpg", {"Report.DOC", "photo1.jpg", "report.doc"}},
      {"x' OR 1=1 --", {}},
  };
  for (const auto& c : cases) {
    Quick(c.text);
    EXPECT_EQ(ResultNames(), c.names) << c.text;
  }
}

TEST_F(TSearchFixture, SelectAllTicksEveryResultOfThePage) {
  Open(5);
  Quick("photo*");
  ASSERT_EQ(SearchRoot()->ChildCount(), 5u);
  EXPECT_EQ(SearchRoot()->CheckState(), S::csUncheckedNormal);
  ASSERT_TRUE(ClickCheckBox(FileView(), SearchRoot()));
  // Reads the stored marks instead of the tree, so the test sees that the one click on "Select
  // all" was saved for each of the five photos.
  TSQLiteStatement rows =
      form->Report()->DB().Prepare("SELECT COUNT(*) FROM check_and_comment_map WHERE checked = 1 AND fileID >= 1000;");
  ASSERT_TRUE(rows.Step());
  EXPECT_EQ(rows.ColumnInt64(0), 5);
  // The containing folder in the folder tree follows.
  TDirectoryList* pics = form->RootEntry()->GetChildren().front().get();
  // The folder was not clicked itself; it turns checked because all five files in it are.
  EXPECT_EQ(pics->NodeInFoldTr()->CheckState(), S::csCheckedNormal);

  // A new search shows the stored states: all ticked, the root too.
  Quick("photo*");
  EXPECT_EQ(SearchRoot()->CheckState(), S::csCheckedNormal);
  // Unticks one result of five, so the next search has four checked and one not, and its root must
  // be mixed.
  ASSERT_TRUE(ClickCheckBox(FileView(), SearchRoot()->Child(0)));
  Quick("photo*");
  EXPECT_EQ(SearchRoot()->CheckState(), S::csMixedNormal);
}

TEST_F(TSearchFixture, ChoosingAFolderLeavesTheSearchView) {
  Open(3);
  Quick("photo*");
  EXPECT_TRUE(form->SearchPages().Shown());
  TDirectoryList* pics = form->RootEntry()->GetChildren().front().get();
  ASSERT_TRUE(ClickRow(FolderView(), pics->NodeInFoldTr()));
  EXPECT_EQ(form->FolderTree().FocusedNode(), pics->NodeInFoldTr());
  EXPECT_FALSE(form->SearchPages().Shown());
  EXPECT_FALSE(Control<QAction>("mi_MoreResults")->isEnabled());
  // Three rows are the photos themselves; a search view would have the single "Select all" row
  // here.
  EXPECT_EQ(form->FilesTree().Root()->ChildCount(), 3u);
}

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "search/TSearchForm.h"

TEST_F(TSearchFixture, ExtendedSearchRunsThroughTheWindowAndCancelChangesNothing) {
  Open(30);
  TSearchForm window(form.get());
  form->SetSearchForm(&window);
  // Messages go to the log, because a real box would wait for a click that no one makes.
  window.SetMessageBox([this](QMessageBox::Icon, const QString& aText) { messages.Log() << aText; });

  // Cancel: the file list keeps what it shows.
  const quint32 before = form->FilesTree().Root()->ChildCount();
  // The timer is queued before the click, since Click returns only once the search window is
  // closed. It fires while the window is open and presses the button from inside.
  QTimer::singleShot(0, &window, [&window] { window.bb_CancelBitBtn->click(); });
  Click("tb_FullSearch");
  EXPECT_EQ(form->FilesTree().Root()->ChildCount(), before);
  EXPECT_FALSE(form->SearchPages().Shown());

  // Names "photo1*", 10 per page: photo1.jpg and photo10..19.jpg match.
  QTimer::singleShot(0, &window, [&window] {
    window.edit_AddName->setText("photo1*");
    // The typed name counts after this button has put it into the list; the steps below clear that
    // list before they add another.
    window.btn_AddName->click();
    window.edit_SearchLimit->setText("10");
    window.bb_OkBitBtn->click();
  });
  Click("tb_FullSearch");
  EXPECT_TRUE(form->SearchPages().Shown());
  EXPECT_EQ(Control<QLabel>("lbl_FoundedCount")->text(), "11");
  EXPECT_EQ(form->SearchPages().PageLimit(), 10);
  EXPECT_EQ(Shown(), "1 - 10");
  Click("btn_MoreResults");
  EXPECT_EQ(Shown(), "11 - 11");

  // No match: the window's message, then the root alone.
  QTimer::singleShot(0, &window, [&window] {
    // The same window object serves all three runs, so "photo1*" is still in the list and would
    // match again.
    window.lb_AddName->clear();
    window.edit_AddName->setText("no such name");
    window.btn_AddName->click();
    window.bb_OkBitBtn->click();
  });
  messages.Log().clear();
  Click("tb_FullSearch");
  EXPECT_EQ(messages.Log(), QStringList{"Files with current parameters were not found"});
  EXPECT_EQ(Shown(), "0 - 0");
}

// A search the report refuses (an error box) leaves nothing of the page
// before: no counts, no "More results..." whose statement is gone.
TEST_F(TSearchFixture, ARefusedSearchLeavesNoStalePage) {
  Open(30);
  TSearchForm window(form.get());
  form->SetSearchForm(&window);
  window.SetMessageBox([this](QMessageBox::Icon, const QString& aText) { messages.Log() << aText; });
  QTimer::singleShot(0, &window, [&window] {
    window.edit_AddName->setText("photo*");
    window.btn_AddName->click();
    window.edit_SearchLimit->setText("10");
    window.bb_OkBitBtn->click();
  });
  Click("tb_FullSearch");
  // A page with more to come must be on screen first, or the checks for empty labels below would
  // prove nothing.
  ASSERT_EQ(Shown(), "1 - 10");
  ASSERT_TRUE(Control<QPushButton>("btn_MoreResults")->isEnabled());

  // The engine stops the search as it runs (interrupted, as by a damaged
  // page or a lock).
  messages.Log().clear();
  QTimer::singleShot(0, &window, [&window] {
    window.edit_AddName->setText("photo*");
    window.btn_AddName->click();
    window.bb_OkBitBtn->click();
  });
  // Installed before the click, so the search is interrupted while it runs inside Click; the
  // queued timer has only the window's buttons to press.
  sqlite3_progress_handler(
      form->Report()->DB().Handle(), 1, [](void*) { return 1; }, nullptr);
  Click("tb_FullSearch");
  sqlite3_progress_handler(form->Report()->DB().Handle(), 0, nullptr, nullptr);
  ASSERT_EQ(messages.Log().size(), 1);
  EXPECT_TRUE(messages.Log()[0].contains("interrupted")) << messages.Log()[0].toStdString();
  // isVisibleTo asks whether the group is hidden in its own right, whatever the state of the form
  // around it.
  EXPECT_FALSE(Control<QGroupBox>("gb_MoreResults")->isVisibleTo(form.get()));
  EXPECT_FALSE(Control<QPushButton>("btn_MoreResults")->isEnabled());
  EXPECT_FALSE(Control<QAction>("mi_MoreResults")->isEnabled());
  EXPECT_TRUE(Control<QLabel>("lbl_FoundedCount")->text().isEmpty());
  EXPECT_TRUE(Control<QLabel>("lbl_ShownCount")->text().isEmpty());
  // Even the "Select all" row is gone, whereas a search that ran and found nothing keeps it.
  EXPECT_EQ(form->FilesTree().Root()->ChildCount(), 0u);
}

// "Select all" shows its name and nothing else: no size and no dates, as it
// is no file; the results below it show theirs.
TEST_F(TSearchFixture, SelectAllShowsNoSizeAndNoDates) {
  Open(3);
  Quick("photo*");
  const TTreeModel& model = FileView()->Model();
  const auto cell = [&](TTreeNode* aNode, int aColumn) {
    return model.data(model.IndexOf(aNode, aColumn), Qt::DisplayRole).toString();
  };
  ASSERT_EQ(SearchRoot()->ChildCount(), 3u);
  TTreeNode* result = SearchRoot()->FirstChild();
  EXPECT_EQ(cell(SearchRoot(), 0), "Select all");
  // Column 0 holds the name, so the empty cells begin at 1. Results are checked up to column 4;
  // what they show further right is left open.
  for (int column = 1; column < model.columnCount(); ++column) {
    EXPECT_EQ(cell(SearchRoot(), column), "") << "column " << column;
    if (column <= 4) {
      EXPECT_NE(cell(result, column), "") << "a result's column " << column;
    }
  }
}

// Opening another report, or closing this one, leaves nothing of the last
// one's search on screen: no counts, no "More results...", no typed text.
TEST_F(TSearchFixture, OpeningAnotherReportOrClosingLeavesNothingOfTheLastSearch) {
  const QString other = dir.Path("other.orcarep");
  // Two top-level entries, so the root's child count of 2 below tells this report from the first
  // one.
  WriteReport(other, {Folder(1, -1, "Documents"), File(2, -1, "a.txt", 5)});
  Open(2500);
  // The pass that opens another report comes first and reopens the searched one at its end, so
  // that the closing pass has a report to search.
  for (const bool closeOnly : {false, true}) {
    SCOPED_TRACE(closeOnly ? "closed" : "another report opened");
    Search("photo*");
    ASSERT_EQ(Control<QLabel>("lbl_FoundedCount")->text(), "2500");
    // 2500 matches exceed one page, so there is an open request for the switch or the close to
    // drop.
    ASSERT_TRUE(Control<QPushButton>("btn_MoreResults")->isEnabled());
    if (closeOnly)
      form->FinishWork();
    else
      form->OpenReport(other);
    EXPECT_FALSE(form->SearchPages().Shown());
    EXPECT_FALSE(form->SearchPages().HasRequest());
    EXPECT_TRUE(SearchField()->text().isEmpty());
    EXPECT_TRUE(Control<QLabel>("lbl_FoundedCount")->text().isEmpty());
    EXPECT_TRUE(Control<QLabel>("lbl_ShownCount")->text().isEmpty());
    EXPECT_FALSE(Control<QWidget>("gb_MoreResults")->isVisibleTo(form.get()));
    EXPECT_FALSE(Control<QAction>("mi_MoreResults")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>("btn_MoreResults")->isEnabled());
    if (!closeOnly) {
      EXPECT_EQ(form->RootEntry()->GetChildren().size(), 2u) << "the new report is open";
      EXPECT_EQ(form->FilesTree().Root()->ChildCount(), 0u) << "no row of the last page is left";
      form->OpenReport(path);
      ASSERT_TRUE(form->IsReportOpen());
    }
  }
  // Checked after both passes: neither switching nor closing with a request open may bring up a
  // message.
  EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join(" | ").toStdString();
}
