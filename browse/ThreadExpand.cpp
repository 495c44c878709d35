#include "browse/ThreadExpand.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "browse/BrowseSql.h"
#include "browse/ERowsLeftOut.h"
#include "browse/TDirectoryList.h"
#include "browse/TSubfolderProbe.h"
#include "common/UiThread.h"
#include "marks/CheckStore.h"
#include "marks/TCommentReader.h"
#include "marks/TFolderMarks.h"
#include "report/TSQLiteDatabase.h"
#include "tree/TVirtualTree.h"

ThreadExpand::ThreadExpand(TTreeNode* aNode, TVirtualTree& aTree, TReportSession& aReport, TWaitStatus* aWF, qint64 aID)
    : TWorkerThread(aWF),
      fNode(aNode),
      fTree(aTree),
      fReport(aReport),
      fID(aID),
      fFolder(aNode->Entry()),
      fOldState(aNode->CheckState()) {}

void ThreadExpand::Execute() {
  TSQLiteStatement count(fReport.DB(), BrowseSql::FolderChildCount);
  count.BindInt64(1, fID);
  const qint64 total = count.Step() ? count.ColumnInt64(0) : 0;
  count.Finalize();

  TDirectoryChildren& children = fFolder->GetChildren();
  children.reserve(size_t(qMax<qint64>(total, 0)));
  const TStoredCheck folderRow = ReadStoredCheck(fReport, fID);
  const TCheckState initial = InitialChildState(fOldState, folderRow);

  TSubfolderProbe probe(fReport.DB());
  // The children's stored ticks and comment flags come with one query for the
  // whole folder; should it fail, each child is looked up on its own.
  std::optional<TFolderMarks> marks;
  try {
    marks.emplace(fReport.DB(), fID);
  } catch (const ESQLiteError&) {
    // Each child is looked up on its own instead (below).
  }
  std::optional<TCommentReader> comments;
  if (!marks) comments.emplace(fReport.DB());
  // Subfolders become nodes of the tree, each showing its stored tick; files
  // have none: the tree never shows them, and a node for each would cost a
  // folder of a million files tens of megabytes.
  std::vector<TVirtualTree::TNewNode> batch;
  bool anyFolder = false;
  size_t added = 0;
  auto flush = [&] {
    if (batch.empty()) return;
    RunOnUiThread([&] {
      const std::vector<TTreeNode*> nodes = fTree.AddChildren(fNode, batch);
      for (size_t i = 0; i < nodes.size(); ++i) batch[i].Entry->SetNodeInFoldTr(nodes[i]);
    });
    added += batch.size();
    batch.clear();
  };

  // A damaged page ends the reading with the engine's error: what was read
  // so far is still handed over, and the error reaches the caller.
  std::exception_ptr readError;
  qint64 leftOut = 0;
  try {
    TSQLiteStatement rows(fReport.DB(), BrowseSql::FolderChildren);
    rows.BindInt64(1, fID);
    while (rows.Step()) {
      try {
        std::unique_ptr<TDirectoryList> child = EntryFromRow(rows, comments ? &*comments : nullptr);
        child->id_parent = fID;
        TStoredCheck own;
        if (marks) {
          const TFolderMarks::TMarks* stored = marks->Find(child->id);
          child->SetHasComment(stored && stored->hasComment);
          own = TFolderMarks::Stored(stored);
        }
        const bool hasSubfolders = child->isFolder && probe.HasSubfolders(child->id);
        if (!marks) own = ReadStoredCheck(fReport, child->id);
        anyFolder = anyFolder || child->isFolder;
        TDirectoryList* entry = fFolder->AdoptChild(std::move(child));
        if (entry->isFolder)
          batch.push_back({entry, false, hasSubfolders, ChildStateWithOwnRow(initial, own.found, own.chSt)});
      } catch (const ESQLiteError&) {
        ++leftOut;  // a row that cannot be read is left out, and counted
        continue;
      }
      if (batch.size() >= UiBatchLimit(added, kBatchSize)) flush();
    }
  } catch (const ESQLiteError&) {
    readError = std::current_exception();
  }
  flush();

  if (!anyFolder) RunOnUiThread([&] { fTree.SetHasChildren(fNode, false); });
  if (readError) std::rethrow_exception(readError);
  if (leftOut > 0) throw ERowsLeftOut(leftOut);
}
