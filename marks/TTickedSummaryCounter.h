#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "marks/TickedSummary.h"

class QThread;
class TWriterPriority;
struct sqlite3;

// Counts what will be recovered (CountTickedFiles) behind the UI thread, on
// a read-only connection of its own to the report file, so the count sees
// what the main connection has committed. One worker thread per counter,
// alive from construction to destruction, idle between requests.
//
// Two figures are kept apart: the whole drive, counted again when the ticks
// change, and the subtree of one folder, counted again when the ticks change
// or another folder is asked for. A count in progress stops as soon as its
// figure is asked for anew (the statement is abandoned between two steps of
// the engine) and the worker starts on the newest request; an answer that a
// newer request has overtaken is never delivered as current.
//
// A writer on the same file needs the count's read lock gone before it can
// commit: AttachWriter makes a running count give way at once when the main
// connection finds the file locked (TWriterPriority); the count starts again
// once the writer has had its next try. Without it the commit would wait for
// the count, and fail when that takes longer than the busy timeout of two
// seconds.
//
// Request, IsCurrent, AttachWriter and DetachWriter belong to one thread
// (the UI thread); the deliver callback runs on the worker thread.
class TTickedSummaryCounter {
public:
  // One figure as counted.
  struct TAnswer {
    bool whole = true;  // the whole drive; otherwise the subtree of folder
    qint64 folder = -1;
    TTickedSummary summary;
    QString error;  // the reason it could not be counted; summary empty
    quint64 tickGeneration = 0;
    quint64 folderGeneration = 0;
  };
  using TDeliver = std::function<void(const TAnswer&)>;

  // Starts the worker; it opens aReportPath on its first count. aDeliver
  // receives every answer that is current when it is ready, on the worker
  // thread; it must not call back into the counter.
  TTickedSummaryCounter(const QString& aReportPath, TDeliver aDeliver);
  // Stops a running count and waits for the worker to end.
  ~TTickedSummaryCounter();
  TTickedSummaryCounter(const TTickedSummaryCounter&) = delete;
  TTickedSummaryCounter& operator=(const TTickedSummaryCounter&) = delete;

  // Asks for the figures again: the whole drive when aTicksChanged, and the
  // subtree of aFolder when given (no folder: that figure is no longer
  // wanted). A folder asked for again is counted again.
  void Request(bool aTicksChanged, std::optional<qint64> aFolder);
  // Whether aAnswer is still the figure of the newest request, checked on
  // the requesting thread when the answer arrives there.
  bool IsCurrent(const TAnswer& aAnswer) const;

  // Gives way to the writer of aPriority (a connection to the same file) as
  // described above, until DetachWriter; aPriority must outlive the counter
  // or its DetachWriter.
  void AttachWriter(TWriterPriority& aPriority);
  void DetachWriter();

  // For tests: while held, every count stops inside its statement, with its
  // read lock taken, until it is released, overtaken by a newer request or
  // asked to give way.
  void SetHeld(bool aHeld);
  // How many counts have stopped so far because they were held.
  int HeldCounts() const { return fHeldCounts.load(); }
  // How many counts were given up: stopped inside their statement (overtaken
  // or giving way) or overtaken after it.
  int StoppedCounts() const { return fStopped.load(); }

private:
  void Run();
  // Whether the figure being counted should be abandoned now.
  bool ShouldStop() const;
  // Wakes a held count and the idle worker.
  void Wake();
  static int ProgressCheck(void* aCounter);
  // The writer's call to give way, on the writer's thread.
  void GiveWay(qint64 aRetryNs);

  const QString fReportPath;
  const TDeliver fDeliver;
  std::unique_ptr<QThread> fThread;
  TWriterPriority* fPriority = nullptr;
  int fPriorityWorker = -1;

  mutable std::mutex fMutex;
  std::condition_variable fWake;
  // What is wanted, guarded by fMutex.
  bool fWholeWanted = false;
  std::optional<qint64> fFolder;
  bool fFolderWanted = false;
  // Raised by every request; read lock-free by the running count.
  std::atomic<quint64> fTickGeneration{0};
  std::atomic<quint64> fFolderGeneration{0};
  std::atomic<bool> fQuit{false};
  std::atomic<bool> fGiveWay{false};
  // When the writer that asked the count to give way tries again (steady clock).
  std::atomic<qint64> fWriterRetryNs{0};
  std::atomic<bool> fHeld{false};
  std::atomic<int> fStopped{0};
  std::atomic<int> fHeldCounts{0};
  // The figure being counted and its connection, worker thread only.
  sqlite3* fReading = nullptr;
  bool fRunningWhole = true;
  quint64 fRunningTickGeneration = 0;
  quint64 fRunningFolderGeneration = 0;
};
