#pragma once

#include <QString>
#include <memory>

#include "marks/TCheck_Helper.h"
#include "report/TSQLiteDatabase.h"
#include "report/TWriterPriority.h"

// One open report as the viewer and kestrel-report work on it: the main
// connection and the tick store's helper on that connection. The helper is
// declared after the connection, so it goes first; a report opened anew is a
// new session with a new helper.
//
// Every user action (a tick, a "Select all", a comment, a mending) is its own
// short transaction (TTransaction): it is stored when the action ends, or,
// when it fails, nothing of it is, and nothing else changed. Nothing waits
// for a later commit. One thread at a time, like the connection.
class TReportSession {
public:
  // Nothing open: Open.
  TReportSession() = default;
  // Opens the database at aPath. Throws ESQLiteError.
  explicit TReportSession(const QString& aPath);
  // Rolls back an action that was left unfinished.
  ~TReportSession();
  TReportSession(const TReportSession&) = delete;
  TReportSession& operator=(const TReportSession&) = delete;

  // Opens the database at aPath. Throws ESQLiteError.
  void Open(const QString& aPath);

  TSQLiteConnection& DB() { return fDB; }
  // The main connection's right of way over the program's own work on the
  // same file behind the window (the ticked-files count, the index build):
  // they register here and give way when one of its actions finds the file
  // locked. Attached to the connection as it is now.
  TWriterPriority& WriterPriority();
  const QString& Path() const { return fPath; }

  // The tick store's helper, prepared at its first use: both tables must
  // exist by then (the load creates check_and_comment_map), and prepared
  // anew once the connection was reopened. Throws ESQLiteError when its
  // statements cannot be prepared.
  TCheck_Helper& Checks();

  // One action's writes, all or nothing (RAII): Commit stores them, and
  // leaving the scope without Commit (an exception) undoes them. It begins
  // with the write lock taken (BEGIN IMMEDIATE), so that another program
  // writing is waited for (the busy timeout) before anything is done, not
  // refused half way. Inside an action already running (a step of it) it is
  // a savepoint of that action. Deferred waits with the lock until the first
  // write, for work that mostly reads and often writes nothing (the mending
  // of an opened report, which may be read-only).
  class TTransaction {
  public:
    enum class TLock { Immediate, Deferred };
    explicit TTransaction(TReportSession& aSession, TLock aLock = TLock::Immediate);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;
    // Throws ESQLiteError; the writes are then undone as the scope ends.
    void Commit();

  private:
    TSQLiteConnection& fDB;
    bool fOutermost = false;
    bool fDone = false;
  };

private:
  QString fPath;
  TSQLiteConnection fDB;
  TWriterPriority fPriority;               // after fDB, so it goes first
  std::unique_ptr<TCheck_Helper> fChecks;  // after fDB, so it goes first
};
