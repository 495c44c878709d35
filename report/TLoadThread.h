#pragma once

#include <QString>

#include "common/TWorkerThread.h"

// Prepares a report for browsing (indexes and the viewer's table) on its own
// connection, showing the progress texts on the wait window. The connection
// is closed before the completion message is posted; a failure leaves
// RunBehind with the engine's error.
class TLoadThread : public TWorkerThread {
  Q_OBJECT
public:
  TLoadThread(TWaitStatus* aWaitForm, const QString& aDBName);

protected:
  void Execute() override;

private:
  QString fDBName;
};
