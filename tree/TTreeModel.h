#pragma once

#include <QAbstractItemModel>
#include <QModelIndexList>
#include <QStringList>
#include <vector>

#include "tree/TTreeObserver.h"

class QMimeData;
class TTreeNode;
class TVirtualTree;

// The item model a QTreeView shows for one TVirtualTree. Rows are the visible
// children of a node; the texts, icons and check boxes come from the tree and
// its events. Setting the check state (the delegate's click or Space) asks the
// tree's check-click handler for it; the box changes once the handler writes
// what the store says, announced as dataChanged. Expanding a node in the view fetches through
// the tree's Expanding event. A header sort sorts the tree.
//
// Errors raised by tree events while Qt calls in here go to the tree's error
// event.
//
// Rows leave the view as data for other programs, the same for the clipboard
// and for dragging (RowsMimeData): whole rows (their visible columns) in the
// order the view shows them, headed by the column titles, as tab-separated text (text/plain),
// an HTML table (text/html) and CSV (text/csv). UI thread only. The model registers itself with the tree and must
// not outlive it (if it does, it turns empty).
class TTreeModel : public QAbstractItemModel, private TTreeObserver {
  Q_OBJECT

public:
  explicit TTreeModel(TVirtualTree& aTree, QObject* aParent = nullptr);
  ~TTreeModel() override;

  TVirtualTree* Tree() const { return fTree; }
  // The node of an index (nullptr for the invalid index).
  TTreeNode* NodeOf(const QModelIndex& aIndex) const;
  // The index of a node that is a row of the model; invalid for hidden nodes,
  // nodes below a hidden node, and rows still pending in update mode.
  QModelIndex IndexOf(const TTreeNode* aNode, int aColumn = 0) const;
  // Whether fetchMore is running (the view is expanding a node).
  bool IsFetching() const { return fFetching; }

  QModelIndex index(int aRow, int aColumn, const QModelIndex& aParent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& aChild) const override;
  int rowCount(const QModelIndex& aParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& aParent = QModelIndex()) const override;
  bool hasChildren(const QModelIndex& aParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& aIndex, int aRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& aIndex, const QVariant& aValue, int aRole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& aIndex) const override;
  QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& aParent) const override;
  void fetchMore(const QModelIndex& aParent) override;
  void sort(int aColumn, Qt::SortOrder aOrder = Qt::AscendingOrder) override;
  QStringList mimeTypes() const override;
  // The rows of aIndexes (any columns; each row once) as RowsMimeData.
  QMimeData* mimeData(const QModelIndexList& aIndexes) const override;
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
  // The rows of aNodes, each once, in the order the view shows them; nullptr
  // when there is none. The caller owns the result.
  QMimeData* RowsMimeData(std::vector<TTreeNode*> aNodes) const;

private:
  QModelIndex ParentIndex(const TTreeNode* aParent) const;

  void RowsAboutToBeInserted(TTreeNode* aParent, quint32 aFirst, quint32 aLast) override;
  void RowsInserted() override;
  void RowsAboutToBeRemoved(TTreeNode* aParent, quint32 aFirst, quint32 aLast) override;
  void RowsRemoved() override;
  void LayoutAboutToBeChanged(const std::vector<TTreeNode*>& aParents) override;
  void LayoutChanged(const std::vector<TTreeNode*>& aParents) override;
  void AboutToBeReset() override;
  void Reset() override;
  void RowsChanged(TTreeNode* aParent, quint32 aFirst, quint32 aLast, bool aChecksOnly) override;
  void ColumnsChanged(bool aWidths) override;
  void TreeDestroyed() override;

  TVirtualTree* fTree;
  QModelIndexList fLayoutIndexes;
  bool fFetching = false;
};
