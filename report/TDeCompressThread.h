#pragma once

#include <QString>

#include "common/TWorkerThread.h"

// Inflates a packed report (fSour) into the temporary file fDest. On failure
// it posts WM_UNPACK_FAILED to fMainFormHndl before the completion message;
// fDest then holds whatever was written (the caller removes it).
class TDeCompressThread : public TWorkerThread {
  Q_OBJECT
public:
  // aError (owned by the caller, may be null) receives the reason of a
  // failure before the failure message is posted. aWriteError (likewise)
  // receives it only when writing the unpacked report failed (a full disk):
  // that the user can mend, unlike a damaged report.
  TDeCompressThread(TWaitStatus* aWF, QObject* aMainFormHndl, const QString& aSour, const QString& aDest,
                    QString* aError = nullptr, QString* aWriteError = nullptr);

protected:
  void Execute() override;
  void Finished() override;

private:
  QString fSour;
  QString fDest;
  QObject* fMainFormHndl;
  QString* fError;
  QString* fWriteError;
  QString fWriteErrorText;
  bool fFailed = true;
};
