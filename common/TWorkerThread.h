#pragma once

#include <QThread>
#include <exception>
#include <functional>

class TWaitStatus;

// Base of every background worker, and the one way its outcome comes back.
//
// The caller owns the worker (usually on its stack) and runs it with
// RunBehind: Execute() does the job on the worker's thread while the caller
// sits in the wait window's modal loop. Whatever happens in Execute (normal
// end or exception), the worker posts WM_WORK_FINISHED to its wait window
// exactly once, as its very last act, and that ends the loop. RunBehind then
// waits for the thread to end and rethrows the exception that ended Execute,
// if one did. Anything else a worker hands back it keeps in members of its
// own, which the caller reads once RunBehind has returned (or thrown): by
// then the worker's thread has ended, so all it wrote is visible. A worker
// that fills a view hands its rows back in batches (THandBack), which the UI
// thread inserts; no worker ever waits on the UI thread.
class TWorkerThread : public QThread {
  Q_OBJECT
public:
  explicit TWorkerThread(TWaitStatus* aWaitStatus);
  // Waits for a worker that is still running (only when the caller's modal
  // loop was left by an exception, which RunBehind also waits out).
  ~TWorkerThread() override;

  // Starts the worker, runs aShowModal (the wait window's modal loop, which
  // ends on the worker's completion message; none without a window) and
  // returns once the worker's thread has ended, so that every message it
  // posted is queued. Rethrows the exception that ended Execute; an
  // exception of aShowModal itself comes first. Runs a worker once.
  void RunBehind(const std::function<void()>& aShowModal = {});

protected:
  virtual void Execute() = 0;
  // Runs on the caller's thread once the worker's thread has ended, before
  // its error is rethrown: a worker that hands batches back (THandBack) takes
  // the last of them here.
  virtual void Ended() {}

  TWaitStatus* WaitStatus() const { return fWaitStatus; }

private:
  void run() final;

  TWaitStatus* fWaitStatus;
  std::exception_ptr fError;  // written by the worker's thread, read after it ended
};
