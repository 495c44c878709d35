#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The program's message boxes. A carriage return in a text is shown as a line
// break. In unattended mode (screenshots, tests) nothing waits for the user:
// each text goes to standard error and into Log(), and questions take their
// default answer.
namespace TMessages {

void SetUnattended(bool aOn);
// Texts shown so far in unattended mode, oldest first.
QStringList& Log();

void Error(QWidget* aParent, const QString& aText);
void Warning(QWidget* aParent, const QString& aText);
void Information(QWidget* aParent, const QString& aText);
// An information question with Yes and No; aDefaultYes is the answer taken
// without asking in unattended mode.
bool AskYesNo(QWidget* aParent, const QString& aText, bool aDefaultYes = false);

}  // namespace TMessages

#include <functional>

namespace TMessages {
// Runs an event handler; an error that leaves it is shown in an error box
// with its text (the application's default error report).
void Handle(QWidget* aParent, const std::function<void()>& aHandler);
}  // namespace TMessages
