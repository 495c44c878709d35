#include "tree/TTreeView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>

#include "tree/TTreeItemDelegate.h"
#include "tree/TTreeModel.h"
#include "tree/TTreeNode.h"
#include "tree/TVirtualTree.h"

TTreeView::TTreeView(TVirtualTree& aTree, QWidget* aParent)
    : QTreeView(aParent), fTree(&aTree), fModel(new TTreeModel(aTree, this)) {
  setUniformRowHeights(true);
  setSortingEnabled(false);
  setItemDelegate(new TTreeItemDelegate(*fModel, this));
  setModel(fModel);
  header()->setSectionsClickable(true);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& aCurrent, const QModelIndex&) { OnCurrentChanged(aCurrent); });
  connect(this, &QTreeView::collapsed, this, &TTreeView::OnCollapsed);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int aColumn) {
    if (fOnHeaderClick) Guarded([&] { fOnHeaderClick(aColumn); });
  });
  fTree->AddObserver(this);
  fTree->AttachView(this);
  ApplyColumns();
  SortStateChanged();
}

TTreeView::~TTreeView() {
  if (fTree) {
    fTree->RemoveObserver(this);
    if (fTree->View() == this) fTree->AttachView(nullptr);
  }
}

TTreeNode* TTreeView::NodeAt(const QPoint& aViewportPos) const {
  return fModel->NodeOf(indexAt(aViewportPos));
}

void TTreeView::Guarded(const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (...) {
    if (fTree) fTree->ReportError(std::current_exception());
  }
}

void TTreeView::mousePressEvent(QMouseEvent* aEvent) {
  if (fOnMouseDown) {
    TTreeNode* node = NodeAt(aEvent->position().toPoint());
    Guarded([&] { fOnMouseDown(aEvent, node); });
  }
  QTreeView::mousePressEvent(aEvent);
}

void TTreeView::keyPressEvent(QKeyEvent* aEvent) {
  if (fOnKeyDown) Guarded([&] { fOnKeyDown(aEvent); });
  if (aEvent->key() == Qt::Key_Space && aEvent->modifiers() == Qt::NoModifier && fTree) {
    // Handled here rather than by the delegate so that it works in every
    // column of a full-row list, not only where the check box is.
    if (TTreeNode* node = fModel->NodeOf(currentIndex())) {
      Guarded([&] { fTree->ClickCheck(node); });
      aEvent->accept();
      return;
    }
  }
  QTreeView::keyPressEvent(aEvent);
}

void TTreeView::ApplyColumns() {
  if (!fTree) return;
  const auto& columns = fTree->Columns();
  setHeaderHidden(columns.empty());
  for (size_t i = 0; i < columns.size(); ++i) header()->resizeSection(int(i), columns[i].Width);
}

void TTreeView::SyncCurrentToFocus() {
  if (!fTree) return;
  QScopedValueRollback<bool> syncing(fSyncing, true);
  const QModelIndex index = fModel->IndexOf(fTree->FocusedNode());
  if (index == currentIndex()) return;
  if (index.isValid()) {
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
  } else {
    selectionModel()->clearCurrentIndex();
    selectionModel()->clearSelection();
  }
}

void TTreeView::OnCurrentChanged(const QModelIndex& aCurrent) {
  if (fSyncing || !fTree || fTree->IsChangingStructure()) return;
  TTreeNode* node = fModel->NodeOf(aCurrent);
  {
    QScopedValueRollback<bool> inChange(fInCurrentChanged, true);
    Guarded([&] { fTree->SetFocusedNode(node); });
  }
  if (fTree && fTree->FocusedNode() != node) {
    // Refused (or failed): go back to the tree's focused node once Qt has
    // finished this change.
    QMetaObject::invokeMethod(this, [this] { SyncCurrentToFocus(); }, Qt::QueuedConnection);
  }
}

void TTreeView::OnCollapsed(const QModelIndex& aIndex) {
  TTreeNode* node = fModel->NodeOf(aIndex);
  if (fTree && node && node->IsExpanded()) Guarded([&] { fTree->SetExpanded(node, false); });
}

void TTreeView::RowsRemoved() {
  // Qt moves the current row off removed rows; the tree's focus decides.
  SyncCurrentToFocus();
}

void TTreeView::Reset() {
  ApplyColumns();
  SyncCurrentToFocus();
}

void TTreeView::ColumnsChanged() {
  ApplyColumns();
  viewport()->update();
}

void TTreeView::ExpansionChanged(TTreeNode* aNode, bool aExpanded) {
  const QModelIndex index = fModel->IndexOf(aNode);
  if (!index.isValid() || isExpanded(index) == aExpanded) return;
  if (aExpanded) {
    expand(index);
  } else if (fModel->IsFetching()) {
    // Refused while the view itself is expanding the row: undo it afterwards.
    const QPersistentModelIndex later(index);
    QMetaObject::invokeMethod(this, [this, later] { if (later.isValid()) collapse(later); }, Qt::QueuedConnection);
  } else {
    collapse(index);
  }
}

void TTreeView::FocusChanged(TTreeNode* aNode) {
  if (fInCurrentChanged) return;  // OnCurrentChanged settles it
  SyncCurrentToFocus();
}

void TTreeView::SortStateChanged() {
  if (!fTree) return;
  if (fTree->SortColumn() < 0) {
    header()->setSortIndicatorShown(false);
    header()->setSortIndicator(-1, Qt::AscendingOrder);
  } else {
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(fTree->SortColumn(), fTree->SortDirection() == TSortDirection::sdDescending
                                                        ? Qt::DescendingOrder
                                                        : Qt::AscendingOrder);
  }
}

void TTreeView::TreeDestroyed() {
  fTree = nullptr;
}
