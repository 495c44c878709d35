#include "tree/TListViewAccessible.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <algorithm>

#include "tree/TListView.h"

namespace {

// One cell of the table: a model index of the view, read afresh at each question.
class TListCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
  TListCellAccessible(TListView* aView, const QModelIndex& aIndex) : fView(aView), fIndex(aIndex) {}

  bool isValid() const override { return fView && fIndex.isValid(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return fView ? fView->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(fView.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::Cell; }
  void setText(QAccessible::Text, const QString&) override {}

  QString text(QAccessible::Text aText) const override {
    if (!isValid()) return {};
    switch (aText) {
      case QAccessible::Name:
        return fIndex.data(Qt::DisplayRole).toString();
      case QAccessible::Description:
        return fView->header()->model()->headerData(fIndex.column(), Qt::Horizontal).toString();
      default:
        return {};
    }
  }

  QRect rect() const override {
    if (!isValid()) return {};
    const QRect local = fView->visualRect(fIndex);
    return QRect(fView->viewport()->mapToGlobal(local.topLeft()), local.size());
  }

  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.selectable = true;
    state.selected = isSelected();
    state.focusable = true;
    state.focused =
        fView->hasFocus() && fView->currentIndex().siblingAtColumn(0) == QModelIndex(fIndex).siblingAtColumn(0);
    const QRect shown = fView->visualRect(fIndex);
    state.invisible = !shown.isValid() || !fView->viewport()->rect().intersects(shown);
    const QVariant check = fIndex.data(Qt::CheckStateRole);
    if (check.isValid()) {
      state.checkable = true;
      state.checked = check.toInt() == Qt::Checked;
      state.checkStateMixed = check.toInt() == Qt::PartiallyChecked;
    }
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType aType) override {
    return aType == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
  }

  bool isSelected() const override {
    return isValid() && fView->selectionModel() && fView->selectionModel()->isSelected(fIndex);
  }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return fIndex.column(); }
  // Where the row is shown now (rows above it may have been opened or closed).
  int rowIndex() const override { return isValid() ? fView->ShownRowOf(QModelIndex(fIndex).siblingAtColumn(0)) : -1; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

private:
  QPointer<TListView> fView;
  QPersistentModelIndex fIndex;
};

}  // namespace

TListViewAccessible::TListViewAccessible(TListView* aView) : QAccessibleWidget(aView, QAccessible::Table) {
  fModel = aView->model();
  if (fModel) {
    const auto forget = [this] { ForgetCells(); };
    fConnections = {QObject::connect(fModel, &QAbstractItemModel::modelReset, aView, forget),
                    QObject::connect(fModel, &QAbstractItemModel::layoutChanged, aView, forget),
                    QObject::connect(fModel, &QAbstractItemModel::rowsInserted, aView, forget),
                    QObject::connect(fModel, &QAbstractItemModel::rowsRemoved, aView, forget),
                    QObject::connect(fModel, &QAbstractItemModel::rowsMoved, aView, forget)};
  }
}

TListViewAccessible::~TListViewAccessible() {
  for (const QMetaObject::Connection& connection : fConnections) QObject::disconnect(connection);
  ForgetCells();
}

QAccessibleInterface* TListViewAccessible::Factory(const QString& aClassName, QObject* aObject) {
  if (aClassName == QLatin1String("TListView"))
    if (auto* view = qobject_cast<TListView*>(aObject)) return new TListViewAccessible(view);
  return nullptr;
}

TListView* TListViewAccessible::View() const { return static_cast<TListView*>(widget()); }

void TListViewAccessible::ForgetCells() const {
  for (const auto& [key, id] : fCells) QAccessible::deleteAccessibleInterface(id);
  fCells.clear();
}

int TListViewAccessible::columnCount() const { return View()->model() ? View()->model()->columnCount() : 0; }

int TListViewAccessible::rowCount() const { return View()->ShownRowCount(); }

int TListViewAccessible::childCount() const { return rowCount() * columnCount(); }

QAccessibleInterface* TListViewAccessible::cellAt(int aRow, int aColumn) const {
  const int columns = columnCount();
  if (aRow < 0 || aColumn < 0 || aRow >= rowCount() || aColumn >= columns) return nullptr;
  const QModelIndex index = View()->IndexAtShownRow(aRow).siblingAtColumn(aColumn);
  if (!index.isValid()) return nullptr;
  const std::pair<quintptr, int> key{index.internalId(), aColumn};
  if (const auto found = fCells.find(key); found != fCells.end())
    return QAccessible::accessibleInterface(found->second);
  auto* cell = new TListCellAccessible(View(), index);
  fCells.emplace(key, QAccessible::registerAccessibleInterface(cell));
  return cell;
}

QAccessibleInterface* TListViewAccessible::child(int aIndex) const {
  const int columns = columnCount();
  return columns > 0 && aIndex >= 0 ? cellAt(aIndex / columns, aIndex % columns) : nullptr;
}

int TListViewAccessible::indexOfChild(const QAccessibleInterface* aChild) const {
  if (!aChild || aChild->role() != QAccessible::Cell) return -1;
  auto* cell = const_cast<QAccessibleInterface*>(aChild)->tableCellInterface();
  if (!cell || cell->table() != this) return -1;
  return cell->rowIndex() * columnCount() + cell->columnIndex();
}

QAccessibleInterface* TListViewAccessible::childAt(int aX, int aY) const {
  const QPoint local = View()->viewport()->mapFromGlobal(QPoint(aX, aY));
  const QModelIndex index = View()->indexAt(local);
  return index.isValid() ? cellAt(View()->ShownRowOf(index.siblingAtColumn(0)), index.column()) : nullptr;
}

QAccessibleInterface* TListViewAccessible::focusChild() const {
  const QModelIndex current = View()->currentIndex();
  if (!current.isValid()) return nullptr;
  return cellAt(View()->ShownRowOf(current.siblingAtColumn(0)), current.column());
}

void* TListViewAccessible::interface_cast(QAccessible::InterfaceType aType) {
  if (aType == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(aType);
}

QString TListViewAccessible::columnDescription(int aColumn) const {
  return View()->model() ? View()->model()->headerData(aColumn, Qt::Horizontal).toString() : QString();
}

QList<int> TListViewAccessible::selectedRows() const {
  QList<int> rows;
  if (!View()->selectionModel()) return rows;
  for (const QModelIndex& index : View()->selectionModel()->selectedRows()) rows << View()->ShownRowOf(index);
  std::sort(rows.begin(), rows.end());
  return rows;
}

int TListViewAccessible::selectedRowCount() const { return int(selectedRows().size()); }

int TListViewAccessible::selectedCellCount() const { return selectedRowCount() * columnCount(); }

QList<QAccessibleInterface*> TListViewAccessible::selectedCells() const {
  QList<QAccessibleInterface*> cells;
  for (const int row : selectedRows())
    for (int column = 0; column < columnCount(); ++column)
      if (QAccessibleInterface* cell = cellAt(row, column)) cells << cell;
  return cells;
}

bool TListViewAccessible::isRowSelected(int aRow) const {
  const QModelIndex index = View()->IndexAtShownRow(aRow);
  return index.isValid() && View()->selectionModel() &&
         View()->selectionModel()->isRowSelected(index.row(), index.parent());
}

bool TListViewAccessible::selectRow(int aRow) {
  const QModelIndex index = View()->IndexAtShownRow(aRow);
  if (!index.isValid() || !View()->selectionModel()) return false;
  View()->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  return true;
}

bool TListViewAccessible::unselectRow(int aRow) {
  const QModelIndex index = View()->IndexAtShownRow(aRow);
  if (!index.isValid() || !View()->selectionModel()) return false;
  View()->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  return true;
}
