// Ticks: a click on a box in either view is stored by the tick service, and
// both views then show what the store says (TShownTicks).
#include <exception>
#include <vector>

#include "app/TMainForm.h"
#include "app/TTickedSummaryPanel.h"
#include "browse/TDirectoryList.h"
#include "marks/TTickService.h"
#include "tree/TVirtualTree.h"

void TMainForm::tv_FolderTreeChecking(TTreeNode* aNode, TCheckState aNewState) {
  if (!fReport || !aNode || !aNode->Entry()) return;
  const qint64 id = aNode->Entry()->id;
  StoreTick([id, aNewState](TTickService& aTicks) { return aTicks.Tick(id, aNewState); });
}

void TMainForm::tv_FilesTreeChecking(TTreeNode* aNode, TCheckState aNewState) {
  TDirectoryList* entry = aNode ? aNode->Entry() : nullptr;
  if (!entry || !fReport) return;
  // "Select all" is known by its entry, not by its ID: a damaged report may
  // hold an item with the same ID, and ticks on it must be stored.
  if (fSearchPages.Shown() && entry == fSearchPages.Root()) {
    std::vector<qint64> ids;
    ids.reserve(aNode->ChildCount());
    for (const TTreeNode* result : aNode->Children())
      if (result->Entry()) ids.push_back(result->Entry()->id);
    StoreTick([&ids, aNewState](TTickService& aTicks) { return aTicks.TickMany(ids, aNewState); });
    return;
  }
  const qint64 id = entry->id;
  StoreTick([id, aNewState](TTickService& aTicks) { return aTicks.Tick(id, aNewState); });
}

void TMainForm::StoreTick(const std::function<TTickChange(TTickService&)>& aTick) {
  TTickService ticks(*fReport);
  TTickChange change;
  std::exception_ptr error;
  try {
    // A folder with many stored rows takes a while: the wait window covers it.
    // The window's connection is lent to the worker: a search's statement
    // reads on it between pages, and a commit on another connection would
    // wait for that read for ever.
    change = RunJobBehindWaitForm(
        QStringLiteral("Checking files. Please wait."), [&] { return aTick(ticks); }, &fReport->DB());
  } catch (...) {
    error = std::current_exception();
  }
  fTickedSummary->TicksChanged();
  if (error) {
    // Nothing of the tick was stored: the views read what the store holds.
    try {
      fShownTicks.Reload(ticks, ListedFolderNode(), ShownSelectAll());
    } catch (...) {
      // The tick's own error, thrown below, is the one the user learns.
    }
    std::rethrow_exception(error);
  }
  fShownTicks.Follow(change, ticks, ListedFolderNode(), ShownSelectAll());
}

TTreeNode* TMainForm::ListedFolderNode() const {
  if (fSearchPages.Shown() || !fListedFolder) return nullptr;
  return fListedFolder->NodeInFoldTr();
}

TTreeNode* TMainForm::ShownSelectAll() const {
  if (!fSearchPages.Shown()) return nullptr;
  TTreeNode* root = fFileNodes.Root();
  return root->ChildCount() > 0 && root->Child(0)->Entry() == fSearchPages.Root() ? root->Child(0) : nullptr;
}
