#pragma once

#include <QMainWindow>

// Base of the main window: the desktop's message font (followed when the
// system font changes) and restyled toolbars.
class TAncCommonWForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TAncCommonWForm(QWidget* aOwner = nullptr);

  // The font of message boxes on this desktop.
  static QFont GetSystemMessageFont();

protected:
  void changeEvent(QEvent* aEvent) override;
  // Toolbars get a filled, slightly lighter background; called from the constructor
  // and again by derived windows once their toolbars exist.
  void ImprooveToolBarsStyle();
};
