#pragma once

#include <QString>

#include "common/TWorkerThread.h"

// Prepares a report for browsing (indexes and the viewer's table) on its own
// connection, showing the progress texts on the wait window. Posts
// WM_WORK_FINISHED to the wait window, then to fMainForm. The connection is
// closed before either message is posted.
class TLoadThread : public TWorkerThread {
  Q_OBJECT
public:
  // aError (owned by the caller, may be null) receives the engine's error
  // text when the preparation fails, before the completion messages.
  TLoadThread(TWaitStatus* aWaitForm, QObject* aMainForm, const QString& aDBName, QString* aError = nullptr);

protected:
  void Execute() override;
  void Finished() override;

private:
  QObject* fMainForm;
  QString fDBName;
  QString* fError;
};
