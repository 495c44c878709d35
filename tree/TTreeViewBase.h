#pragma once

#include <functional>
#include <vector>

#include "tree/TTreeObserver.h"

class QHeaderView;
class QKeyEvent;
class QModelIndex;
class QMouseEvent;
class QPoint;
class QWidget;
class TTreeModel;
class TTreeNode;
class TVirtualTree;

// What every view of a TVirtualTree does, whatever Qt view it is built on
// (TBase: QTreeView for trees, QAbstractItemView for the flat list): it makes
// its own TTreeModel and item delegate, suspends its repaint while the tree
// is in update mode, and keeps the view's current row, column widths and sort
// indicator in step with the tree's focused node, columns and sort state. The
// header does not sort by itself: a header click only calls the header-click
// hook, which decides the sort.
//
// Ctrl+C puts the selected rows (or the current one) on the clipboard, and
// dragging selected rows carries them out, both as TTreeModel::RowsMimeData.
//
// Space toggles the check box of the current row in any column (the click
// rule). The mouse-down and key-down hooks run before the view handles the
// event, so they see a press before the check change it causes.
//
// A derived view calls Bind() once its own model handling is in place.
// UI thread only. The tree must outlive the view.
template <class TBase>
class TTreeViewBase : public TBase, protected TTreeObserver {
public:
  using TMouseDownEvent = std::function<void(QMouseEvent* aEvent, TTreeNode* aNode)>;
  using TKeyDownEvent = std::function<void(QKeyEvent* aEvent)>;
  using THeaderClickEvent = std::function<void(int aColumn)>;

  ~TTreeViewBase() override;

  TVirtualTree* Tree() const { return fTree; }
  TTreeModel& Model() const { return *fModel; }
  // The node under a point of the viewport, or nullptr.
  TTreeNode* NodeAt(const QPoint& aViewportPos) const;
  // What Ctrl+C does: the selected rows, else the current row, to the clipboard.
  void CopySelectedRows();
  // The nodes of the selected rows, in no particular order.
  std::vector<TTreeNode*> SelectedNodes() const;

  void SetOnMouseDown(TMouseDownEvent aEvent) { fOnMouseDown = std::move(aEvent); }
  void SetOnKeyDown(TKeyDownEvent aEvent) { fOnKeyDown = std::move(aEvent); }
  // Left click on a header section.
  void SetOnHeaderClick(THeaderClickEvent aEvent) { fOnHeaderClick = std::move(aEvent); }

protected:
  TTreeViewBase(TVirtualTree& aTree, QWidget* aParent);
  // Sets the model and delegate and starts following the tree.
  void Bind();
  // The view's column header.
  virtual QHeaderView* Header() const = 0;
  virtual void SetHeaderHidden(bool aHidden) = 0;

  // A press on the box of a row that is one of several selected keeps the
  // selection: the tick it makes is for all of them.
  void mousePressEvent(QMouseEvent* aEvent) override;
  void keyPressEvent(QKeyEvent* aEvent) override;

  // Whether aViewportPos lies on the check box of a row selected with others.
  bool OnBoxOfSelection(const QPoint& aViewportPos) const;
  // Runs aCall; an exception goes to the tree's error event.
  void Guarded(const std::function<void()>& aCall);
  void SyncCurrentToFocus();

  void RowsRemoved() override;
  void Reset() override;
  void ColumnsChanged(bool aWidths) override;
  void FocusChanged(TTreeNode* aNode) override;
  void SortStateChanged() override;
  void TreeDestroyed() override;

  TVirtualTree* fTree;
  TTreeModel* fModel;

private:
  // The header as the tree's columns say; aWidths: their widths too.
  void ApplyColumns(bool aWidths);
  void OnCurrentChanged(const QModelIndex& aCurrent);

  bool fSyncing = false;
  bool fInCurrentChanged = false;
  TMouseDownEvent fOnMouseDown;
  TKeyDownEvent fOnKeyDown;
  THeaderClickEvent fOnHeaderClick;
};
