#include "app/TAncCommonWForm.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontDatabase>
#include <QScreen>
#include <QToolBar>
#include <stdexcept>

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

void TAncCommonWForm::InitToScreen() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) throw std::runtime_error("The screen's work area cannot be read");
  setGeometry(screen->availableGeometry());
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

int TAncCommonWForm::ShowModalExt() {
  FSavedClientHeight = height();
  if (isVisible() || !isEnabled() || fModal || windowModality() != Qt::NonModal)
    throw std::logic_error("Form can not be a MDI child");
  QWidget* previous = QApplication::activeWindow();
  fModal = true;
  fModalResult = 0;
  setWindowModality(Qt::ApplicationModal);
  show();
  activateWindow();
  QEventLoop loop;
  while (fModalResult == 0) {
    if (QCoreApplication::closingDown()) {
      fModalResult = QDialog::Rejected;
      break;
    }
    loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
  hide();
  setWindowModality(Qt::NonModal);
  fModal = false;
  if (previous) previous->activateWindow();
  return fModalResult;
}
