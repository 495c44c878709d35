#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <atomic>
#include <stdexcept>
#include <string>

// The one error type of the database layer; its text is sqlite3_errmsg or the
// reason the wrapper itself gives.
class ESQLiteError : public std::runtime_error {
public:
  explicit ESQLiteError(const std::string& aMessage, int aCode = SQLITE_ERROR)
      : std::runtime_error(aMessage), fCode(aCode) {}
  int Code() const { return fCode; }
  QString Text() const { return QString::fromUtf8(what()); }

private:
  int fCode;
};

class QThread;
class TSQLiteConnection;

// A prepared statement; finalised by its destructor. Parameters are numbered
// from 1, columns from 0. Not copyable; movable.
class TSQLiteStatement {
public:
  TSQLiteStatement() = default;
  TSQLiteStatement(TSQLiteConnection& aDB, const char* aSql);
  TSQLiteStatement(TSQLiteConnection& aDB, const QByteArray& aSql) : TSQLiteStatement(aDB, aSql.constData()) {}
  ~TSQLiteStatement();
  TSQLiteStatement(TSQLiteStatement&& aOther) noexcept;
  TSQLiteStatement& operator=(TSQLiteStatement&& aOther) noexcept;
  TSQLiteStatement(const TSQLiteStatement&) = delete;
  TSQLiteStatement& operator=(const TSQLiteStatement&) = delete;

  void Finalize();

  void BindInt64(int aPos, qint64 aValue);
  void BindText(int aPos, const QString& aValue);  // bound as UTF-8
  // Binds as UTF-8 a text that must be stored as it was given (a comment).
  // Bytes that are not UTF-8 (kept in a text as U+DC80 to U+DCFF, see
  // NativePath) and other lone surrogates have no UTF-8 form: such a text is
  // refused with the reason (SQLITE_MISMATCH), never stored with "?" for them.
  void BindGivenText(int aPos, const QString& aValue);
  void BindUtf8(int aPos, const QByteArray& aValue);
  void BindNull(int aPos);

  // One step: true when a row is ready, false when the statement is done.
  bool Step();
  // Steps to the end, ignoring rows.
  void Run();
  void Reset();

  int ColumnCount() const;
  bool ColumnIsNull(int aCol) const;
  qint64 ColumnInt64(int aCol) const;  // NULL reads as 0
  QString ColumnText(int aCol) const;  // NULL reads as empty text
  int ColumnType(int aCol) const;

  sqlite3_stmt* Handle() const { return fStmt; }

private:
  void Check(int aRc) const;

  sqlite3* fDB = nullptr;
  sqlite3_stmt* fStmt = nullptr;
};

// One connection to a database file; closed by its destructor. A connection
// is used by one thread at a time (see KeepTo).
class TSQLiteConnection {
public:
  enum class TOpenMode {
    ReadWriteCreate,  // the program's connections: created when missing
    ReadWrite,        // an existing database only (a hot journal's rollback)
    ReadOnly          // probes: never create, never write
  };

  TSQLiteConnection() = default;
  explicit TSQLiteConnection(const QString& aPath, TOpenMode aMode = TOpenMode::ReadWriteCreate) { Open(aPath, aMode); }
  ~TSQLiteConnection();
  TSQLiteConnection(const TSQLiteConnection&) = delete;
  TSQLiteConnection& operator=(const TSQLiteConnection&) = delete;

  // Opens with a page size of 4096 bytes for a new file and a cache of 10000
  // pages, with the database's own code switched off (a report is outside
  // input): its triggers never fire, its views cannot be read, its schema
  // may call only harmless functions, foreign-key actions and extension
  // loading are off, and SQL cannot corrupt the file on purpose (defensive).
  // Throws when the engine refuses one of these settings.
  void Open(const QString& aPath, TOpenMode aMode = TOpenMode::ReadWriteCreate);
  void Close();
  bool IsOpen() const { return fDB != nullptr; }

  void Exec(const char* aSql);
  void Exec(const QByteArray& aSql) { Exec(aSql.constData()); }
  TSQLiteStatement Prepare(const char* aSql) { return TSQLiteStatement(*this, aSql); }

  // A long transaction for tools and tests that write in bulk (the program's
  // own actions use TReportSession::TTransaction): Begin starts a deferred
  // transaction unless one is still active (it is never rolled back: it holds
  // the work so far); Commit marks none open even when the commit itself
  // fails, and the next commit tries again.
  void Begin();
  // Begin with the write lock taken at once (BEGIN IMMEDIATE), for work that
  // will write: another writer is then waited for as long as the busy
  // timeout allows, where a read that turns into a write later is refused at
  // once.
  void BeginImmediate();
  void Commit();
  bool InTransaction() const { return fInTransaction; }

  // Many reads in one read transaction, for the length of the scope: alone,
  // each read would take and give back the file's lock (several system calls
  // each). Begins only where no transaction is open, and never writes.
  class TReadTransaction {
  public:
    explicit TReadTransaction(TSQLiteConnection& aDB);
    ~TReadTransaction();
    TReadTransaction(const TReadTransaction&) = delete;
    TReadTransaction& operator=(const TReadTransaction&) = delete;

  private:
    TSQLiteConnection& fDB;
    bool fBegun = false;
  };

  sqlite3* Handle() const { return fDB; }

  // The thread that may use the connection: any thread, one at a time, until
  // KeepTo names one. From then on a statement made, or an Exec run, on
  // another thread is refused (SQLITE_MISUSE), so that code reaching for a
  // connection that is not its thread's says so at once. TLend hands the
  // connection to a worker while the keeping thread waits for it.
  void KeepTo(QThread* aThread) { fUser = aThread; }
  class TLend {
  public:
    TLend(TSQLiteConnection& aDB, QThread* aWorker) : fDB(aDB), fKeeper(aDB.fUser.exchange(aWorker)) {}
    ~TLend() { fDB.fUser = fKeeper; }
    TLend(const TLend&) = delete;
    TLend& operator=(const TLend&) = delete;

  private:
    TSQLiteConnection& fDB;
    QThread* fKeeper;
  };
  // Throws ESQLiteError (SQLITE_MISUSE) on a thread that may not use the
  // connection now.
  void CheckThread() const;

private:
  sqlite3* fDB = nullptr;
  bool fInTransaction = false;
  std::atomic<QThread*> fUser{nullptr};
};
