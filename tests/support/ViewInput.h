#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QModelIndex>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeView>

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

// Focuses aNode's row as the arrow keys do: it becomes the view's current
// row. False when the node has no row.
template <class TView>
bool FocusRow(TView* aView, TTreeNode* aNode) {
  const QModelIndex index = aView->Model().IndexOf(aNode);
  if (!index.isValid()) return false;
  aView->setCurrentIndex(index);
  return true;
}

// Double-clicks aNode's row with the mouse. False when the node has no row.
template <class TView>
bool DoubleClickRow(TView* aView, TTreeNode* aNode) {
  const QModelIndex index = aView->Model().IndexOf(aNode);
  if (!index.isValid()) return false;
  aView->scrollTo(index);
  const QPoint center = aView->visualRect(index).center();
  QTest::mouseClick(aView->viewport(), Qt::LeftButton, {}, center);
  QTest::mouseDClick(aView->viewport(), Qt::LeftButton, {}, center);
  return true;
}

// Opens aNode's row in the folder tree as a click on its arrow does: the
// view expands it and fetches its rows. A view that is not laid out yet
// (never shown) fetches them on its next layout; the model is asked here so
// that the rows are there at once, as they would be on screen. False when
// the node has no row.
inline bool ExpandRow(QTreeView* aView, const QModelIndex& aIndex) {
  if (!aIndex.isValid()) return false;
  aView->expand(aIndex);
  if (aView->model()->canFetchMore(aIndex)) aView->model()->fetchMore(aIndex);
  return true;
}
template <class TView>
bool ExpandRow(TView* aView, TTreeNode* aNode) {
  return ExpandRow(aView, aView->Model().IndexOf(aNode));
}

// Clicks the header of aColumn with the mouse (the file list sorts by it).
// False when the column is not there.
template <class TView>
bool ClickHeader(TView* aView, int aColumn) {
  QHeaderView* header = aView->header();
  if (!header || aColumn < 0 || aColumn >= header->count() || header->isSectionHidden(aColumn)) return false;
  const int x = header->sectionViewportPosition(aColumn) + header->sectionSize(aColumn) / 2;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, qMax(1, header->viewport()->height() / 2)));
  return true;
}

// A control of aWindow by its object name, as the tests and the benchmark
// find them; nullptr when there is none of that name and type.
template <class T = QWidget>
T* Part(const QObject& aWindow, const char* aName) {
  return aWindow.findChild<T*>(QString::fromLatin1(aName));
}

// Clicks the button named aName with the mouse, as a user does. False when
// there is none, or it is hidden or disabled (a user could not click it).
inline bool ClickButton(const QObject& aWindow, const char* aName) {
  auto* button = Part<QAbstractButton>(aWindow, aName);
  if (!button || !button->isEnabled() || !button->isVisibleTo(button->window())) return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

// Runs the menu command named aName as choosing it in its menu does. False
// when there is none or it is disabled.
inline bool TriggerAction(const QObject& aWindow, const char* aName) {
  auto* action = Part<QAction>(aWindow, aName);
  if (!action || !action->isEnabled()) return false;
  action->trigger();
  return true;
}

// Puts aText into a text box as a user does and moves on: the box's window
// becomes the active one, the box takes the focus, Ctrl+A and a paste
// replace what it holds (a paste carries every character, also those no key
// types; an empty text is a Delete), and the focus moves to aNext. False
// when the box did not take the focus or keeps it.
inline bool ReplaceTextAndLeave(QWidget* aBox, const QString& aText, QWidget* aNext) {
  QApplication::setActiveWindow(aBox->window());
  aBox->setFocus(Qt::MouseFocusReason);
  if (!aBox->hasFocus()) return false;
  QTest::keyClick(aBox, Qt::Key_A, Qt::ControlModifier);
  if (aText.isEmpty()) {
    QTest::keyClick(aBox, Qt::Key_Delete);
  } else {
    QApplication::clipboard()->setText(aText);
    QTest::keyClick(aBox, Qt::Key_V, Qt::ControlModifier);
  }
  aNext->setFocus(Qt::MouseFocusReason);
  return !aBox->hasFocus();
}
