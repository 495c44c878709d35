#include "app/TShownTicks.h"

#include <utility>
#include <vector>

#include "browse/TDirectoryList.h"
#include "tree/TVirtualTree.h"

namespace {
bool isChecked(TCheckState aState) {
  return aState == TCheckState::csCheckedNormal || aState == TCheckState::csCheckedPressed ||
         aState == TCheckState::csCheckedDisabled;
}

// Whether aNode or a folder above it in the folder tree was ticked.
bool liesInTicked(const TTickChange& aChange, const TTreeNode* aNode) {
  for (const TTreeNode* node = aNode; node; node = node->Parent())
    if (node->Entry() && aChange.ticked.contains(node->Entry()->id)) return true;
  return false;
}
}  // namespace

void TShownTicks::Follow(const TTickChange& aChange, TTickService& aTicks, TTreeNode* aListed, TTreeNode* aSelectAll) {
  // The rows changed are announced together, one range per parent.
  TVirtualTree::TUpdateGuard foldersUpdating(fFolders), filesUpdating(fFiles);
  FollowInFolderTree(aChange);
  if (aSelectAll)
    ReloadSearchPage(aTicks, aSelectAll);
  else if (aListed)
    FollowInListedFolder(aChange, aListed);
}

void TShownTicks::Reload(TTickService& aTicks, TTreeNode* aListed, TTreeNode* aSelectAll) {
  TVirtualTree::TUpdateGuard foldersUpdating(fFolders), filesUpdating(fFiles);
  ReloadFolderTree(aTicks);
  if (aSelectAll)
    ReloadSearchPage(aTicks, aSelectAll);
  else if (aListed)
    ReloadListedFolder(aTicks, aListed);
}

void TShownTicks::FollowInFolderTree(const TTickChange& aChange) {
  // A tick changes the ticked items, what lies below them and their
  // ancestors, which the answer names: a node that is none of these holds
  // nothing that changed, so the walk does not go below it.
  std::vector<std::pair<TTreeNode*, bool>> stack;  // a node, and whether it lies in a ticked item
  for (TTreeNode* top : fFolders.Root()->Children()) stack.emplace_back(top, false);
  while (!stack.empty()) {
    auto [node, inTicked] = stack.back();
    stack.pop_back();
    const TDirectoryList* entry = node->Entry();
    if (!entry) continue;
    inTicked = inTicked || aChange.ticked.contains(entry->id);
    const TCheckState* known = inTicked ? &aChange.state : aChange.Known(entry->id);
    if (!known) continue;
    fFolders.WriteCheckState(node, *known);
    for (TTreeNode* child : node->Children()) stack.emplace_back(child, inTicked);
  }
}

void TShownTicks::FollowInListedFolder(const TTickChange& aChange, TTreeNode* aListed) {
  const TDirectoryList* folder = aListed->Entry();
  const bool inTicked = liesInTicked(aChange, aListed);
  // Only a folder on a ticked item's way up, or below one, lists rows that changed.
  if (!folder || (!inTicked && !aChange.folders.contains(folder->id))) return;
  for (TTreeNode* row : fFiles.Root()->Children()) {
    const TDirectoryList* entry = row->Entry();
    if (!entry) continue;
    if (inTicked) {
      fFiles.WriteCheckState(row, aChange.state);
    } else if (const TTreeNode* node = entry->NodeInFoldTr()) {
      fFiles.WriteCheckState(row, node->CheckState());  // the folder tree has it already
    } else if (const TCheckState* known = aChange.Known(entry->id)) {
      fFiles.WriteCheckState(row, *known);
    }
  }
}

void TShownTicks::ReloadFolderTree(TTickService& aTicks) {
  // From the top down: each folder's children read with one query, in the
  // tick their folder passes on.
  std::vector<TTreeNode*> stack;
  for (TTreeNode* top : fFolders.Root()->Children()) {
    if (!top->Entry()) continue;
    fFolders.WriteCheckState(top, aTicks.EffectiveTick(top->Entry()->id));
    stack.push_back(top);
  }
  while (!stack.empty()) {
    TTreeNode* node = stack.back();
    stack.pop_back();
    if (node->ChildCount() == 0 || !node->Entry()) continue;
    const TTickService::TChildTicks children = aTicks.ChildTicks(node->Entry()->id, node->CheckState());
    for (TTreeNode* child : node->Children()) {
      if (!child->Entry()) continue;
      fFolders.WriteCheckState(child, children.Of(child->Entry()->id));
      stack.push_back(child);
    }
  }
}

void TShownTicks::ReloadListedFolder(TTickService& aTicks, TTreeNode* aListed) {
  if (!aListed->Entry()) return;
  const TTickService::TChildTicks children = aTicks.ChildTicks(aListed->Entry()->id, aListed->CheckState());
  for (TTreeNode* row : fFiles.Root()->Children())
    if (const TDirectoryList* entry = row->Entry()) fFiles.WriteCheckState(row, children.Of(entry->id));
}

void TShownTicks::ReloadSearchPage(TTickService& aTicks, TTreeNode* aSelectAll) {
  TTickService::TManyReader ticks = aTicks.ManyReader();
  for (TTreeNode* result : aSelectAll->Children())
    if (const TDirectoryList* entry = result->Entry()) fFiles.WriteCheckState(result, ticks.Of(entry->id));
  fFiles.WriteCheckState(aSelectAll, SelectAllTick(aSelectAll));
}

TCheckState TShownTicks::SelectAllTick(const TTreeNode* aSelectAll) {
  quint32 checked = 0;
  bool anyMixed = false;
  for (const TTreeNode* result : aSelectAll->Children()) {
    checked += isChecked(result->CheckState()) ? 1 : 0;
    anyMixed = anyMixed || IsMixedState(result->CheckState());
  }
  if (checked > 0 && checked == aSelectAll->ChildCount()) return TCheckState::csCheckedNormal;
  if (checked == 0 && !anyMixed) return TCheckState::csUncheckedNormal;
  return TCheckState::csMixedNormal;
}
