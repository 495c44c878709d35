#pragma once

#include <functional>
#include <vector>

#include "app/TShownTicks.h"
#include "common/TCheckState.h"

class TReportDocument;
class TTickedSummaryPanel;
class TTreeNode;
class TVirtualTree;
class TWaitRunner;
struct TTickChange;

// How a tick travels: a click on a box (or Space) in either view asks the
// tick service for the new state, behind the wait window, as one action;
// then both views show what the store says (TShownTicks) and the summary
// counts again. On a search page, "Select all" ticks every result of the
// page at once. UI thread only.
class TTickController {
public:
  // What the file list shows: the folder-tree node whose contents it lists,
  // or the "Select all" node of the search page it shows (nullptr when not);
  // and the nodes of its selected rows.
  struct TListed {
    std::function<TTreeNode*()> folder;
    std::function<TTreeNode*()> selectAll;
    std::function<std::vector<TTreeNode*>()> selected;
  };
  TTickController(TReportDocument& aDocument, TWaitRunner& aWait, TVirtualTree& aFolders, TVirtualTree& aFiles,
                  TTickedSummaryPanel& aSummary, TListed aListed);

  // A box of the folder tree, or of the file list, was clicked to aNewState
  // (or Space pressed on its row). In the file list, the box of one of
  // several selected rows ticks them all, as one change. Throws when the
  // tick could not be stored (nothing of it was).
  void FolderBoxClicked(TTreeNode* aNode, TCheckState aNewState);
  void FileBoxClicked(TTreeNode* aNode, TCheckState aNewState);

private:
  // Runs aTick (one action: all or nothing) on the tick service behind the
  // wait window; then both views show what it changed, or, when it failed,
  // what the store holds. Throws the failure.
  void StoreTick(const std::function<TTickChange(TTickService&)>& aTick);

  TReportDocument& fDocument;
  TWaitRunner& fWait;
  TTickedSummaryPanel& fSummary;
  TListed fListed;
  TShownTicks fShown;
};
