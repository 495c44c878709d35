#pragma once

#include <QDialog>
#include <QMainWindow>

// Base of the main window: the desktop's message font (followed when the
// system font changes), restyled toolbars, fitting to the screen's work area
// and a modal show of its own.
class TAncCommonWForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TAncCommonWForm(QWidget* aOwner = nullptr);

  // Places the window on the screen's work area (the screen without panels).
  virtual void InitToScreen();
  // Nothing to lay out again on this desktop; kept as the hook of derived windows.
  virtual void ImprooveMenu() {}

  // Shows the window modally with a loop of its own until SetModalResult is
  // called with a value other than 0, or the application quits (gives
  // QDialog::Rejected). Throws std::logic_error "Form can not be a MDI child"
  // when the window is visible, disabled or already modal.
  int ShowModalExt();
  void SetModalResult(int aResult) { fModalResult = aResult; }
  int SavedClientHeight() const { return FSavedClientHeight; }

  // The font of message boxes on this desktop.
  static QFont GetSystemMessageFont();

protected:
  void changeEvent(QEvent* aEvent) override;
  // Toolbars get a filled, slightly lighter background; called from the constructor
  // and again by derived windows once their toolbars exist.
  void ImprooveToolBarsStyle();

private:
  int FSavedClientHeight = 0;
  int fModalResult = 0;
  bool fModal = false;
};
