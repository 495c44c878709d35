#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;
class TSQLiteConnection;
class TWriterPriority;
struct sqlite3;

// Builds the indexes that only the searches use (ReportSchema::SearchIndexes)
// behind the window, once the report is open, on a connection of its own and
// a worker thread of its own: each missing index in a transaction of its own
// ("CREATE INDEX IF NOT EXISTS", then the commit), so that a report closed or
// the program killed half way keeps what was committed, and the next open
// builds the rest. The searches run without them meanwhile.
//
// An index being built holds the report's write lock until its commit. The
// user's actions come first: registered with the main connection's
// TWriterPriority, the build stops at once (its statement interrupted, its
// transaction rolled back) when a tick or a comment finds the file locked,
// and builds the same index again after the writer has had its turn. An
// index given up twice is not given up a third time for an action behind the
// wait window (a tick): that action waits for the index, the wait window
// saying so, so that a user who keeps ticking does not keep the index from
// ever being built. An action on the UI thread (a comment) is always let in. The
// index's pages stay in memory until the commit (no spill), so the build
// never holds readers off before it; at the commit it waits a moment for
// readers to let go, and when they do not (a long read, a search page kept
// open), it rolls back and tries again once the file is quiet, rather than
// holding new readers off.
//
// Stop (and the destructor) ends the build at once: the index under way is
// rolled back, without an error. The notify callback runs on the worker
// thread; the other calls belong to the owner's thread.
class TIndexBuilder {
public:
  enum class TPhase {
    Building,  // an index is being built (or its turn comes next)
    Waiting,   // another program holds the report's write lock; tried again and again
    Finished,  // every index is there
    Failed,    // an index could not be built: error says why; the rest are left to the next open
    Stopped    // stopped before the end
  };
  struct TProgress {
    TPhase phase = TPhase::Building;
    int built = 0;  // indexes built so far
    int total = 0;  // indexes missing when the builder began
    QString index;  // the one being built (Building, Waiting) or that failed
    QString error;  // Failed: the engine's reason
  };
  using TNotify = std::function<void(const TProgress&)>;

  // Starts the worker on the report at aReportPath; aPriority, when given,
  // is the main connection's, to which the build gives way (it must outlive
  // the builder). aNotify hears of every change of phase and every index
  // built, on the worker thread; it must not call back into the builder.
  TIndexBuilder(const QString& aReportPath, TWriterPriority* aPriority, TNotify aNotify);
  // Stops.
  ~TIndexBuilder();
  TIndexBuilder(const TIndexBuilder&) = delete;
  TIndexBuilder& operator=(const TIndexBuilder&) = delete;

  // Interrupts the index under way (rolled back) and waits for the worker to
  // end. An index whose commit is being written is finished first.
  void Stop();

  // The latest progress.
  TProgress Progress() const;
  // Whether the worker has ended (finished, failed or stopped).
  bool Ended() const { return fEnded.load(); }

  // For tests: while held, the build of every index stops inside its
  // statement, with the write lock taken, until it is released, stopped or
  // asked to give way. May also be called from the notify callback.
  void SetHeld(bool aHeld);
  // For tests: builders made while this is set begin held.
  static void HoldNewBuilders(bool aHeld);
  // How many builds have stopped so far because they were held.
  int HeldBuilds() const { return fHeldBuilds.load(); }
  // How many builds were given up to let a writer of the main connection in.
  int GaveWay() const { return fGaveWay.load(); }
  // How many times a writer was made to wait for an index given up twice.
  int HeldOn() const { return fHeldOn.load(); }
  // How many commits were given up because readers did not let go.
  int CommitsPutOff() const { return fCommitsPutOff.load(); }

private:
  void Run();
  // The builder's connection; none when stopped while another program held
  // the report.
  std::unique_ptr<TSQLiteConnection> Open();
  // Builds every missing index on aDB in turn, until one fails (told) or the
  // builder stops; throws ESQLiteError when aDB cannot be read or set up.
  void BuildAll(TSQLiteConnection& aDB);
  // Builds aName; false when the builder is to end (stopped or failed).
  bool BuildOne(TSQLiteConnection& aDB, const QString& aName);
  // Waits until the writer that asked to give way has had its next try.
  void WaitForWriter();
  // Waits until nobody reads the file (a moment without readers).
  void WaitForQuiet(TSQLiteConnection& aDB);
  // Sleeps aMs, or less when stopped.
  void Pause(int aMs);
  void Notify(TPhase aPhase, const QString& aIndex = {}, const QString& aError = {});
  // The main connection's call to give way, on its thread: none when the
  // build gives way, or what the writer waits for while it holds on.
  std::optional<QString> GiveWay(qint64 aRetryNs, bool aMayWait);
  static int ProgressCheck(void* aBuilder);
  static int Busy(void* aBuilder, int aTimes);

  const QString fReportPath;
  const TNotify fNotify;
  TWriterPriority* fPriority = nullptr;
  int fPriorityWorker = -1;
  std::unique_ptr<QThread> fThread;

  mutable std::mutex fMutex;
  std::condition_variable fWake;
  TProgress fProgress;  // guarded by fMutex
  std::atomic<bool> fQuit{false};
  std::atomic<bool> fGiveWayAsked{false};
  // Set while an index given up kGiveWaysPerIndex times holds the write lock.
  std::atomic<bool> fHoldsOn{false};
  std::atomic<qint64> fWriterRetryNs{0};
  std::atomic<bool> fHeld{false};
  std::atomic<int> fHeldBuilds{0};
  std::atomic<int> fGaveWay{0};
  std::atomic<int> fHeldOn{0};
  std::atomic<int> fCommitsPutOff{0};
  std::atomic<bool> fEnded{false};

  // Worker thread only.
  sqlite3* fBuilding = nullptr;  // the builder's connection
  bool fCommitting = false;      // its busy handler is called for the commit
  bool fProbing = false;         // ... for a look whether the file is quiet
  qint64 fBusySinceNs = 0;       // when the lock wait began
  bool fWaitingShown = false;    // Waiting was told for this wait
  int fGaveWayHere = 0;          // times the index under way was given up for a writer
  int fBuilt = 0;
  int fTotal = 0;
  QString fCurrent;
};
