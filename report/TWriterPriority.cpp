#include "report/TWriterPriority.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <iterator>

namespace {
// The engine's own busy timeout on the program's connections.
constexpr int kBusyTotalMs = 2000;
// How often a writer looks again while a worker holds on.
constexpr int kHeldOnPollMs = 10;

// A writer on the UI thread must not wait long: the window would not answer.
bool onUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}
}  // namespace

TWriterPriority::~TWriterPriority() { Detach(); }

void TWriterPriority::Attach(sqlite3* aWriter) {
  fWriter = aWriter;
  if (fWriter) sqlite3_busy_handler(fWriter, &TWriterPriority::Busy, this);
}

void TWriterPriority::Detach() {
  if (fWriter) sqlite3_busy_timeout(fWriter, kBusyTotalMs);
  fWriter = nullptr;
}

int TWriterPriority::Add(TGiveWay aGiveWay) {
  std::lock_guard lock(fMutex);
  const int worker = fNextWorker++;
  fWorkers.emplace(worker, std::move(aGiveWay));
  return worker;
}

void TWriterPriority::Remove(int aWorker) {
  std::lock_guard lock(fMutex);
  fWorkers.erase(aWorker);
}

void TWriterPriority::SetWaitNotice(std::function<void(const QString&)> aNotice) {
  std::lock_guard lock(fMutex);
  fWaitNotice = std::move(aNotice);
}

bool TWriterPriority::WaitForWriteLock(int aTimes) { return fWriter && Busy(this, aTimes) != 0; }

qint64 TWriterPriority::NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int TWriterPriority::Busy(void* aPriority, int aTimes) {
  auto* self = static_cast<TWriterPriority*>(aPriority);
  if (aTimes == 0) {
    self->fWaitedMs = 0;
    self->fNoticeGiven = false;
  }
  if (self->fWaitedMs >= kBusyTotalMs) return 0;
  // The engine's own back-off, to the same total.
  static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  constexpr int kCount = int(std::size(kDelays));
  int delay = kDelays[aTimes < kCount ? aTimes : kCount - 1];
  // The workers let go and start again only after the writer's next try:
  // the writer does not hold them off for longer.
  const qint64 retryNs = NowNs() + qint64(delay) * 1000000;
  // A writer that reads keeps a worker's commit off: then it never waits for one.
  const bool mayWait = !onUiThread() && sqlite3_txn_state(self->fWriter, nullptr) == SQLITE_TXN_NONE;
  std::optional<QString> heldOn;
  {
    std::lock_guard lock(self->fMutex);
    for (const auto& [worker, giveWay] : self->fWorkers)
      if (std::optional<QString> waitFor = giveWay(retryNs, mayWait)) heldOn = waitFor;
    if (heldOn && !self->fNoticeGiven && self->fWaitNotice) self->fWaitNotice(*heldOn);
  }
  if (heldOn) {
    // Our own worker holds the lock and finishes first: not counted against
    // the wait for others.
    self->fNoticeGiven = true;
    delay = kHeldOnPollMs;
  } else {
    self->fWaitedMs += delay;
  }
  sqlite3_sleep(delay);
  return 1;
}
