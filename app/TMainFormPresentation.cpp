// What the views paint over their nodes and the file list's sort by header
// clicks.
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>

#include "app/TMainForm.h"
#include "browse/EntryPresentation.h"
#include "browse/TDirectoryList.h"

void TMainForm::PaintMarks(QPainter& aPainter, TTreeNode* aNode, const QRect& aItemRect) {
  TDirectoryList* entry = aNode ? aNode->Entry() : nullptr;
  if (!entry) return;
  // The marks sit over the icon, which follows the check box.
  const QStyle* style = QApplication::style();
  const int x = aItemRect.left() + style->pixelMetric(QStyle::PM_IndicatorWidth) +
                2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin) + 4;
  aPainter.save();
  aPainter.setRenderHint(QPainter::Antialiasing);
  if (entry->HasCommentCached()) {
    // A small note at the icon's top right corner.
    const QRect note(x + 10, aItemRect.top() + 1, 8, 9);
    aPainter.setPen(QPen(QColor(120, 90, 0), 1));
    aPainter.setBrush(QColor(255, 221, 87));
    aPainter.drawRect(note);
    aPainter.drawLine(note.left() + 2, note.top() + 3, note.right() - 2, note.top() + 3);
    aPainter.drawLine(note.left() + 2, note.top() + 6, note.right() - 2, note.top() + 6);
  }
  if (entry->isDeleted) {
    aPainter.setPen(QPen(Qt::red, 2));
    aPainter.drawLine(x, aItemRect.top() + 4, x + 10, aItemRect.bottom() - 4);
    aPainter.drawLine(x, aItemRect.bottom() - 4, x + 10, aItemRect.top() + 4);
  }
  aPainter.restore();
}

void TMainForm::tv_FilesTreeHeaderClick(int aColumn) {
  const int sortColumn = fFileNodes.SortColumn();
  if (sortColumn >= 0) fFileNodes.SetColumnBackground(sortColumn, QColor());
  if (sortColumn < 0 || aColumn != sortColumn) {
    fFileNodes.SetSortState(aColumn, TSortDirection::sdAscending);
  } else if (fFileNodes.SortDirection() == TSortDirection::sdAscending) {
    fFileNodes.SetSortState(aColumn, TSortDirection::sdDescending);
  } else {
    // Third click: no sort column; the rows stay in their last order.
    fFileNodes.SetSortState(-1, TSortDirection::sdAscending);
    return;
  }
  fFileNodes.SetColumnBackground(aColumn, QColor(0xF7, 0xF7, 0xF7));
  fFileNodes.SortTree();
}
