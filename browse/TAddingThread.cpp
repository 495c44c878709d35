#include "browse/TAddingThread.h"

#include <optional>
#include <vector>

#include "browse/TDirectoryList.h"
#include "common/TWaitStatus.h"
#include "common/UiThread.h"
#include "marks/CheckStore.h"
#include "marks/TFolderMarks.h"
#include "tree/TVirtualTree.h"

const char* const TAddingThread::kStatusText = "Adding files. Please wiat, it can take some time.\rRemain: ";

TAddingThread::TAddingThread(TReportSession& aReport, TDirectoryList* aData, TVirtualTree& aTv_FilesTree,
                             TCheckState aFolderNodeState, TWaitStatus* aWF)
    : TWorkerThread(aWF),
      fReport(aReport),
      fData(aData),
      fTv_FilesTree(aTv_FilesTree),
      fFolderNodeState(aFolderNodeState) {}

void TAddingThread::Execute() {
  const TStoredCheck folderRow = ReadStoredCheck(fReport, fData->id);
  const TCheckState initial = InitialChildState(fFolderNodeState, folderRow);
  const TDirectoryChildren* children = fData->ChildrenIfAny();
  if (!children) return;
  const size_t count = children->size();
  // One query for the stored ticks of all children; should it fail, each
  // child is looked up on its own.
  std::optional<TFolderMarks> marks;
  try {
    marks.emplace(fReport.DB(), fData->id, false);
  } catch (const ESQLiteError&) {
    // Each child is looked up on its own instead (below).
  }
  RunOnUiThread([&] { fTv_FilesTree.ReserveChildren(nullptr, fTv_FilesTree.Root()->ChildCount() + count); });
  std::vector<TVirtualTree::TNewNode> batch;
  batch.reserve(kBatchSize);
  size_t added = 0;
  auto flush = [&] {
    if (batch.empty()) return;
    RunOnUiThread([&] { fTv_FilesTree.AddChildren(nullptr, batch); });
    added += batch.size();
    batch.clear();
  };
  for (size_t i = 0; i < count; ++i) {
    if (i % kBatchSize == 0 && WaitStatus())
      WaitStatus()->SetLabelText(QString::fromLatin1(kStatusText) + QString::number(count - i));
    TDirectoryList* child = (*children)[i].get();
    const TStoredCheck own = marks ? marks->Stored(child->id) : ReadStoredCheck(fReport, child->id);
    batch.push_back({child, false, false, ChildStateWithOwnRow(initial, own.found, own.chSt)});
    if (batch.size() >= UiBatchLimit(added, kBatchSize)) flush();
    if (WaitStatus() && i % kBatchSize == 0) WaitStatus()->SetProgress(qint64(i), qint64(count));
  }
  flush();
}
