#include "tree/TListView.h"

#include <QAccessible>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <climits>

#include "tree/TListViewAccessible.h"
#include "tree/TTreeModel.h"
#include "tree/TTreeNode.h"
#include "tree/TVirtualTree.h"

TListView::TListView(TVirtualTree& aTree, QWidget* aParent)
    : TTreeViewBase<QAbstractItemView>(aTree, aParent), fHeader(new QHeaderView(Qt::Horizontal, this)) {
  // The header looks and behaves as QTreeView's does.
  fHeader->setSectionsMovable(true);
  fHeader->setStretchLastSection(true);
  fHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  connect(fHeader, &QHeaderView::sectionResized, this, [this] { Relayout(); });
  connect(fHeader, &QHeaderView::sectionMoved, this, [this] { Relayout(); });
  connect(fHeader, &QHeaderView::geometriesChanged, this, [this] { updateGeometries(); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, fHeader, &QHeaderView::setOffset);
  // Screen readers get the rows and cells through an interface of its own.
  static const bool accessibleRegistered = [] {
    QAccessible::installFactory(&TListViewAccessible::Factory);
    return true;
  }();
  Q_UNUSED(accessibleRegistered);
  setSelectionBehavior(SelectRows);
  setVerticalScrollMode(ScrollPerPixel);
  setHorizontalScrollMode(ScrollPerPixel);
  Bind();
}

TListView::~TListView() {
  // The header outlives this part of the view while QWidget deletes its
  // children, and may still report its geometry then.
  disconnect(fHeader, nullptr, this, nullptr);
}

void TListView::setModel(QAbstractItemModel* aModel) {
  if (model()) disconnect(model(), nullptr, this, nullptr);
  QAbstractItemView::setModel(aModel);
  fHeader->setModel(aModel);
  fExpanded.clear();
  if (aModel) {
    const auto relayout = [this] { Relayout(); };
    connect(aModel, &QAbstractItemModel::rowsRemoved, this, relayout);
    connect(aModel, &QAbstractItemModel::rowsMoved, this, relayout);
    connect(aModel, &QAbstractItemModel::layoutChanged, this, relayout);
    ScanExpanded(0, aModel->rowCount() - 1);
  }
  fRowHeight = 0;
  Relayout();
}

void TListView::reset() {
  QAbstractItemView::reset();
  fExpanded.clear();
  if (model()) ScanExpanded(0, model()->rowCount() - 1);
  fRowHeight = 0;
  Relayout();
}

void TListView::doItemsLayout() {
  fRowHeight = 0;
  fOpenRowsValid = false;
  QAbstractItemView::doItemsLayout();
}

void TListView::SetHeaderHidden(bool aHidden) {
  fHeader->setHidden(aHidden);
  updateGeometries();
}

void TListView::ScanExpanded(int aFirst, int aLast) {
  for (int row = aFirst; row <= aLast; ++row) {
    const QModelIndex index = model()->index(row, 0);
    const TTreeNode* node = fModel->NodeOf(index);
    if (node && node->IsExpanded() && std::find(fExpanded.begin(), fExpanded.end(), index) == fExpanded.end())
      fExpanded.emplace_back(index);
  }
}

void TListView::ExpansionChanged(TTreeNode* aNode, bool aExpanded) {
  const QModelIndex index = fModel->IndexOf(aNode);
  if (!index.isValid() || index.parent().isValid()) return;
  const auto known = std::find(fExpanded.begin(), fExpanded.end(), index);
  if (aExpanded && known == fExpanded.end()) fExpanded.emplace_back(index);
  if (!aExpanded && known != fExpanded.end()) fExpanded.erase(known);
  Relayout();
}

void TListView::rowsInserted(const QModelIndex& aParent, int aFirst, int aLast) {
  QAbstractItemView::rowsInserted(aParent, aFirst, aLast);
  if (!aParent.isValid()) ScanExpanded(aFirst, aLast);
  Relayout();
}

void TListView::rowsAboutToBeRemoved(const QModelIndex& aParent, int aFirst, int aLast) {
  QAbstractItemView::rowsAboutToBeRemoved(aParent, aFirst, aLast);
  fOpenRowsValid = false;
}

void TListView::Relayout() {
  // Removed rows leave invalid persistent indexes behind.
  std::erase_if(fExpanded, [](const QPersistentModelIndex& aIndex) { return !aIndex.isValid(); });
  fOpenRowsValid = false;
  updateGeometries();
  viewport()->update();
}

const std::vector<TListView::TOpenRow>& TListView::OpenRows() const {
  if (fOpenRowsValid) return fOpenRows;
  fOpenRows.clear();
  for (const QPersistentModelIndex& index : fExpanded) {
    if (!index.isValid() || index.parent().isValid()) continue;
    const TTreeNode* node = fModel->NodeOf(index);
    if (node && node->IsExpanded()) fOpenRows.push_back({index.row(), model()->rowCount(index)});
  }
  std::sort(fOpenRows.begin(), fOpenRows.end(), [](const TOpenRow& a, const TOpenRow& b) { return a.fRow < b.fRow; });
  fOpenRowsValid = true;
  return fOpenRows;
}

template <class TVisit>
void TListView::ForEachRun(TVisit&& aVisit) const {
  if (!model()) return;
  const int topCount = model()->rowCount();
  int top = 0;
  int shown = 0;
  for (const TOpenRow& open : OpenRows()) {
    if (open.fRow < top || open.fRow >= topCount) continue;
    const int count = open.fRow - top + 1;
    if (!aVisit(TRun{QModelIndex(), top, count, shown})) return;
    shown += count;
    top = open.fRow + 1;
    if (open.fChildren > 0) {
      if (!aVisit(TRun{model()->index(open.fRow, 0), 0, open.fChildren, shown})) return;
      shown += open.fChildren;
    }
  }
  if (top < topCount) aVisit(TRun{QModelIndex(), top, topCount - top, shown});
}

int TListView::ShownRowCount() const {
  int count = 0;
  ForEachRun([&](const TRun& aRun) {
    count = aRun.fShownFirst + aRun.fCount;
    return true;
  });
  return count;
}

int TListView::ShownRowOf(const QModelIndex& aIndex) const {
  if (!aIndex.isValid() || aIndex.model() != model()) return -1;
  const QModelIndex parent = aIndex.parent();
  const int row = aIndex.row();
  int shown = -1;
  ForEachRun([&](const TRun& aRun) {
    if (aRun.fParent == parent && row >= aRun.fFirst && row < aRun.fFirst + aRun.fCount) {
      shown = aRun.fShownFirst + row - aRun.fFirst;
      return false;
    }
    return true;
  });
  return shown;
}

QModelIndex TListView::IndexAtShownRow(int aRow) const {
  QModelIndex found;
  ForEachRun([&](const TRun& aRun) {
    if (aRow < aRun.fShownFirst) return false;
    if (aRow < aRun.fShownFirst + aRun.fCount) {
      found = model()->index(aRun.fFirst + aRow - aRun.fShownFirst, 0, aRun.fParent);
      return false;
    }
    return true;
  });
  return found;
}

int TListView::RowHeight() const {
  if (fRowHeight > 0) return fRowHeight;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QModelIndex first = IndexAtShownRow(0);
  if (!first.isValid() || !itemDelegate()) return fontMetrics().height() + 4;  // not kept: no row to measure
  int height = 1;
  for (int column = 0; column < model()->columnCount(); ++column)
    height = std::max(height, itemDelegate()->sizeHint(option, first.siblingAtColumn(column)).height());
  fRowHeight = height;
  return height;
}

int TListView::horizontalOffset() const { return horizontalScrollBar()->value(); }

int TListView::verticalOffset() const { return verticalScrollBar()->value(); }

QRect TListView::visualRect(const QModelIndex& aIndex) const {
  const int shown = ShownRowOf(aIndex);
  if (shown < 0 || fHeader->isSectionHidden(aIndex.column())) return {};
  const int height = RowHeight();
  return QRect(fHeader->sectionViewportPosition(aIndex.column()), shown * height - verticalOffset(),
               fHeader->sectionSize(aIndex.column()), height);
}

QModelIndex TListView::indexAt(const QPoint& aPoint) const {
  if (aPoint.y() < 0) return {};
  const QModelIndex index = IndexAtShownRow((aPoint.y() + verticalOffset()) / RowHeight());
  const int column = fHeader->logicalIndexAt(aPoint.x());
  if (!index.isValid() || column < 0) return {};
  return index.siblingAtColumn(column);
}

void TListView::scrollTo(const QModelIndex& aIndex, ScrollHint aHint) {
  const int shown = ShownRowOf(aIndex);
  if (shown < 0) return;
  const int height = RowHeight();
  const int top = shown * height;
  const int area = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  switch (aHint) {
    case EnsureVisible:
      if (top < bar->value())
        bar->setValue(top);
      else if (top + height > bar->value() + area)
        bar->setValue(top + height - area);
      break;
    case PositionAtTop:
      bar->setValue(top);
      break;
    case PositionAtBottom:
      bar->setValue(top + height - area);
      break;
    case PositionAtCenter:
      bar->setValue(top - (area - height) / 2);
      break;
  }
}

QModelIndex TListView::moveCursor(CursorAction aAction, Qt::KeyboardModifiers) {
  const int count = ShownRowCount();
  if (count == 0) return {};
  const QModelIndex current = currentIndex();
  int row = ShownRowOf(current);
  if (row < 0) return IndexAtShownRow(0);
  const int page = std::max(1, viewport()->height() / RowHeight());
  switch (aAction) {
    case MoveUp:
    case MovePrevious:
      --row;
      break;
    case MoveDown:
    case MoveNext:
      ++row;
      break;
    case MovePageUp:
      row -= page;
      break;
    case MovePageDown:
      row += page;
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = count - 1;
      break;
    case MoveLeft:
    case MoveRight:
      // Rows are selected whole: left and right scroll the columns.
      horizontalScrollBar()->triggerAction(aAction == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                               : QAbstractSlider::SliderSingleStepAdd);
      return current;
  }
  return IndexAtShownRow(std::clamp(row, 0, count - 1)).siblingAtColumn(std::max(0, current.column()));
}

QItemSelection TListView::RowsSelection(int aFirst, int aLast) const {
  QItemSelection selection;
  const int lastColumn = model()->columnCount() - 1;
  ForEachRun([&](const TRun& aRun) {
    const int from = std::max(aFirst, aRun.fShownFirst);
    const int to = std::min(aLast, aRun.fShownFirst + aRun.fCount - 1);
    if (from <= to)
      selection.append(
          QItemSelectionRange(model()->index(aRun.fFirst + from - aRun.fShownFirst, 0, aRun.fParent),
                              model()->index(aRun.fFirst + to - aRun.fShownFirst, lastColumn, aRun.fParent)));
    return aRun.fShownFirst + aRun.fCount <= aLast;
  });
  return selection;
}

void TListView::setSelection(const QRect& aRect, QItemSelectionModel::SelectionFlags aFlags) {
  if (!model()) return;
  const QRect rect = aRect.normalized();
  const int height = RowHeight();
  const int first = std::max(0, (rect.top() + verticalOffset()) / height);
  const int last = std::min(ShownRowCount() - 1, (rect.bottom() + verticalOffset()) / height);
  QItemSelection selection;
  if (rect.bottom() + verticalOffset() >= 0 && first <= last) selection = RowsSelection(first, last);
  selectionModel()->select(selection, aFlags);
}

void TListView::selectAll() {
  if (!model() || selectionMode() == SingleSelection || selectionMode() == NoSelection) return;
  selectionModel()->select(RowsSelection(0, ShownRowCount() - 1),
                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QRegion TListView::visualRegionForSelection(const QItemSelection& aSelection) const {
  QRegion region;
  const int height = RowHeight();
  const int width = viewport()->width();
  for (const QItemSelectionRange& range : aSelection) {
    const int top = ShownRowOf(range.topLeft());
    const int bottom = ShownRowOf(range.bottomRight());
    if (top < 0 || bottom < top) continue;
    region += QRect(0, top * height - verticalOffset(), width, (bottom - top + 1) * height) & viewport()->rect();
  }
  return region;
}

void TListView::updateGeometries() {
  if (fInGeometries) return;  // the margins below resize the viewport, which comes back here
  QScopedValueRollback<bool> guard(fInGeometries, true);
  int headerHeight = 0;
  if (!fHeader->isHidden())
    headerHeight = std::min(std::max(fHeader->minimumHeight(), fHeader->sizeHint().height()), fHeader->maximumHeight());
  setViewportMargins(0, headerHeight, 0, 0);
  const QRect area = viewport()->geometry();
  fHeader->setGeometry(area.left(), area.top() - headerHeight, area.width(), headerHeight);

  const qint64 total = qint64(ShownRowCount()) * RowHeight();
  QScrollBar* vertical = verticalScrollBar();
  vertical->setSingleStep(RowHeight());
  vertical->setPageStep(area.height());
  vertical->setRange(0, int(std::clamp<qint64>(total - area.height(), 0, INT_MAX)));
  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setSingleStep(20);
  horizontal->setPageStep(area.width());
  horizontal->setRange(0, std::max(0, fHeader->length() - area.width()));
  fHeader->setOffset(horizontal->value());
  QAbstractItemView::updateGeometries();
}

void TListView::scrollContentsBy(int aDx, int aDy) { viewport()->scroll(aDx, aDy); }

void TListView::paintEvent(QPaintEvent* aEvent) {
  if (!model() || !itemDelegate()) return;
  QPainter painter(viewport());
  const QRect area = aEvent->rect();
  const int height = RowHeight();
  const int offset = verticalOffset();
  const int first = std::max(0, (area.top() + offset) / height);
  const int last = std::min(ShownRowCount() - 1, (area.bottom() + offset) / height);
  if (first > last) return;

  QStyleOptionViewItem base;
  initViewItemOption(&base);
  base.showDecorationSelected = true;  // whole rows are selected
  if (!isActiveWindow()) base.state &= ~QStyle::State_Active;
  const QModelIndex current = currentIndex().siblingAtColumn(0);
  const int sections = fHeader->count();
  const int lastVisual = sections - 1;

  const auto paintRow = [&](const QModelIndex& aIndex, int aTop) {
    QStyleOptionViewItem row = base;
    const bool selected = selectionModel()->isSelected(aIndex);
    if (selected) row.state |= QStyle::State_Selected;
    if (!(model()->flags(aIndex) & Qt::ItemIsEnabled)) row.state &= ~QStyle::State_Enabled;
    for (int visual = 0; visual < sections; ++visual) {
      const int column = fHeader->logicalIndex(visual);
      if (fHeader->isSectionHidden(column)) continue;
      QStyleOptionViewItem cell = row;
      cell.rect = QRect(fHeader->sectionViewportPosition(column), aTop, fHeader->sectionSize(column), height);
      if (cell.rect.right() < area.left() || cell.rect.left() > area.right()) continue;
      cell.viewItemPosition = sections == 1          ? QStyleOptionViewItem::OnlyOne
                              : visual == 0          ? QStyleOptionViewItem::Beginning
                              : visual == lastVisual ? QStyleOptionViewItem::End
                                                     : QStyleOptionViewItem::Middle;
      style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &cell, &painter, this);
      itemDelegate()->paint(&painter, cell, aIndex.siblingAtColumn(column));
    }
    if (aIndex == current && hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(row);
      focus.rect = QRect(-horizontalOffset(), aTop, std::max(fHeader->length(), viewport()->width()), height);
      focus.state |= QStyle::State_KeyboardFocusChange;
      focus.backgroundColor = palette().color(selected ? QPalette::Highlight : QPalette::Base);
      style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
  };

  ForEachRun([&](const TRun& aRun) {
    const int from = std::max(first, aRun.fShownFirst);
    const int to = std::min(last, aRun.fShownFirst + aRun.fCount - 1);
    for (int shown = from; shown <= to; ++shown)
      paintRow(model()->index(aRun.fFirst + shown - aRun.fShownFirst, 0, aRun.fParent), shown * height - offset);
    return aRun.fShownFirst + aRun.fCount <= last;
  });
}
