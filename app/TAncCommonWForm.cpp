#include "app/TAncCommonWForm.h"

#include <QApplication>
#include <QFontDatabase>
#include <QToolBar>

TAncCommonWForm::TAncCommonWForm(QWidget* aOwner) : QMainWindow(aOwner) {
  setFont(GetSystemMessageFont());
  ImprooveToolBarsStyle();
  // A change of the system font is announced to the application (its
  // ApplicationFontChange event and this signal), not to each window's changeEvent.
  connect(qApp, &QGuiApplication::fontChanged, this, [this] { setFont(GetSystemMessageFont()); });
}

QFont TAncCommonWForm::GetSystemMessageFont() {
  // Qt keeps the desktop's fonts per widget class; message boxes use this one.
  return QApplication::font("QMessageBox");
}

void TAncCommonWForm::ImprooveToolBarsStyle() {
  for (QToolBar* bar : findChildren<QToolBar*>()) {
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Window).lighter(104));
    bar->setPalette(palette);
  }
}

void TAncCommonWForm::changeEvent(QEvent* aEvent) {
  QMainWindow::changeEvent(aEvent);
  if (aEvent->type() == QEvent::ApplicationFontChange) setFont(GetSystemMessageFont());
}
