#include "browse/TAddingThread.h"

#include <optional>
#include <utility>

#include "browse/TDirectoryList.h"
#include "common/TWaitStatus.h"
#include "common/UiThread.h"
#include "marks/CheckStore.h"
#include "marks/TFolderMarks.h"
#include "marks/TReportSession.h"
#include "tree/TVirtualTree.h"

const char* const TAddingThread::kStatusText = "Adding files. Please wiat, it can take some time.\rRemain: ";

TAddingThread::TAddingThread(const QString& aReportPath, TDirectoryList* aFolder, TVirtualTree& aFiles,
                             TCheckState aFolderNodeState, TWaitStatus* aWF)
    : TWorkerThread(aWF),
      fReportPath(aReportPath),
      fFolder(aFolder),
      fFiles(aFiles),
      fFolderId(aFolder->id),
      fFolderNodeState(aFolderNodeState) {
  if (const TDirectoryChildren* children = aFolder->ChildrenIfAny()) {
    fChildIds.reserve(children->size());
    for (const auto& child : *children) fChildIds.push_back(child->id);
  }
  fFiles.ReserveChildren(nullptr, fFiles.Root()->ChildCount() + fChildIds.size());
}

void TAddingThread::Execute() {
  if (fChildIds.empty()) return;
  TReportSession report;
  report.DB().Open(fReportPath, TSQLiteConnection::TOpenMode::ReadOnly);
  const TStoredCheck folderRow = ReadStoredCheck(report, fFolderId);
  const TCheckState initial = InitialChildState(fFolderNodeState, folderRow);
  const size_t count = fChildIds.size();
  // One query for the stored ticks of all children; should it fail, each
  // child is looked up on its own.
  std::optional<TFolderMarks> marks;
  try {
    marks.emplace(report.DB(), fFolderId, false);
  } catch (const ESQLiteError&) {
    // The joined query's error is dropped: each child is looked up on its own
    // below, which reads the same rows and ends the list with its own error
    // where they cannot be read.
  }
  TBatch batch;
  size_t handed = 0;
  auto flush = [&] {
    if (batch.ticks.empty()) return;
    const size_t next = batch.first + batch.ticks.size();
    handed += batch.ticks.size();
    fHandBack.Give(std::exchange(batch, TBatch{next, {}}));
  };
  try {
    for (size_t i = 0; i < count; ++i) {
      if (i % kBatchSize == 0 && WaitStatus())
        WaitStatus()->SetLabelText(QString::fromLatin1(kStatusText) + QString::number(count - i));
      const qint64 id = fChildIds[i];
      const TStoredCheck own = marks ? marks->Stored(id) : ReadStoredCheck(report, id);
      batch.ticks.push_back(ChildStateWithOwnRow(initial, own.found, own.chSt));
      if (batch.ticks.size() >= UiBatchLimit(handed, kBatchSize)) flush();
      if (WaitStatus() && i % kBatchSize == 0) WaitStatus()->SetProgress(qint64(i), qint64(count));
    }
  } catch (const ESQLiteError&) {
    // A tick that cannot be read ends the list: the rows before it are
    // shown, with the ticks the store gave them, and the error is passed on.
    flush();
    throw;
  }
  flush();
}

void TAddingThread::Take(TBatch& aBatch) {
  const TDirectoryChildren* children = fFolder->ChildrenIfAny();
  std::vector<TVirtualTree::TNewNode> nodes;
  nodes.reserve(aBatch.ticks.size());
  for (size_t i = 0; i < aBatch.ticks.size(); ++i)
    nodes.push_back({(*children)[aBatch.first + i].get(), false, false, aBatch.ticks[i]});
  fFiles.AddChildren(nullptr, nodes);
}

void TAddingThread::Ended() { fHandBack.TakeRest(); }
