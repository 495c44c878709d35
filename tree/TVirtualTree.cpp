#include "tree/TVirtualTree.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>
#include <QtDebug>
#include <algorithm>

#include "tree/TTreeObserver.h"

namespace {

void AssertUiThread() {
  Q_ASSERT(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread());
}

}  // namespace

// ---- Guards

TVirtualTree::TUpdateGuard::TUpdateGuard(TVirtualTree& aTree) : fTree(aTree) { fTree.BeginUpdate(); }

TVirtualTree::TUpdateGuard::~TUpdateGuard() {
  try {
    fTree.EndUpdate();
  } catch (...) {
    // A destructor must not throw; the sort's error goes where Qt-side errors go.
    fTree.ReportError(std::current_exception());
  }
}

// ---- Life

TVirtualTree::TVirtualTree() : fRoot(new TTreeNode) { fRoot->fFlags = TTreeNode::kRoot | TTreeNode::kExpanded; }

TVirtualTree::~TVirtualTree() {
  const auto observers = fObservers;
  for (TTreeObserver* observer : observers) observer->TreeDestroyed();
}

template <typename F>
void TVirtualTree::Notify(F&& aCall) {
  // A copy: an observer may unregister while it is told something.
  const auto observers = fObservers;
  for (TTreeObserver* observer : observers) aCall(*observer);
}

void TVirtualTree::AddObserver(TTreeObserver* aObserver) {
  if (std::find(fObservers.begin(), fObservers.end(), aObserver) == fObservers.end()) fObservers.push_back(aObserver);
}

void TVirtualTree::RemoveObserver(TTreeObserver* aObserver) {
  fObservers.erase(std::remove(fObservers.begin(), fObservers.end(), aObserver), fObservers.end());
}

void TVirtualTree::BeginInsert(TTreeNode* aParent, quint32 aFirst, quint32 aLast) {
  ++fStructureChanging;
  Notify([&](TTreeObserver& o) { o.RowsAboutToBeInserted(aParent, aFirst, aLast); });
}

void TVirtualTree::EndInsert() {
  Notify([](TTreeObserver& o) { o.RowsInserted(); });
  --fStructureChanging;
}

void TVirtualTree::BeginRemove(TTreeNode* aParent, quint32 aFirst, quint32 aLast) {
  ++fStructureChanging;
  Notify([&](TTreeObserver& o) { o.RowsAboutToBeRemoved(aParent, aFirst, aLast); });
}

void TVirtualTree::EndRemove() {
  Notify([](TTreeObserver& o) { o.RowsRemoved(); });
  --fStructureChanging;
}

// ---- Rows

quint32 TVirtualTree::RowCount(const TTreeNode* aParent) const {
  return aParent->fChildren ? aParent->fChildren->fRows : 0;
}

TTreeNode* TVirtualTree::RowNode(const TTreeNode* aParent, quint32 aRow) const { return aParent->VisibleChild(aRow); }

quint32 TVirtualTree::RowOf(const TTreeNode* aNode) const {
  const TTreeNode::TChildList& list = *aNode->fParent->fChildren;
  if (list.fHidden == 0) return aNode->fIndex;
  // The visible list keeps the order of all children, so it is sorted by index.
  const auto it = std::lower_bound(list.fVisible.begin(), list.fVisible.end(), aNode->fIndex,
                                   [](const TTreeNode* aSibling, quint32 aIndex) { return aSibling->fIndex < aIndex; });
  return quint32(it - list.fVisible.begin());
}

bool TVirtualTree::IsModelRow(const TTreeNode* aNode) const {
  for (const TTreeNode* node = aNode; !node->IsRoot(); node = node->fParent) {
    if (node->IsHidden()) return false;
    if (RowOf(node) >= node->fParent->fChildren->fRows) return false;
  }
  return true;
}

int TVirtualTree::Level(const TTreeNode* aNode) const {
  int level = -1;
  for (const TTreeNode* node = aNode; !node->IsRoot(); node = node->fParent) ++level;
  return level;
}

// Every visible node below aNode becomes known to the model with it.
void TVirtualTree::SyncRows(TTreeNode* aNode) {
  std::vector<TTreeNode*> stack{aNode};
  while (!stack.empty()) {
    TTreeNode* node = stack.back();
    stack.pop_back();
    if (!node->fChildren) continue;
    node->fChildren->fRows = node->VisibleChildCount();
    for (quint32 row = 0; row < node->fChildren->fRows; ++row) {
      TTreeNode* child = node->VisibleChild(row);
      if (child->fChildren) stack.push_back(child);
    }
  }
}

void TVirtualTree::FlushPendingFor(TTreeNode* aParent) {
  if (!aParent->fChildren) return;
  TTreeNode::TChildList& list = *aParent->fChildren;
  const quint32 visible = aParent->VisibleChildCount();
  if (visible <= list.fRows) return;
  const quint32 first = list.fRows;
  BeginInsert(aParent, first, visible - 1);
  list.fRows = visible;
  for (quint32 row = first; row < visible; ++row) {
    TTreeNode* child = aParent->VisibleChild(row);
    if (child->fChildren) SyncRows(child);
  }
  EndInsert();
}

void TVirtualTree::AnnounceAppends(TTreeNode* aParent) {
  // Under a parent the model does not know yet, the rows come with the parent.
  if (!IsModelRow(aParent)) return;
  if (fUpdateCount > 0) {
    if (!(aParent->fFlags & TTreeNode::kPendingRows)) {
      aParent->SetFlag(TTreeNode::kPendingRows, true);
      fPendingParents.push_back(aParent);
    }
    return;
  }
  FlushPendingFor(aParent);
}

void TVirtualTree::FlushPendingRows() {
  if (fPendingParents.empty()) return;
  std::vector<TTreeNode*> parents = std::move(fPendingParents);
  fPendingParents.clear();
  for (TTreeNode* parent : parents) parent->SetFlag(TTreeNode::kPendingRows, false);
  // Parents before their children: a child's rows are announced with it.
  std::vector<std::pair<int, TTreeNode*>> byLevel;
  byLevel.reserve(parents.size());
  for (TTreeNode* parent : parents) byLevel.emplace_back(Level(parent), parent);
  std::stable_sort(byLevel.begin(), byLevel.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [level, parent] : byLevel)
    if (IsModelRow(parent)) FlushPendingFor(parent);
}

void TVirtualTree::MarkRowsChanged(TTreeNode* aParent, quint32 aFirst, quint32 aLast) {
  auto [it, inserted] = fChangedRows.try_emplace(aParent, aFirst, aLast);
  if (!inserted) {
    it->second.first = std::min(it->second.first, aFirst);
    it->second.second = std::max(it->second.second, aLast);
  }
}

void TVirtualTree::FlushStateChanges() {
  if (fChangedRows.empty()) return;
  auto changed = std::move(fChangedRows);
  fChangedRows.clear();
  for (const auto& change : changed) {
    // Plain names, not a structured binding: the lambda captures them, which
    // clang (and so clang-tidy) takes only from version 16 on.
    TTreeNode* parent = change.first;
    const quint32 first = change.second.first;
    if (!IsModelRow(parent)) continue;
    const quint32 rows = RowCount(parent);
    if (rows == 0 || first >= rows) continue;
    const quint32 last = std::min(change.second.second, rows - 1);
    Notify([&](TTreeObserver& o) { o.RowsChanged(parent, first, last, true); });
  }
}

void TVirtualTree::FlushAllChanges() {
  FlushStateChanges();
  FlushPendingRows();
}

// ---- Structure

TTreeNode* TVirtualTree::NewNode(TTreeNode* aParent, const TNewNode& aNew) {
  TTreeNode::TChildList& list = aParent->ChildList();
  TTreeNode* node = fPool.Allocate();
  node->fParent = aParent;
  node->fEntry = aNew.Entry;
  node->fIndex = quint32(list.fAll.size());
  node->fCheckState = aNew.State;
  node->fFlags = (aNew.Hidden ? TTreeNode::kHidden : 0) | (aNew.HasChildren ? TTreeNode::kHasChildren : 0);
  if (aNew.Hidden) {
    if (list.fHidden == 0) list.fVisible.assign(list.fAll.begin(), list.fAll.end());
    ++list.fHidden;
  } else if (list.fHidden > 0) {
    list.fVisible.push_back(node);
  }
  list.fAll.push_back(node);
  return node;
}

TTreeNode* TVirtualTree::AddChild(TTreeNode* aParent, TDirectoryList* aEntry, bool aHidden, bool aHasChildren) {
  const TNewNode one{aEntry, aHidden, aHasChildren, TCheckState::csUncheckedNormal};
  return AddChildren(aParent, std::span<const TNewNode>(&one, 1)).front();
}

std::vector<TTreeNode*> TVirtualTree::AddChildren(TTreeNode* aParent, std::span<const TNewNode> aNodes) {
  AssertUiThread();
  TTreeNode* parent = ParentOrRoot(aParent);
  std::vector<TTreeNode*> added;
  if (aNodes.empty()) return added;
  added.reserve(aNodes.size());
  TTreeNode::TChildList& list = parent->ChildList();
  // Grow geometrically: an exact reserve per batch would copy a big folder's
  // list again for every batch.
  const size_t needed = list.fAll.size() + aNodes.size();
  if (needed > list.fAll.capacity()) list.fAll.reserve(std::max(needed, 2 * list.fAll.capacity()));
  bool anyVisible = false;
  for (const TNewNode& n : aNodes) {
    added.push_back(NewNode(parent, n));
    anyVisible |= !n.Hidden;
  }
  if (fUpdateCount > 0) fAddedDuringUpdate = true;
  if (anyVisible) AnnounceAppends(parent);
  return added;
}

void TVirtualTree::ReserveChildren(TTreeNode* aParent, size_t aCount) {
  AssertUiThread();
  ParentOrRoot(aParent)->ChildList().fAll.reserve(aCount);
}

bool TVirtualTree::ContainsNode(const TTreeNode* aAncestor, const TTreeNode* aNode) const {
  for (const TTreeNode* node = aNode; node; node = node->fParent)
    if (node == aAncestor) return true;
  return false;
}

void TVirtualTree::ReleaseSubtree(TTreeNode* aNode) {
  if (!aNode->fChildren) {
    fPool.Release(aNode);
    return;
  }
  std::vector<TTreeNode*> stack{aNode};
  while (!stack.empty()) {
    TTreeNode* node = stack.back();
    stack.pop_back();
    if (node->fChildren) stack.insert(stack.end(), node->fChildren->fAll.begin(), node->fChildren->fAll.end());
    fPool.Release(node);
  }
}

void TVirtualTree::DeleteNode(TTreeNode* aNode) {
  AssertUiThread();
  Q_ASSERT(aNode && !aNode->IsRoot());
  FlushAllChanges();
  TTreeNode* parent = aNode->fParent;
  TTreeNode::TChildList& list = *parent->fChildren;
  const bool hidden = aNode->IsHidden();
  const quint32 row = hidden ? 0 : RowOf(aNode);
  const bool announce = IsModelRow(aNode);
  if (announce) BeginRemove(parent, row, row);
  if (fFocused && ContainsNode(aNode, fFocused)) fFocused = nullptr;

  list.fAll.erase(list.fAll.begin() + aNode->fIndex);
  for (quint32 i = aNode->fIndex; i < list.fAll.size(); ++i) list.fAll[i]->fIndex = i;
  if (hidden) {
    if (--list.fHidden == 0) std::vector<TTreeNode*>().swap(list.fVisible);
  } else {
    if (list.fHidden > 0) list.fVisible.erase(list.fVisible.begin() + row);
    if (row < list.fRows) --list.fRows;
  }
  ReleaseSubtree(aNode);
  if (list.fAll.empty()) parent->fChildren.reset();
  if (fPool.LiveCount() == 0) fPool.ReleaseAll();
  if (announce) EndRemove();
}

void TVirtualTree::DeleteChildren(TTreeNode* aParent) {
  AssertUiThread();
  TTreeNode* parent = ParentOrRoot(aParent);
  if (!parent->fChildren) return;
  FlushAllChanges();
  const quint32 rows = IsModelRow(parent) ? RowCount(parent) : 0;
  if (rows > 0) BeginRemove(parent, 0, rows - 1);
  if (fFocused && fFocused != parent && ContainsNode(parent, fFocused)) fFocused = nullptr;
  const std::vector<TTreeNode*> children = std::move(parent->fChildren->fAll);
  parent->fChildren.reset();
  for (TTreeNode* child : children) ReleaseSubtree(child);
  if (fPool.LiveCount() == 0) fPool.ReleaseAll();
  if (rows > 0) EndRemove();
}

void TVirtualTree::Clear() {
  AssertUiThread();
  ++fStructureChanging;
  Notify([](TTreeObserver& o) { o.AboutToBeReset(); });
  fPendingParents.clear();
  fChangedRows.clear();
  fFocused = nullptr;
  fRoot->fChildren.reset();
  fPool.ReleaseAll();
  Notify([](TTreeObserver& o) { o.Reset(); });
  --fStructureChanging;
}

void TVirtualTree::SetHidden(TTreeNode* aNode, bool aHidden) {
  AssertUiThread();
  Q_ASSERT(aNode && !aNode->IsRoot());
  if (aNode->IsHidden() == aHidden) return;
  FlushAllChanges();
  TTreeNode* parent = aNode->fParent;
  TTreeNode::TChildList& list = *parent->fChildren;
  const bool parentIsRow = IsModelRow(parent);
  if (aHidden) {
    const quint32 row = RowOf(aNode);
    const bool announce = parentIsRow && row < list.fRows;
    if (announce) BeginRemove(parent, row, row);
    if (list.fHidden == 0) list.fVisible.assign(list.fAll.begin(), list.fAll.end());
    list.fVisible.erase(list.fVisible.begin() + row);
    ++list.fHidden;
    aNode->SetFlag(TTreeNode::kHidden, true);
    if (row < list.fRows) --list.fRows;
    if (announce) EndRemove();
  } else {
    // Back in its place among the visible siblings, by its index.
    const auto pos =
        std::lower_bound(list.fVisible.begin(), list.fVisible.end(), aNode->fIndex,
                         [](const TTreeNode* aSibling, quint32 aIndex) { return aSibling->fIndex < aIndex; });
    const quint32 row = quint32(pos - list.fVisible.begin());
    if (parentIsRow) BeginInsert(parent, row, row);
    aNode->SetFlag(TTreeNode::kHidden, false);
    if (--list.fHidden == 0)
      std::vector<TTreeNode*>().swap(list.fVisible);
    else
      list.fVisible.insert(pos, aNode);
    if (parentIsRow) {
      ++list.fRows;
      SyncRows(aNode);
      EndInsert();
    }
  }
}

void TVirtualTree::SetHasChildren(TTreeNode* aNode, bool aHasChildren) {
  AssertUiThread();
  if (aNode->HasChildrenFlag() == aHasChildren) return;
  aNode->SetFlag(TTreeNode::kHasChildren, aHasChildren);
  InvalidateNode(aNode);
}

void TVirtualTree::InvalidateNode(TTreeNode* aNode) {
  if (!aNode || aNode->IsRoot() || !IsModelRow(aNode)) return;
  const quint32 row = RowOf(aNode);
  Notify([&](TTreeObserver& o) { o.RowsChanged(aNode->fParent, row, row, false); });
}

bool TVirtualTree::SetExpanded(TTreeNode* aNode, bool aExpanded) {
  AssertUiThread();
  Q_ASSERT(aNode && !aNode->IsRoot());
  if (aExpanded) {
    if (!aNode->IsExpanded()) {
      bool allowed = true;
      if (fOnExpanding) {
        const TExpandingEvent event = fOnExpanding;
        event(aNode, allowed);
      }
      if (allowed) aNode->SetFlag(TTreeNode::kExpanded, true);
    }
  } else {
    aNode->SetFlag(TTreeNode::kExpanded, false);
  }
  // The view can only expand a row it knows.
  FlushPendingRows();
  const bool expanded = aNode->IsExpanded();
  Notify([&](TTreeObserver& o) { o.ExpansionChanged(aNode, expanded); });
  return expanded;
}

bool TVirtualTree::SetFocusedNode(TTreeNode* aNode) {
  AssertUiThread();
  if (aNode && aNode->IsRoot()) aNode = nullptr;
  if (aNode == fFocused) return true;
  bool allowed = true;
  if (fOnFocusChanging) {
    const TFocusChangingEvent event = fOnFocusChanging;
    event(fFocused, aNode, allowed);
  }
  if (!allowed) {
    // The view may already show the refused node as current; put it back.
    Notify([&](TTreeObserver& o) { o.FocusChanged(fFocused); });
    return false;
  }
  fFocused = aNode;
  FlushPendingRows();
  Notify([&](TTreeObserver& o) { o.FocusChanged(aNode); });
  if (fOnFocusChanged) {
    const TFocusChangedEvent event = fOnFocusChanged;
    event(aNode);
  }
  return true;
}

// ---- Check states

TCheckState TVirtualTree::ClickResult(TCheckState aState) {
  const bool checked = aState == TCheckState::csCheckedNormal || aState == TCheckState::csCheckedPressed ||
                       aState == TCheckState::csCheckedDisabled;
  return checked ? TCheckState::csUncheckedNormal : TCheckState::csCheckedNormal;
}

void TVirtualTree::RequestCheck(TTreeNode* aNode, TCheckState aState) {
  AssertUiThread();
  Q_ASSERT(aNode && !aNode->IsRoot());
  if (!fOnCheckClick) return;
  const TCheckClickEvent event = fOnCheckClick;
  event(aNode, aState);
}

void TVirtualTree::WriteCheckState(TTreeNode* aNode, TCheckState aState) {
  AssertUiThread();
  Q_ASSERT(aNode && !aNode->IsRoot());
  if (aNode->fCheckState == aState) return;
  aNode->fCheckState = aState;
  if (!aNode->IsHidden()) {
    const quint32 row = RowOf(aNode);
    MarkRowsChanged(aNode->fParent, row, row);
  }
  if (fUpdateCount == 0) FlushStateChanges();
}

void TVirtualTree::ClickCheck(TTreeNode* aNode) { RequestCheck(aNode, ClickResult(aNode->fCheckState)); }

// ---- Update mode

void TVirtualTree::AttachView(QWidget* aView) { fView = aView; }

QWidget* TVirtualTree::View() const { return fView; }

void TVirtualTree::BeginUpdate() {
  AssertUiThread();
  if (fUpdateCount++ == 0 && fView) fView->setUpdatesEnabled(false);
}

void TVirtualTree::EndUpdate() {
  AssertUiThread();
  if (fUpdateCount == 0) return;
  if (--fUpdateCount > 0) return;
  const bool resort = fSortAfterUpdate && fAddedDuringUpdate;
  fAddedDuringUpdate = false;
  // Rows and repaint come back even when the compare event throws.
  auto finish = qScopeGuard([this] {
    FlushPendingRows();
    if (fView) fView->setUpdatesEnabled(true);
  });
  FlushStateChanges();
  // Sorting before the pending rows are announced spares the model a layout
  // change for parents whose rows are all new (a refilled list).
  if (resort) SortTree();
}

// ---- Header and sorting

void TVirtualTree::SetColumns(std::vector<TColumn> aColumns) {
  const bool countChanges = (aColumns.empty() ? 1 : int(aColumns.size())) != ColumnCount();
  if (countChanges) {
    // Only ever done while a view is being set up.
    ++fStructureChanging;
    Notify([](TTreeObserver& o) { o.AboutToBeReset(); });
    fColumns = std::move(aColumns);
    Notify([](TTreeObserver& o) { o.Reset(); });
    --fStructureChanging;
  } else {
    fColumns = std::move(aColumns);
  }
  Notify([](TTreeObserver& o) { o.ColumnsChanged(true); });
}

QString TVirtualTree::ColumnTitle(int aColumn) const {
  if (fColumns.empty()) return aColumn == 0 ? fImplicitColumnTitle : QString();
  return aColumn >= 0 && aColumn < int(fColumns.size()) ? fColumns[size_t(aColumn)].Text : QString();
}

void TVirtualTree::SetColumnBackground(int aColumn, const QColor& aColor) {
  if (aColumn < 0 || aColumn >= int(fColumns.size())) return;
  fColumns[size_t(aColumn)].Background = aColor;
  Notify([](TTreeObserver& o) { o.ColumnsChanged(false); });
}

void TVirtualTree::SetColumnVisible(int aColumn, bool aVisible) {
  if (aColumn < 0 || aColumn >= int(fColumns.size()) || fColumns[size_t(aColumn)].Visible == aVisible) return;
  fColumns[size_t(aColumn)].Visible = aVisible;
  Notify([](TTreeObserver& o) { o.ColumnsChanged(false); });
}

bool TVirtualTree::IsColumnVisible(int aColumn) const {
  if (fColumns.empty()) return aColumn == 0;
  return aColumn >= 0 && aColumn < int(fColumns.size()) && fColumns[size_t(aColumn)].Visible;
}

void TVirtualTree::SetSortState(int aColumn, TSortDirection aDirection) {
  fSortColumn = aColumn < 0 ? -1 : aColumn;
  fSortDirection = aDirection;
  Notify([](TTreeObserver& o) { o.SortStateChanged(); });
}

void TVirtualTree::ApplyOrder(TTreeNode* aParent, std::vector<TTreeNode*> aOrder) {
  TTreeNode::TChildList& list = *aParent->fChildren;
  list.fAll = std::move(aOrder);
  for (quint32 i = 0; i < list.fAll.size(); ++i) list.fAll[i]->fIndex = i;
  if (list.fHidden > 0) {
    list.fVisible.clear();
    for (TTreeNode* child : list.fAll)
      if (!child->IsHidden()) list.fVisible.push_back(child);
  }
}

void TVirtualTree::SortParents(const std::vector<TTreeNode*>& aParents, int aColumn, TSortDirection aDirection) {
  if (aColumn < 0 || !fOnCompareNodes) return;
  const TCompareNodesEvent compare = fOnCompareNodes;
  const TBeforeSortEvent beforeSort = fOnBeforeSort;
  const bool descending = aDirection == TSortDirection::sdDescending;

  // Every new order is computed before anything changes, so a compare event
  // that throws leaves the tree as it was.
  std::vector<std::pair<TTreeNode*, std::vector<TTreeNode*>>> changed;
  for (TTreeNode* parent : aParents) {
    if (!parent->fChildren || parent->fChildren->fAll.size() < 2) continue;
    if (beforeSort) beforeSort(parent, aColumn);
    std::vector<TTreeNode*> order = parent->fChildren->fAll;
    if (!SortByKeys(order, aColumn, descending)) {
      if (descending)
        std::stable_sort(order.begin(), order.end(),
                         [&](TTreeNode* a, TTreeNode* b) { return compare(a, b, aColumn) > 0; });
      else
        std::stable_sort(order.begin(), order.end(),
                         [&](TTreeNode* a, TTreeNode* b) { return compare(a, b, aColumn) < 0; });
    }
    if (order != parent->fChildren->fAll) changed.emplace_back(parent, std::move(order));
  }
  if (changed.empty()) return;

  // Changed rows are kept by row number; announce them before rows move.
  FlushStateChanges();
  std::vector<TTreeNode*> shown;
  std::vector<std::pair<TTreeNode*, std::vector<TTreeNode*>>> shownOrders;
  for (auto& [parent, order] : changed) {
    if (IsModelRow(parent) && parent->fChildren->fRows > 0) {
      FlushPendingFor(parent);
      shown.push_back(parent);
      shownOrders.emplace_back(parent, std::move(order));
    } else {
      // The model has no rows of this parent yet: nothing to announce.
      ApplyOrder(parent, std::move(order));
    }
  }
  if (shown.empty()) return;
  ++fStructureChanging;
  Notify([&](TTreeObserver& o) { o.LayoutAboutToBeChanged(shown); });
  for (auto& [parent, order] : shownOrders) ApplyOrder(parent, std::move(order));
  Notify([&](TTreeObserver& o) { o.LayoutChanged(shown); });
  --fStructureChanging;
}

bool TVirtualTree::SortByKeys(std::vector<TTreeNode*>& aOrder, int aColumn, bool aDescending) const {
  if (!fOnSortKey) return false;
  const TSortKeyEvent sortKey = fOnSortKey;
  std::vector<std::pair<qint64, TTreeNode*>> keyed;
  keyed.reserve(aOrder.size());
  for (TTreeNode* node : aOrder) {
    const std::optional<qint64> key = sortKey(node, aColumn);
    if (!key) return false;
    keyed.emplace_back(*key, node);
  }
  if (aDescending)
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  else
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) aOrder[i] = keyed[i].second;
  return true;
}

void TVirtualTree::SortChildren(TTreeNode* aParent, int aColumn, TSortDirection aDirection, bool aRecursive) {
  AssertUiThread();
  TTreeNode* parent = ParentOrRoot(aParent);
  std::vector<TTreeNode*> parents{parent};
  if (aRecursive) {
    for (size_t i = 0; i < parents.size(); ++i) {
      const TTreeNode* node = parents[i];
      if (!node->fChildren) continue;
      for (TTreeNode* child : node->fChildren->fAll)
        if (child->fChildren) parents.push_back(child);
    }
  }
  SortParents(parents, aColumn, aDirection);
}

void TVirtualTree::SortTree() { SortChildren(nullptr, fSortColumn, fSortDirection, true); }

// ---- Events

QString TVirtualTree::GetText(TTreeNode* aNode, int aColumn) const {
  return fOnGetText ? fOnGetText(aNode, aColumn) : QString();
}

QIcon TVirtualTree::GetImage(TTreeNode* aNode, int aColumn) const {
  return fOnGetImage ? fOnGetImage(aNode, aColumn) : QIcon();
}

void TVirtualTree::AfterItemPaint(QPainter& aPainter, TTreeNode* aNode, const QRect& aItemRect) const {
  if (fOnAfterItemPaint) fOnAfterItemPaint(aPainter, aNode, aItemRect);
}

void TVirtualTree::ReportError(const std::exception_ptr& aError) const {
  if (fOnError) {
    const TErrorEvent event = fOnError;
    event(aError);
    return;
  }
  try {
    std::rethrow_exception(aError);
  } catch (const std::exception& e) {
    qWarning("Tree event failed: %s", e.what());
  } catch (...) {
    qWarning("Tree event failed");
  }
}
