#pragma once

#include <QAbstractItemView>
#include <QPersistentModelIndex>
#include <vector>

#include "tree/TTreeViewBase.h"

class QHeaderView;

// A list view of one TVirtualTree that keeps nothing per row, for lists of
// millions of rows (QTreeView keeps a 40-byte record for every shown row).
// Its rows are the top-level rows of the tree, each followed by its own
// children while the tree has it expanded, all at the same indentation;
// deeper levels are not shown. Every row has the height of the first one.
// Rows are selected whole; the columns come from a header like QTreeView's.
//
// What it has in common with the tree views is in TTreeViewBase; what screen
// readers learn of it is in TListViewAccessible.
// UI thread only. The tree must outlive the view.
class TListView : public TTreeViewBase<QAbstractItemView> {
  Q_OBJECT

public:
  explicit TListView(TVirtualTree& aTree, QWidget* aParent = nullptr);
  ~TListView() override;

  QHeaderView* header() const { return fHeader; }
  // Rows shown, children of expanded top-level rows included.
  int ShownRowCount() const;
  // The row (from 0 at the top) where aIndex is shown, or -1 when it is not.
  int ShownRowOf(const QModelIndex& aIndex) const;
  // The index in column 0 shown at aRow, or the invalid index.
  QModelIndex IndexAtShownRow(int aRow) const;

  QRect visualRect(const QModelIndex& aIndex) const override;
  void scrollTo(const QModelIndex& aIndex, ScrollHint aHint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& aPoint) const override;
  void setModel(QAbstractItemModel* aModel) override;
  void reset() override;
  void doItemsLayout() override;
  // Selects every shown row, the children of expanded rows too.
  void selectAll() override;

protected:
  QHeaderView* Header() const override { return fHeader; }
  void SetHeaderHidden(bool aHidden) override;

  QModelIndex moveCursor(CursorAction aAction, Qt::KeyboardModifiers aModifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex&) const override { return false; }
  void setSelection(const QRect& aRect, QItemSelectionModel::SelectionFlags aFlags) override;
  QRegion visualRegionForSelection(const QItemSelection& aSelection) const override;
  void paintEvent(QPaintEvent* aEvent) override;
  void updateGeometries() override;
  void scrollContentsBy(int aDx, int aDy) override;
  void rowsInserted(const QModelIndex& aParent, int aFirst, int aLast) override;
  void rowsAboutToBeRemoved(const QModelIndex& aParent, int aFirst, int aLast) override;

private:
  // A top-level row whose children are shown below it.
  struct TOpenRow {
    int fRow;
    int fChildren;
  };
  // One run of shown rows: aCount rows of aParent from aFirst, shown from aShownFirst.
  struct TRun {
    QModelIndex fParent;
    int fFirst;
    int fCount;
    int fShownFirst;
  };

  void ExpansionChanged(TTreeNode* aNode, bool aExpanded) override;
  // The top-level rows that are expanded, sorted, with their child counts.
  const std::vector<TOpenRow>& OpenRows() const;
  // The runs of rows shown, top to bottom: top-level rows alternate with the
  // children of an expanded one.
  template <class TVisit>
  void ForEachRun(TVisit&& aVisit) const;
  // The whole rows shown from aFirst to aLast, as ranges per parent.
  QItemSelection RowsSelection(int aFirst, int aLast) const;
  void ScanExpanded(int aFirst, int aLast);
  void Relayout();
  int RowHeight() const;

  QHeaderView* fHeader;
  // Top-level rows the tree has expanded; the model keeps them right when
  // rows move, and drops the removed ones.
  std::vector<QPersistentModelIndex> fExpanded;
  mutable std::vector<TOpenRow> fOpenRows;
  mutable bool fOpenRowsValid = false;
  mutable int fRowHeight = 0;
  bool fInGeometries = false;
};
