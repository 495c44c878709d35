#include <gtest/gtest.h>

#include <QEventLoop>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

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
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TTreeModel.h"
#include "tree/TListView.h"
#include "tree/TTreeView.h"

namespace {
using S = TCheckState;

// The drive:  1 Docs/ { 11 Sub/ { 111 deep.txt }, 12 a.txt, 13 B.txt }
//             2 Music/ { 21 song.mp3 }      3 top.txt
struct TBrowseFixture : ::testing::Test {
  TTestDir dir;
  QString path = dir.Path("r.orcarep");
  std::unique_ptr<TMainForm> form;

  void SetUp() override {
    TMessages::SetUnattended(true);
    TMessages::Log().clear();
    WriteReport(path, {Folder(1, -1, "Docs"), Folder(11, 1, "Sub"), File(111, 11, "deep.txt"), File(12, 1, "a.txt", 5),
                       File(13, 1, "B.txt", 3000), Folder(2, -1, "Music"), File(21, 2, "song.mp3"),
                       File(3, -1, "top.txt")});
  }
  void Open() {
    form = std::make_unique<TMainForm>(path);
    ASSERT_TRUE(form->IsReportOpen());
  }
  TDirectoryList* Child(TDirectoryList* aParent, qint64 aId) {
    if (const TDirectoryChildren* children = aParent->ChildrenIfAny())
      for (const auto& c : *children)
        if (c->id == aId) return c.get();
    return nullptr;
  }
  TDirectoryList* Top(qint64 aId) { return Child(form->RootEntry(), aId); }
  QStringList FileNames() {
    QStringList names;
    TTreeNode* root = form->FilesTree().Root();
    for (quint32 i = 0; i < root->ChildCount(); ++i) names << root->Child(i)->Entry()->Name();
    return names;
  }
  TTreeNode* FileNode(const QString& aName) {
    TTreeNode* root = form->FilesTree().Root();
    for (quint32 i = 0; i < root->ChildCount(); ++i)
      if (root->Child(i)->Entry()->Name() == aName) return root->Child(i);
    return nullptr;
  }
  QString RowOf(qint64 aId) {
    TSQLiteStatement row = form->ReportDB->Prepare(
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
  EXPECT_EQ(form->FolderTree().LeafCounts(rootNode).Count, 1u) << "they count for their folder";
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), S::csCheckedNormal) << "children of a ticked folder show ticked";
}

TEST_F(TBrowseFixture, FocusingAFolderLoadsItAndListsFoldersFirst) {
  Open();
  form->FocusFolderNode(Top(1)->NodeInFoldTr());
  EXPECT_EQ(FileNames(), QStringList({"Sub", "a.txt", "B.txt"}));
  EXPECT_EQ(form->CurrentEntry, Top(1));
  TTreeNode* first = form->FilesTree().Root()->Child(0);

  bool allowed = true;
  form->ShowFolderContents(Top(1)->NodeInFoldTr(), Top(1)->NodeInFoldTr(), allowed);
  EXPECT_EQ(form->FilesTree().Root()->Child(0), first) << "the same folder again is not refilled";

  form->FocusFolderNode(Top(2)->NodeInFoldTr());
  EXPECT_EQ(FileNames(), QStringList({"song.mp3"}));
  EXPECT_EQ(Top(2)->NodeInFoldTr()->VisibleChildCount(), 0u);
  EXPECT_FALSE(Top(2)->NodeInFoldTr()->HasChildrenFlag());
}

TEST_F(TBrowseFixture, TickInTheFileListMirrorsInTheFolderTreeAndIsStored) {
  Open();
  form->FocusFolderNode(Top(1)->NodeInFoldTr());
  form->ReloadAfterCheck = true;
  ASSERT_TRUE(form->FilesTree().ClickCheck(FileNode("a.txt")));
  EXPECT_EQ(form->FolderTree().LeafCounts(Top(1)->NodeInFoldTr()).Checked, 1u) << "the folder counts the file ticked";
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), S::csMixedNormal);
  EXPECT_FALSE(form->ReloadAfterCheck);
  EXPECT_EQ(RowOf(12), "1,1");
  EXPECT_EQ(RowOf(1), "2,0");
  EXPECT_EQ(RowOf(-1), "2,0");

  // The folder's state comes from its files and its subfolder together.
  ASSERT_TRUE(form->FilesTree().ClickCheck(FileNode("B.txt")));
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), S::csMixedNormal);
  ASSERT_TRUE(form->FilesTree().ClickCheck(FileNode("Sub")));
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), S::csCheckedNormal);
  ASSERT_TRUE(form->FilesTree().ClickCheck(FileNode("a.txt")));
  EXPECT_EQ(Top(1)->NodeInFoldTr()->CheckState(), S::csMixedNormal);
  EXPECT_EQ(form->FolderTree().LeafCounts(Top(1)->NodeInFoldTr()).Checked, 1u);
}

TEST_F(TBrowseFixture, UserTickOfTheFocusedFolderCommitsStoresAndRelists) {
  Open();
  form->FocusFolderNode(Top(1)->NodeInFoldTr());
  form->UserCheckInput = true;
  ASSERT_TRUE(form->FolderTree().ClickCheck(Top(1)->NodeInFoldTr()));
  EXPECT_EQ(RowOf(1), "1,1");
  for (const QString name : {"Sub", "a.txt", "B.txt"})
    EXPECT_EQ(FileNode(name)->CheckState(), S::csCheckedNormal) << name.toStdString();
  // The change is in the open transaction; the earlier state was committed first.
  EXPECT_TRUE(form->ReportDB->InTransaction());

  // Changes made by loading a folder are not the user's: nothing is stored for them.
  form->FocusFolderNode(Child(Top(1), 11)->NodeInFoldTr());
  EXPECT_EQ(RowOf(11), "none");
}

TEST_F(TBrowseFixture, DoubleClickOpensFoldersOnly) {
  Open();
  form->FocusFolderNode(Top(1)->NodeInFoldTr());
  form->FilesTree().SetFocusedNode(FileNode("a.txt"));
  form->tv_FilesTreeDblClick();
  EXPECT_EQ(form->FolderTree().FocusedNode(), Top(1)->NodeInFoldTr());
  form->FilesTree().SetFocusedNode(FileNode("Sub"));
  form->tv_FilesTreeDblClick();
  EXPECT_EQ(form->FolderTree().FocusedNode(), Child(Top(1), 11)->NodeInFoldTr());
  EXPECT_EQ(FileNames(), QStringList({"deep.txt"}));
}

TEST_F(TBrowseFixture, HeaderClicksCycleAscendingDescendingNone) {
  Open();
  form->FocusFolderNode(Top(1)->NodeInFoldTr());
  form->tv_FilesTreeHeaderClick(1);  // size
  EXPECT_EQ(FileNames(), QStringList({"Sub", "a.txt", "B.txt"}));
  form->tv_FilesTreeHeaderClick(1);
  EXPECT_EQ(FileNames(), QStringList({"B.txt", "a.txt", "Sub"}));
  form->tv_FilesTreeHeaderClick(1);
  EXPECT_EQ(form->FilesTree().SortColumn(), -1);
  EXPECT_EQ(FileNames(), QStringList({"B.txt", "a.txt", "Sub"})) << "the last order stays";
  form->tv_FilesTreeHeaderClick(0);  // name, kept across refills
  form->FocusFolderNode(Top(2)->NodeInFoldTr());
  form->FocusFolderNode(Top(1)->NodeInFoldTr());
  EXPECT_EQ(FileNames(), QStringList({"a.txt", "B.txt", "Sub"}));
}

// Sizes, dates and types sort as numbers worked out before the sort (types
// as ranks of their descriptions); every column must give exactly the order
// that comparing the entries gives: stable, ties kept, folders last by type.
TEST_F(TBrowseFixture, SortByEveryColumnFollowsTheComparisons) {
  std::vector<TReportRow> rows = {Folder(1, -1, "Docs"), Folder(11, 1, "Sub"), Folder(2, -1, "Music")};
  const char* names[] = {"b.txt", "data 12", "photo.JPG", "a.pdf", "Makefile", "x.x123", "song.mp3", "c.TXT",
                         "archive.tar.gz", "d.jpeg", "notes~", "plain", "e.pdf", "f.gz"};
  const qint64 sizes[] = {5, 0, 5, -5, 4096, 1LL << 40, 5, 0, 7, 7, 1, 2, 3, 5};
  const char* dates[] = {"2015-05-12 10:20:30", "1850-01-01 00:00:00", "1899-12-30 00:00:00", "1899-12-29 12:00:00",
                         "not a date",          "2015-05-12 10:20:30", "1899-12-30 12:00:00", "1700-06-01 08:00:00",
                         "2015-05-12 10:20:31", "1850-01-01 00:00:00", "",                    "2100-01-01 00:00:00",
                         "1899-12-29 12:00:00", "1899-12-30 00:00:00"};
  for (int i = 0; i < 14; ++i) {
    TReportRow row = File(100 + i, 1, names[i], sizes[i]);
    row.created = dates[i];
    row.updated = dates[(i + 3) % 14];
    row.accessed = dates[(i + 7) % 14];
    rows.push_back(row);
  }
  WriteReport(path, rows);
  Open();
  form->FocusFolderNode(Top(1)->NodeInFoldTr());
  for (int column = 0; column < EntryPresentation::FilesColumnCount; ++column) {
    for (const bool ascending : {true, false}) {
      std::vector<TDirectoryList*> expected;
      for (const QString& name : FileNames()) expected.push_back(FileNode(name)->Entry());
      std::stable_sort(expected.begin(), expected.end(), [&](TDirectoryList* aLeft, TDirectoryList* aRight) {
        const int order = EntryPresentation::CompareEntries(*aLeft, *aRight, column);
        return ascending ? order < 0 : order > 0;
      });
      QStringList expectedNames;
      for (TDirectoryList* entry : expected) expectedNames << entry->Name();
      form->tv_FilesTreeHeaderClick(column);
      EXPECT_EQ(FileNames(), expectedNames) << "column " << column << (ascending ? " ascending" : " descending");
    }
    form->tv_FilesTreeHeaderClick(column);  // the third click: no sort column, the order stays
  }
  form->tv_FilesTreeHeaderClick(EntryPresentation::colType);
  EXPECT_EQ(FileNames().last(), "Sub") << "folders after the files";
}

TEST_F(TBrowseFixture, GoToFolderOpensTheResultsFolder) {
  Open();
  form->edit_Search->setText("deep.txt");
  form->tb_FastSearchClick();
  TTreeNode* root = form->FilesTree().Root()->Child(0);
  ASSERT_EQ(root->ChildCount(), 1u);
  const QModelIndex index = form->tv_FilesTree->Model().IndexOf(root->Child(0));
  ASSERT_TRUE(index.isValid());
  form->FilesPopupPoint = form->tv_FilesTree->visualRect(index).center();
  form->ClickPending = true;
  form->GoToEntryFolder();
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
  TSQLiteConnection db(path);
  ReportPreparer::Prepare(db);
  const auto bigFolder = TDirectoryList::Make(u"big", 1, -1, 0, true, false, 0, 0, 0, 0);
  TDirectoryList& folder = *bigFolder;
  for (int i = 0; i < 1200; ++i)
    folder.AdoptChild(TDirectoryList::Make(QString("f%1").arg(i), 100 + i, 1, 0, false, false, 0, 0, 0, 0));
  TVirtualTree files(1);
  TRecordingStatus status;
  (new TAddingThread(db, &folder, files, TCheckState::csUncheckedNormal, &status))->Start();
  status.loop.exec();
  const QString prefix = QString::fromLatin1(TAddingThread::kStatusText);
  EXPECT_EQ(status.texts, QStringList({prefix + "1200", prefix + "700", prefix + "200"}));
  EXPECT_EQ(files.Root()->ChildCount(), 1200u);
  FreeCheckHelper();
}

TEST_F(TBrowseFixture, MouseClicksOnRowsAndBoxesWorkThroughTheViews) {
  Open();
  form->resize(1200, 800);
  QCoreApplication::processEvents();
  TTreeView* folders = form->tv_FolderTree;
  const QModelIndex docs = folders->Model().IndexOf(Top(1)->NodeInFoldTr());
  ASSERT_TRUE(docs.isValid());
  QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualRect(docs).center());
  EXPECT_EQ(form->FolderTree().FocusedNode(), Top(1)->NodeInFoldTr());
  EXPECT_EQ(FileNames(), QStringList({"Sub", "a.txt", "B.txt"}));

  // A click on a file's check box stores the tick.
  ASSERT_TRUE(ClickCheckBox(form->tv_FilesTree, FileNode("a.txt")));
  EXPECT_EQ(FileNode("a.txt")->CheckState(), S::csCheckedNormal);
  EXPECT_EQ(RowOf(12), "1,1");
}

TEST_F(TBrowseFixture, ExpandingInTheViewLoadsTheFolder) {
  Open();
  TTreeView* folders = form->tv_FolderTree;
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
