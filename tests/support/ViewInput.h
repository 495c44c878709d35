#pragma once

#include <QModelIndex>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include "tree/TTreeModel.h"

class TTreeNode;

// Clicks the check box of aNode's row in a view of the tree layer (the
// folder tree or the file list) with the mouse, as a user does. False when
// the node has no row.
template <class TView>
bool ClickCheckBox(TView* aView, TTreeNode* aNode) {
  const QModelIndex index = aView->Model().IndexOf(aNode);
  if (!index.isValid()) return false;
  aView->scrollTo(index);
  QStyleOptionViewItem option;
  option.initFrom(aView);
  option.rect = aView->visualRect(index);
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  const QRect box = aView->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, aView);
  QTest::mouseClick(aView->viewport(), Qt::LeftButton, {}, box.center());
  return true;
}

// Clicks aNode's row in a view of the tree layer with the mouse, as a user
// does. False when the node has no row.
template <class TView>
bool ClickRow(TView* aView, TTreeNode* aNode) {
  const QModelIndex index = aView->Model().IndexOf(aNode);
  if (!index.isValid()) return false;
  aView->scrollTo(index);
  QTest::mouseClick(aView->viewport(), Qt::LeftButton, {}, aView->visualRect(index).center());
  return true;
}
