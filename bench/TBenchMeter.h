#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtGlobal>

// Measures one benchmark action: wall time, the process's peak memory, the
// heap and SQLite memory in use, and how long the UI thread went without
// serving its event loop. Results are printed as "key=value" lines on
// standard output for bench/run.sh to collect.
namespace BenchMeter {

// Resident set size now and at its peak so far, in KiB.
qint64 RssKb();
qint64 PeakRssKb();
// Bytes the C heap has handed out and not got back (every arena, mmapped
// blocks included).
qint64 HeapInUse();
// Bytes SQLite holds from the heap (page caches, statements, schemas).
qint64 SqliteInUse();

// Lets the event loop run until nothing is pending: posted events, deferred
// deletes, zero-delay timers (delayed layouts of the views).
void Settle();

void Print(const char* aKey, double aValue);
void Print(const char* aKey, qint64 aValue);
void Print(const char* aKey, const QString& aValue);

}  // namespace BenchMeter

// A timer on the UI thread that notes the longest gap between its ticks while
// it runs: the longest time the window did not answer. A gap that began while
// the wait window was not up counts as unguarded too.
class TStallMeter : public QObject {
  Q_OBJECT
public:
  TStallMeter();
  void Start();
  void Stop();
  double MaxStallMs() const { return fMaxStallMs; }
  double MaxUnguardedStallMs() const { return fMaxUnguardedMs; }

private:
  void Tick();

  QTimer fTimer;
  QElapsedTimer fClock;
  qint64 fLastNs = 0;
  bool fLastGuarded = false;
  double fMaxStallMs = 0;
  double fMaxUnguardedMs = 0;
};
