// The comment box through the real main window: its two looks, what leaving
// it stores, and that closing the window keeps comments and ticks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <optional>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "browse/EntryPresentation.h"
#include "browse/TDirectoryList.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TListView.h"
#include "tree/TTreeView.h"

namespace {

const QString kPlaceholder = "Your comment to file";

// One item's row in check_and_comment_map.
struct TRow {
  std::optional<QString> comment;  // none: NULL
  qint64 checked = 0;
  bool operator==(const TRow&) const = default;
};
std::ostream& operator<<(std::ostream& aOut, const TRow& aRow) {
  return aOut << "{" << (aRow.comment ? "\"" + aRow.comment->toStdString() + "\"" : std::string("NULL")) << ", "
              << aRow.checked << "}";
}

std::optional<TRow> ReadRow(TSQLiteConnection& aDB, qint64 aId) {
  TSQLiteStatement row = aDB.Prepare(QByteArray("SELECT comment, checked FROM check_and_comment_map WHERE fileID = ") +
                                     QByteArray::number(aId));
  if (!row.Step()) return std::nullopt;
  TRow result;
  if (!row.ColumnIsNull(0)) result.comment = row.ColumnText(0);
  result.checked = row.ColumnInt64(1);
  return result;
}

// The drive:  1 A/ { 11 Inner/ { 111 deep.txt }, 12 a.txt }   2 B/ { 21 b.txt }   3 C/
struct TCommentsFixture : TMainWindowFixture {
  TCommentsFixture() : TMainWindowFixture(QStringLiteral("notes.orcarep")) {}

  void SetUp() override {
    TMainWindowFixture::SetUp();
    OpenFresh();
  }
  // Opens the drive as new, without ticks or comments.
  void OpenFresh() {
    if (form) form->close();
    form.reset();
    QFile::remove(path);
    WriteReport(path, {Folder(1, -1, "A"), Folder(11, 1, "Inner"), File(111, 11, "deep.txt", 3),
                       File(12, 1, "a.txt", 10), Folder(2, -1, "B"), File(21, 2, "b.txt", 4), Folder(3, -1, "C")});
    Open();
  }
  void TearDown() override { EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join("|").toStdString(); }
  std::optional<TRow> Row(qint64 aId) { return ReadRow(form->Report()->DB(), aId); }

  void Focus(TDirectoryList* aEntry) {
    ASSERT_TRUE(aEntry && aEntry->NodeInFoldTr());
    FocusTreeRow(aEntry);
    ASSERT_EQ(form->FolderTree().FocusedNode(), aEntry->NodeInFoldTr());
  }
  void Focus(const QString& aTopName) { Focus(Top(aTopName)); }

  // Focus changes need the active window (the wait windows take it away).
  void Activate() {
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(form->isActiveWindow());
  }
  void Enter() {
    Activate();
    CommentBox()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(CommentBox()->hasFocus());
  }
  void Leave() {
    Activate();
    FolderView()->setFocus(Qt::MouseFocusReason);
    ASSERT_FALSE(CommentBox()->hasFocus());
  }
  void Type(const QString& aText) { QTest::keyClicks(CommentBox(), aText); }

  QString BoxText() { return CommentBox()->toPlainText(); }
  QColor BoxColor() { return CommentBox()->palette().color(QPalette::Active, QPalette::Text); }
  QColor WindowTextColor() { return QApplication::palette(CommentBox()).color(QPalette::Active, QPalette::Text); }
  bool ShowsPlaceholder() { return BoxText() == kPlaceholder && BoxColor() == QColor(128, 128, 128); }
};

TEST_F(TCommentsFixture, PlaceholderUntilAnItemHasACommentThenTheCommentInWindowText) {
  ASSERT_NE(WindowTextColor(), QColor(128, 128, 128));
  EXPECT_TRUE(ShowsPlaceholder()) << "the look at start-up";
  Focus("A");
  EXPECT_TRUE(ShowsPlaceholder());
  Enter();
  EXPECT_EQ(BoxText(), "") << "the placeholder is not typed over";
  EXPECT_EQ(BoxColor(), WindowTextColor());
  Type("Look at this one");
  Leave();
  EXPECT_EQ(BoxText(), "Look at this one");
  EXPECT_EQ(BoxColor(), WindowTextColor());
  EXPECT_TRUE(Top("A")->HasCommentCached()) << "the views paint the comment mark";

  Reopen();
  Focus("B");
  EXPECT_TRUE(ShowsPlaceholder());
  Focus("A");
  EXPECT_EQ(BoxText(), "Look at this one");
  EXPECT_EQ(BoxColor(), WindowTextColor());
  Focus("C");
  EXPECT_TRUE(ShowsPlaceholder());
}

TEST_F(TCommentsFixture, LeavingWithoutTypingGivesTheItemARowInItsInheritedStateAndAnEmptyComment) {
  struct TCase {
    const char* name;
    const char* seed;  // rows written before, or nothing
    qint64 checked;
  };
  const TCase cases[] = {
      {"no ticked ancestor", nullptr, 0},
      {"inside a ticked folder",
       "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) VALUES (1, 1, 1, -1);", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    form->close();
    form.reset();
    path = dir.Path(QString("%1.orcarep").arg(c.name));
    WriteReport(path, {Folder(1, -1, "A"), Folder(11, 1, "Inner"), File(12, 1, "a.txt", 10)});
    Open();
    if (c.seed) form->Report()->DB().Exec(c.seed);
    Focus("A");
    ASSERT_TRUE(ExpandRow(FolderView(), Top("A")->NodeInFoldTr()));
    TDirectoryList* inner = Child(Top("A"), "Inner");
    Focus(inner);
    ASSERT_FALSE(Row(11).has_value());

    Enter();
    Leave();
    EXPECT_EQ(Row(11), (TRow{QString(""), c.checked}));
    EXPECT_TRUE(inner->HasCommentKnown());
    EXPECT_FALSE(inner->HasCommentCached());
    EXPECT_TRUE(ShowsPlaceholder());
  }
}

TEST_F(TCommentsFixture, BlankCommentIsStoredAsTypedButCountsAsNoneOnceReopened) {
  Focus("A");
  Enter();
  Type("   ");
  Leave();
  EXPECT_EQ(Row(1), (TRow{QString("   "), 0}));
  EXPECT_TRUE(Top("A")->HasCommentCached()) << "marked until the report is closed";
  EXPECT_TRUE(ShowsPlaceholder());

  Reopen();
  EXPECT_FALSE(Top("A")->GetHasComment(form->Report()->DB()));
  Focus("A");
  EXPECT_TRUE(ShowsPlaceholder());
}

TEST_F(TCommentsFixture, OnlyThePlaceholderIsEmptiedOnEnteringNotACommentThatBeginsLikeIt) {
  Focus("B");
  Enter();
  Type(kPlaceholder);
  QTest::keyClick(CommentBox(), Qt::Key_Return);
  Type("second line");
  Leave();
  EXPECT_EQ(Row(2), (TRow{kPlaceholder + "\r\nsecond line", 0})) << "lines end with CR LF";

  Reopen();
  Focus("B");
  EXPECT_EQ(BoxText(), kPlaceholder + "\nsecond line");
  Enter();
  EXPECT_EQ(BoxText(), kPlaceholder + "\nsecond line");
  Leave();
  EXPECT_EQ(Row(2), (TRow{kPlaceholder + "\r\nsecond line", 0}));
  EXPECT_TRUE(Top("B")->HasCommentCached());
}

TEST_F(TCommentsFixture, SecondCommentOverwritesTheFirst) {
  Focus("A");
  Enter();
  Type("first");
  Leave();
  Enter();
  EXPECT_EQ(BoxText(), "first");
  QTest::keyClick(CommentBox(), Qt::Key_A, Qt::ControlModifier);
  Type("second");
  Leave();
  EXPECT_EQ(Row(1), (TRow{QString("second"), 0}));

  // Emptied: stored empty, no longer marked, placeholder back.
  Enter();
  QTest::keyClick(CommentBox(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(CommentBox(), Qt::Key_Delete);
  Leave();
  EXPECT_EQ(Row(1), (TRow{QString(""), 0}));
  EXPECT_FALSE(Top("A")->HasCommentCached());
  EXPECT_TRUE(ShowsPlaceholder());
}

TEST_F(TCommentsFixture, ClosingTheWindowKeepsCommentsAndTicksEvenWhileTheBoxIsOpen) {
  Focus("A");
  TTreeNode* file = FileNode("a.txt");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(ClickCheckBox(FileView(), file));
  ASSERT_TRUE(FocusRow(FileView(), file));
  Enter();
  Type("check this");
  // The window closes with the focus still in the box.
  form->close();
  form.reset();

  TSQLiteConnection db(path, TSQLiteConnection::TOpenMode::ReadOnly);
  EXPECT_EQ(ReadRow(db, 12), (TRow{QString("check this"), 1}));
  ASSERT_TRUE(ReadRow(db, 1).has_value()) << "the folder's row was written by the tick";
}

TEST_F(TCommentsFixture, SaveStoresWhatIsTypedAndCommitsClosingCommitsTheRest) {
  Focus("A");
  Enter();
  Type("saved");
  QTest::mouseClick(Control<QToolButton>("tb_SaveButton"), Qt::LeftButton);  // the box keeps the focus
  EXPECT_TRUE(CommentBox()->hasFocus());
  {
    TSQLiteConnection reader(path, TSQLiteConnection::TOpenMode::ReadOnly);
    EXPECT_EQ(ReadRow(reader, 1), (TRow{QString("saved"), 0}));
  }
  Type(" later");
  Leave();
  form->close();
  form.reset();
  TSQLiteConnection reader(path, TSQLiteConnection::TOpenMode::ReadOnly);
  EXPECT_EQ(ReadRow(reader, 1), (TRow{QString("saved later"), 0}));
}

TEST_F(TCommentsFixture, MovingOnByKeyboardStoresTheTextForTheItemItWasTypedFor) {
  Focus("A");
  Focus("B");
  Enter();
  Type("for B");
  // Back, typed in the box (which keeps the focus).
  QTest::keyClick(CommentBox(), Qt::Key_Left, Qt::AltModifier);
  ASSERT_EQ(form->FolderTree().FocusedNode(), Top("A")->NodeInFoldTr());
  EXPECT_EQ(Row(2), (TRow{QString("for B"), 0}));
  EXPECT_EQ(BoxText(), "") << "A has no comment; the user is still in the box";
  Leave();
  EXPECT_EQ(Row(1), (TRow{QString(""), 0}));
  EXPECT_EQ(Row(2), (TRow{QString("for B"), 0}));
}

// With search results in the list, a folder focused by the keyboard, Back or
// Up shows its own comment while a result stays current. What is typed there
// is the folder's comment: it is stored for the folder and its mark appears
// (it used to be dropped, and the next focus change lost the text).
TEST_F(TCommentsFixture, TextTypedForAFolderShownBesideSearchResultsIsStoredForIt) {
  const struct {
    const char* what;
    QStringList before;  // folders focused before the search, by path of names
    std::function<void(TCommentsFixture&)> move;
  } ways[] = {
      {"the arrow keys in the folder tree",
       {"A"},
       [](TCommentsFixture& f) {
         f.Activate();
         f.FolderView()->setFocus(Qt::OtherFocusReason);
         QTest::keyClick(f.FolderView(), Qt::Key_Down);
       }},
      // The window active again, as the user has it: the tick's wait window may
      // have shown for a moment on a slow machine.
      {"Back",
       {"A", "B"},
       [](TCommentsFixture& f) {
         f.Activate();
         QTest::keyClick(f.form.get(), Qt::Key_Left, Qt::AltModifier);
       }},
      {"Up",
       {"A/Inner"},
       [](TCommentsFixture& f) {
         f.Activate();
         QTest::keyClick(f.form.get(), Qt::Key_Up, Qt::AltModifier);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    OpenFresh();
    for (const QString& folder : way.before) ASSERT_TRUE(form->FocusFolderPath(folder));
    TTreeNode* before = form->FolderTree().FocusedNode();
    Activate();
    SearchField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(SearchField(), "a.txt");
    QTest::keyClick(SearchField(), Qt::Key_Return);
    ASSERT_TRUE(form->SearchPages().Shown());
    // Ticking the result leaves the results in the list when the folder focus
    // moves without a click in the folder tree.
    ASSERT_TRUE(ClickCheckBox(FileView(), form->FilesTree().Root()->FirstChild()->Child(0)));

    way.move(*this);
    TTreeNode* shown = form->FolderTree().FocusedNode();
    ASSERT_NE(shown, before) << "the folder focus moved";
    ASSERT_TRUE(form->SearchPages().Shown()) << "the results stay in the list";
    TDirectoryList* folder = shown->Entry();
    Enter();
    Type("meant for the folder");
    Leave();
    ASSERT_TRUE(Row(folder->id));
    EXPECT_EQ(Row(folder->id)->comment, QStringLiteral("meant for the folder"));
    EXPECT_TRUE(folder->HasCommentCached()) << "its mark appears";
    EXPECT_EQ(Row(12), (TRow{std::nullopt, 1})) << "the result has its tick and no comment";
    Focus("C");
    Focus(folder);
    EXPECT_EQ(BoxText(), "meant for the folder");
  }
}

// "Select all" is no item: a comment is never stored for it.
TEST_F(TCommentsFixture, NothingIsStoredForSelectAll) {
  Focus("A");
  SearchField()->setText("a.txt");
  Click("tb_FastSearch");
  ASSERT_TRUE(form->SearchPages().Shown());
  TTreeNode* selectAll = form->FilesTree().Root()->FirstChild();
  ASSERT_NE(selectAll, nullptr);
  ASSERT_TRUE(FocusRow(FileView(), selectAll));
  Enter();
  Type("all of them");
  Leave();
  TSQLiteStatement rows = form->Report()->DB().Prepare("SELECT COUNT(*) FROM check_and_comment_map;");
  ASSERT_TRUE(rows.Step());
  EXPECT_EQ(rows.ColumnInt64(0), 0);
}

}  // namespace

// Tab and Shift+Tab leave the box as in every other box of a form: the
// comment is stored as it was typed, without a tab, as the focus moves on.
TEST_F(TCommentsFixture, TabLeavesTheBoxAndTypesNoTab) {
  const struct {
    Qt::KeyboardModifiers modifiers;
    const char* text;
  } cases[] = {{Qt::NoModifier, "forward"}, {Qt::ShiftModifier, "back"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Focus("A");
    Enter();
    QTest::keyClick(CommentBox(), Qt::Key_A, Qt::ControlModifier);
    Type(QString::fromLatin1(c.text));
    QTest::keyClick(CommentBox(), Qt::Key_Tab, c.modifiers);
    EXPECT_FALSE(CommentBox()->hasFocus());
    ASSERT_TRUE(Row(1));
    EXPECT_EQ(Row(1)->comment, QString::fromLatin1(c.text)) << "stored as the focus left";
  }
}

// The Information tab names the item it describes and whose comment the box
// holds, always the same item as the size line: a folder, a result beside
// its folder, nothing for "Select all" (the box then takes no text) and
// nothing once the page of the item described has gone.
TEST_F(TCommentsFixture, TheTabNamesTheItemItDescribesAndWhoseCommentTheBoxHolds) {
  auto* item = Control<QLabel>("lbl_ItemName");
  auto* owner = Control<QLabel>("lbl_CommentOwner");
  auto* size = Control<QLabel>("lbl_sizeLabel");
  const auto search = [&](const QString& aText) {
    Activate();
    SearchField()->setFocus(Qt::OtherFocusReason);
    SearchField()->clear();
    QTest::keyClicks(SearchField(), aText);
    QTest::keyClick(SearchField(), Qt::Key_Return);
    ASSERT_TRUE(form->SearchPages().Shown());
  };

  Focus(FolderAt("A/Inner"));
  EXPECT_EQ(item->text(), QString::fromUtf8("Inner — in A"));
  EXPECT_EQ(owner->text(), "Comment on Inner:");
  Focus("B");
  EXPECT_EQ(item->text(), QString::fromUtf8("B — at the top level"));

  search("deep.txt");
  EXPECT_EQ(item->text(), QString::fromUtf8("B — at the top level")) << "the folder stays described";
  TTreeNode* selectAll = form->FilesTree().Root()->FirstChild();
  ASSERT_TRUE(ClickRow(FileView(), selectAll->Child(0)));
  EXPECT_EQ(item->text(), QString::fromUtf8("deep.txt — in A/Inner"));
  EXPECT_EQ(owner->text(), "Comment on deep.txt:");
  EXPECT_EQ(size->text(), EntryPresentation::SizeDisplayText(3));
  Enter();
  Type("for deep");
  Leave();
  EXPECT_EQ(Row(111)->comment, QStringLiteral("for deep"));

  ASSERT_TRUE(ClickRow(FileView(), selectAll));
  EXPECT_TRUE(item->text().isEmpty());
  EXPECT_EQ(owner->text(), "Comment: choose a file or folder first");
  Enter();
  Type("lost");
  EXPECT_TRUE(CommentBox()->isReadOnly());
  EXPECT_EQ(BoxText(), kPlaceholder) << "nothing can be typed for no item";
  Leave();

  ASSERT_TRUE(ClickRow(FileView(), selectAll->Child(0)));
  ASSERT_EQ(item->text(), QString::fromUtf8("deep.txt — in A/Inner"));
  search("b.txt");  // the page of the item described goes
  EXPECT_TRUE(item->text().isEmpty());
  EXPECT_TRUE(size->text().isEmpty()) << "no size left over from the last page";
  EXPECT_TRUE(CommentBox()->isReadOnly());
}
