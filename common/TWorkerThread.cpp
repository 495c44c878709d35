#include "common/TWorkerThread.h"

#include <QtGlobal>

#include "common/TWaitStatus.h"
#include "common/TsanAnnotations.h"
#include "common/WorkMessages.h"

TWorkerThread::TWorkerThread(TWaitStatus* aWaitStatus) : fWaitStatus(aWaitStatus) {}

TWorkerThread::~TWorkerThread() { wait(); }

void TWorkerThread::RunBehind(const std::function<void()>& aShowModal) {
  Q_ASSERT(!isRunning() && !isFinished());
  start();
  try {
    if (aShowModal) aShowModal();
  } catch (...) {
    wait();
    TsanAcquire(this);  // the worker's writes happen before what follows
    try {
      Ended();
    } catch (...) {
      // Ended's error is dropped: the modal loop's own error, rethrown below,
      // is the one the caller learns, and the worker's batches are taken.
    }
    throw;
  }
  wait();
  TsanAcquire(this);  // the worker's writes happen before what follows
  std::exception_ptr endError;
  try {
    Ended();
  } catch (...) {
    endError = std::current_exception();
  }
  // The error that ended the worker comes first.
  if (fError) std::rethrow_exception(fError);
  if (endError) std::rethrow_exception(endError);
}

void TWorkerThread::run() {
  try {
    Execute();
  } catch (...) {
    fError = std::current_exception();
  }
  if (fWaitStatus) WorkMessages::post(fWaitStatus->EventTarget(), WorkMessages::WM_WORK_FINISHED);
  TsanRelease(this);  // after the last read of this object's fields
}
