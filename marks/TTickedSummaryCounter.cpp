#include "marks/TTickedSummaryCounter.h"

#include <sqlite3.h>

#include <QThread>

#include "report/TSQLiteDatabase.h"
#include "report/TWriterPriority.h"

namespace {
// Virtual machine steps between two looks at whether to stop.
constexpr int kStepsPerCheck = 1000;
// How often a count that cannot get its read lock is tried again before the
// reason is shown (each try waits for the busy timeout).
constexpr int kBusyRetries = 3;
// How long a count that gave way waits beyond the writer's next try.
constexpr qint64 kAfterWriterNs = 5000000;

qint64 nowNs() { return TWriterPriority::NowNs(); }

// Ends the read transaction of a count, also when the count leaves by an error.
class TReadTransaction {
public:
  explicit TReadTransaction(TSQLiteConnection& aDB) : fDB(aDB) { fDB.Exec("BEGIN;"); }
  ~TReadTransaction() {
    // The stop check would abandon the rollback too, and the read lock would stay.
    sqlite3_progress_handler(fDB.Handle(), 0, nullptr, nullptr);
    if (!sqlite3_get_autocommit(fDB.Handle())) sqlite3_exec(fDB.Handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
  }

private:
  TSQLiteConnection& fDB;
};
}  // namespace

TTickedSummaryCounter::TTickedSummaryCounter(const QString& aReportPath, TDeliver aDeliver)
    : fReportPath(aReportPath), fDeliver(std::move(aDeliver)) {
  fThread.reset(QThread::create([this] { Run(); }));
  fThread->setObjectName(QStringLiteral("ticked summary"));
  fThread->start(QThread::LowPriority);
}

TTickedSummaryCounter::~TTickedSummaryCounter() {
  DetachWriter();
  fQuit = true;
  Wake();
  fThread->wait();
}

void TTickedSummaryCounter::Request(bool aTicksChanged, std::optional<qint64> aFolder) {
  {
    std::lock_guard lock(fMutex);
    if (aTicksChanged) {
      ++fTickGeneration;
      fWholeWanted = true;
    }
    if (aFolder || fFolder) ++fFolderGeneration;
    fFolder = aFolder;
    fFolderWanted = aFolder.has_value();
  }
  fWake.notify_all();
}

bool TTickedSummaryCounter::IsCurrent(const TAnswer& aAnswer) const {
  std::lock_guard lock(fMutex);
  if (aAnswer.tickGeneration != fTickGeneration) return false;
  return aAnswer.whole || (aAnswer.folderGeneration == fFolderGeneration && fFolder == aAnswer.folder);
}

void TTickedSummaryCounter::AttachWriter(TWriterPriority& aPriority) {
  DetachWriter();
  fPriority = &aPriority;
  fPriorityWorker = aPriority.Add([this](qint64 aRetryNs, bool) {
    GiveWay(aRetryNs);
    return std::optional<QString>();
  });
}

void TTickedSummaryCounter::DetachWriter() {
  if (fPriority) fPriority->Remove(fPriorityWorker);
  fPriority = nullptr;
  fPriorityWorker = -1;
}

void TTickedSummaryCounter::SetHeld(bool aHeld) {
  fHeld = aHeld;
  Wake();
}

void TTickedSummaryCounter::Wake() {
  // Taking the lock orders the flag before a waiter's look at it.
  { std::lock_guard lock(fMutex); }
  fWake.notify_all();
}

bool TTickedSummaryCounter::ShouldStop() const {
  if (fQuit || fGiveWay) return true;
  if (fTickGeneration != fRunningTickGeneration) return true;
  return !fRunningWhole && fFolderGeneration != fRunningFolderGeneration;
}

int TTickedSummaryCounter::ProgressCheck(void* aCounter) {
  auto* self = static_cast<TTickedSummaryCounter*>(aCounter);
  if (self->fHeld && !self->ShouldStop() && sqlite3_txn_state(self->fReading, nullptr) >= SQLITE_TXN_READ) {
    ++self->fHeldCounts;
    std::unique_lock lock(self->fMutex);
    self->fWake.wait(lock, [self] { return !self->fHeld || self->ShouldStop(); });
  }
  return self->ShouldStop() ? 1 : 0;
}

void TTickedSummaryCounter::GiveWay(qint64 aRetryNs) {
  // The count lets go of its read lock and starts again only after the
  // writer's next try: the writer does not hold new readers off meanwhile.
  fWriterRetryNs = aRetryNs;
  fGiveWay = true;
  Wake();
}

void TTickedSummaryCounter::Run() {
  std::unique_ptr<TSQLiteConnection> db;
  int busyTries = 0;
  std::unique_lock lock(fMutex);
  for (;;) {
    fWake.wait(lock, [this] { return fQuit || fWholeWanted || fFolderWanted; });
    if (fQuit) break;
    // The folder first: it is the smaller count, and the one a focus change waits for.
    fRunningWhole = !fFolderWanted;
    const qint64 folder = fRunningWhole ? -1 : *fFolder;
    fRunningTickGeneration = fTickGeneration;
    fRunningFolderGeneration = fFolderGeneration;
    fGiveWay = false;
    lock.unlock();

    // After giving way, the writer's next try comes first (with a margin).
    while (!fQuit && nowNs() < fWriterRetryNs + kAfterWriterNs) QThread::usleep(500);

    TAnswer answer;
    answer.whole = fRunningWhole;
    answer.folder = folder;
    answer.tickGeneration = fRunningTickGeneration;
    answer.folderGeneration = fRunningFolderGeneration;
    bool stopped = false;
    try {
      if (!db) db = std::make_unique<TSQLiteConnection>(fReportPath, TSQLiteConnection::TOpenMode::ReadOnly);
      fReading = db->Handle();
      // A held count stops at the first step after its read lock.
      sqlite3_progress_handler(fReading, fHeld ? 1 : kStepsPerCheck, &TTickedSummaryCounter::ProgressCheck, this);
      TReadTransaction reading(*db);
      answer.summary = CountTickedFiles(*db, folder);
      busyTries = 0;
    } catch (const std::exception& e) {
      const auto* sqlError = dynamic_cast<const ESQLiteError*>(&e);
      // Stopped, or another program writes (the busy timeout has waited): tried again.
      if (ShouldStop() || (sqlError && sqlError->Code() == SQLITE_BUSY && ++busyTries <= kBusyRetries)) {
        stopped = true;
      } else {
        answer.summary = {};
        answer.error = QString::fromUtf8(e.what());
        busyTries = 0;
        db.reset();  // opened anew for the next count
      }
    }

    lock.lock();
    // A count that ran to its end while being overtaken is as stale as a stopped one.
    const bool current =
        fTickGeneration == answer.tickGeneration && (answer.whole || fFolderGeneration == answer.folderGeneration);
    if (stopped || !current) {
      ++fStopped;
      continue;
    }
    if (answer.whole)
      fWholeWanted = false;
    else
      fFolderWanted = false;
    // Delivered under the lock: a request made after this check sees the
    // answer arrive after it, and IsCurrent turns it down there.
    fDeliver(answer);
  }
  lock.unlock();
  fReading = nullptr;
  db.reset();
}
