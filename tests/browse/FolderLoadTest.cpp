// The folder tree's loader over a folder whose rows cannot all be read.
#include <gtest/gtest.h>

#include <QStringList>

#include "browse/RowsLeftOut.h"
#include "browse/TDirectoryList.h"
#include "browse/ThreadExpand.h"
#include "report/ReportPreparer.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/TestSupport.h"
#include "tree/TVirtualTree.h"

namespace {
TEST(FolderLoad, RowsThatCannotBeReadAreLeftOutAndCounted) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WriteReport(path, {Folder(1, -1, "A"), File(2, -1, "b.txt"), Folder(3, -1, "C"), File(4, -1, "d.txt")});
  BreakCommentOf(path, 2);
  {
    TSQLiteConnection db(path);
    ReportPreparer::Prepare(db);
  }
  const auto root = TDirectoryList::Make(u"r", -1, -1, 0, true, false, 0, 0, 0, 0);
  TVirtualTree folders;
  TTreeNode* node = folders.AddChild(nullptr, root.get(), false, true);
  ThreadExpand worker(node, folders, path, nullptr);
  EXPECT_NO_THROW(worker.RunBehind()) << "rows left out are counted, not an error";
  EXPECT_EQ(worker.LeftOut(), 1);
  QStringList names;
  for (const auto& child : root->GetChildren()) names << child->NameView().toString();
  EXPECT_EQ(names, QStringList({"A", "C", "d.txt"})) << "the rest is shown";
  EXPECT_EQ(node->ChildCount(), 2u) << "both folders have nodes";
}

TEST(FolderLoad, TheLeftOutTextCountsTheItems) {
  const struct {
    qint64 count;
    const char* text;
  } cases[] = {
      {1, "1 item could not be read from the report and is not shown."},
      {2, "2 items could not be read from the report and are not shown."},
      {4294967296, "4294967296 items could not be read from the report and are not shown."},
  };
  for (const auto& c : cases) EXPECT_EQ(RowsLeftOutText(c.count), QString::fromLatin1(c.text));
}
}  // namespace
