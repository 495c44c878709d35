#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

struct sqlite3;

// The right of way of the connection that stores the user's actions (the
// writer, the main connection) over the program's own work behind the window
// on the same file: a count holding a read lock, an index being built holding
// the write lock.
//
// Attached, it is the writer's busy handler. When the writer finds the file
// locked, it asks every worker registered here to give way at once (a count
// lets go of its read lock, a build stops its statement and rolls back) and
// tries again with the engine's own back-off; a worker starts again only after
// the writer's next try. Without it the writer would wait for the worker, and
// fail when that takes longer than the busy timeout. Locks that no worker of
// this program holds (another program's) are waited for as the busy timeout
// would: two seconds in all.
//
// A worker may hold on instead, when the writer may wait (it works behind the
// wait window, not on the UI thread, and reads nothing that would keep the
// worker from committing) and giving way again would keep its work from
// ever ending (an index given up twice already): it answers with what the
// writer waits for, the writer waits for it as long as it holds on, and the
// wait notice (the wait window's text) says so.
//
// Attach, Detach and SetWaitNotice belong to the writer's owner; Add and
// Remove may come from any thread. The give-way calls run on the thread that
// uses the writer, under this object's lock: they must be quick and must not
// call back into it. Once Remove has returned, its call is never made again.
class TWriterPriority {
public:
  // Called with the time (steady clock, ns) of the writer's next try and
  // whether the writer may wait; none when the worker gives way (or holds
  // nothing), or what the writer waits for while the worker holds on.
  using TGiveWay = std::function<std::optional<QString>(qint64 aRetryNs, bool aMayWait)>;

  TWriterPriority() = default;
  // Detaches.
  ~TWriterPriority();
  TWriterPriority(const TWriterPriority&) = delete;
  TWriterPriority& operator=(const TWriterPriority&) = delete;

  // Becomes aWriter's busy handler, in place of its busy timeout; a writer
  // attached before is forgotten as it is (it may be closed by now). Null
  // forgets it alone.
  void Attach(sqlite3* aWriter);
  // Gives the attached writer, which must still be open, its busy timeout back.
  void Detach();
  sqlite3* Writer() const { return fWriter; }

  // Registers a worker; the number is for Remove.
  int Add(TGiveWay aGiveWay);
  void Remove(int aWorker);

  // Told, on the writer's thread, what the writer waits for when a worker
  // holds on (once per wait).
  void SetWaitNotice(std::function<void(const QString&)> aNotice);

  // The busy handler's step for a write the engine refused without calling
  // it: one that began while the writer was reading (a search page's
  // statement open), which the engine does not let wait, as waiting could
  // deadlock with another writer. aTimes counts the tries of this write from
  // 0; false when it is to give up.
  bool WaitForWriteLock(int aTimes);

  // The steady clock in nanoseconds, the clock of the retry times.
  static qint64 NowNs();

private:
  static int Busy(void* aPriority, int aTimes);

  sqlite3* fWriter = nullptr;
  std::mutex fMutex;
  std::map<int, TGiveWay> fWorkers;                 // guarded by fMutex
  int fNextWorker = 0;                              // guarded by fMutex
  std::function<void(const QString&)> fWaitNotice;  // guarded by fMutex
  // The wait under way, on the writer's thread: how long it waited for others
  // than a worker that holds on, and whether the notice was given.
  int fWaitedMs = 0;
  bool fNoticeGiven = false;
};
