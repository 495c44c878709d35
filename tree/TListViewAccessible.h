#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <map>
#include <utility>
#include <vector>

class QAbstractItemModel;
class TListView;

// What a screen reader learns of a TListView: a table whose rows are the rows
// the view shows (top to bottom, children of expanded rows included) and whose
// cells carry the model's texts, the check state of the first column and
// whether the row is selected; the header texts describe the columns.
// QAbstractItemView gives a view of its own kind none of this (Qt builds it
// only for its own tree, table and list views).
//
// Children are the cells, row by row; their interfaces are made when first
// asked for and dropped whenever rows come, go or move. Register the factory once
// (TListView does). UI thread only.
class TListViewAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
  explicit TListViewAccessible(TListView* aView);
  ~TListViewAccessible() override;

  // For QAccessible::installFactory: the interface of a TListView, else none.
  static QAccessibleInterface* Factory(const QString& aClassName, QObject* aObject);

  QAccessible::Role role() const override { return QAccessible::Table; }
  int childCount() const override;
  QAccessibleInterface* child(int aIndex) const override;
  int indexOfChild(const QAccessibleInterface* aChild) const override;
  QAccessibleInterface* childAt(int aX, int aY) const override;
  QAccessibleInterface* focusChild() const override;
  void* interface_cast(QAccessible::InterfaceType aType) override;

  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int aRow, int aColumn) const override;
  int columnCount() const override;
  int rowCount() const override;
  int selectedCellCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  QString columnDescription(int aColumn) const override;
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override;
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override;
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int aRow) const override;
  bool selectRow(int aRow) override;
  bool selectColumn(int) override { return false; }
  bool unselectRow(int aRow) override;
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override { ForgetCells(); }

  // Drops the cells' interfaces: the rows they stood for have moved or gone.
  void ForgetCells() const;

private:
  TListView* View() const;

  QPointer<QAbstractItemModel> fModel;
  std::vector<QMetaObject::Connection> fConnections;
  // By the node's index and the column: a cell stays the same while rows
  // above it open or close.
  mutable std::map<std::pair<quintptr, int>, QAccessible::Id> fCells;
};
