#pragma once

#include <QString>
#include <memory>

#include "marks/TCheck_Helper.h"
#include "report/TSQLiteDatabase.h"

// One open report as the viewer and kestrel-report work on it: the main
// connection with its running transaction, and the tick store's helper on
// that connection. The helper is declared after the connection, so it goes
// first; a report opened anew is a new session with a new helper.
//
// The running transaction holds the user's unsaved ticks and comments: Save
// commits it and begins the next, and a session that ends without saving
// rolls it back. One thread at a time, like the connection.
class TReportSession {
public:
  // How the running transaction begins: deferred, or with the write lock
  // taken at once, so that another writer is waited for (the busy timeout)
  // instead of refusing the work when a read turns into a write.
  enum class TLock { Deferred, Immediate };

  // Nothing open: Open, or DB().Open for a connection without a running
  // transaction (tools, tests).
  TReportSession() = default;
  // Open and Begin. Throws ESQLiteError.
  explicit TReportSession(const QString& aPath, TLock aLock = TLock::Deferred);
  // Rolls back what was not saved.
  ~TReportSession();
  TReportSession(const TReportSession&) = delete;
  TReportSession& operator=(const TReportSession&) = delete;

  // Opens the database at aPath. Throws ESQLiteError.
  void Open(const QString& aPath);
  // Begins the running transaction (goes on inside one still active). Throws
  // ESQLiteError.
  void Begin(TLock aLock = TLock::Deferred);
  // Commits the running transaction and begins the next. Throws ESQLiteError
  // when the commit fails.
  void Save();

  // Where the work stands after TrySave or GoOnAfterFailure.
  enum class TSaved {
    Yes,   // committed; the next transaction runs
    Held,  // not committed (another program holds the report): still in the running transaction
    Lost,  // the engine rolled it back; a new transaction runs
  };
  // Save without throwing for a failed commit: the engine's text goes to
  // aReason and the work goes on as GoOnAfterFailure says. Throws
  // ESQLiteError only when no transaction can begin at all.
  TSaved TrySave(QString& aReason);
  // After a write or commit of the running transaction failed: the work goes
  // on in it (Held) or, when the engine has rolled it back, in a new one (Lost).
  TSaved GoOnAfterFailure();

  TSQLiteConnection& DB() { return fDB; }
  const QString& Path() const { return fPath; }

  // The tick store's helper, prepared at its first use: both tables must
  // exist by then (the load creates check_and_comment_map), and prepared
  // anew once the connection was reopened. Throws ESQLiteError when its
  // statements cannot be prepared.
  TCheck_Helper& Checks();

  // A step of work that either completes or leaves nothing behind, inside
  // the running transaction (a savepoint): Commit keeps its writes, and
  // leaving the scope without Commit (an exception) undoes them.
  class TTransaction {
  public:
    explicit TTransaction(TReportSession& aSession);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    // Throws ESQLiteError; the writes are then undone as the scope ends.
    void Commit();

  private:
    TSQLiteConnection& fDB;
    bool fDone = false;
  };

private:
  QString fPath;
  TSQLiteConnection fDB;
  std::unique_ptr<TCheck_Helper> fChecks;  // after fDB, so it goes first
};
