#include "marks/TReportSession.h"

#include <sqlite3.h>

#include <exception>

TReportSession::TReportSession(const QString& aPath) { Open(aPath); }

TReportSession::~TReportSession() {
  // A connection closed and opened again through DB() is not the one attached.
  if (fPriority.Writer() != fDB.Handle()) fPriority.Attach(nullptr);
  // No error can leave a destructor: a rollback that fails leaves the work
  // to the close, which rolls an open transaction back as well.
  if (fDB.IsOpen() && !sqlite3_get_autocommit(fDB.Handle()))
    sqlite3_exec(fDB.Handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
}

void TReportSession::Open(const QString& aPath) {
  fChecks.reset();
  if (fPriority.Writer() == fDB.Handle()) fPriority.Detach();
  fDB.Open(aPath);
  fPriority.Attach(fDB.Handle());
  fPath = aPath;
}

TWriterPriority& TReportSession::WriterPriority() {
  if (fPriority.Writer() != fDB.Handle()) fPriority.Attach(fDB.Handle());
  return fPriority;
}

TCheck_Helper& TReportSession::Checks() {
  // A connection closed and opened again through DB() has new handles: the
  // statements prepared on the old one are of no use.
  if (fChecks && fChecks->Handle() != fDB.Handle()) fChecks.reset();
  if (!fChecks) fChecks = std::make_unique<TCheck_Helper>(fDB);
  return *fChecks;
}

TReportSession::TTransaction::TTransaction(TReportSession& aSession, TLock aLock) : fDB(aSession.DB()) {
  fOutermost = sqlite3_get_autocommit(fDB.Handle()) != 0;
  if (!fOutermost) {
    fDB.Exec("SAVEPOINT kestrel_step;");
    return;
  }
  for (int tries = 0;; ++tries) {
    try {
      fDB.Exec(aLock == TLock::Immediate ? "BEGIN IMMEDIATE TRANSACTION;" : "BEGIN DEFERRED TRANSACTION;");
      return;
    } catch (const ESQLiteError& e) {
      // A BEGIN stopped late (an interrupt) can leave the transaction begun.
      if (!sqlite3_get_autocommit(fDB.Handle())) sqlite3_exec(fDB.Handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
      // While the connection reads (a search page's statement is open) the
      // engine refuses the write lock at once instead of waiting for it: the
      // session waits as the busy handler would.
      const bool reading = sqlite3_txn_state(fDB.Handle(), nullptr) == SQLITE_TXN_READ;
      if ((e.Code() & 0xFF) != SQLITE_BUSY || !reading || !aSession.WriterPriority().WaitForWriteLock(tries)) throw;
    } catch (...) {
      if (!sqlite3_get_autocommit(fDB.Handle())) sqlite3_exec(fDB.Handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
      throw;
    }
  }
}

TReportSession::TTransaction::~TTransaction() {
  if (fDone) return;
  // The error that ended the action is the one to report. A commit that
  // failed may have left the transaction open, or the engine may have rolled
  // it back already; either way nothing of it stays.
  sqlite3* db = fDB.Handle();
  if (fOutermost) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
  } else if (sqlite3_exec(db, "ROLLBACK TO kestrel_step;", nullptr, nullptr, nullptr) == SQLITE_OK) {
    sqlite3_exec(db, "RELEASE kestrel_step;", nullptr, nullptr, nullptr);
  }
}

void TReportSession::TTransaction::Commit() {
  fDB.Exec(fOutermost ? "COMMIT;" : "RELEASE kestrel_step;");
  fDone = true;
}
