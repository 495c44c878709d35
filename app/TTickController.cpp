#include "app/TTickController.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "app/TReportDocument.h"
#include "app/TTickedSummaryPanel.h"
#include "app/wait/TWaitRunner.h"
#include "browse/TDirectoryList.h"
#include "marks/TReportSession.h"
#include "marks/TTickService.h"
#include "report/TSQLiteDatabase.h"
#include "tree/TTreeNode.h"

TTickController::TTickController(TReportDocument& aDocument, TWaitRunner& aWait, TVirtualTree& aFolders,
                                 TVirtualTree& aFiles, TTickedSummaryPanel& aSummary, TListed aListed)
    : fDocument(aDocument), fWait(aWait), fSummary(aSummary), fListed(std::move(aListed)), fShown(aFolders, aFiles) {}

void TTickController::FolderBoxClicked(TTreeNode* aNode, TCheckState aNewState) {
  if (!fDocument.IsOpen() || !aNode || !aNode->Entry()) return;
  const qint64 id = aNode->Entry()->id;
  StoreTick([id, aNewState](TTickService& aTicks) { return aTicks.Tick(id, aNewState); });
}

void TTickController::FileBoxClicked(TTreeNode* aNode, TCheckState aNewState) {
  if (!fDocument.IsOpen() || !aNode || !aNode->Entry()) return;
  // "Select all" is known by its node, not by its ID: a damaged report may
  // hold an item with the same ID, and ticks on it must be stored.
  if (aNode == fListed.selectAll()) {
    std::vector<qint64> ids;
    ids.reserve(aNode->ChildCount());
    for (const TTreeNode* result : aNode->Children())
      if (result->Entry()) ids.push_back(result->Entry()->id);
    StoreTick([&ids, aNewState](TTickService& aTicks) { return aTicks.TickMany(ids, aNewState); });
    return;
  }
  const std::vector<TTreeNode*> selected = fListed.selected();
  if (selected.size() > 1 && std::find(selected.begin(), selected.end(), aNode) != selected.end()) {
    std::vector<qint64> ids;
    ids.reserve(selected.size());
    for (const TTreeNode* row : selected)
      if (row->Entry() && row != fListed.selectAll()) ids.push_back(row->Entry()->id);
    StoreTick([&ids, aNewState](TTickService& aTicks) { return aTicks.TickMany(ids, aNewState); });
    return;
  }
  const qint64 id = aNode->Entry()->id;
  StoreTick([id, aNewState](TTickService& aTicks) { return aTicks.Tick(id, aNewState); });
}

void TTickController::StoreTick(const std::function<TTickChange(TTickService&)>& aTick) {
  TReportSession& report = *fDocument.Session();
  TTickService ticks(report);
  TTickChange change;
  std::exception_ptr error;
  try {
    // A folder with many stored rows takes a while: the wait window covers it.
    // The window's connection is lent to the worker: a search's statement
    // reads on it between pages, and a commit on another connection would
    // wait for that read for ever.
    change = fWait.RunJob(
        QStringLiteral("Checking files. Please wait."), [&] { return aTick(ticks); }, &report.DB());
  } catch (...) {
    error = std::current_exception();
  }
  fSummary.TicksChanged();
  if (error) {
    // Nothing of the tick was stored: the views read what the store holds.
    try {
      const TSQLiteConnection::TReadTransaction reading(report.DB());
      fShown.Reload(ticks, fListed.folder(), fListed.selectAll());
    } catch (...) {
      // The reload's error is dropped: it comes from the same store that
      // refused the tick, and the tick's error, thrown below, says why.
    }
    std::rethrow_exception(error);
  }
  // A search page reads the tick of each of its results again.
  const TSQLiteConnection::TReadTransaction reading(report.DB());
  fShown.Follow(change, ticks, fListed.folder(), fListed.selectAll());
}
