// Back, Forward and Up, the size label, the deleted mark and the keyboard
// shortcuts, through the real main window.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "browse/TDirectoryList.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tree/TTreeView.h"

namespace {

TReportRow Deleted(TReportRow aRow) {
  aRow.isDeleted = true;
  return aRow;
}

TReportRow WithChildrenSize(TReportRow aRow, qint64 aChildrenSize) {
  aRow.childrenSize = aChildrenSize;
  return aRow;
}

// The drive:  1 A/ { 11 A1/ { 111 deep.txt }, 12 small.txt 1023, 13 one.bin 1 MB,
//                    14 big.bin 1.46 GB, 15 gone.txt (deleted), 16 kilo.txt 1024 }
//             2 B/   3 C/   4 D/   5 Sized/ (own size 7, contents 5 MB)   6 Lost/ (deleted)
struct THistoryFixture : TMainWindowFixture {
  THistoryFixture() : TMainWindowFixture(QStringLiteral("walk.orcarep")) {}

  void SetUp() override {
    TMainWindowFixture::SetUp();
    TReportRow sized = WithChildrenSize(Folder(5, -1, "Sized"), 5 * 1024 * 1024);
    sized.size = 7;
    WriteReport(
        path, {Folder(1, -1, "A"), Folder(11, 1, "A1"), File(111, 11, "deep.txt", 3), File(12, 1, "small.txt", 1023),
               File(13, 1, "one.bin", 1048576), File(14, 1, "big.bin", 1572864000), Deleted(File(15, 1, "gone.txt", 5)),
               File(16, 1, "kilo.txt", 1024), Folder(2, -1, "B"), Folder(3, -1, "C"), Folder(4, -1, "D"), sized,
               Deleted(Folder(6, -1, "Lost"))});
    Open();
  }

  TTreeNode* FolderNode(const QString& aName) {
    TDirectoryList* entry = Child(form->RootEntry(), aName);
    return entry ? entry->NodeInFoldTr() : nullptr;
  }
  TTreeNode* RootNode() { return form->RootEntry()->NodeInFoldTr(); }
  TTreeNode* Focused() { return form->FolderTree().FocusedNode(); }
  QString FocusedName() { return Focused() && Focused()->Entry() ? Focused()->Entry()->Name() : QString("none"); }
  void Focus(const QString& aName) {
    TTreeNode* node = FolderNode(aName);
    ASSERT_NE(node, nullptr) << aName.toStdString();
    ASSERT_TRUE(FocusRow(FolderView(), node));
    ASSERT_EQ(Focused(), node);
  }
  void Click(QToolButton* aButton) { QTest::mouseClick(aButton, Qt::LeftButton); }
  // Which of Back and Forward are enabled, as "PN", "P-", "-N" or "--".
  QString Buttons() {
    return QString(Control<QToolButton>("tb_Prev")->isEnabled() ? "P" : "-") +
           QString(Control<QToolButton>("tb_Next")->isEnabled() ? "N" : "-");
  }
  // Presses keys in the window, made the active one first: the shortcuts of
  // a window work only while it is active, and each wait window takes that
  // away for a moment. (On the offscreen platform a window that opened its
  // report in the constructor can be activated only once a later wait window
  // has come and gone: the callers focus a folder first.)
  void Press(Qt::Key aKey, Qt::KeyboardModifiers aModifiers) {
    form->show();
    // Activation changes the wait windows left queued come first.
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(form->isActiveWindow());
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : form.get(), aKey, aModifiers);
  }
};

TEST_F(THistoryFixture, BackTwiceThenANewFolderDropsTheForwardPart) {
  EXPECT_EQ(Buttons(), "--") << "nothing focused yet";
  Focus("A");
  EXPECT_EQ(Buttons(), "--") << "the first folder only fills the fresh history";
  Focus("B");
  Focus("C");
  EXPECT_EQ(Buttons(), "P-");

  Click(Control<QToolButton>("tb_Prev"));
  EXPECT_EQ(FocusedName(), "B");
  EXPECT_EQ(Buttons(), "PN");
  Click(Control<QToolButton>("tb_Prev"));
  EXPECT_EQ(FocusedName(), "A");
  EXPECT_EQ(Buttons(), "-N");
  EXPECT_NE(FileNode("small.txt"), nullptr) << "the file list follows the move";

  Focus("D");
  EXPECT_EQ(Buttons(), "P-");
  EXPECT_EQ(form->History().Count(), 2u) << "B and C were dropped";

  Click(Control<QToolButton>("tb_Prev"));
  EXPECT_EQ(FocusedName(), "A");
  Click(Control<QToolButton>("tb_Next"));
  EXPECT_EQ(FocusedName(), "D");
  EXPECT_EQ(Buttons(), "P-");
  Click(Control<QToolButton>("tb_Next"));  // disabled: nothing happens
  EXPECT_EQ(FocusedName(), "D");
}

TEST_F(THistoryFixture, BackThenForwardReturnsWithoutAddingItems) {
  Focus("A");
  Focus("B");
  const std::size_t before = form->History().Count();
  Click(Control<QToolButton>("tb_Prev"));
  Click(Control<QToolButton>("tb_Next"));
  EXPECT_EQ(FocusedName(), "B");
  EXPECT_EQ(form->History().Count(), before);
  EXPECT_EQ(form->History().Position(), before - 1);
  EXPECT_FALSE(form->HistoryNavigating());
  // The next move of the user is recorded again.
  Focus("C");
  EXPECT_EQ(form->History().Count(), before + 1);
}

TEST_F(THistoryFixture, UpFocusesTheParentAndIsRecorded) {
  Focus("A");
  ASSERT_TRUE(ExpandRow(FolderView(), FolderNode("A")));
  TTreeNode* a1 = Child(Child(form->RootEntry(), "A"), "A1")->NodeInFoldTr();
  ASSERT_NE(a1, nullptr);
  ASSERT_TRUE(FocusRow(FolderView(), a1));
  const std::size_t before = form->History().Count();

  Click(Control<QToolButton>("tb_Up"));
  EXPECT_EQ(FocusedName(), "A");
  EXPECT_EQ(form->History().Count(), before + 1);
  EXPECT_EQ(Buttons(), "P-");
  Click(Control<QToolButton>("tb_Prev"));
  EXPECT_EQ(Focused(), a1);

  // A top-level folder goes up to the root of the drive.
  Focus("B");
  Click(Control<QToolButton>("tb_Up"));
  EXPECT_EQ(Focused(), RootNode());
}

TEST_F(THistoryFixture, UpOnTheRootOrWithoutFocusDoesNothing) {
  Click(Control<QToolButton>("tb_Up"));
  EXPECT_EQ(Focused(), nullptr);
  ASSERT_TRUE(FocusRow(FolderView(), RootNode()));
  const std::size_t before = form->History().Count();
  Click(Control<QToolButton>("tb_Up"));
  EXPECT_EQ(Focused(), RootNode());
  EXPECT_EQ(form->History().Count(), before);
  EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join("|").toStdString();
}

TEST_F(THistoryFixture, ClosingTheReportForgetsTheHistory) {
  Focus("A");
  Focus("B");
  Click(Control<QToolButton>("tb_Prev"));
  ASSERT_EQ(Buttons(), "-N");
  form->FinishWork();
  EXPECT_EQ(Buttons(), "--");
  EXPECT_FALSE(form->History().IsActive());

  // Opened again: a fresh history.
  form->OpenReport(path);
  ASSERT_TRUE(form->IsReportOpen());
  Focus("C");
  Focus("D");
  EXPECT_EQ(form->History().Count(), 2u);
  EXPECT_EQ(Buttons(), "P-");
}

TEST_F(THistoryFixture, SizeLabelFollowsTheDisplayRule) {
  struct TCase {
    const char* name;
    const char* text;
  };
  const TCase cases[] = {
      {"small.txt", "1.00 KB"},
      {"kilo.txt", "1.00 KB"},
      {"one.bin", "1.00 MB (1024 KB)"},
      {"big.bin", "1.46 GB (1536000 KB)"},
  };
  Focus("A");
  for (const TCase& c : cases) {
    TTreeNode* node = FileNode(c.name);
    ASSERT_NE(node, nullptr) << c.name;
    ASSERT_TRUE(FocusRow(FileView(), node));
    EXPECT_EQ(Control<QLabel>("lbl_sizeLabel")->text(), c.text) << c.name;
  }

  // The regional decimal separator.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ASSERT_TRUE(FocusRow(FileView(), FileNode("small.txt")));
  const QString german = Control<QLabel>("lbl_sizeLabel")->text();
  QLocale::setDefault(previous);
  EXPECT_EQ(german, "1,00 KB");
}

TEST_F(THistoryFixture, FolderShowsItsStoredChildrenSize) {
  Focus("Sized");
  EXPECT_EQ(Control<QLabel>("lbl_sizeLabel")->text(), "5.00 MB (5120 KB)") << "not its own size of 7 bytes";
  ASSERT_TRUE(FocusRow(FolderView(), RootNode()));
  EXPECT_EQ(Control<QLabel>("lbl_sizeLabel")->text(), "5.00 MB (5120 KB)")
      << "the whole drive: what the top level holds (only Sized has a stored total)";
}

TEST_F(THistoryFixture, DeletedMarkShowsForDeletedEntriesOnly) {
  const auto marked = [this] { return !Control<QLabel>("sb_Panel0")->pixmap().isNull(); };
  EXPECT_FALSE(marked());
  Focus("A");
  EXPECT_FALSE(marked());
  ASSERT_TRUE(FocusRow(FileView(), FileNode("gone.txt")));
  EXPECT_TRUE(marked());
  ASSERT_TRUE(FocusRow(FileView(), FileNode("small.txt")));
  EXPECT_FALSE(marked());
  Focus("Lost");
  EXPECT_TRUE(marked()) << "a deleted folder";
  Focus("B");
  EXPECT_FALSE(marked());

  Focus("Lost");
  form->FinishWork();
  EXPECT_FALSE(marked()) << "nothing of a closed report is shown";
}

TEST_F(THistoryFixture, ShortcutsMoveThroughTheHistory) {
  Focus("A");
  Focus("B");
  Focus("C");
  Press(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(FocusedName(), "B");
  Press(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(FocusedName(), "A");
  Press(Qt::Key_Left, Qt::AltModifier);  // Back is disabled
  EXPECT_EQ(FocusedName(), "A");
  Press(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(FocusedName(), "B");
  Press(Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(Focused(), RootNode());
  EXPECT_EQ(form->History().Count(), 3u) << "A, B, then the root after dropping C";
}

TEST_F(THistoryFixture, ShortcutsForSearchSaveAndTheirButtonsKeepTheirTips) {
  QSignalSpy fullSearch(Control<QToolButton>("tb_FullSearch"), &QToolButton::clicked);
  QSignalSpy save(Control<QToolButton>("tb_SaveButton"), &QToolButton::clicked);
  QSignalSpy exportBase(Control<QToolButton>("tb_ExportBase"), &QToolButton::clicked);

  Focus("A");
  SearchField()->setText("name");
  FolderView()->setFocus();
  Press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(SearchField()->hasFocus());
  EXPECT_EQ(SearchField()->selectedText(), "name") << "ready to be typed over";

  FolderView()->setFocus();
  Press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(fullSearch.count(), 1);

  form->Report()->DB().Exec(
      "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) "
      "VALUES (2, 1, 1, -1);");
  Press(Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(save.count(), 1);
  {
    TSQLiteConnection reader(path, TSQLiteConnection::TOpenMode::ReadOnly);
    TSQLiteStatement row = reader.Prepare("SELECT COUNT(*) FROM check_and_comment_map WHERE fileID = 2;");
    ASSERT_TRUE(row.Step());
    EXPECT_EQ(row.ColumnInt64(0), 1) << "Ctrl+S committed";
  }
  EXPECT_TRUE(sqlite3_get_autocommit(form->Report()->DB().Handle()));

  // Export clicks its button; without a report the command does nothing.
  Control<QToolButton>("tb_ExportBase")->setEnabled(false);
  Press(Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(exportBase.count(), 0) << "a disabled button's shortcut does nothing";
  Control<QToolButton>("tb_ExportBase")->setEnabled(true);
  form->FinishWork();
  Press(Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(exportBase.count(), 1);
  // Also while typing in a text box, where some desktops bind Ctrl+E to the end of the line.
  for (QWidget* box : {static_cast<QWidget*>(CommentBox()), static_cast<QWidget*>(SearchField())}) {
    box->setFocus();
    Press(Qt::Key_E, Qt::ControlModifier);
  }
  EXPECT_EQ(exportBase.count(), 3);
  // Open would ask for a file: only its binding is checked.
  auto* openKeys = form->findChild<QShortcut*>("sc_tb_OpenBase");
  ASSERT_NE(openKeys, nullptr);
  EXPECT_EQ(openKeys->key(), QKeySequence(Qt::CTRL | Qt::Key_O));

  EXPECT_EQ(Control<QToolButton>("tb_Prev")->toolTip(), "Previous");
  EXPECT_EQ(Control<QToolButton>("tb_Next")->toolTip(), "Next");
  EXPECT_EQ(Control<QToolButton>("tb_Up")->toolTip(), "Up");
  EXPECT_EQ(Control<QToolButton>("tb_SaveButton")->toolTip(), "Save changes");
  EXPECT_EQ(Control<QToolButton>("tb_OpenBase")->toolTip(), "Open report file");
  EXPECT_EQ(Control<QToolButton>("tb_ExportBase")->toolTip(), "Prepare results to send back");
}

}  // namespace

namespace {
// The relative luminance of a colour, as the web's contrast rules define it.
double luminance(const QColor& aColor) {
  const auto linear = [](double aChannel) {
    return aChannel <= 0.03928 ? aChannel / 12.92 : std::pow((aChannel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(aColor.redF()) + 0.7152 * linear(aColor.greenF()) + 0.0722 * linear(aColor.blueF());
}
}  // namespace

// Back, Forward and Up stand out from the toolbar they sit on: their drawn
// strokes reach at least the contrast of 3:1 asked of a control's picture.
TEST_F(THistoryFixture, TheNavigationPicturesStandOutFromTheToolbar) {
  for (const char* name : {"tb_Prev", "tb_Next", "tb_Up"}) {
    SCOPED_TRACE(name);
    auto* button = Control<QToolButton>(name);
    const double background = luminance(button->palette().color(QPalette::Active, QPalette::Button));
    const QImage picture = button->icon().pixmap(QSize(24, 24), QIcon::Normal).toImage();
    double best = 1;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QColor pixel = picture.pixelColor(x, y);
        if (pixel.alpha() < 200) continue;  // the edges of a stroke blend into the button
        const double stroke = luminance(pixel);
        best = std::max(best, (std::max(stroke, background) + 0.05) / (std::min(stroke, background) + 0.05));
      }
    EXPECT_GE(best, 3.0);
  }
}
