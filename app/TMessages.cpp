#include "app/TMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace TMessages {
namespace {
bool gUnattended = false;

QString shown(QString aText) { return aText.replace(QChar('\r'), QChar('\n')); }

bool logged(const char* aKind, const QString& aText) {
  if (!gUnattended) return false;
  Log().append(aText);
  std::fprintf(stderr, "%s: %s\n", aKind, qPrintable(shown(aText)));
  return true;
}

void box(QWidget* aParent, QMessageBox::Icon aIcon, const QString& aText) {
  QMessageBox message(aIcon, QApplication::applicationDisplayName(), shown(aText), QMessageBox::Ok, aParent);
  message.exec();
}
}  // namespace

void SetUnattended(bool aOn) { gUnattended = aOn; }

QStringList& Log() {
  static QStringList log;
  return log;
}

void Error(QWidget* aParent, const QString& aText) {
  if (!logged("error", aText)) box(aParent, QMessageBox::Critical, aText);
}

void Warning(QWidget* aParent, const QString& aText) {
  if (!logged("warning", aText)) box(aParent, QMessageBox::Warning, aText);
}

void Information(QWidget* aParent, const QString& aText) {
  if (!logged("information", aText)) box(aParent, QMessageBox::Information, aText);
}

bool AskYesNo(QWidget* aParent, const QString& aText, bool aDefaultYes) {
  if (logged("question", aText)) return aDefaultYes;
  QMessageBox message(QMessageBox::Information, QApplication::applicationDisplayName(), shown(aText),
                      QMessageBox::Yes | QMessageBox::No, aParent);
  message.setDefaultButton(aDefaultYes ? QMessageBox::Yes : QMessageBox::No);
  return message.exec() == QMessageBox::Yes;
}

}  // namespace TMessages

#include <exception>

void TMessages::Handle(QWidget* aParent, const std::function<void()>& aHandler) {
  try {
    aHandler();
  } catch (const std::exception& e) {
    Error(aParent, QString::fromUtf8(e.what()));
  } catch (...) {
    Error(aParent, QStringLiteral("Unknown error"));
  }
}
