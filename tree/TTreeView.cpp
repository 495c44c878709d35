#include "tree/TTreeView.h"

#include "tree/TTreeModel.h"
#include "tree/TTreeNode.h"
#include "tree/TVirtualTree.h"

TTreeView::TTreeView(TVirtualTree& aTree, QWidget* aParent) : TTreeViewBase<QTreeView>(aTree, aParent) {
  setUniformRowHeights(true);
  setSortingEnabled(false);
  Bind();
  connect(this, &QTreeView::collapsed, this, &TTreeView::OnCollapsed);
}

void TTreeView::OnCollapsed(const QModelIndex& aIndex) {
  TTreeNode* node = fModel->NodeOf(aIndex);
  if (fTree && node && node->IsExpanded()) Guarded([&] { fTree->SetExpanded(node, false); });
}

void TTreeView::ExpansionChanged(TTreeNode* aNode, bool aExpanded) {
  const QModelIndex index = fModel->IndexOf(aNode);
  if (!index.isValid() || isExpanded(index) == aExpanded) return;
  if (aExpanded) {
    expand(index);
  } else if (fModel->IsFetching()) {
    // Refused while the view itself is expanding the row: undo it afterwards.
    const QPersistentModelIndex later(index);
    QMetaObject::invokeMethod(
        this,
        [this, later] {
          if (later.isValid()) collapse(later);
        },
        Qt::QueuedConnection);
  } else {
    collapse(index);
  }
}
