#pragma once

#include "marks/TTickService.h"

class TTreeNode;
class TVirtualTree;

// Keeps the ticks the folder tree and the file list show equal to the
// store's. The views hold no rule of their own: after a tick they take the
// store's answer (Follow), and after a failure they read again what the
// store holds (Reload). Either way only rows whose tick differs are written,
// so the models announce just those.
//
// The file list shows either a folder's contents (aListed, its node in the
// folder tree) or a search page (aSelectAll, the page's "Select all" node,
// whose results are its children). UI thread only.
class TShownTicks {
public:
  TShownTicks(TVirtualTree& aFolders, TVirtualTree& aFiles) : fFolders(aFolders), fFiles(aFiles) {}

  // After a tick: every loaded node the answer names, or that lies below a
  // ticked item, shows its new tick. A search page's results are read again
  // (they do not know their folders). Throws ESQLiteError.
  void Follow(const TTickChange& aChange, TTickService& aTicks, TTreeNode* aListed, TTreeNode* aSelectAll);
  // Every loaded node reads its tick from the store again. Throws ESQLiteError.
  void Reload(TTickService& aTicks, TTreeNode* aListed, TTreeNode* aSelectAll);

  // "Select all" shows checked when every result does, unchecked when none
  // is ticked or mixed, else mixed: it is no item of the store, only the
  // page's summary.
  static TCheckState SelectAllTick(const TTreeNode* aSelectAll);

private:
  void FollowInFolderTree(const TTickChange& aChange);
  void FollowInListedFolder(const TTickChange& aChange, TTreeNode* aListed);
  void ReloadFolderTree(TTickService& aTicks);
  void ReloadListedFolder(TTickService& aTicks, TTreeNode* aListed);
  void ReloadSearchPage(TTickService& aTicks, TTreeNode* aSelectAll);

  TVirtualTree& fFolders;
  TVirtualTree& fFiles;
};
