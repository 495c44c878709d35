#pragma once

#include <QTreeView>

#include <functional>

#include "tree/TTreeObserver.h"

class TTreeModel;
class TTreeNode;
class TVirtualTree;

// A QTreeView set up for one TVirtualTree: it makes its own TTreeModel and
// item delegate, uses uniform row heights, suspends its repaint while the tree
// is in update mode, and keeps the view's expansion, current row and sort
// indicator in step with the tree's expanded flags, focused node and sort
// state. The header does not sort by itself: a header click only calls the
// header-click hook, which decides the sort.
//
// Space toggles the check box of the current row in any column (the click
// rule). The mouse-down and key-down hooks run before the view handles the
// event, so they see a press before the check change it causes.
//
// UI thread only. The tree must outlive the view.
class TTreeView : public QTreeView, private TTreeObserver {
  Q_OBJECT

public:
  using TMouseDownEvent = std::function<void(QMouseEvent* aEvent, TTreeNode* aNode)>;
  using TKeyDownEvent = std::function<void(QKeyEvent* aEvent)>;
  using THeaderClickEvent = std::function<void(int aColumn)>;

  explicit TTreeView(TVirtualTree& aTree, QWidget* aParent = nullptr);
  ~TTreeView() override;

  TVirtualTree* Tree() const { return fTree; }
  TTreeModel& Model() const { return *fModel; }
  // The node under a point of the viewport, or nullptr.
  TTreeNode* NodeAt(const QPoint& aViewportPos) const;

  void SetOnMouseDown(TMouseDownEvent aEvent) { fOnMouseDown = std::move(aEvent); }
  void SetOnKeyDown(TKeyDownEvent aEvent) { fOnKeyDown = std::move(aEvent); }
  // Left click on a header section.
  void SetOnHeaderClick(THeaderClickEvent aEvent) { fOnHeaderClick = std::move(aEvent); }

protected:
  void mousePressEvent(QMouseEvent* aEvent) override;
  void keyPressEvent(QKeyEvent* aEvent) override;

private:
  void ApplyColumns();
  void SyncCurrentToFocus();
  void OnCurrentChanged(const QModelIndex& aCurrent);
  void OnCollapsed(const QModelIndex& aIndex);
  void Guarded(const std::function<void()>& aCall);

  void RowsRemoved() override;
  void Reset() override;
  void ColumnsChanged() override;
  void ExpansionChanged(TTreeNode* aNode, bool aExpanded) override;
  void FocusChanged(TTreeNode* aNode) override;
  void SortStateChanged() override;
  void TreeDestroyed() override;

  TVirtualTree* fTree;
  TTreeModel* fModel;
  bool fSyncing = false;
  bool fInCurrentChanged = false;
  TMouseDownEvent fOnMouseDown;
  TKeyDownEvent fOnKeyDown;
  THeaderClickEvent fOnHeaderClick;
};
