#include "common/TWorkerThread.h"

#include <QPointer>
#include <exception>

#include "common/TWaitStatus.h"
#include "common/TsanAnnotations.h"
#include "common/WorkMessages.h"

namespace {
// Ordering key of "a worker has ended": at most one runs at a time.
char gWorkerEnded;
}  // namespace

TWorkerThread::TWorkerThread(TWaitStatus* aWaitStatus) : fWaitStatus(aWaitStatus) {
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void TWorkerThread::Start() { start(); }

void TWorkerThread::RunBehind(TWorkerThread* aWorker, const std::function<void()>& aShowModal) {
  // The worker deletes itself once finished; the pointer notices that.
  QPointer<TWorkerThread> worker(aWorker);
  aWorker->Start();
  try {
    aShowModal();
  } catch (...) {
    if (worker) worker->wait();
    TsanAcquire(&gWorkerEnded);
    throw;
  }
  if (worker) worker->wait();
  TsanAcquire(&gWorkerEnded);
}

void TWorkerThread::run() {
  try {
    Execute();
  } catch (const std::exception& e) {
    fErrorText = QString::fromUtf8(e.what());
  } catch (...) {
    fErrorText = QStringLiteral("Unknown error");
  }
  try {
    Finished();
  } catch (...) {
    // Finished only hands the results over; whatever it throws, the
    // completion below must be posted, or the wait window would never close.
  }
  TsanRelease(&gWorkerEnded);
  if (fWaitStatus) WorkMessages::post(fWaitStatus->EventTarget(), WorkMessages::WM_WORK_FINISHED);
  WorkMessages::post(fAlsoNotify, WorkMessages::WM_WORK_FINISHED);
}
