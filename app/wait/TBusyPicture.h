#pragma once

#include <QWidget>

// A small turning arc that tells the user the program is at work. It moves
// only while it is visible.
class TBusyPicture : public QWidget {
  Q_OBJECT
public:
  explicit TBusyPicture(QWidget* aParent = nullptr);
  QSize sizeHint() const override { return {50, 50}; }

protected:
  void paintEvent(QPaintEvent* aEvent) override;
  void showEvent(QShowEvent* aEvent) override;
  void hideEvent(QHideEvent* aEvent) override;
  void timerEvent(QTimerEvent* aEvent) override;

private:
  int fTimer = 0;
  int fAngle = 0;
};
