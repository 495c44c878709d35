#pragma once

#include <QtGlobal>
#include <vector>

class TTreeNode;

// What a TVirtualTree tells the objects that present it: the item-model
// adapter (rows, layout, data) and the view (expansion, focus, sort
// indicator). A parent is never nullptr here: the top level is announced under
// the tree's invisible root. Calls come on the UI thread, in the order of the
// change; an About/Changed pair is never interrupted by callbacks.
class TTreeObserver {
public:
  virtual ~TTreeObserver() = default;

  virtual void RowsAboutToBeInserted(TTreeNode* /*aParent*/, quint32 /*aFirst*/, quint32 /*aLast*/) {}
  virtual void RowsInserted() {}
  virtual void RowsAboutToBeRemoved(TTreeNode* /*aParent*/, quint32 /*aFirst*/, quint32 /*aLast*/) {}
  virtual void RowsRemoved() {}
  // The children of aParents were reordered (a sort); every node stays a row.
  virtual void LayoutAboutToBeChanged(const std::vector<TTreeNode*>& /*aParents*/) {}
  virtual void LayoutChanged(const std::vector<TTreeNode*>& /*aParents*/) {}
  virtual void AboutToBeReset() {}
  virtual void Reset() {}
  // Rows aFirst..aLast of aParent show something new: only their check boxes
  // when aChecksOnly, otherwise anything (texts, icons, the expand button).
  virtual void RowsChanged(TTreeNode* /*aParent*/, quint32 /*aFirst*/, quint32 /*aLast*/, bool /*aChecksOnly*/) {}
  // Header texts, alignment, backgrounds or which columns show changed (the
  // column count did not); aWidths: the columns' widths were set anew too.
  virtual void ColumnsChanged(bool /*aWidths*/) {}
  virtual void ExpansionChanged(TTreeNode* /*aNode*/, bool /*aExpanded*/) {}
  virtual void FocusChanged(TTreeNode* /*aNode*/) {}
  virtual void SortStateChanged() {}
  // The tree is being destroyed; forget it.
  virtual void TreeDestroyed() {}
};
