#include "report/TDeCompressThread.h"

#include "common/TWaitStatus.h"
#include "common/WorkMessages.h"
#include "report/ReportOpener.h"

TDeCompressThread::TDeCompressThread(TWaitStatus* aWF, QObject* aMainFormHndl, const QString& aSour,
                                     const QString& aDest, QString* aError, QString* aWriteError)
    : TWorkerThread(aWF),
      fSour(aSour),
      fDest(aDest),
      fMainFormHndl(aMainFormHndl),
      fError(aError),
      fWriteError(aWriteError) {
  if (fError) fError->clear();
  if (fWriteError) fWriteError->clear();
}

void TDeCompressThread::Execute() {
  try {
    ReportOpener::InflateFile(fSour, fDest, [this](qint64 aRead, qint64 aTotal) {
      if (WaitStatus()) WaitStatus()->SetProgress(aRead, aTotal);
    });
  } catch (const ReportOpener::EUnpackWriteError& e) {
    fWriteErrorText = QString::fromUtf8(e.what());
    throw;
  }
  fFailed = false;
}

void TDeCompressThread::Finished() {
  if (!fFailed) return;
  if (fError) *fError = ErrorText();
  if (fWriteError) *fWriteError = fWriteErrorText;
  WorkMessages::post(fMainFormHndl, WorkMessages::WM_UNPACK_FAILED);
}
