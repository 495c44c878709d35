#include "report/TWriterPriority.h"

#include <sqlite3.h>

#include <chrono>
#include <iterator>

namespace {
// The engine's own busy timeout on the program's connections.
constexpr int kBusyTotalMs = 2000;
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

qint64 TWriterPriority::NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int TWriterPriority::Busy(void* aPriority, int aTimes) {
  auto* self = static_cast<TWriterPriority*>(aPriority);
  // The engine's own back-off, to the same total.
  static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  constexpr int kCount = int(std::size(kDelays));
  int waited = 0;
  for (int i = 0; i < aTimes; ++i) waited += kDelays[i < kCount ? i : kCount - 1];
  if (waited >= kBusyTotalMs) return 0;
  const int delay = kDelays[aTimes < kCount ? aTimes : kCount - 1];
  // The workers let go and start again only after the writer's next try:
  // the writer does not hold them off for longer.
  const qint64 retryNs = NowNs() + qint64(delay) * 1000000;
  {
    std::lock_guard lock(self->fMutex);
    for (const auto& [worker, giveWay] : self->fWorkers) giveWay(retryNs);
  }
  sqlite3_sleep(delay);
  return 1;
}
