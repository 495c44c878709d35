#include "marks/TReportSession.h"

#include <sqlite3.h>

#include <exception>

TReportSession::TReportSession(const QString& aPath, TLock aLock) {
  Open(aPath);
  Begin(aLock);
}

TReportSession::~TReportSession() {
  // No error can leave a destructor: a rollback that fails leaves the work
  // to the close, which rolls an open transaction back as well.
  if (fDB.IsOpen() && !sqlite3_get_autocommit(fDB.Handle()))
    sqlite3_exec(fDB.Handle(), "ROLLBACK;", nullptr, nullptr, nullptr);
}

void TReportSession::Open(const QString& aPath) {
  fChecks.reset();
  fDB.Open(aPath);
  fPath = aPath;
}

void TReportSession::Begin(TLock aLock) {
  if (aLock == TLock::Immediate)
    fDB.BeginImmediate();
  else
    fDB.Begin();
}

void TReportSession::Save() {
  fDB.Commit();
  fDB.Begin();
}

TReportSession::TSaved TReportSession::TrySave(QString& aReason) {
  try {
    fDB.Commit();
  } catch (const std::exception& e) {
    aReason = QString::fromUtf8(e.what());
    return GoOnAfterFailure();
  }
  fDB.Begin();
  return TSaved::Yes;
}

TReportSession::TSaved TReportSession::GoOnAfterFailure() {
  const bool lost = sqlite3_get_autocommit(fDB.Handle());
  fDB.Begin();  // goes on inside the transaction that holds the work, or a new one
  return lost ? TSaved::Lost : TSaved::Held;
}

TCheck_Helper& TReportSession::Checks() {
  // A connection closed and opened again through DB() has new handles: the
  // statements prepared on the old one are of no use.
  if (fChecks && fChecks->Handle() != fDB.Handle()) fChecks.reset();
  if (!fChecks) fChecks = std::make_unique<TCheck_Helper>(fDB);
  return *fChecks;
}

TReportSession::TTransaction::TTransaction(TReportSession& aSession) : fDB(aSession.DB()) {
  fDB.Exec("SAVEPOINT kestrel_step;");
}

TReportSession::TTransaction::~TTransaction() {
  if (fDone) return;
  // The error that ended the step is the one to report; a rollback that fails
  // as well leaves the savepoint to the running transaction's end.
  if (sqlite3_exec(fDB.Handle(), "ROLLBACK TO kestrel_step;", nullptr, nullptr, nullptr) == SQLITE_OK)
    sqlite3_exec(fDB.Handle(), "RELEASE kestrel_step;", nullptr, nullptr, nullptr);
}

void TReportSession::TTransaction::Commit() {
  fDB.Exec("RELEASE kestrel_step;");
  fDone = true;
}
