#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// The program's message boxes. A carriage return in a text is shown as a line
// break. The program's entry makes one and hands it to its windows. In
// unattended mode (screenshots, tests, benchmarks) nothing waits for the
// user: each text goes to standard error and into Log(), and questions take
// their default answer.
class TMessages {
public:
  enum class TMode { Boxes, Unattended };
  explicit TMessages(TMode aMode = TMode::Boxes) : fMode(aMode) {}
  void SetMode(TMode aMode) { fMode = aMode; }

  void Error(QWidget* aParent, const QString& aText);
  void Warning(QWidget* aParent, const QString& aText);
  void Information(QWidget* aParent, const QString& aText);
  // An information question with Yes and No; aDefaultYes is the answer taken
  // without asking in unattended mode.
  bool AskYesNo(QWidget* aParent, const QString& aText, bool aDefaultYes = false);

  // Runs an event handler; an error that leaves it is shown in an error box
  // with its text (the application's default error report).
  void Handle(QWidget* aParent, const std::function<void()>& aHandler);

  // Texts shown so far in unattended mode, oldest first.
  QStringList& Log() { return fLog; }

private:
  // In unattended mode: logs aText and returns true.
  bool Logged(const char* aKind, const QString& aText);

  TMode fMode;
  QStringList fLog;
};
