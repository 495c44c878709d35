#include "app/TMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>

#include "report/ErrorAdvice.h"

namespace {
QString shown(QString aText) { return aText.replace(QChar('\r'), QChar('\n')); }

void box(QWidget* aParent, QMessageBox::Icon aIcon, const QString& aText) {
  QMessageBox message(aIcon, QApplication::applicationDisplayName(), shown(aText), QMessageBox::Ok, aParent);
  message.exec();
}
}  // namespace

bool TMessages::Logged(const char* aKind, const QString& aText) {
  if (fMode != TMode::Unattended) return false;
  fLog.append(aText);
  std::fprintf(stderr, "%s: %s\n", aKind, qPrintable(shown(aText)));
  return true;
}

void TMessages::Error(QWidget* aParent, const QString& aText) {
  if (!Logged("error", aText)) box(aParent, QMessageBox::Critical, aText);
}

void TMessages::Warning(QWidget* aParent, const QString& aText) {
  if (!Logged("warning", aText)) box(aParent, QMessageBox::Warning, aText);
}

void TMessages::Information(QWidget* aParent, const QString& aText) {
  if (!Logged("information", aText)) box(aParent, QMessageBox::Information, aText);
}

bool TMessages::AskYesNo(QWidget* aParent, const QString& aText, bool aDefaultYes) {
  if (Logged("question", aText)) return aDefaultYes;
  QMessageBox message(QMessageBox::Information, QApplication::applicationDisplayName(), shown(aText),
                      QMessageBox::Yes | QMessageBox::No, aParent);
  message.setDefaultButton(aDefaultYes ? QMessageBox::Yes : QMessageBox::No);
  return message.exec() == QMessageBox::Yes;
}

void TMessages::Handle(QWidget* aParent, const std::function<void()>& aHandler) {
  try {
    aHandler();
  } catch (const std::exception& e) {
    Error(aParent, ErrorAdvice::Text(e));
  } catch (...) {
    Error(aParent, QStringLiteral("Unknown error"));
  }
}
