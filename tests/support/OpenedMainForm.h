#pragma once

#include <QString>

#include "app/TMainForm.h"
#include "app/TMessages.h"

// The main window as the program's entry makes it: its messages go to
// aMessages, and aReport (when given) is opened as from the command line,
// an error of which is shown as a message.
class TOpenedMainForm : public TMainForm {
public:
  explicit TOpenedMainForm(TMessages& aMessages, const QString& aReport = QString()) : TMainForm(aMessages) {
    if (!aReport.isEmpty()) aMessages.Handle(this, [&] { OpenReport(aReport); });
  }
};

// Messages that are logged, not shown; a base, so that they are made before
// the window that uses them and go after it.
struct TLoggedMessages {
  TMessages loggedMessages{TMessages::TMode::Unattended};
};

// The same window with logged messages of its own (Messages().Log()).
class TLoggedMainForm : private TLoggedMessages, public TOpenedMainForm {
public:
  explicit TLoggedMainForm(const QString& aReport = QString()) : TOpenedMainForm(loggedMessages, aReport) {}
};
