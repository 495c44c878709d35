#include "tree/TTreeViewBase.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include "tree/TTreeItemDelegate.h"
#include "tree/TTreeModel.h"
#include "tree/TTreeNode.h"
#include "tree/TVirtualTree.h"

template <class TBase>
TTreeViewBase<TBase>::TTreeViewBase(TVirtualTree& aTree, QWidget* aParent)
    : TBase(aParent), fTree(&aTree), fModel(new TTreeModel(aTree, this)) {}

template <class TBase>
void TTreeViewBase<TBase>::Bind() {
  this->setItemDelegate(new TTreeItemDelegate(*fModel, this));
  this->setModel(fModel);
  Header()->setSectionsClickable(true);
  // Rows are dragged out as copies; the views take no drops.
  this->setDragEnabled(true);
  this->setDragDropMode(QAbstractItemView::DragOnly);
  this->setDefaultDropAction(Qt::CopyAction);
  QObject::connect(this->selectionModel(), &QItemSelectionModel::currentChanged, this,
                   [this](const QModelIndex& aCurrent, const QModelIndex&) { OnCurrentChanged(aCurrent); });
  QObject::connect(Header(), &QHeaderView::sectionClicked, this, [this](int aColumn) {
    if (fOnHeaderClick) Guarded([&] { fOnHeaderClick(aColumn); });
  });
  fTree->AddObserver(this);
  fTree->AttachView(this);
  ApplyColumns(true);
  SortStateChanged();
}

template <class TBase>
TTreeViewBase<TBase>::~TTreeViewBase() {
  if (fTree) {
    fTree->RemoveObserver(this);
    if (fTree->View() == this) fTree->AttachView(nullptr);
  }
}

template <class TBase>
TTreeNode* TTreeViewBase<TBase>::NodeAt(const QPoint& aViewportPos) const {
  return fModel->NodeOf(this->indexAt(aViewportPos));
}

template <class TBase>
void TTreeViewBase<TBase>::Guarded(const std::function<void()>& aCall) {
  try {
    aCall();
  } catch (...) {
    if (fTree) fTree->ReportError(std::current_exception());
  }
}

template <class TBase>
void TTreeViewBase<TBase>::mousePressEvent(QMouseEvent* aEvent) {
  const QPoint position = aEvent->position().toPoint();
  if (fOnMouseDown) {
    TTreeNode* node = NodeAt(position);
    Guarded([&] { fOnMouseDown(aEvent, node); });
  }
  const bool keepSelection = aEvent->button() == Qt::LeftButton && aEvent->modifiers() == Qt::NoModifier &&
                             this->selectionModel() && OnBoxOfSelection(position);
  const QItemSelection selection = keepSelection ? this->selectionModel()->selection() : QItemSelection();
  TBase::mousePressEvent(aEvent);
  if (keepSelection) this->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

template <class TBase>
bool TTreeViewBase<TBase>::OnBoxOfSelection(const QPoint& aViewportPos) const {
  const QModelIndex index = this->indexAt(aViewportPos).siblingAtColumn(0);
  if (!index.isValid() || !this->selectionModel()->isSelected(index) ||
      this->selectionModel()->selectedRows().size() < 2)
    return false;
  QStyleOptionViewItem option;
  this->initViewItemOption(&option);
  option.rect = this->visualRect(index);
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  return this->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this).contains(aViewportPos);
}

template <class TBase>
std::vector<TTreeNode*> TTreeViewBase<TBase>::SelectedNodes() const {
  std::vector<TTreeNode*> nodes;
  if (!this->selectionModel()) return nodes;
  for (const QModelIndex& index : this->selectionModel()->selectedRows())
    if (TTreeNode* node = fModel->NodeOf(index)) nodes.push_back(node);
  return nodes;
}

template <class TBase>
void TTreeViewBase<TBase>::keyPressEvent(QKeyEvent* aEvent) {
  if (fOnKeyDown) Guarded([&] { fOnKeyDown(aEvent); });
  if (aEvent->matches(QKeySequence::Copy)) {
    // The selected rows, whole; Qt's own copy would take the current cell only.
    CopySelectedRows();
    aEvent->accept();
    return;
  }
  if (aEvent->key() == Qt::Key_Space && aEvent->modifiers() == Qt::NoModifier && fTree) {
    // Handled here rather than by the delegate so that it works in every
    // column of a full-row list, not only where the check box is.
    if (TTreeNode* node = fModel->NodeOf(this->currentIndex())) {
      Guarded([&] { fTree->ClickCheck(node); });
      aEvent->accept();
      return;
    }
  }
  TBase::keyPressEvent(aEvent);
}

template <class TBase>
void TTreeViewBase<TBase>::CopySelectedRows() {
  std::vector<TTreeNode*> nodes = SelectedNodes();
  if (nodes.empty())
    if (TTreeNode* node = fModel->NodeOf(this->currentIndex())) nodes.push_back(node);
  if (QMimeData* data = fModel->RowsMimeData(std::move(nodes))) QApplication::clipboard()->setMimeData(data);
}

template <class TBase>
void TTreeViewBase<TBase>::ApplyColumns(bool aWidths) {
  if (!fTree) return;
  const auto& columns = fTree->Columns();
  SetHeaderHidden(columns.empty());
  for (size_t i = 0; i < columns.size(); ++i) {
    if (aWidths) Header()->resizeSection(int(i), columns[i].Width);
    Header()->setSectionHidden(int(i), !columns[i].Visible);
  }
}

template <class TBase>
void TTreeViewBase<TBase>::SyncCurrentToFocus() {
  if (!fTree) return;
  QScopedValueRollback<bool> syncing(fSyncing, true);
  const QModelIndex index = fModel->IndexOf(fTree->FocusedNode());
  if (index == this->currentIndex()) return;
  if (index.isValid()) {
    this->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    this->scrollTo(index);
  } else {
    this->selectionModel()->clearCurrentIndex();
    this->selectionModel()->clearSelection();
  }
}

template <class TBase>
void TTreeViewBase<TBase>::OnCurrentChanged(const QModelIndex& aCurrent) {
  if (fSyncing || !fTree || fTree->IsChangingStructure()) return;
  TTreeNode* node = fModel->NodeOf(aCurrent);
  {
    QScopedValueRollback<bool> inChange(fInCurrentChanged, true);
    Guarded([&] { fTree->SetFocusedNode(node); });
  }
  if (fTree && fTree->FocusedNode() != node) {
    // Refused (or failed): go back to the tree's focused node once Qt has
    // finished this change.
    QMetaObject::invokeMethod(
        this, [this] { SyncCurrentToFocus(); }, Qt::QueuedConnection);
  }
}

template <class TBase>
void TTreeViewBase<TBase>::RowsRemoved() {
  // Qt moves the current row off removed rows; the tree's focus decides.
  SyncCurrentToFocus();
}

template <class TBase>
void TTreeViewBase<TBase>::Reset() {
  ApplyColumns(false);  // a refilled list keeps the widths the user gave
  SyncCurrentToFocus();
}

template <class TBase>
void TTreeViewBase<TBase>::ColumnsChanged(bool aWidths) {
  ApplyColumns(aWidths);
  this->viewport()->update();
}

template <class TBase>
void TTreeViewBase<TBase>::FocusChanged(TTreeNode*) {
  if (fInCurrentChanged) return;  // OnCurrentChanged settles it
  SyncCurrentToFocus();
}

template <class TBase>
void TTreeViewBase<TBase>::SortStateChanged() {
  if (!fTree) return;
  QHeaderView* header = Header();
  if (fTree->SortColumn() < 0) {
    header->setSortIndicatorShown(false);
    header->setSortIndicator(-1, Qt::AscendingOrder);
  } else {
    header->setSortIndicatorShown(true);
    header->setSortIndicator(fTree->SortColumn(), fTree->SortDirection() == TSortDirection::sdDescending
                                                      ? Qt::DescendingOrder
                                                      : Qt::AscendingOrder);
  }
}

template <class TBase>
void TTreeViewBase<TBase>::TreeDestroyed() {
  fTree = nullptr;
}

template class TTreeViewBase<QTreeView>;
template class TTreeViewBase<QAbstractItemView>;
