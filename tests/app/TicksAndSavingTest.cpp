// What the user ticked is what the report keeps: ticks through the real
// window (mouse clicks on the boxes, keys), across closing and opening the
// report, and the final save when another program holds the report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "browse/TDirectoryList.h"
#include "marks/CheckStore.h"
#include "marks/CommentStore.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TListView.h"
#include "tree/TTreeView.h"

namespace {
using S = TCheckState;
constexpr S kUn = S::csUncheckedNormal;
constexpr S kCh = S::csCheckedNormal;
constexpr S kMix = S::csMixedNormal;

// The drive:  1 F/ { 10 S/ { 101 s1.txt, 102 s2.txt, 103 s3.txt }, 11 a.txt }
//             2 Documents/ { 21 budget.xls, 22 letter.doc }   3 other.txt
struct TTicksFixture : TMainWindowFixture {
  TTicksFixture() : TMainWindowFixture(QStringLiteral("disk.orcarep")) {}

  void SetUp() override {
    TMainWindowFixture::SetUp();
    WriteReport(path, {Folder(1, -1, "F"), Folder(10, 1, "S"), File(101, 10, "s1.txt"), File(102, 10, "s2.txt"),
                       File(103, 10, "s3.txt"), File(11, 1, "a.txt"), Folder(2, -1, "Documents"),
                       File(21, 2, "budget.xls"), File(22, 2, "letter.doc"), File(3, -1, "other.txt")});
    Open();
  }
  void TearDown() override {
    if (form) form->close();
    EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join("|").toStdString();
  }
  // The window a little smaller than the screen, so that the rows clicked are shown.
  void Open() {
    TMainWindowFixture::Open();
    form->resize(1200, 800);
  }
  // Closes the window as the user does and opens the report anew.
  void Reopen() {
    ASSERT_TRUE(form->close());
    form.reset();
    Open();
  }

  // Types aText into the comment box for the focused folder and leaves the
  // box, which stores it in the running transaction.
  // Types aText into the comment box of the folder at aPath; the box keeps
  // the focus (the user is still typing).
  void TypeComment(const QString& aPath, const QString& aText) {
    ASSERT_TRUE(form->FocusFolderPath(aPath));
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(form.get());
    CommentBox()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(CommentBox()->hasFocus());
    QTest::keyClicks(CommentBox(), aText);
  }
  // The same, and the focus moves on, which stores the comment.
  void CommentFolder(const QString& aPath, const QString& aText) {
    TypeComment(aPath, aText);
    FolderView()->setFocus(Qt::MouseFocusReason);
    ASSERT_FALSE(CommentBox()->hasFocus());
  }
  QString Comment(qint64 aId) {
    QString text;
    ReadComment(form->Report()->DB(), text, aId);
    return text;
  }
  S Effective(qint64 aId) { return ReadEffectiveCheck(*form->Report(), aId); }
  S Shown(const QString& aFolderPath) { return FolderAt(aFolderPath)->NodeInFoldTr()->CheckState(); }
  std::string Rows() {
    std::string rows;
    TSQLiteStatement all = form->Report()->DB().Prepare(
        "SELECT fileID, checked, checkForFolder FROM check_and_comment_map ORDER BY fileID;");
    while (all.Step())
      rows += std::to_string(all.ColumnInt64(0)) + ":" + std::to_string(all.ColumnInt64(1)) + "/" +
              std::to_string(all.ColumnInt64(2)) + " ";
    return rows;
  }
};

// Tick F, untick F/S/s1.txt, close, open again and open F/S: s2.txt and
// s3.txt, never touched, stay ticked on screen and in the report (loading S
// used to store it mixed with nothing inherited, which unticked them).
TEST_F(TTicksFixture, OpeningAFolderChangesNoTick) {
  ClickFolderBox("F");
  ASSERT_EQ(Shown("F"), kCh);
  ASSERT_TRUE(form->FocusFolderPath("F/S"));
  ClickListedBox("s1.txt");
  ASSERT_EQ(Effective(101), kUn);
  Reopen();

  EXPECT_EQ(Shown("F"), kMix);
  const std::string rowsBefore = Rows();
  ASSERT_TRUE(form->FocusFolderPath("F/S"));
  EXPECT_EQ(Shown("F/S"), kMix);
  for (const auto& [name, state] : {std::pair{"s1.txt", kUn}, {"s2.txt", kCh}, {"s3.txt", kCh}})
    EXPECT_EQ(FileNode(name)->CheckState(), state) << name;
  EXPECT_EQ(Effective(102), kCh);
  EXPECT_EQ(Effective(103), kCh);
  EXPECT_EQ(Effective(11), kCh);
  EXPECT_EQ(Rows(), rowsBefore) << "opening folders stores nothing";
}

// Tick Documents, untick budget.xls (a file without a row of its own) in the
// file list, save, close and open again: Documents shows mixed before it is
// opened, and so does its stored row (it used to stay ticked).
TEST_F(TTicksFixture, AFolderWhoseUntouchedFileIsUntickedTurnsMixed) {
  ClickFolderBox("Documents");
  ASSERT_TRUE(form->FocusFolderPath("Documents"));
  ClickListedBox("budget.xls");
  EXPECT_EQ(Shown("Documents"), kMix);
  EXPECT_EQ(Effective(2), kMix) << "stored so at once";
  QApplication::setActiveWindow(form.get());
  QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
  Reopen();
  EXPECT_EQ(form->RootEntry()->NodeInFoldTr()->CheckState(), kMix);
  TDirectoryList* documents = nullptr;
  for (const auto& child : *form->RootEntry()->ChildrenIfAny())
    if (child->Name() == "Documents") documents = child.get();
  ASSERT_TRUE(documents);
  EXPECT_EQ(documents->ChildrenIfAny(), nullptr) << "not opened yet";
  EXPECT_EQ(documents->NodeInFoldTr()->CheckState(), kMix);
  EXPECT_EQ(Effective(2), kMix);
  EXPECT_EQ(Effective(21), kUn);
  EXPECT_EQ(Effective(22), kCh);
}

// The same through "Select all" on a search page whose result only inherited
// its tick: the folder turns mixed in the folder tree and in the report.
TEST_F(TTicksFixture, SelectAllUntickingInheritedResultsUpdatesTheirFolders) {
  ClickFolderBox("Documents");
  Search("budget.xls");
  TTreeNode* selectAll = form->FilesTree().Root()->FirstChild();
  ASSERT_EQ(selectAll->ChildCount(), 1u);
  ASSERT_EQ(selectAll->CheckState(), kCh) << "the result shows the tick it inherits";
  ASSERT_TRUE(ClickCheckBox(FileView(), selectAll));
  EXPECT_EQ(selectAll->Child(0)->CheckState(), kUn);
  EXPECT_EQ(Effective(21), kUn);
  EXPECT_EQ(Effective(22), kCh);
  EXPECT_EQ(Effective(2), kMix);
  EXPECT_EQ(Shown("Documents"), kMix);
}

// Another program writes to the report while the user ticks "Select all", so
// nothing of the page can be stored: the user is told why, the boxes show the
// stored ticks again, and a click once the writer is done stores the page.
TEST_F(TTicksFixture, SelectAllThatCannotBeStoredSaysWhyAndShowsTheStoredTicks) {
  ClickFolderBox("F/S");
  Search("s*.txt");
  TTreeNode* selectAll = form->FilesTree().Root()->FirstChild();
  ASSERT_EQ(selectAll->ChildCount(), 3u);
  ASSERT_EQ(selectAll->CheckState(), kCh);
  const std::string stored = Rows();
  {
    TSQLiteConnection writer(path);
    writer.Exec("BEGIN IMMEDIATE;");
    ASSERT_TRUE(ClickCheckBox(FileView(), selectAll));
    ASSERT_EQ(messages.Log().size(), 1);
    EXPECT_TRUE(messages.Log()[0].contains("database is locked")) << messages.Log()[0].toStdString();
    messages.Log().clear();
    EXPECT_EQ(selectAll->CheckState(), kCh);
    for (TTreeNode* result : selectAll->Children()) EXPECT_EQ(result->CheckState(), kCh);
    EXPECT_EQ(Rows(), stored) << "nothing of the page was stored";
    writer.Exec("ROLLBACK;");
  }
  ASSERT_TRUE(ClickCheckBox(FileView(), selectAll));
  EXPECT_EQ(selectAll->CheckState(), kUn);
  for (qint64 id : {101, 102, 103}) EXPECT_EQ(Effective(id), kUn) << id;
  EXPECT_EQ(Shown("F/S"), kUn);
  EXPECT_EQ(Shown("F"), kUn) << "nothing below F is ticked any more";
}

// A tick that cannot be stored (another program holds the report) changes
// nothing on screen: neither the box clicked nor the folders above it, in
// either view.
TEST_F(TTicksFixture, ATickThatCannotBeStoredShowsWhatIsStored) {
  ASSERT_TRUE(form->FocusFolderPath("F"));
  const std::string stored = Rows();
  {
    TSQLiteConnection writer(path);
    writer.Exec("BEGIN IMMEDIATE;");
    ClickListedBox("a.txt");
    ClickFolderBox("F/S");
    ASSERT_EQ(messages.Log().size(), 2);
    for (const QString& message : messages.Log())
      EXPECT_TRUE(message.contains("database is locked")) << message.toStdString();
    messages.Log().clear();
    EXPECT_EQ(Rows(), stored);
    for (const char* folder : {"F", "F/S"}) EXPECT_EQ(Shown(folder), kUn) << folder;
    EXPECT_EQ(form->RootEntry()->NodeInFoldTr()->CheckState(), kUn);
    EXPECT_EQ(ListedNode("a.txt")->CheckState(), kUn);
    EXPECT_EQ(ListedNode("S")->CheckState(), kUn);
    writer.Exec("ROLLBACK;");
  }
  // Once the other program is done, the same clicks are stored and shown.
  ClickListedBox("a.txt");
  EXPECT_EQ(Effective(11), kCh);
  EXPECT_EQ(ListedNode("a.txt")->CheckState(), kCh);
  EXPECT_EQ(Shown("F"), kMix);
  EXPECT_EQ(form->RootEntry()->NodeInFoldTr()->CheckState(), kMix);
}

// Ticks and comments are stored as they are made; what closing has left to
// store is a comment still being typed. When another program reads the
// report for a while, that fails: the user is told why and the report stays
// open with the comment in its box; once the reader is gone, closing stores it.
TEST_F(TTicksFixture, ATypedCommentThatCannotBeStoredOnClosingKeepsTheReportOpen) {
  ClickFolderBox("F");
  ASSERT_EQ(Effective(1), kCh);
  TypeComment("F", "keep this");
  {
    TSQLiteConnection reader(path);
    reader.Exec("BEGIN;");
    TSQLiteStatement reading = reader.Prepare("SELECT ID_FILE FROM struct_drive_table;");
    ASSERT_TRUE(reading.Step());

    EXPECT_FALSE(form->close()) << "the window stays open";
    ASSERT_EQ(messages.Log().size(), 1);
    EXPECT_TRUE(messages.Log()[0].startsWith("The comment could not be saved:\r"));
    EXPECT_TRUE(messages.Log()[0].contains("database is locked")) << messages.Log()[0].toStdString();
    EXPECT_TRUE(messages.Log()[0].endsWith("\rClose the report without it?"));
    ASSERT_TRUE(form->IsReportOpen());
    EXPECT_EQ(Effective(1), kCh) << "the tick was stored when it was made";
    EXPECT_EQ(CommentBox()->toPlainText(), "keep this") << "the comment is still in its box";

    const QString other = dir.Path("other.orcarep");
    WriteReport(other, {Folder(1, -1, "elsewhere")});
    messages.Log().clear();
    form->OpenReport(other);
    EXPECT_EQ(messages.Log().size(), 1);
    EXPECT_EQ(form->CurrentReportPath(), path) << "the report stays open";
    messages.Log().clear();
  }
  Reopen();
  EXPECT_EQ(Effective(1), kCh);
  EXPECT_EQ(Shown("F"), kCh);
  EXPECT_EQ(Comment(1), "keep this");
}

// The user may also close and lose the comment being typed, on an explicit
// answer; everything made before was stored as it was made.
TEST_F(TTicksFixture, ClosingWithoutATypedCommentNeedsAYes) {
  ClickFolderBox("F");
  CommentFolder("Documents", "stored");
  TypeComment("F", "lose this");
  TSQLiteConnection reader(path);
  reader.Exec("BEGIN;");
  TSQLiteStatement reading = reader.Prepare("SELECT ID_FILE FROM struct_drive_table;");
  ASSERT_TRUE(reading.Step());

  messages.SetMode(TMessages::TMode::Boxes);
  QString asked;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      asked = box->text();
      box->button(QMessageBox::Yes)->click();
    }
  });
  answer.start(50);
  EXPECT_TRUE(form->close());
  answer.stop();
  messages.SetMode(TMessages::TMode::Unattended);
  EXPECT_TRUE(asked.contains("Close the report without it?")) << asked.toStdString();
  EXPECT_FALSE(form->IsReportOpen());

  reading.Finalize();
  reader.Exec("ROLLBACK;");
  form.reset();
  Open();
  EXPECT_EQ(Comment(1), "") << "the typed comment was given up on the user's answer";
  EXPECT_EQ(Comment(2), "stored") << "the comment finished before was stored as it was made";
  EXPECT_EQ(Effective(1), kCh) << "the tick was stored when it was made";
}
}  // namespace
