// Ticks in the two views: storing them and mirroring them in the other view.
#include <iterator>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TTickedSummaryPanel.h"
#include "app/wait/TWaitForm.h"
#include "browse/TDirectoryList.h"
#include "marks/CheckStore.h"
#include "marks/CheckingThread.h"
#include "marks/TCheck_Helper.h"
#include "report/TSQLiteDatabase.h"
#include "tree/TTreeView.h"

namespace {
// Empties the shared path list when a handler ends, also on an error.
class TPathListCleaner {
public:
  explicit TPathListCleaner(std::vector<qint64>& aList) : fList(aList) {}
  ~TPathListCleaner() { fList.clear(); }

private:
  std::vector<qint64>& fList;
};

// The tick an item shows: its own stored tick or the one it inherits.
TCheckState storedTick(TInheritedCheckReader& aTicks, qint64 aId) {
  TCheckState state = TCheckState::csUncheckedNormal;
  TCheckState forFolder = TCheckState::csUncheckedNormal;
  return aTicks.Read(state, forFolder, aId) ? state : TCheckState::csUncheckedNormal;
}

bool isMixed(TCheckState aState) {
  return aState == TCheckState::csMixedNormal || aState == TCheckState::csMixedPressed;
}
}  // namespace

TCheckState TMainForm::StoreTick(qint64 aId, TCheckState aNewState) {
  // A folder with many stored rows takes a while: the wait window covers it.
  TCheckState before = TCheckState::csUncheckedNormal;
  try {
    RunJobBehindWaitForm(QStringLiteral("Checking files. Please wait."), [&] {
      before = PropagateCheck(*fReport, aNewState, fPathList, aId);
      fTickedSummary->SaveTicksNow();
    });
  } catch (...) {
    fTickedSummary->TicksChanged();  // the levels written before the error count too
    throw;
  }
  fTickedSummary->TicksChanged();
  return before;
}

void TMainForm::tv_FolderTreeChecking(TTreeNode* aNode, TCheckState& aNewState, bool&) {
  if (!UserCheckInput || !fReport || !aNode || !aNode->Entry()) return;
  TPathListCleaner cleaner(fPathList);
  tb_SaveButtonClick();
  // A folder with many stored rows takes a while: the wait window covers it.
  StoreTick(aNode->Entry()->id, aNewState);
  UserCheckInput = false;
  ReloadAfterCheck = true;
}

void TMainForm::tv_FolderTreeChecked(TTreeNode* aNode) {
  if (ReloadAfterCheck && aNode == fFolderNodes.FocusedNode()) {
    bool allowed = true;
    ShowFolderContents(aNode, aNode, allowed);
  } else if (fSearchPages.Shown()) {
    RefreshResultTicks(nullptr);
  } else {
    SyncListedTicks();
  }
}

void TMainForm::SyncListedTicks() {
  TTreeNode* folder = fFolderNodes.FocusedNode();
  TTreeNode* root = fFileNodes.Root();
  if (!folder || !root) return;
  // A folder whose tick is definite has every child in that tick.
  const bool definite = !IsMixedState(folder->CheckState());
  for (TTreeNode* row : root->Children()) {
    const TDirectoryList* entry = row->Entry();
    if (!entry) continue;
    TCheckState state = row->CheckState();
    if (entry->NodeInFoldTr())
      state = entry->NodeInFoldTr()->CheckState();
    else if (definite)
      state = folder->CheckState();
    if (state != row->CheckState()) fFileNodes.WriteCheckState(row, state);
  }
}

void TMainForm::tv_FilesTreeChecking(TTreeNode* aNode, TCheckState& aNewState, bool&) {
  if (!aNode || !aNode->Entry() || !fReport) return;
  if (ClickPending) {
    ClickedNode = aNode;
    ClickPending = false;
  }
  TDirectoryList* entry = aNode->Entry();
  TPathListCleaner cleaner(fPathList);
  if (fSearchPages.Shown()) {
    TVirtualTree::TDetachGuard folderChecking(fFolderNodes, TVirtualTree::TCheckEvents::Checking);
    // "Select all" is known by its entry, not by its ID: a damaged report may
    // hold an item with the same ID, and ticks on it must be stored.
    if (entry == fSearchPages.Root()) {
      // A click on "Select all" ticks the page once the tree has applied it;
      // nothing else about "Select all" is ever stored.
      if (!isMixed(aNewState) && aNode == ClickedNode) fFileNodes.SetCheckingAttached(false);
      return;
    }
    const TCheckState before = StoreTick(entry->id, aNewState);
    UserCheckInput = false;
    RefreshCheckPath(fPathList, before);
    // Other results may lie below the ticked one or above it; the tree sets
    // the ticked result itself once this handler returns.
    RefreshResultTicks(aNode);
    return;
  }
  TVirtualTree::TDetachGuard folderEvents(fFolderNodes, TVirtualTree::TCheckEvents::Both);
  ClickedNode = entry->NodeInFoldTr();
  if (entry->NodeInFoldTr()) {
    fFolderNodes.SetCheckState(entry->NodeInFoldTr(), aNewState);
  } else if (TTreeNode* folder = fFolderNodes.FocusedNode();
             folder && folder->Entry() && folder->Entry()->id == entry->id_parent) {
    // A file is a leaf of the listed folder's node in the folder tree.
    fFolderNodes.ChangeLeafState(folder, aNode->CheckState(), aNewState);
  }
  ReloadAfterCheck = false;
  StoreTick(entry->id, aNewState);
}

void TMainForm::tv_FilesTreeChecked(TTreeNode* aNode) {
  if (!aNode || !aNode->Entry() || aNode->Entry() != fSearchPages.Root() || isMixed(aNode->CheckState()) ||
      aNode != ClickedNode)
    return;
  ClickedNode = nullptr;
  fFileNodes.SetCheckingAttached(true);
  try {
    CheckAll(aNode, aNode->CheckState());
  } catch (...) {
    // Nothing of the page was stored: the boxes the click changed show the
    // stored ticks again, and the user learns why.
    ShowStoredResultTicks(aNode);
    throw;
  }
}

void TMainForm::CheckAll(TTreeNode* aRootNode, TCheckState aNewState) {
  if (!aRootNode || !fReport) return;
  TVirtualTree::TUpdateGuard filesUpdating(fFileNodes), foldersUpdating(fFolderNodes);
  std::vector<qint64> ids;
  ids.reserve(aRootNode->ChildCount());
  for (TTreeNode* child : aRootNode->Children())
    if (child->Entry()) ids.push_back(child->Entry()->id);
  TWaitForm* wait = PrepareWaitForm(QStringLiteral("Checking files. Please wait."));
  CheckingThread worker(wait, *fReport, std::move(ids), aNewState);
  {
    TVirtualTree::TDetachGuard filesChecking(fFileNodes, TVirtualTree::TCheckEvents::Checking);
    RunBehindWaitForm(wait, worker);
    fTickedSummary->TicksChanged();
    // The folders above the items are shared: each is read and set once.
    std::unordered_set<const TTreeNode*> refreshed;
    for (const TStoredTick& item : worker.Stored()) RefreshCheckPath(item.path, item.before, &refreshed);
    fFileNodes.WriteCheckState(aRootNode, aNewState);
  }
  fFileNodes.SetCheckState(aRootNode, aNewState);
}

void TMainForm::ShowStoredResultTicks(TTreeNode* aSelectAll) {
  TVirtualTree::TDetachGuard detached(fFileNodes, TVirtualTree::TCheckEvents::Both);
  TInheritedCheckReader ticks(*fReport);
  for (TTreeNode* result : aSelectAll->Children()) {
    if (!result->Entry()) continue;
    // Through the tree, whose tracking sets "Select all" from its results.
    fFileNodes.SetCheckState(result, storedTick(ticks, result->Entry()->id));
  }
}

void TMainForm::RefreshResultTicks(TTreeNode* aExcept) {
  TTreeNode* root = fFileNodes.Root();
  if (!fReport || !fSearchPages.Shown() || !root || root->ChildCount() == 0) return;
  TTreeNode* selectAll = root->Child(0);
  TInheritedCheckReader ticks(*fReport);
  for (TTreeNode* result : selectAll->Children()) {
    if (result == aExcept || !result->Entry()) continue;
    const TCheckState state = storedTick(ticks, result->Entry()->id);
    if (state != result->CheckState()) fFileNodes.WriteCheckState(result, state);
  }
}

void TMainForm::RefreshCheckPath(const std::vector<qint64>& aPathList, TCheckState aItemBefore,
                                 std::unordered_set<const TTreeNode*>* aRefreshed) {
  // Whether a folder above the item still has to be read and set.
  const auto firstVisit = [aRefreshed](const TTreeNode* aNode) {
    return !aRefreshed || aRefreshed->insert(aNode).second;
  };
  if (!fReport || !fRootEntry) return;
  TTreeNode* node = fRootEntry->NodeInFoldTr();
  TDirectoryList* entry = fRootEntry.get();
  if (aPathList.size() == 1 && aPathList.front() == RootEntryID) {
    // The whole drive was ticked: everything loaded below follows.
    TVirtualTree::TDetachGuard folderEvents(fFolderNodes, TVirtualTree::TCheckEvents::Both);
    fFolderNodes.SetCheckState(node, ReadEffectiveCheck(*fReport, RootEntryID));
    return;
  }
  for (auto id = aPathList.rbegin(); id != aPathList.rend() && node; ++id) {
    const TDirectoryChildren* children = entry->ChildrenIfAny();
    if (!children || children->empty()) return;
    if (*id == RootEntryID) {
      if (!firstVisit(node)) continue;
      const TCheckState state = ReadEffectiveCheck(*fReport, RootEntryID);
      if (state != node->CheckState()) fFolderNodes.WriteCheckState(node, state);
      continue;
    }
    // Among the folder's subfolders (its nodes), not its files: a folder of
    // many files is not searched once per ticked result.
    TTreeNode* next = nullptr;
    for (TTreeNode* child : node->Children())
      if (child->Entry() && child->Entry()->id == *id) {
        next = child;
        break;
      }
    if (!next) {
      // The folder's contents are loaded and the item is none of its
      // subfolders: the ticked item is a file, a leaf of the folder's node.
      if (std::next(id) == aPathList.rend())
        fFolderNodes.ChangeLeafState(node, aItemBefore, ReadEffectiveCheck(*fReport, *id));
      return;
    }
    entry = next->Entry();
    node = next;
    const bool isItem = std::next(id) == aPathList.rend();
    if (!firstVisit(node) && !isItem) continue;
    const TCheckState state = ReadEffectiveCheck(*fReport, entry->id);
    if (isItem && !IsMixedState(state)) {
      // The ticked folder itself: its loaded subfolders and files follow.
      TVirtualTree::TDetachGuard folderEvents(fFolderNodes, TVirtualTree::TCheckEvents::Both);
      fFolderNodes.SetCheckState(node, state);
    } else if (state != node->CheckState()) {
      fFolderNodes.WriteCheckState(node, state);
    }
    fFolderNodes.InvalidateNode(node);
  }
}
