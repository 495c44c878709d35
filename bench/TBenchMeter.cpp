/*
 * Reads memory figures from the kernel, the C heap and SQLite, and times how long the UI thread
 * leaves a timer unserved. TStallMeter needs a running event loop: Start resets the clock and the
 * maxima, each Tick measures the stretch since the one before, and Stop closes the last stretch.
 * The maxima stay readable until the next Start.
 */
#include "bench/TBenchMeter.h"

#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <cstdio>

namespace BenchMeter {

qint64 RssKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  // "VmRSS:   5120 kB" loses its six-character label, is trimmed and split at the space, which
  // gives 5120.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  return -1;
}

qint64 PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

qint64 HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return qint64(info.uordblks + info.hblkhd);
}

qint64 SqliteInUse() { return qint64(sqlite3_memory_used()); }

void Settle() {
  // Handling events can post new ones, hence several rounds; deferred deletes are sent explicitly
  // because processEvents alone may leave them queued.
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

void Print(const char* aKey, double aValue) { std::printf("%s=%.6f\n", aKey, aValue); }
void Print(const char* aKey, qint64 aValue) { std::printf("%s=%lld\n", aKey, static_cast<long long>(aValue)); }
void Print(const char* aKey, const QString& aValue) { std::printf("%s=%s\n", aKey, qPrintable(aValue)); }

}  // namespace BenchMeter

namespace {
// Whether the wait window is up: the one window that may cover a busy UI thread.
bool WaitWindowShown() {
  const QWidget* modal = QApplication::activeModalWidget();
  return modal && modal->inherits("TWaitForm");
}
}  // namespace

TStallMeter::TStallMeter() {
  fTimer.setTimerType(Qt::PreciseTimer);
  fTimer.setInterval(5);
  connect(&fTimer, &QTimer::timeout, this, &TStallMeter::Tick);
}

void TStallMeter::Start() {
  fMaxStallMs = fMaxUnguardedMs = 0;
  fClock.start();
  fLastNs = 0;
  fLastGuarded = WaitWindowShown();
  fTimer.start();
}

void TStallMeter::Stop() {
  Tick();  // the stretch up to the end of the action counts too
  fTimer.stop();
}

// The state at a gap's start decides: ticks at 5 and 305 ms, with the wait window opened at 100
// ms, give 300 ms unguarded.
void TStallMeter::Tick() {
  const qint64 now = fClock.nsecsElapsed();
  const double gapMs = double(now - fLastNs) / 1e6;
  if (gapMs > fMaxStallMs) fMaxStallMs = gapMs;
  if (!fLastGuarded && gapMs > fMaxUnguardedMs) fMaxUnguardedMs = gapMs;
  fLastNs = now;
  fLastGuarded = WaitWindowShown();
}
