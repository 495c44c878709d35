#include "browse/ThreadExpand.h"

#include <utility>
#include <vector>

#include "browse/BrowseSql.h"
#include "browse/TDirectoryList.h"
#include "browse/TSubfolderProbe.h"
#include "common/UiThread.h"
#include "marks/CheckStore.h"
#include "marks/TCommentReader.h"
#include "report/TSQLiteDatabase.h"
#include "tree/TVirtualTree.h"

ThreadExpand::ThreadExpand(TTreeNode* aNode, TVirtualTree& aTree, TSQLiteConnection& aDB, TWaitStatus* aWF, qint64 aID)
    : TWorkerThread(aWF),
      fNode(aNode),
      fTree(aTree),
      fDB(aDB),
      fID(aID),
      fFolder(aNode->Entry()),
      fOldState(aNode->CheckState()) {}

void ThreadExpand::Execute() {
  TSQLiteStatement count(fDB, BrowseSql::FolderChildCount);
  count.BindInt64(1, fID);
  const qint64 total = count.Step() ? count.ColumnInt64(0) : 0;
  count.Finalize();

  TDirectoryChildren& children = fFolder->GetChildren();
  children.reserve(size_t(qMax<qint64>(total, 0)));
  const TStoredCheck folderRow = ReadStoredCheck(fDB, fID);
  const TCheckState initial = InitialChildState(fOldState, folderRow);

  TSubfolderProbe probe(fDB);
  TCommentReader comments(fDB);
  std::vector<TVirtualTree::TNewNode> batch;
  std::vector<std::pair<TDirectoryList*, TCheckState>> storedTicks;
  bool anyFolder = false;
  auto flush = [&] {
    if (batch.empty()) return;
    RunOnUiThread([&] {
      const std::vector<TTreeNode*> nodes = fTree.AddChildren(fNode, batch);
      for (size_t i = 0; i < nodes.size(); ++i) batch[i].Entry->NodeInFoldTr = nodes[i];
    });
    batch.clear();
  };

  {
    TSQLiteStatement rows(fDB, BrowseSql::FolderChildren);
    rows.BindInt64(1, fID);
    while (rows.Step()) {
      try {
        std::unique_ptr<TDirectoryList> child = EntryFromRow(rows, &comments);
        child->id_parent = fID;
        const bool hasSubfolders = child->isFolder && probe.HasSubfolders(child->id);
        const TStoredCheck own = ReadStoredCheck(fDB, child->id);
        anyFolder = anyFolder || child->isFolder;
        TDirectoryList* entry = fFolder->AdoptChild(std::move(child));
        batch.push_back({entry, !entry->isFolder, hasSubfolders, initial});
        if (own.found) storedTicks.emplace_back(entry, own.chSt);
      } catch (const ESQLiteError&) {
        continue;  // a row that cannot be read is left out
      }
      if (int(batch.size()) >= kBatchSize) flush();
    }
  }
  flush();

  // Stored ticks go through the tree so that its tracking updates the folder.
  for (size_t first = 0; first < storedTicks.size(); first += kBatchSize) {
    const size_t last = qMin(storedTicks.size(), first + kBatchSize);
    RunOnUiThread([&] {
      for (size_t i = first; i < last; ++i) {
        try {
          fTree.SetCheckState(storedTicks[i].first->NodeInFoldTr, storedTicks[i].second);
        } catch (...) {
        }
      }
    });
  }

  TCheckState newState = fOldState;
  RunOnUiThread([&] {
    if (!anyFolder) fTree.SetHasChildren(fNode, false);
    newState = fNode->CheckState();
  });
  if (newState != fOldState && fID != GetSearchID()) SaveCheckState(fDB, newState, fID);
}
