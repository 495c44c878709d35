#pragma once

#include <exception>
#include <functional>

#include "common/TWorkerThread.h"

// A worker that runs one job, for short store work that must not freeze the
// window (a count over millions of rows, a tick over a big folder). The job's
// exception is handed back through aError for the caller to rethrow.
class TJobThread : public TWorkerThread {
  Q_OBJECT
public:
  TJobThread(TWaitStatus* aWaitStatus, std::function<void()> aJob, std::exception_ptr* aError)
      : TWorkerThread(aWaitStatus), fJob(std::move(aJob)), fError(aError) {}

protected:
  void Execute() override {
    try {
      fJob();
    } catch (...) {
      if (fError) *fError = std::current_exception();
    }
  }

private:
  std::function<void()> fJob;
  std::exception_ptr* fError;
};
