#include "report/TDeCompressThread.h"

#include "common/TWaitStatus.h"
#include "report/ReportOpener.h"

TDeCompressThread::TDeCompressThread(TWaitStatus* aWF, const QString& aSour, const QString& aDest)
    : TWorkerThread(aWF), fSour(aSour), fDest(aDest) {}

void TDeCompressThread::Execute() {
  ReportOpener::InflateFile(fSour, fDest, [this](qint64 aRead, qint64 aTotal) {
    if (WaitStatus()) WaitStatus()->SetProgress(aRead, aTotal);
  });
}
