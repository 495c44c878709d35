#include "browse/ThreadExpand.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "browse/BrowseSql.h"
#include "browse/RowsLeftOut.h"
#include "browse/TDirectoryList.h"
#include "browse/TSubfolderProbe.h"
#include "common/UiThread.h"
#include "marks/CheckStore.h"
#include "marks/TCommentReader.h"
#include "marks/TFolderMarks.h"
#include "marks/TReportSession.h"
#include "report/TSQLiteDatabase.h"
#include "tree/TVirtualTree.h"

ThreadExpand::ThreadExpand(TTreeNode* aNode, TVirtualTree& aTree, const QString& aReportPath, TWaitStatus* aWF)
    : TWorkerThread(aWF),
      fNode(aNode),
      fTree(aTree),
      fReportPath(aReportPath),
      fFolder(aNode->Entry()),
      fID(aNode->Entry()->id),
      fNodeState(aNode->CheckState()) {
  fFolder->GetChildren();  // a folder read is loaded, also when it holds nothing
}

void ThreadExpand::Execute() {
  TReportSession report;
  report.DB().Open(fReportPath, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteConnection& db = report.DB();
  TBatch batch;
  {
    TSQLiteStatement count(db, BrowseSql::FolderChildCount);
    count.BindInt64(1, fID);
    batch.expected = count.Step() ? count.ColumnInt64(0) : 0;
  }
  const TStoredCheck folderRow = ReadStoredCheck(report, fID);
  const TCheckState initial = InitialChildState(fNodeState, folderRow);

  TSubfolderProbe probe(db);
  // The children's stored ticks and comment flags come with one query for the
  // whole folder; should it fail, each child is looked up on its own.
  std::optional<TFolderMarks> marks;
  try {
    marks.emplace(db, fID);
  } catch (const ESQLiteError&) {
    // The joined query's error is dropped: each child is looked up on its own
    // below, which reads the same rows and leaves out (and counts) a row, or
    // ends the load with its own error, where they cannot be read.
  }
  std::optional<TCommentReader> comments;
  if (!marks) comments.emplace(db);
  // Subfolders become nodes of the tree, each showing its stored tick; files
  // have none: the tree never shows them, and a node for each would cost a
  // folder of a million files tens of megabytes.
  size_t handed = 0;
  auto flush = [&] {
    if (batch.entries.empty() && batch.expected == 0) return;
    handed += batch.folders.size();
    fHandBack.Give(std::exchange(batch, TBatch{}));
  };

  // A damaged page ends the reading with the engine's error: what was read
  // so far is still handed over, and the error reaches the caller.
  std::exception_ptr readError;
  try {
    TSQLiteStatement rows(db, BrowseSql::FolderChildren);
    rows.BindInt64(1, fID);
    while (rows.Step()) {
      std::unique_ptr<TDirectoryList> child;
      TStoredCheck own;
      bool hasSubfolders = false;
      try {
        child = EntryFromRow(rows, comments ? &*comments : nullptr);
        child->id_parent = fID;
        if (marks) {
          const TFolderMarks::TMarks* stored = marks->Find(child->id);
          child->SetHasComment(stored && stored->hasComment);
          own = TFolderMarks::Stored(stored);
        }
        hasSubfolders = child->isFolder && probe.HasSubfolders(child->id);
      } catch (const ESQLiteError&) {
        ++fLeftOut;  // a row that cannot be read is left out, and counted
        continue;
      }
      // A tick that cannot be read ends the load: no child shows a tick the
      // store did not give.
      if (!marks) own = ReadStoredCheck(report, child->id);
      if (child->isFolder) {
        fAnyFolder = true;
        batch.folders.push_back(
            {batch.entries.size(), hasSubfolders, ChildStateWithOwnRow(initial, own.found, own.chSt)});
      }
      batch.entries.push_back(std::move(child));
      if (batch.folders.size() >= UiBatchLimit(handed, kBatchSize) || batch.entries.size() >= 65536) flush();
    }
  } catch (const ESQLiteError&) {
    readError = std::current_exception();
  }
  flush();
  if (readError) std::rethrow_exception(readError);
}

void ThreadExpand::Take(TBatch& aBatch) {
  if (aBatch.expected > 0) fFolder->GetChildren().reserve(size_t(aBatch.expected));
  std::vector<TVirtualTree::TNewNode> nodes;
  nodes.reserve(aBatch.folders.size());
  std::vector<TDirectoryList*> adopted;
  adopted.reserve(aBatch.entries.size());
  for (std::unique_ptr<TDirectoryList>& entry : aBatch.entries)
    adopted.push_back(fFolder->AdoptChild(std::move(entry)));
  for (const TBatch::TFolder& folder : aBatch.folders)
    nodes.push_back({adopted[folder.entry], false, folder.hasSubfolders, folder.tick});
  const std::vector<TTreeNode*> added = fTree.AddChildren(fNode, nodes);
  for (size_t i = 0; i < added.size(); ++i) nodes[i].Entry->SetNodeInFoldTr(added[i]);
}

void ThreadExpand::Ended() {
  if (!fAnyFolder) fTree.SetHasChildren(fNode, false);
  fHandBack.TakeRest();
}
