#pragma once

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QtGlobal>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/TCheckState.h"
#include "tree/TTreeNode.h"
#include "tree/TTreeNodePool.h"

class QPainter;
class QRect;
class QWidget;
class TDirectoryList;
class TTreeObserver;

enum class TSortDirection : quint8 { sdAscending, sdDescending };

// The data behind one tree view (the folder tree or the file list): it owns
// the nodes, their order and the check state each one shows.
//
// - The tree decides no tick. A click on a box (or Space on the focused row)
//   runs the check-click event with the state asked for; the handler stores
//   the tick and writes back, node by node, what the store then says
//   (WriteCheckState). Nothing here carries a state down to children or up
//   to parents.
// - Hidden nodes belong to the structure but are never rows of the model.
// - Update mode nests. While it lasts an attached view does not repaint, and
//   appended rows are announced to the model in one insert range per parent
//   when the outermost update ends. A tree that sorts after updates is then
//   sorted again by its sort column if nodes were added.
// - Sorting is stable; a descending sort reverses the comparison, not the
//   list, so equal nodes keep their order either way.
//
// UI thread only: a worker hands its changes over with a blocking call (see
// common/UiThread.h). The tree must outlive the model and view attached to it.
class TVirtualTree {
public:
  // Events, in the style of the views' event handlers. A copy of the handler
  // is called, so a handler may replace or detach itself while it runs.
  using TGetTextEvent = std::function<QString(TTreeNode* aNode, int aColumn)>;
  using TGetImageEvent = std::function<QIcon(TTreeNode* aNode, int aColumn)>;
  // Negative: aNode1 comes first in ascending order.
  using TCompareNodesEvent = std::function<int(TTreeNode* aNode1, TTreeNode* aNode2, int aColumn)>;
  // Runs once before a parent's children are sorted, so that the compare
  // event can work out its sort keys for all of them at once; top-level
  // nodes come with Root().
  using TBeforeSortEvent = std::function<void(TTreeNode* aParent, int aColumn)>;
  // A number for a node whose order is the compare event's order in that
  // column (equal numbers where it answers 0), or none where the column has
  // no such number. With numbers for every child of a parent the sort orders
  // those instead of calling the compare event: far fewer visits to the nodes
  // and their data, which is what a sort of a million rows waits for.
  using TSortKeyEvent = std::function<std::optional<qint64>(TTreeNode* aNode, int aColumn)>;
  // The user asks for aNewState on aNode's box.
  using TCheckClickEvent = std::function<void(TTreeNode* aNode, TCheckState aNewState)>;
  // Runs before a node is expanded (from code or from the view): the place to
  // load its children.
  using TExpandingEvent = std::function<void(TTreeNode* aNode, bool& aAllowed)>;
  using TFocusChangingEvent = std::function<void(TTreeNode* aOld, TTreeNode* aNew, bool& aAllowed)>;
  using TFocusChangedEvent = std::function<void(TTreeNode* aNode)>;
  // Paints over a node after the view painted it (marks over the icon).
  // aItemRect is the node's cell in column 0.
  using TAfterItemPaintEvent = std::function<void(QPainter& aPainter, TTreeNode* aNode, const QRect& aItemRect)>;
  // Receives the errors that events raise while Qt calls into the tree
  // (a click on a check box, an expansion by the view): those cannot travel
  // through Qt's event handling. Without a handler they are logged.
  using TErrorEvent = std::function<void(std::exception_ptr aError)>;

  // One node of a batch for AddChildren. The state is written directly.
  struct TNewNode {
    TDirectoryList* Entry = nullptr;
    bool Hidden = false;
    bool HasChildren = false;
    TCheckState State = TCheckState::csUncheckedNormal;
  };

  struct TColumn {
    TColumn(QString aText = {}, int aWidth = 100, Qt::Alignment aAlignment = Qt::AlignLeft | Qt::AlignVCenter)
        : Text(std::move(aText)), Width(aWidth), Alignment(aAlignment) {}
    QString Text;
    int Width = 100;
    Qt::Alignment Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor Background;    // invalid: the view's own
    bool Visible = true;  // a hidden column is neither shown nor copied
  };

  // BeginUpdate for its lifetime; EndUpdate also when an exception leaves the
  // scope.
  class TUpdateGuard {
  public:
    explicit TUpdateGuard(TVirtualTree& aTree);
    ~TUpdateGuard();
    TUpdateGuard(const TUpdateGuard&) = delete;
    TUpdateGuard& operator=(const TUpdateGuard&) = delete;

  private:
    TVirtualTree& fTree;
  };

  TVirtualTree();
  ~TVirtualTree();
  TVirtualTree(const TVirtualTree&) = delete;
  TVirtualTree& operator=(const TVirtualTree&) = delete;

  // ---- Structure. A parent of nullptr means the top level.

  // The invisible parent of the top-level nodes.
  TTreeNode* Root() const { return fRoot.get(); }
  TTreeNode* AddChild(TTreeNode* aParent, TDirectoryList* aEntry, bool aHidden = false, bool aHasChildren = false);
  // Appends a batch of children under one parent, announced as one insert
  // range. Returns the new nodes in order.
  std::vector<TTreeNode*> AddChildren(TTreeNode* aParent, std::span<const TNewNode> aNodes);
  // Makes room for aCount children of aParent in all, for a caller that knows
  // how many it will add: the list then takes no more memory than it needs.
  void ReserveChildren(TTreeNode* aParent, size_t aCount);
  // Removes a node with its subtree. The entries are not touched. A focused
  // node that goes away leaves the tree without a focused node, silently.
  void DeleteNode(TTreeNode* aNode);
  void DeleteChildren(TTreeNode* aParent);
  // Removes every node (announced as a model reset) and gives the memory back.
  void Clear();
  // Nodes in the tree, hidden ones included, the invisible root not.
  quint64 NodeCount() const { return fPool.LiveCount(); }
  // 0 for a top-level node.
  int Level(const TTreeNode* aNode) const;

  void SetHidden(TTreeNode* aNode, bool aHidden);
  void SetHasChildren(TTreeNode* aNode, bool aHasChildren);
  // Expanding runs the Expanding event, which may refuse; collapsing runs no
  // event. Returns whether the node is expanded afterwards.
  bool SetExpanded(TTreeNode* aNode, bool aExpanded);
  TTreeNode* FocusedNode() const { return fFocused; }
  // Runs FocusChanging (may refuse), then FocusChanged. Returns whether the
  // node is focused afterwards.
  bool SetFocusedNode(TTreeNode* aNode);
  // Asks the view to repaint the node's row (its texts or marks changed).
  void InvalidateNode(TTreeNode* aNode);

  // ---- Check states.

  // The user's request for a state of aNode's box: runs the check-click
  // event, whose handler decides; the tree itself changes nothing.
  void RequestCheck(TTreeNode* aNode, TCheckState aState);
  // A click on the node's box (or Space on the focused node): unchecked and
  // mixed ask for checked, checked asks for unchecked.
  void ClickCheck(TTreeNode* aNode);
  static TCheckState ClickResult(TCheckState aState);
  // Shows aState on aNode's box (what the store says it is).
  void WriteCheckState(TTreeNode* aNode, TCheckState aState);

  // ---- Update mode.

  void BeginUpdate();
  // The outermost EndUpdate announces the pending rows and check changes,
  // sorts again when nodes were added and SortAfterUpdate is on, and lets the
  // view repaint. Sorting runs the compare event, which may throw; update mode
  // is over in any case.
  void EndUpdate();
  bool IsUpdating() const { return fUpdateCount > 0; }
  // Announces the rows appended so far in this update now (normally done by
  // EndUpdate; focus and expansion changes do it themselves).
  void FlushPendingRows();
  // The view whose repaint update mode suspends (optional).
  void AttachView(QWidget* aView);
  QWidget* View() const;
  // On for the file list: sorted again after an update that added nodes.
  void SetSortAfterUpdate(bool aOn) { fSortAfterUpdate = aOn; }

  // ---- Header and sorting.

  // No columns: one implicit column and no header (the folder tree).
  void SetColumns(std::vector<TColumn> aColumns);
  const std::vector<TColumn>& Columns() const { return fColumns; }
  int ColumnCount() const { return fColumns.empty() ? 1 : int(fColumns.size()); }
  // The title of a column: its header text, or for the implicit column of a
  // tree without columns the text set here (shown nowhere; it heads the rows
  // copied or dragged out of the view).
  QString ColumnTitle(int aColumn) const;
  void SetImplicitColumnTitle(QString aTitle) { fImplicitColumnTitle = std::move(aTitle); }
  // The background of one column (the highlighted sort column).
  void SetColumnBackground(int aColumn, const QColor& aColor);
  // Shows or hides one column; the views keep the widths the user gave.
  void SetColumnVisible(int aColumn, bool aVisible);
  bool IsColumnVisible(int aColumn) const;
  int SortColumn() const { return fSortColumn; }
  TSortDirection SortDirection() const { return fSortDirection; }
  // Stores the sort column (-1 for none) and direction without sorting.
  void SetSortState(int aColumn, TSortDirection aDirection);
  // Stable sort of aParent's children (hidden ones too) by the compare event;
  // with aRecursive every level below as well. Column -1 or no compare event
  // leave the order as it is.
  void SortChildren(TTreeNode* aParent, int aColumn, TSortDirection aDirection, bool aRecursive = false);
  // Sorts the whole tree, every level, by the stored sort column and direction.
  void SortTree();

  // ---- Events.

  void SetOnGetText(TGetTextEvent aEvent) { fOnGetText = std::move(aEvent); }
  void SetOnGetImage(TGetImageEvent aEvent) { fOnGetImage = std::move(aEvent); }
  void SetOnCompareNodes(TCompareNodesEvent aEvent) { fOnCompareNodes = std::move(aEvent); }
  void SetOnBeforeSort(TBeforeSortEvent aEvent) { fOnBeforeSort = std::move(aEvent); }
  void SetOnSortKey(TSortKeyEvent aEvent) { fOnSortKey = std::move(aEvent); }
  void SetOnCheckClick(TCheckClickEvent aEvent) { fOnCheckClick = std::move(aEvent); }
  void SetOnExpanding(TExpandingEvent aEvent) { fOnExpanding = std::move(aEvent); }
  void SetOnFocusChanging(TFocusChangingEvent aEvent) { fOnFocusChanging = std::move(aEvent); }
  void SetOnFocusChanged(TFocusChangedEvent aEvent) { fOnFocusChanged = std::move(aEvent); }
  void SetOnAfterItemPaint(TAfterItemPaintEvent aEvent) { fOnAfterItemPaint = std::move(aEvent); }
  void SetOnError(TErrorEvent aEvent) { fOnError = std::move(aEvent); }

  QString GetText(TTreeNode* aNode, int aColumn) const;
  QIcon GetImage(TTreeNode* aNode, int aColumn) const;
  bool HasAfterItemPaint() const { return bool(fOnAfterItemPaint); }
  void AfterItemPaint(QPainter& aPainter, TTreeNode* aNode, const QRect& aItemRect) const;
  // Hands an error caught at a Qt entry point to the error event.
  void ReportError(const std::exception_ptr& aError) const;

  // ---- For the model and the view.

  void AddObserver(TTreeObserver* aObserver);
  void RemoveObserver(TTreeObserver* aObserver);
  // Rows of aParent the model knows (visible children minus pending appends).
  quint32 RowCount(const TTreeNode* aParent) const;
  TTreeNode* RowNode(const TTreeNode* aParent, quint32 aRow) const;
  // Position of a visible node among its visible siblings.
  quint32 RowOf(const TTreeNode* aNode) const;
  // Whether the node is a row the model knows (visible, announced, and all its
  // ancestors too). The invisible root counts as one.
  bool IsModelRow(const TTreeNode* aNode) const;
  // True while an About/Changed pair is being announced; views ignore the
  // current-index changes Qt makes meanwhile.
  bool IsChangingStructure() const { return fStructureChanging > 0; }

private:
  TTreeNode* ParentOrRoot(TTreeNode* aParent) const { return aParent ? aParent : fRoot.get(); }
  TTreeNode* NewNode(TTreeNode* aParent, const TNewNode& aNew);
  void AnnounceAppends(TTreeNode* aParent);
  void FlushPendingFor(TTreeNode* aParent);
  void SyncRows(TTreeNode* aNode);
  void FlushStateChanges();
  void FlushAllChanges();
  void MarkRowsChanged(TTreeNode* aParent, quint32 aFirst, quint32 aLast);
  void ReleaseSubtree(TTreeNode* aNode);
  void ApplyOrder(TTreeNode* aParent, std::vector<TTreeNode*> aOrder);
  void BeginInsert(TTreeNode* aParent, quint32 aFirst, quint32 aLast);
  void EndInsert();
  void BeginRemove(TTreeNode* aParent, quint32 aFirst, quint32 aLast);
  void EndRemove();
  bool ContainsNode(const TTreeNode* aAncestor, const TTreeNode* aNode) const;
  void SortParents(const std::vector<TTreeNode*>& aParents, int aColumn, TSortDirection aDirection);
  // Orders aOrder by the sort-key event; false (aOrder untouched) when there
  // is no such event or a node has no key in aColumn.
  bool SortByKeys(std::vector<TTreeNode*>& aOrder, int aColumn, bool aDescending) const;

  template <typename F>
  void Notify(F&& aCall);

  TTreeNodePool fPool;
  std::unique_ptr<TTreeNode> fRoot;
  TTreeNode* fFocused = nullptr;
  std::vector<TTreeObserver*> fObservers;
  QPointer<QWidget> fView;

  int fUpdateCount = 0;
  bool fSortAfterUpdate = false;
  bool fAddedDuringUpdate = false;
  int fStructureChanging = 0;
  // Parents with appended rows not yet announced (update mode).
  std::vector<TTreeNode*> fPendingParents;
  // Rows whose check boxes changed and were not yet announced, by parent.
  std::unordered_map<TTreeNode*, std::pair<quint32, quint32>> fChangedRows;

  std::vector<TColumn> fColumns;
  QString fImplicitColumnTitle;
  int fSortColumn = -1;
  TSortDirection fSortDirection = TSortDirection::sdAscending;

  TGetTextEvent fOnGetText;
  TGetImageEvent fOnGetImage;
  TCompareNodesEvent fOnCompareNodes;
  TBeforeSortEvent fOnBeforeSort;
  TSortKeyEvent fOnSortKey;
  TCheckClickEvent fOnCheckClick;
  TExpandingEvent fOnExpanding;
  TFocusChangingEvent fOnFocusChanging;
  TFocusChangedEvent fOnFocusChanged;
  TAfterItemPaintEvent fOnAfterItemPaint;
  TErrorEvent fOnError;
};
