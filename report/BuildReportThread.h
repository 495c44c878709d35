#pragma once

#include <QString>

#include "common/TWorkerThread.h"

// Writes the export file of a report on a connection of its own. The main
// connection must have committed first so that every tick is visible here.
class BuildReportThread : public TWorkerThread {
  Q_OBJECT
public:
  // aError (owned by the caller, may be null) receives the reason of a
  // failure before the completion message; empty after a success.
  BuildReportThread(TWaitStatus* aWaitForm, QObject* aMainForm, const QString& aDBName, const QString& aExpName,
                    QString* aError = nullptr);

protected:
  void Execute() override;
  void Finished() override;

private:
  QObject* fMainForm;
  QString fDBName;
  QString fExpName;
  QString* fError;
};
