#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "browse/EntryPresentation.h"
#include "browse/TAddingThread.h"
#include "browse/TDirectoryList.h"
#include "common/TWaitStatus.h"
#include "common/WorkMessages.h"
#include "marks/CheckStore.h"
#include "report/ReportPreparer.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TListView.h"
#include "tree/TTreeModel.h"
#include "tree/TTreeView.h"

namespace {
using S = TCheckState;

// The drive:  1 Docs/ { 11 Sub/ { 111 deep.txt }, 12 a.txt, 13 B.txt }
//             2 Music/ { 21 song.mp3 }      3 top.txt
struct TBrowseFixture : TMainWindowFixture {
  void SetUp() override {
    TMainWindowFixture::SetUp();
    WriteReport(path,
                {Folder(1, -1, "Docs"), Folder(11, 1, "Sub"), File(111, 11, "deep.txt"), File(12, 1, "a.txt", 5),
                 File(13, 1, "B.txt", 3000), Folder(2, -1, "Music"), File(21, 2, "song.mp3"), File(3, -1, "top.txt")});
  }
  QString RowOf(qint64 aId) {
    TSQLiteStatement row = form->Report()->DB().Prepare(
        QByteArray("SELECT checked, checkForFolder FROM check_and_comment_map WHERE fileID = ") +
        QByteArray::number(aId));
    return row.Step() ? QString("%1,%2").arg(row.ColumnInt64(0)).arg(row.ColumnInt64(1)) : QString("none");
  }
};
}  // namespace

TEST_F(TBrowseFixture, OpeningLoadsOnlyTheTopLevelUnderTheStoredRoot) {
  {
    TSQLiteConnection db(path);
    ReportPreparer::Prepare(db);
    db.Exec("INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) VALUES (-1, 1, 1, -1);");
  }
  Open();
  TTreeNode* rootNode = form->RootEntry()->NodeInFoldTr();
  ASSERT_NE(rootNode, nullptr);
  EXPECT_TRUE(rootNode->IsExpanded());
  EXPECT_EQ(rootNode->CheckState(), S::csCheckedNormal);
  EXPECT_EQ(form->RootEntry()->GetChildren().size(), 3u);
  EXPECT_EQ(Top(1)->ChildrenIfAny(), nullptr) << "subfolders load only when needed";
  EXPECT_TRUE(Top(1)->NodeInFoldTr()->HasChildrenFlag()) << "Docs holds a subfolder";
  EXPECT_FALSE(Top(2)->NodeInFoldTr()->HasChildrenFlag()) << "Music holds files only";
  EXPECT_EQ(Top(3)->NodeInFoldTr(), nullptr) << "files have no node in the folder tree";
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), S::csCheckedNormal) << "children of a ticked folder show ticked";
}

TEST_F(TBrowseFixture, FocusingAFolderLoadsItAndListsFoldersFirst) {
  Open();
  FocusTreeRow(Top(1));
  EXPECT_EQ(FileNames(), QStringList({"Sub", "a.txt", "B.txt"}));
  EXPECT_EQ(form->CurrentEntry(), Top(1));
  TTreeNode* first = form->FilesTree().Root()->Child(0);

  ASSERT_TRUE(ClickRow(FolderView(), Top(1)->NodeInFoldTr()));
  EXPECT_EQ(form->FilesTree().Root()->Child(0), first) << "the same folder again is not refilled";

  FocusTreeRow(Top(2));
  EXPECT_EQ(FileNames(), QStringList({"song.mp3"}));
  EXPECT_EQ(Top(2)->NodeInFoldTr()->VisibleChildCount(), 0u);
  EXPECT_FALSE(Top(2)->NodeInFoldTr()->HasChildrenFlag());
}

TEST_F(TBrowseFixture, TickInTheFileListMirrorsInTheFolderTreeAndIsStored) {
  Open();
  FocusTreeRow(Top(1));
  TTreeNode* const firstRow = form->FilesTree().Root()->Child(0);
  ASSERT_TRUE(ClickCheckBox(FileView(), FileNode("a.txt")));
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), S::csMixedNormal);
  EXPECT_EQ(form->FilesTree().Root()->Child(0), firstRow) << "a tick in the list does not refill it";
  EXPECT_EQ(RowOf(12), "1,1");
  EXPECT_EQ(RowOf(1), "2,0");
  EXPECT_EQ(RowOf(-1), "2,0");

  // The folder's state comes from its files and its subfolder together.
  ASSERT_TRUE(ClickCheckBox(FileView(), FileNode("B.txt")));
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), S::csMixedNormal);
  ASSERT_TRUE(ClickCheckBox(FileView(), FileNode("Sub")));
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), S::csCheckedNormal);
  ASSERT_TRUE(ClickCheckBox(FileView(), FileNode("a.txt")));
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), S::csMixedNormal);
}

TEST_F(TBrowseFixture, UserTickOfTheFocusedFolderCommitsStoresAndRelists) {
  Open();
  FocusTreeRow(Top(1));
  ASSERT_TRUE(ClickCheckBox(FolderView(), Top(1)->NodeInFoldTr()));
  EXPECT_EQ(RowOf(1), "1,1");
  for (const QString name : {"Sub", "a.txt", "B.txt"})
    EXPECT_EQ(FileNode(name)->CheckState(), S::csCheckedNormal) << name.toStdString();
  // Stored at once: nothing waits for a later commit.
  EXPECT_TRUE(sqlite3_get_autocommit(form->Report()->DB().Handle()));

  // Changes made by loading a folder are not the user's: nothing is stored for them.
  FocusTreeRow(Child(Top(1), 11));
  EXPECT_EQ(RowOf(11), "none");
}

TEST_F(TBrowseFixture, DoubleClickOpensFoldersOnly) {
  Open();
  FocusTreeRow(Top(1));
  ASSERT_TRUE(FocusRow(FileView(), FileNode("a.txt")));
  ASSERT_TRUE(DoubleClickRow(FileView(), form->FilesTree().FocusedNode()));
  EXPECT_EQ(form->FolderTree().FocusedNode(), Top(1)->NodeInFoldTr());
  ASSERT_TRUE(FocusRow(FileView(), FileNode("Sub")));
  ASSERT_TRUE(DoubleClickRow(FileView(), form->FilesTree().FocusedNode()));
  EXPECT_EQ(form->FolderTree().FocusedNode(), Child(Top(1), 11)->NodeInFoldTr());
  EXPECT_EQ(FileNames(), QStringList({"deep.txt"}));
}

TEST_F(TBrowseFixture, HeaderClicksCycleAscendingDescendingNone) {
  Open();
  FocusTreeRow(Top(1));
  ASSERT_TRUE(ClickHeader(FileView(), 1));  // size
  EXPECT_EQ(FileNames(), QStringList({"Sub", "a.txt", "B.txt"}));
  ASSERT_TRUE(ClickHeader(FileView(), 1));
  EXPECT_EQ(FileNames(), QStringList({"B.txt", "a.txt", "Sub"}));
  ASSERT_TRUE(ClickHeader(FileView(), 1));
  EXPECT_EQ(form->FilesTree().SortColumn(), -1);
  EXPECT_EQ(FileNames(), QStringList({"B.txt", "a.txt", "Sub"})) << "the last order stays";
  ASSERT_TRUE(ClickHeader(FileView(), 0));  // name, kept across refills
  FocusTreeRow(Top(2));
  FocusTreeRow(Top(1));
  EXPECT_EQ(FileNames(), QStringList({"a.txt", "B.txt", "Sub"}));
}

// Sizes, dates and types sort as numbers worked out before the sort (types
// as ranks of their descriptions); every column must give exactly the order
// that comparing the entries gives: stable, ties kept, folders last by type.
TEST_F(TBrowseFixture, SortByEveryColumnFollowsTheComparisons) {
  std::vector<TReportRow> rows = {Folder(1, -1, "Docs"), Folder(11, 1, "Sub"), Folder(2, -1, "Music")};
  const char* names[] = {"b.txt", "data 12",        "photo.JPG", "a.pdf",  "Makefile", "x.x123", "song.mp3",
                         "c.TXT", "archive.tar.gz", "d.jpeg",    "notes~", "plain",    "e.pdf",  "f.gz"};
  const qint64 sizes[] = {5, 0, 5, -5, 4096, 1LL << 40, 5, 0, 7, 7, 1, 2, 3, 5};
  const char* dates[] = {"2015-05-12 10:20:30",
                         "1850-01-01 00:00:00",
                         "1899-12-30 00:00:00",
                         "1899-12-29 12:00:00",
                         "not a date",
                         "2015-05-12 10:20:30",
                         "1899-12-30 12:00:00",
                         "1700-06-01 08:00:00",
                         "2015-05-12 10:20:31",
                         "1850-01-01 00:00:00",
                         "",
                         "2100-01-01 00:00:00",
                         "1899-12-29 12:00:00",
                         "1899-12-30 00:00:00"};
  for (int i = 0; i < 14; ++i) {
    TReportRow row = File(100 + i, 1, names[i], sizes[i]);
    row.created = dates[i];
    row.updated = dates[(i + 3) % 14];
    row.accessed = dates[(i + 7) % 14];
    rows.push_back(row);
  }
  WriteReport(path, rows);
  Open();
  FocusTreeRow(Top(1));
  // Every column a folder's list shows (the folder column is the search's).
  for (int column = 0; column <= EntryPresentation::colType; ++column) {
    for (const bool ascending : {true, false}) {
      std::vector<TDirectoryList*> expected;
      for (const QString& name : FileNames()) expected.push_back(FileNode(name)->Entry());
      std::stable_sort(expected.begin(), expected.end(), [&](TDirectoryList* aLeft, TDirectoryList* aRight) {
        const int order = EntryPresentation::CompareEntries(*aLeft, *aRight, column);
        return ascending ? order < 0 : order > 0;
      });
      QStringList expectedNames;
      for (TDirectoryList* entry : expected) expectedNames << entry->Name();
      ASSERT_TRUE(ClickHeader(FileView(), column));
      EXPECT_EQ(FileNames(), expectedNames) << "column " << column << (ascending ? " ascending" : " descending");
    }
    ASSERT_TRUE(ClickHeader(FileView(), column));  // the third click: no sort column, the order stays
  }
  ASSERT_TRUE(ClickHeader(FileView(), EntryPresentation::colType));
  EXPECT_EQ(FileNames().last(), "Sub") << "folders after the files";
}

TEST_F(TBrowseFixture, GoToFolderOpensTheResultsFolder) {
  Open();
  SearchField()->setText("deep.txt");
  Click("tb_FastSearch");
  TTreeNode* root = form->FilesTree().Root()->Child(0);
  ASSERT_EQ(root->ChildCount(), 1u);
  const QModelIndex index = FileView()->Model().IndexOf(root->Child(0));
  ASSERT_TRUE(index.isValid());
  // Right click on the row, then the menu's command.
  QTest::mouseClick(FileView()->viewport(), Qt::RightButton, {}, FileView()->visualRect(index).center());
  ASSERT_EQ(form->FilesPopupRow(), QPersistentModelIndex(index));
  Control<QMenu>("pm_FilesTreePopupMenu")->hide();
  Control<QAction>("mi_GoToFolder")->trigger();
  EXPECT_EQ(FileNames(), QStringList({"deep.txt"}));
  EXPECT_EQ(form->FolderTree().FocusedNode(), Child(Top(1), 11)->NodeInFoldTr());
}

namespace {
// Records the status texts a worker sets and runs a loop until it ends.
class TRecordingStatus : public QObject, public TWaitStatus {
public:
  QStringList texts;
  QEventLoop loop;
  void SetLabelText(const QString& aText) override { texts << aText; }
  void SetProgress(qint64, qint64) override {}
  QObject* EventTarget() override { return this; }
  bool event(QEvent* aEvent) override {
    if (int(aEvent->type()) == WorkMessages::WM_WORK_FINISHED) loop.quit();
    return QObject::event(aEvent);
  }
};
}  // namespace

TEST(TAddingThread, CountsDownEveryFiveHundredEntries) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  {
    TReportWriter writer(path);
    writer.AddInformation("version", "1");
    writer.AddEntry(Folder(1, -1, "big"));
    for (int i = 0; i < 1200; ++i) writer.AddEntry(File(100 + i, 1, QString("f%1").arg(i)));
    writer.Finish();
  }
  TReportSession report;
  report.DB().Open(path);
  ReportPreparer::Prepare(report.DB());
  const auto bigFolder = TDirectoryList::Make(u"big", 1, -1, 0, true, false, 0, 0, 0, 0);
  TDirectoryList& folder = *bigFolder;
  for (int i = 0; i < 1200; ++i)
    folder.AdoptChild(TDirectoryList::Make(QString("f%1").arg(i), 100 + i, 1, 0, false, false, 0, 0, 0, 0));
  TVirtualTree files;
  TRecordingStatus status;
  TAddingThread worker(path, &folder, files, TCheckState::csUncheckedNormal, &status);
  worker.RunBehind([&status] { status.loop.exec(); });
  const QString prefix = QString::fromLatin1(TAddingThread::kStatusText);
  EXPECT_EQ(status.texts, QStringList({prefix + "1200", prefix + "700", prefix + "200"}));
  EXPECT_EQ(files.Root()->ChildCount(), 1200u);
}

TEST_F(TBrowseFixture, MouseClicksOnRowsAndBoxesWorkThroughTheViews) {
  Open();
  form->resize(1200, 800);
  QCoreApplication::processEvents();
  TTreeView* folders = FolderView();
  const QModelIndex docs = folders->Model().IndexOf(Top(1)->NodeInFoldTr());
  ASSERT_TRUE(docs.isValid());
  QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualRect(docs).center());
  EXPECT_EQ(form->FolderTree().FocusedNode(), Top(1)->NodeInFoldTr());
  EXPECT_EQ(FileNames(), QStringList({"Sub", "a.txt", "B.txt"}));

  // A click on a file's check box stores the tick.
  ASSERT_TRUE(ClickCheckBox(FileView(), FileNode("a.txt")));
  EXPECT_EQ(FileNode("a.txt")->CheckState(), S::csCheckedNormal);
  EXPECT_EQ(RowOf(12), "1,1");
}

TEST_F(TBrowseFixture, ExpandingInTheViewLoadsTheFolder) {
  Open();
  TTreeView* folders = FolderView();
  const QModelIndex docs = folders->Model().IndexOf(Top(1)->NodeInFoldTr());
  ASSERT_TRUE(docs.isValid());
  folders->expand(docs);
  QCoreApplication::processEvents();
  ASSERT_NE(Top(1)->ChildrenIfAny(), nullptr);
  EXPECT_EQ(Top(1)->ChildrenIfAny()->size(), 3u);
  EXPECT_EQ(folders->Model().rowCount(docs), 1) << "only the subfolder is a row; files are hidden";
  EXPECT_TRUE(FileNames().isEmpty()) << "expanding does not focus";
}

TEST_F(TBrowseFixture, FocusFolderPathOpensEachFolderOnTheWay) {
  Open();
  EXPECT_TRUE(form->FocusFolderPath("Docs/Sub"));
  EXPECT_EQ(FileNames(), QStringList({"deep.txt"}));
  EXPECT_TRUE(Top(1)->NodeInFoldTr()->IsExpanded());
  EXPECT_FALSE(form->FocusFolderPath("Docs/none"));
  EXPECT_FALSE(form->FocusFolderPath("Docs/a.txt")) << "a file is no folder to focus";
}

namespace {
// Shows the form, makes it the active window and gives aWidget the focus, as
// a user's click into it would.
void FocusInShownWindow(TMainForm& aForm, QWidget* aWidget) {
  aForm.resize(1200, 800);
  aForm.show();
  aForm.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&aForm));
  aWidget->setFocus(Qt::TabFocusReason);
  QCoreApplication::processEvents();
}
}  // namespace

TEST_F(TBrowseFixture, CtrlCAndDragCarryTheSelectedRowsWhole) {
  Open();
  FocusTreeRow(Top(1));
  TListView* list = FileView();
  FocusInShownWindow(*form, list);
  const auto rowCenter = [&](const QString& aName) {
    return list->visualRect(list->Model().IndexOf(FileNode(aName))).center();
  };
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCenter("a.txt"));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCenter("B.txt"));
  QApplication::clipboard()->clear();
  QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);

  const QMimeData* copied = QApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  QStringList expected{"Name\tSize (KB)\tCreate\tUpdate\tAccess\tType"};
  QStringList csvExpected{"Name,Size (KB),Create,Update,Access,Type"};
  for (const QString& name : {QString("a.txt"), QString("B.txt")}) {
    QStringList cells;
    for (int column = 0; column <= EntryPresentation::colType; ++column)
      cells << form->FilesTree().GetText(FileNode(name), column);
    expected << cells.join('\t');
    csvExpected << cells.join(',');
  }
  EXPECT_EQ(copied->text(), expected.join('\n') + '\n') << "both rows, every column, not the current cell";
  EXPECT_EQ(QString::fromUtf8(copied->data("text/csv")), csvExpected.join("\r\n") + "\r\n");
  EXPECT_TRUE(copied->html().contains("<th>Size (KB)</th>"));
  EXPECT_TRUE(copied->html().contains("<td>B.txt</td>"));

  // Dragging the selection carries the same data.
  EXPECT_TRUE(list->dragEnabled());
  EXPECT_TRUE(list->Model().supportedDragActions().testFlag(Qt::CopyAction));
  std::unique_ptr<QMimeData> dragged(list->Model().mimeData(list->selectionModel()->selectedIndexes()));
  ASSERT_NE(dragged, nullptr);
  EXPECT_EQ(dragged->text(), copied->text());

  // The folder tree copies its rows the same way.
  TTreeView* folders = FolderView();
  folders->setFocus();
  QTest::mouseClick(folders->viewport(), Qt::LeftButton, {},
                    folders->visualRect(folders->Model().IndexOf(Top(2)->NodeInFoldTr())).center());
  QTest::keyClick(folders, Qt::Key_C, Qt::ControlModifier);
  ASSERT_NE(QApplication::clipboard()->mimeData(), nullptr);
  EXPECT_EQ(QApplication::clipboard()->mimeData()->text(), "Name\nMusic\n");
  EXPECT_TRUE(folders->dragEnabled());
}

TEST_F(TBrowseFixture, EnterOpensAFolderRowAndNothingElse) {
  Open();
  FocusTreeRow(Top(1));
  TListView* list = FileView();
  FocusInShownWindow(*form, list);
  QTest::keyClick(list, Qt::Key_End);
  ASSERT_EQ(form->FilesTree().FocusedNode(), FileNode("B.txt"));
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(form->FolderTree().FocusedNode(), Top(1)->NodeInFoldTr()) << "Enter on a file does nothing";
  EXPECT_EQ(FileNames(), QStringList({"Sub", "a.txt", "B.txt"}));

  QTest::keyClick(list, Qt::Key_Home);
  ASSERT_EQ(form->FilesTree().FocusedNode(), FileNode("Sub"));
  QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(form->FolderTree().FocusedNode(), Child(Top(1), 11)->NodeInFoldTr());
  EXPECT_EQ(FileNames(), QStringList({"deep.txt"}));
  EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join('\n').toStdString();
}

TEST_F(TBrowseFixture, KeyboardMenuActsOnTheCurrentRowNotTheLastRightClick) {
  Open();
  SearchField()->setText("deep.txt");
  Click("tb_FastSearch");
  TTreeNode* searchRoot = form->FilesTree().Root()->Child(0);
  ASSERT_EQ(searchRoot->ChildCount(), 1u);
  TListView* list = FileView();
  FocusInShownWindow(*form, list);
  // A right click on the "Select all" row, the menu closed again with Escape.
  const QModelIndex rootRow = list->Model().IndexOf(searchRoot);
  const QPoint rootPoint = list->visualRect(rootRow).center();
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, rootPoint);
  // The context menu event the window system sends after a right click.
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, rootPoint, list->viewport()->mapToGlobal(rootPoint));
  QApplication::sendEvent(list->viewport(), &rightClick);
  QMenu* menu = Control<QMenu>("pm_FilesTreePopupMenu");
  EXPECT_EQ(form->FilesPopupRow(), QPersistentModelIndex(rootRow));
  EXPECT_TRUE(menu->isVisible());
  QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_FALSE(menu->isVisible());

  for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
                                       std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
    SCOPED_TRACE(int(key));
    list->setFocus();
    ASSERT_TRUE(FocusRow(FileView(), searchRoot));
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(form->FilesTree().FocusedNode(), searchRoot->Child(0));
    QTest::keyPress(list, key, modifiers);
    ASSERT_TRUE(menu->isVisible());
    QTest::keyRelease(list, key, modifiers);
    ASSERT_TRUE(menu->isVisible()) << "the key coming up leaves it open";
    EXPECT_EQ(form->FilesPopupRow(), QPersistentModelIndex(list->Model().IndexOf(searchRoot->Child(0))));
    if (key == Qt::Key_Menu) {
      QTest::keyClick(menu, Qt::Key_Escape);
      continue;
    }
    // "Go to folder..." chosen from the keyboard.
    QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(menu->activeAction(), Control<QAction>("mi_GoToFolder"));
    QTest::keyClick(menu, Qt::Key_Return);
  }
  EXPECT_EQ(form->FolderTree().FocusedNode(), Child(Top(1), 11)->NodeInFoldTr());
  EXPECT_EQ(FileNames(), QStringList({"deep.txt"}));
}

TEST_F(TBrowseFixture, TabGoesFromTheFolderTreeToTheFileListThenTheCommentBox) {
  Open();
  FocusInShownWindow(*form, FolderView());
  ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(FolderView()));
  QTest::keyClick(FolderView(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(FileView()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(CommentBox()));
}

TEST_F(TBrowseFixture, RootShowsItsCommentAndTheSizeLabelStartsAtZero) {
  {
    TSQLiteConnection db(path);
    ReportPreparer::Prepare(db);
    db.Exec(
        "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent, comment) "
        "VALUES (-1, 0, 0, -1, 'the whole drive');");
  }
  TOpenedMainForm empty(messages);
  EXPECT_EQ(Part<QLabel>(empty, "lbl_sizeLabel")->text(), "0") << "before any report";
  Open();
  EXPECT_TRUE(form->RootEntry()->HasCommentCached()) << "the root's mark is painted from the start";
  EXPECT_EQ(Control<QLabel>("lbl_sizeLabel")->text(), "0");
  FocusTreeRow(Top(1));
  EXPECT_NE(Control<QLabel>("lbl_sizeLabel")->text(), "0");
}

TEST_F(TBrowseFixture, FilesShowTheirTypesIconFromTheInstalledTheme) {
  Open();
  FocusTreeRow(Top(2));
  // The picture the file list's model gives a row's cell.
  auto icon = [&](const QString& aName, int aColumn) {
    const QModelIndex index = FileView()->Model().IndexOf(FileNode(aName), aColumn);
    return FileView()->model()->data(index, Qt::DecorationRole).value<QIcon>();
  };
  EXPECT_EQ(icon("song.mp3", 0).name(), "audio-x-generic");
  FocusTreeRow(Top(1));
  EXPECT_EQ(icon("a.txt", 0).name(), "text-x-generic");
  EXPECT_EQ(icon("Sub", 0).name(), "folder");
  EXPECT_TRUE(icon("a.txt", 1).isNull()) << "only the name column has a picture";
}

TEST_F(TBrowseFixture, EveryToolButtonHasAnAccessibleName) {
  Open();
  int named = 0;
  for (QToolButton* button : form->findChildren<QToolButton*>()) {
    if (!button->objectName().startsWith("tb_") || !button->isVisibleTo(form.get())) continue;
    const QString expected = button->text().isEmpty() ? button->toolTip() : button->text();
    EXPECT_FALSE(expected.isEmpty()) << button->objectName().toStdString();
    EXPECT_EQ(button->accessibleName(), expected) << button->objectName().toStdString();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), expected) << button->objectName().toStdString();
    ++named;
  }
  EXPECT_EQ(named, 8);
}

TEST_F(TBrowseFixture, AChangeOfTheSystemFontReachesTheWindow) {
  Open();
  const QFont before = QApplication::font();
  QFont changed = before;
  changed.setPointSize(before.pointSize() + 7);
  QApplication::setFont(changed);
  EXPECT_EQ(form->font().pointSize(), changed.pointSize());
  EXPECT_EQ(FileView()->font().pointSize(), changed.pointSize()) << "the controls follow the window";
  QApplication::setFont(before);
  EXPECT_EQ(form->font().pointSize(), before.pointSize());
}

// A row that cannot be read (a damaged page under its comment) is left out
// of the folder's contents and of a search page, and the window says how
// many were; the rest is shown.
TEST_F(TBrowseFixture, RowsThatCannotBeReadAreLeftOutAndTheWindowSaysHowMany) {
  BreakCommentOf(path, 12);
  Open();
  const QString leftOut = "1 item could not be read from the report and is not shown.";
  FocusTreeRow(Top(1));
  EXPECT_EQ(FileNames(), QStringList({"Sub", "B.txt"}));
  EXPECT_EQ(messages.Log(), QStringList{leftOut});

  messages.Log().clear();
  SearchField()->setText("*.txt");
  Click("tb_FastSearch");
  ASSERT_TRUE(form->SearchPages().Shown());
  EXPECT_EQ(form->FilesTree().Root()->Child(0)->ChildCount(), 3u) << "deep.txt, B.txt and top.txt";
  EXPECT_EQ(messages.Log(), QStringList{leftOut});
}

// The whole drive's size line shows what the top level holds: each folder by
// its stored total (none counts as nothing), each file by its size.
using TDriveSizeFixture = TMainWindowFixture;
TEST_F(TDriveSizeFixture, TheRootShowsTheSizeOfWhatTheTopLevelHolds) {
  TReportRow docs = Folder(1, -1, "Docs");
  docs.childrenSize = 3 << 20;
  WriteReport(path, {docs, File(11, 1, "x.bin", 3 << 20), Folder(2, -1, "Empty"), File(3, -1, "top.bin", 1 << 20)});
  Open();
  FocusTreeRow(Top(1));
  EXPECT_EQ(Control<QLabel>("lbl_sizeLabel")->text(), "3.00 MB (3072 KB)");
  FocusTreeRow(form->RootEntry());
  EXPECT_EQ(Control<QLabel>("lbl_sizeLabel")->text(), "4.00 MB (4096 KB)");
}

// Results of the same name are told apart by their folder, which sorts and
// is copied with them, and "Go to folder..." opens the folder and selects the
// item in its list. A folder's own list has no folder column.
TEST_F(TBrowseFixture, ResultsShowTheirFolderAndGoToFolderSelectsTheItem) {
  using EntryPresentation::colFolder;
  path = dir.Path("same.orcarep");
  WriteReport(path,
              {Folder(1, -1, "Docs"), Folder(11, 1, "Sub"), File(110, 11, "other.txt"), File(111, 11, "IMG_0001.JPG"),
               Folder(2, -1, "Music"), File(21, 2, "IMG_0001.JPG"), File(3, -1, "IMG_0001.JPG")});
  Open();
  TListView* list = FileView();
  FocusInShownWindow(*form, list);
  EXPECT_TRUE(list->header()->isSectionHidden(colFolder));
  const auto folderCell = [&](TTreeNode* aRow) {
    return list->Model().data(list->Model().IndexOf(aRow, colFolder)).toString();
  };

  for (const qint64 item : {qint64(111), qint64(21)}) {
    SCOPED_TRACE(item);
    Search("IMG_0001.JPG");
    EXPECT_FALSE(list->header()->isSectionHidden(colFolder));
    TTreeNode* page = form->FilesTree().Root()->Child(0);
    ASSERT_EQ(page->ChildCount(), 3u);
    if (item == 111) ASSERT_TRUE(ClickHeader(list, colFolder));  // the next page keeps the order
    QStringList folders;
    for (TTreeNode* row : page->Children()) folders << folderCell(row);
    EXPECT_EQ(folders, (QStringList{"", "Docs/Sub", "Music"})) << "sorted by folder";

    // The rows copied carry their folders.
    list->setFocus();
    ASSERT_TRUE(ClickRow(list, page->Child(0)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      list->visualRect(list->Model().IndexOf(page->Child(2))).center());
    QApplication::clipboard()->clear();
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    const QStringList copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), 4);
    EXPECT_EQ(copied[0], "Name\tSize (KB)\tCreate\tUpdate\tAccess\tType\tFolder");
    EXPECT_TRUE(copied[2].startsWith("IMG_0001.JPG\t") && copied[2].endsWith("\tDocs/Sub")) << copied[2].toStdString();

    TTreeNode* result = nullptr;
    for (TTreeNode* row : page->Children())
      if (row->Entry()->id == item) result = row;
    ASSERT_NE(result, nullptr);
    const QModelIndex index = list->Model().IndexOf(result);
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualRect(index).center());
    Control<QMenu>("pm_FilesTreePopupMenu")->hide();
    Control<QAction>("mi_GoToFolder")->trigger();

    const qint64 folder = item == 111 ? 11 : 2;
    EXPECT_EQ(form->FolderTree().FocusedNode()->Entry()->id, folder);
    EXPECT_FALSE(form->SearchPages().Shown());
    EXPECT_TRUE(list->header()->isSectionHidden(colFolder));
    TTreeNode* selected = form->FilesTree().FocusedNode();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Entry()->id, item);
    EXPECT_EQ(selected->Entry()->id_parent, folder);
    EXPECT_EQ(list->currentIndex(), list->Model().IndexOf(selected));
    EXPECT_TRUE(list->selectionModel()->isSelected(list->Model().IndexOf(selected)));
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->currentIndex()))) << "shown";
  }
  EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join(" | ").toStdString();
}

// With several rows selected, a click on the box of one of them, or Space,
// ticks every selected row as one change; the selection stays. A box outside
// the selection ticks its own row only.
TEST_F(TBrowseFixture, TheBoxOfOneOfSeveralSelectedRowsTicksThemAll) {
  Open();
  FocusTreeRow(Top(1));  // Docs: Sub, a.txt, B.txt
  TListView* list = FileView();
  FocusInShownWindow(*form, list);
  const auto center = [&](const QString& aName) {
    return list->visualRect(list->Model().IndexOf(FileNode(aName))).center();
  };
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, center("Sub"));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, center("B.txt"));
  ASSERT_EQ(list->SelectedNodes().size(), 2u);

  ASSERT_TRUE(ClickCheckBox(list, FileNode("B.txt")));
  EXPECT_EQ(FileNode("Sub")->CheckState(), S::csCheckedNormal);
  EXPECT_EQ(FileNode("B.txt")->CheckState(), S::csCheckedNormal);
  EXPECT_EQ(FileNode("a.txt")->CheckState(), S::csUncheckedNormal);
  EXPECT_EQ(RowOf(11), "1,1");
  EXPECT_EQ(RowOf(13), "1,1");
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), S::csMixedNormal);
  EXPECT_EQ(list->SelectedNodes().size(), 2u) << "the selection stays";

  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(FileNode("Sub")->CheckState(), S::csUncheckedNormal);
  EXPECT_EQ(FileNode("B.txt")->CheckState(), S::csUncheckedNormal);
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), S::csUncheckedNormal);

  ASSERT_TRUE(ClickCheckBox(list, FileNode("a.txt")));
  EXPECT_EQ(FileNode("a.txt")->CheckState(), S::csCheckedNormal);
  EXPECT_EQ(FileNode("Sub")->CheckState(), S::csUncheckedNormal) << "a box outside the selection is its own";
  EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join(" | ").toStdString();
}
