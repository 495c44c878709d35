#include "app/wait/TBusyPicture.h"

#include <QPainter>
#include <QTimerEvent>

TBusyPicture::TBusyPicture(QWidget* aParent) : QWidget(aParent) {
  setFixedSize(50, 50);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_TranslucentBackground);
}

void TBusyPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(8, 8, -8, -8);
  QPen track(palette().color(QPalette::Mid), 4);
  p.setPen(track);
  p.drawEllipse(box);
  QPen arc(palette().color(QPalette::Highlight), 4, Qt::SolidLine, Qt::RoundCap);
  p.setPen(arc);
  p.drawArc(box, -fAngle * 16, 100 * 16);
}

void TBusyPicture::showEvent(QShowEvent*) {
  if (!fTimer) fTimer = startTimer(60);
}

void TBusyPicture::hideEvent(QHideEvent*) {
  if (fTimer) killTimer(fTimer);
  fTimer = 0;
}

void TBusyPicture::timerEvent(QTimerEvent* aEvent) {
  if (aEvent->timerId() != fTimer) return;
  fAngle = (fAngle + 20) % 360;
  update();
}
