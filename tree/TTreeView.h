#pragma once

#include <QTreeView>

#include "tree/TTreeViewBase.h"

// A QTreeView set up for one TVirtualTree (see TTreeViewBase): it uses
// uniform row heights and keeps the view's expansion in step with the tree's
// expanded flags. QTreeView keeps a record for every shown row, so lists of a
// great many rows use TListView instead.
//
// UI thread only. The tree must outlive the view.
class TTreeView : public TTreeViewBase<QTreeView> {
  Q_OBJECT

public:
  explicit TTreeView(TVirtualTree& aTree, QWidget* aParent = nullptr);

protected:
  QHeaderView* Header() const override { return header(); }
  void SetHeaderHidden(bool aHidden) override { setHeaderHidden(aHidden); }

private:
  void OnCollapsed(const QModelIndex& aIndex);
  void ExpansionChanged(TTreeNode* aNode, bool aExpanded) override;
};
