#pragma once

#include <cstddef>
#include <vector>

class TTreeNode;

// The Back/Forward history of the folders focused in the folder tree: a chain
// of visited nodes and the position of the node focused now. Items before the
// position are reached by Back, items after it (present only while the user
// has stepped back) by Forward. No length limit; the same node may appear
// several times.
//
// The chain is kept as a list with a current position rather than as linked
// items: freeing a long history then needs no walk and no recursion.
//
// The history only stores node pointers and never dereferences them: it must
// be cleared before the folder tree discards its nodes. UI thread only.
class THistory {
public:
  // Starts a fresh history for a newly opened report: one item without a
  // node, which the first recorded node fills. Drops any previous history.
  void Start();
  // Drops every item: no history until the next Start (no report open).
  void Clear();

  // A history exists (a report is open).
  bool IsActive() const { return !fItems.empty(); }
  // The node of the current item; none when inactive or still fresh.
  TTreeNode* CurrentNode() const { return IsActive() ? fItems[fCurrent] : nullptr; }
  // Back is possible: the current item has a node and an item before it.
  bool HasPrev() const { return CurrentNode() && fCurrent > 0; }
  // Forward is possible: an item after the current one (it always has a node).
  bool HasNext() const { return IsActive() && fCurrent + 1 < fItems.size(); }

  // What Record did.
  enum class TRecordResult { Ignored, FirstNode, Appended };
  // Records a user's focus change to aNode: drops the items after the current
  // one, then fills a fresh item (FirstNode) or appends aNode as the new
  // current item (Appended). Inactive histories and a missing node record
  // nothing (Ignored).
  TRecordResult Record(TTreeNode* aNode);
  // Steps back when HasPrev and returns the node to focus; otherwise nothing
  // moves and the answer is none.
  TTreeNode* Back();
  // Steps forward when HasNext and returns the node to focus; otherwise
  // nothing moves and the answer is none.
  TTreeNode* Forward();

  // Number of items and the current position (for the views' tests).
  std::size_t Count() const { return fItems.size(); }
  std::size_t Position() const { return fCurrent; }
  // The node of item aIndex (0 is the oldest).
  TTreeNode* NodeAt(std::size_t aIndex) const { return fItems.at(aIndex); }

private:
  std::vector<TTreeNode*> fItems;
  std::size_t fCurrent = 0;
};
