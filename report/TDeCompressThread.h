#pragma once

#include <QString>

#include "common/TWorkerThread.h"

// Inflates a packed report (fSour) into the temporary file fDest. A failure
// leaves RunBehind with EUnpackError, or with ReportOpener::EUnpackWriteError
// when writing fDest failed (a full disk: that the user can mend, unlike a
// damaged report); fDest then holds whatever was written (the caller removes
// it).
class TDeCompressThread : public TWorkerThread {
  Q_OBJECT
public:
  TDeCompressThread(TWaitStatus* aWF, const QString& aSour, const QString& aDest);

protected:
  void Execute() override;

private:
  QString fSour;
  QString fDest;
};
