#include "report/TDeCompressThread.h"

#include <QFile>

#include "common/TWaitStatus.h"
#include "common/WorkMessages.h"
#include "report/ReportInflate.h"

TDeCompressThread::TDeCompressThread(TWaitStatus* aWF, QObject* aMainFormHndl, const QString& aSour,
                                     const QString& aDest, QString* aError)
    : TWorkerThread(aWF), fSour(aSour), fDest(aDest), fMainFormHndl(aMainFormHndl), fError(aError) {
  if (fError) fError->clear();
}

void TDeCompressThread::Execute() {
  QFile source(fSour);
  if (!source.open(QIODevice::ReadOnly)) throw EUnpackError(source.errorString().toStdString());
  QFile dest(fDest);
  if (!dest.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw EUnpackError(dest.errorString().toStdString());
  const qint64 total = source.size();
  InflateReport(source, dest, [&](qint64 aRead) {
    if (WaitStatus()) WaitStatus()->SetProgress(aRead, total);
  });
  if (!dest.flush()) throw EUnpackError(dest.errorString().toStdString());
  dest.close();
  if (dest.error() != QFileDevice::NoError) throw EUnpackError(dest.errorString().toStdString());
  fFailed = false;
}

void TDeCompressThread::Finished() {
  if (!fFailed) return;
  if (fError) *fError = ErrorText();
  WorkMessages::post(fMainFormHndl, WorkMessages::WM_UNPACK_FAILED);
}
