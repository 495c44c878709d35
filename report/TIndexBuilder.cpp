#include "report/TIndexBuilder.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QThread>
#include <algorithm>
#include <chrono>

#include "report/ReportPreparer.h"
#include "report/TSQLiteDatabase.h"
#include "report/TWriterPriority.h"

namespace {
// Virtual machine steps between two looks at whether to stop.
constexpr int kStepsPerCheck = 1000;
// How often an index is given up for a writer that may wait, before it is
// finished first.
constexpr int kGiveWaysPerIndex = 2;
// How long a build that gave way waits beyond the writer's next try.
constexpr qint64 kAfterWriterNs = 5000000;
// How long a commit waits for readers to let go before it gives up (and
// rolls back): meanwhile the engine holds new readers off.
constexpr qint64 kCommitPatienceNs = 100000000;
// How often a build that could not commit looks whether the file is quiet.
constexpr int kQuietPollMs = 100;
// The longest sleep of a lock wait: a stop is noticed within it.
constexpr int kLongestSleepMs = 20;
// A wait for another program's lock is shown once it lasts as long as the
// busy timeout of the program's connections.
constexpr qint64 kWaitingShownNs = qint64(2000) * 1000000;
// The builder's thread yields to the window and the loaders on a busy machine.
constexpr int kNiceness = 10;

// Leaves the builder's connection without a progress handler, also when its
// statement ends by an error: the rollback must not be stopped as well.
class TProgressChecked {
public:
  TProgressChecked(sqlite3* aDB, int (*aCheck)(void*), void* aArgument) : fDB(aDB) {
    sqlite3_progress_handler(fDB, kStepsPerCheck, aCheck, aArgument);
  }
  ~TProgressChecked() { sqlite3_progress_handler(fDB, 0, nullptr, nullptr); }
  TProgressChecked(const TProgressChecked&) = delete;
  TProgressChecked& operator=(const TProgressChecked&) = delete;

private:
  sqlite3* fDB;
};

// Set by tests: new builders begin held.
std::atomic<bool> gHoldNewBuilders{false};

void rollBack(sqlite3* aDB) {
  if (!sqlite3_get_autocommit(aDB)) sqlite3_exec(aDB, "ROLLBACK;", nullptr, nullptr, nullptr);
}
}  // namespace

TIndexBuilder::TIndexBuilder(const QString& aReportPath, TWriterPriority* aPriority, TNotify aNotify)
    : fReportPath(aReportPath), fNotify(std::move(aNotify)), fPriority(aPriority), fHeld(gHoldNewBuilders.load()) {
  if (fPriority)
    fPriorityWorker = fPriority->Add([this](qint64 aRetryNs, bool aMayWait) { return GiveWay(aRetryNs, aMayWait); });
  fThread.reset(QThread::create([this] { Run(); }));
  fThread->setObjectName(QStringLiteral("index builder"));
  fThread->start(QThread::LowPriority);
}

TIndexBuilder::~TIndexBuilder() { Stop(); }

void TIndexBuilder::Stop() {
  if (fPriority) fPriority->Remove(fPriorityWorker);
  fPriority = nullptr;
  fQuit = true;
  { std::lock_guard lock(fMutex); }
  fWake.notify_all();
  fThread->wait();
}

TIndexBuilder::TProgress TIndexBuilder::Progress() const {
  std::lock_guard lock(fMutex);
  return fProgress;
}

void TIndexBuilder::SetHeld(bool aHeld) {
  fHeld = aHeld;
  { std::lock_guard lock(fMutex); }
  fWake.notify_all();
}

void TIndexBuilder::HoldNewBuilders(bool aHeld) { gHoldNewBuilders = aHeld; }

std::optional<QString> TIndexBuilder::GiveWay(qint64 aRetryNs, bool aMayWait) {
  if (aMayWait && fHoldsOn) {
    ++fHeldOn;
    return QStringLiteral("Finishing a search index of the report (%1). Please wait.").arg(Progress().index);
  }
  fWriterRetryNs = aRetryNs;
  fGiveWayAsked = true;
  { std::lock_guard lock(fMutex); }
  fWake.notify_all();
  return std::nullopt;
}

void TIndexBuilder::Notify(TPhase aPhase, const QString& aIndex, const QString& aError) {
  TProgress progress;
  progress.phase = aPhase;
  progress.built = fBuilt;
  progress.total = fTotal;
  progress.index = aIndex;
  progress.error = aError;
  {
    std::lock_guard lock(fMutex);
    fProgress = progress;
  }
  if (fNotify) fNotify(progress);
}

void TIndexBuilder::Pause(int aMs) {
  std::unique_lock lock(fMutex);
  fWake.wait_for(lock, std::chrono::milliseconds(aMs), [this] { return fQuit.load(); });
}

void TIndexBuilder::WaitForWriter() {
  while (!fQuit && TWriterPriority::NowNs() < fWriterRetryNs + kAfterWriterNs) QThread::usleep(500);
}

void TIndexBuilder::WaitForQuiet(TSQLiteConnection& aDB) {
  for (;;) {
    Pause(kQuietPollMs);
    if (fQuit) return;
    // An exclusive lock had and let go at once: nobody reads right now. One
    // that cannot be had is let go of at once as well (the probe does not
    // wait), so readers are never held off by the look.
    fProbing = true;
    const int rc = sqlite3_exec(aDB.Handle(), "BEGIN EXCLUSIVE TRANSACTION;", nullptr, nullptr, nullptr);
    fProbing = false;
    rollBack(aDB.Handle());
    if ((rc & 0xFF) != SQLITE_BUSY) return;  // quiet, or an error that the build will meet and tell
  }
}

int TIndexBuilder::ProgressCheck(void* aBuilder) {
  auto* self = static_cast<TIndexBuilder*>(aBuilder);
  const auto stop = [self] { return self->fQuit.load() || self->fGiveWayAsked.load(); };
  if (self->fHeld && !stop() && sqlite3_txn_state(self->fBuilding, nullptr) == SQLITE_TXN_WRITE) {
    ++self->fHeldBuilds;
    std::unique_lock lock(self->fMutex);
    self->fWake.wait(lock, [self, &stop] { return !self->fHeld || stop(); });
  }
  return stop() ? 1 : 0;
}

int TIndexBuilder::Busy(void* aBuilder, int aTimes) {
  auto* self = static_cast<TIndexBuilder*>(aBuilder);
  const qint64 now = TWriterPriority::NowNs();
  if (aTimes == 0) {
    self->fBusySinceNs = now;
    self->fWaitingShown = false;
  }
  if (self->fQuit || self->fProbing) return 0;
  const qint64 waited = now - self->fBusySinceNs;
  if (self->fCommitting) {
    // Readers hold the commit off, and new readers wait meanwhile: only a
    // moment, and not at all when the main connection wants in.
    if (self->fGiveWayAsked || waited > kCommitPatienceNs) return 0;
    sqlite3_sleep(std::min(1 + aTimes, 5));
    return 1;
  }
  // The write lock is someone else's: the main connection's for an action
  // (short), or another program's, which is waited for as long as it lasts.
  if (waited > kWaitingShownNs && !self->fWaitingShown) {
    self->fWaitingShown = true;
    self->Notify(TPhase::Waiting, self->fCurrent);
  }
  sqlite3_sleep(std::min(1 + 2 * aTimes, kLongestSleepMs));
  return 1;
}

bool TIndexBuilder::BuildOne(TSQLiteConnection& aDB, const QString& aName) {
  const char* statement = ReportPreparer::SearchIndexStatement(aName);
  fCurrent = aName;
  fGaveWayHere = 0;
  for (;;) {
    WaitForWriter();
    if (fQuit) return false;
    fGiveWayAsked = false;
    Notify(TPhase::Building, aName);
    try {
      aDB.Exec("BEGIN IMMEDIATE TRANSACTION;");
      if (fWaitingShown) {
        fWaitingShown = false;
        Notify(TPhase::Building, aName);
      }
      fHoldsOn = fGaveWayHere >= kGiveWaysPerIndex;
      {
        const TProgressChecked checked(aDB.Handle(), &TIndexBuilder::ProgressCheck, this);
        aDB.Exec(statement);
      }
      fCommitting = true;
      aDB.Exec("COMMIT;");
      fCommitting = false;
      fHoldsOn = false;
      ++fBuilt;
      return true;
    } catch (const ESQLiteError& e) {
      fCommitting = false;
      fHoldsOn = false;
      // A commit refused for readers keeps its lock until the rollback.
      rollBack(aDB.Handle());
      if (fQuit) return false;
      if (fGiveWayAsked) {
        ++fGaveWay;
        ++fGaveWayHere;
        continue;
      }
      const int code = e.Code() & 0xFF;
      if (code == SQLITE_INTERRUPT) continue;
      if (code == SQLITE_BUSY) {
        ++fCommitsPutOff;
        WaitForQuiet(aDB);
        continue;
      }
      Notify(TPhase::Failed, aName, e.Text());
      return false;
    }
  }
}

std::unique_ptr<TSQLiteConnection> TIndexBuilder::Open() {
  for (;;) {
    try {
      return std::make_unique<TSQLiteConnection>(fReportPath, TSQLiteConnection::TOpenMode::ReadWrite);
    } catch (const ESQLiteError& e) {
      // Another program holds the report (its busy timeout is over): said,
      // and tried again until it lets go.
      if ((e.Code() & 0xFF) != SQLITE_BUSY || fQuit) throw;
      if (Progress().phase != TPhase::Waiting) Notify(TPhase::Waiting);
      Pause(kQuietPollMs);
      if (fQuit) return nullptr;
    }
  }
}

void TIndexBuilder::BuildAll(TSQLiteConnection& aDB) {
  fBuilding = aDB.Handle();
  sqlite3_busy_handler(fBuilding, &TIndexBuilder::Busy, this);
  // The index's own pages are kept beyond the cache until the commit (below).
  aDB.Exec(QByteArray("PRAGMA cache_size = ") + QByteArray::number(ReportPreparer::kBuildCachePages) + ";");
  // No page of an index is written before its commit: a spill would take
  // the exclusive lock and hold every reader off for the rest of the build.
  aDB.Exec("PRAGMA cache_spill = OFF;");
  const QStringList missing = ReportPreparer::MissingSearchIndexes(aDB);
  fTotal = int(missing.size());
  const bool allBuilt =
      std::all_of(missing.begin(), missing.end(), [&](const QString& aName) { return BuildOne(aDB, aName); });
  if (allBuilt) Notify(TPhase::Finished);
}

void TIndexBuilder::Run() {
  // Below the window and the loaders on a busy machine (Linux: per thread).
  ::setpriority(PRIO_PROCESS, ::gettid(), kNiceness);
  try {
    if (const std::unique_ptr<TSQLiteConnection> db = Open()) BuildAll(*db);
  } catch (const ESQLiteError& e) {
    if (!fQuit) Notify(TPhase::Failed, fCurrent, e.Text());
  }
  fBuilding = nullptr;
  const TPhase last = Progress().phase;
  if (fQuit && last != TPhase::Finished && last != TPhase::Failed) Notify(TPhase::Stopped, fCurrent);
  fEnded = true;
}
