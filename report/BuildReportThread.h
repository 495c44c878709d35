#pragma once

#include <QString>

#include "common/TWorkerThread.h"

// Writes the export file of a report on a connection of its own. The main
// connection must have committed first so that every tick is visible here.
// A failure leaves RunBehind with its reason.
class BuildReportThread : public TWorkerThread {
  Q_OBJECT
public:
  BuildReportThread(TWaitStatus* aWaitForm, const QString& aDBName, const QString& aExpName);

protected:
  void Execute() override;

private:
  QString fDBName;
  QString fExpName;
};
