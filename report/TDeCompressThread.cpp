#include "report/TDeCompressThread.h"

#include "common/TWaitStatus.h"
#include "common/WorkMessages.h"
#include "report/ReportOpener.h"

TDeCompressThread::TDeCompressThread(TWaitStatus* aWF, QObject* aMainFormHndl, const QString& aSour,
                                     const QString& aDest, QString* aError)
    : TWorkerThread(aWF), fSour(aSour), fDest(aDest), fMainFormHndl(aMainFormHndl), fError(aError) {
  if (fError) fError->clear();
}

void TDeCompressThread::Execute() {
  ReportOpener::InflateFile(fSour, fDest, [this](qint64 aRead, qint64 aTotal) {
    if (WaitStatus()) WaitStatus()->SetProgress(aRead, aTotal);
  });
  fFailed = false;
}

void TDeCompressThread::Finished() {
  if (!fFailed) return;
  if (fError) *fError = ErrorText();
  WorkMessages::post(fMainFormHndl, WorkMessages::WM_UNPACK_FAILED);
}
