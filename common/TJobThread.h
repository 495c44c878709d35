#pragma once

#include <functional>
#include <utility>

#include "common/TWorkerThread.h"

// A worker that runs one job given as a function, for short store work that
// must not freeze the window (a count over millions of rows, a tick over a
// big folder). Its exception comes back through RunBehind.
class TJobThread : public TWorkerThread {
  Q_OBJECT
public:
  TJobThread(TWaitStatus* aWaitStatus, std::function<void()> aJob)
      : TWorkerThread(aWaitStatus), fJob(std::move(aJob)) {}

protected:
  void Execute() override { fJob(); }

private:
  std::function<void()> fJob;
};
