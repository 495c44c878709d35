#pragma once

#include <QStyledItemDelegate>

class TTreeModel;

// Paints a row as QStyledItemDelegate does, then lets the tree's
// AfterItemPaint event paint over column 0 (the comment and deleted marks over
// the icon). Check-box clicks and Space reach the model's setData unchanged.
class TTreeItemDelegate : public QStyledItemDelegate {
  Q_OBJECT

public:
  TTreeItemDelegate(TTreeModel& aModel, QObject* aParent = nullptr);

  void paint(QPainter* aPainter, const QStyleOptionViewItem& aOption, const QModelIndex& aIndex) const override;

private:
  TTreeModel& fModel;
};
