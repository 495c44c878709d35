#include "tree/TTreeItemDelegate.h"

#include <QPainter>

#include "tree/TTreeModel.h"
#include "tree/TVirtualTree.h"

TTreeItemDelegate::TTreeItemDelegate(TTreeModel& aModel, QObject* aParent)
    : QStyledItemDelegate(aParent), fModel(aModel) {}

void TTreeItemDelegate::paint(QPainter* aPainter, const QStyleOptionViewItem& aOption,
                              const QModelIndex& aIndex) const {
  QStyledItemDelegate::paint(aPainter, aOption, aIndex);
  TVirtualTree* tree = fModel.Tree();
  if (!tree || aIndex.column() != 0 || !tree->HasAfterItemPaint()) return;
  TTreeNode* node = fModel.NodeOf(aIndex);
  if (!node) return;
  aPainter->save();
  try {
    tree->AfterItemPaint(*aPainter, node, aOption.rect);
  } catch (...) {
    tree->ReportError(std::current_exception());
  }
  aPainter->restore();
}
