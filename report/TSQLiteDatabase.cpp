#include "report/TSQLiteDatabase.h"

#include <QStringDecoder>
#include <QThread>
#include <utility>

#include "common/NativePath.h"

namespace {
std::string messageOf(sqlite3* aDB, int aRc) {
  if (aDB) return sqlite3_errmsg(aDB);
  return sqlite3_errstr(aRc);
}
}  // namespace

// ---- statement ------------------------------------------------------------

TSQLiteStatement::TSQLiteStatement(TSQLiteConnection& aDB, const char* aSql) : fDB(aDB.Handle()) {
  if (!fDB) throw ESQLiteError("The database is not open", SQLITE_MISUSE);
  aDB.CheckThread();
  const int rc = sqlite3_prepare_v2(fDB, aSql, -1, &fStmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(fStmt);
    fStmt = nullptr;
    throw ESQLiteError(messageOf(fDB, rc), rc);
  }
  if (!fStmt) throw ESQLiteError("The statement is empty", SQLITE_MISUSE);
}

TSQLiteStatement::~TSQLiteStatement() { Finalize(); }

TSQLiteStatement::TSQLiteStatement(TSQLiteStatement&& aOther) noexcept
    : fDB(std::exchange(aOther.fDB, nullptr)), fStmt(std::exchange(aOther.fStmt, nullptr)) {}

TSQLiteStatement& TSQLiteStatement::operator=(TSQLiteStatement&& aOther) noexcept {
  if (this != &aOther) {
    Finalize();
    fDB = std::exchange(aOther.fDB, nullptr);
    fStmt = std::exchange(aOther.fStmt, nullptr);
  }
  return *this;
}

void TSQLiteStatement::Finalize() {
  if (fStmt) sqlite3_finalize(fStmt);
  fStmt = nullptr;
}

void TSQLiteStatement::Check(int aRc) const {
  if (aRc != SQLITE_OK) throw ESQLiteError(messageOf(fDB, aRc), aRc);
}

void TSQLiteStatement::BindInt64(int aPos, qint64 aValue) { Check(sqlite3_bind_int64(fStmt, aPos, aValue)); }

void TSQLiteStatement::BindText(int aPos, const QString& aValue) { BindUtf8(aPos, aValue.toUtf8()); }

void TSQLiteStatement::BindGivenText(int aPos, const QString& aValue) {
  for (qsizetype i = 0; i < aValue.size(); ++i) {
    const char16_t code = aValue[i].unicode();
    if (QChar::isHighSurrogate(code) && i + 1 < aValue.size() && aValue[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (!QChar::isSurrogate(code)) continue;
    const QString what = code >= 0xDC80 && code <= 0xDCFF
                             ? QStringLiteral("the byte 0x%1, which is no UTF-8").arg(code - 0xDC00, 2, 16)
                             : QStringLiteral("a lone surrogate U+%1").arg(int(code), 4, 16);
    throw ESQLiteError(QStringLiteral("The text holds %1 (character %2): only UTF-8 text can be stored.")
                           .arg(what)
                           .arg(i + 1)
                           .toStdString(),
                       SQLITE_MISMATCH);
  }
  BindText(aPos, aValue);
}

void TSQLiteStatement::BindUtf8(int aPos, const QByteArray& aValue) {
  // An empty text binds an empty string, never NULL.
  Check(sqlite3_bind_text(fStmt, aPos, aValue.constData() ? aValue.constData() : "", int(aValue.size()),
                          SQLITE_TRANSIENT));
}

void TSQLiteStatement::BindNull(int aPos) { Check(sqlite3_bind_null(fStmt, aPos)); }

bool TSQLiteStatement::Step() {
  if (!fStmt) throw ESQLiteError("The statement is not prepared", SQLITE_MISUSE);
  const int rc = sqlite3_step(fStmt);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The error code of sqlite3_step is the generic one; the reset gives the real one.
  const int rcReset = sqlite3_reset(fStmt);
  throw ESQLiteError(messageOf(fDB, rc), rcReset != SQLITE_OK ? rcReset : rc);
}

void TSQLiteStatement::Run() {
  while (Step()) {
  }
}

void TSQLiteStatement::Reset() {
  if (fStmt) sqlite3_reset(fStmt);
}

int TSQLiteStatement::ColumnCount() const { return sqlite3_column_count(fStmt); }

bool TSQLiteStatement::ColumnIsNull(int aCol) const { return sqlite3_column_type(fStmt, aCol) == SQLITE_NULL; }

int TSQLiteStatement::ColumnType(int aCol) const { return sqlite3_column_type(fStmt, aCol); }

qint64 TSQLiteStatement::ColumnInt64(int aCol) const { return sqlite3_column_int64(fStmt, aCol); }

QString TSQLiteStatement::ColumnText(int aCol) const {
  const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(fStmt, aCol));
  if (!utf8) return {};
  // Decoded here rather than by the engine, whose conversion turns the
  // noncharacters U+FFFE and U+FFFF into U+FFFD: a comment comes back as it
  // was typed. Bytes that are no UTF-8 (a damaged report's names) are read as
  // the engine reads them.
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  QString text = decoder(QByteArrayView(utf8, sqlite3_column_bytes(fStmt, aCol)));
  if (!decoder.hasError()) return text;
  const auto* utf16 = static_cast<const char16_t*>(sqlite3_column_text16(fStmt, aCol));
  return utf16 ? QString::fromUtf16(utf16, sqlite3_column_bytes16(fStmt, aCol) / 2) : QString();
}

// ---- connection -----------------------------------------------------------

namespace {
// A report comes from outside: its schema may carry triggers that undo or
// widen what the program writes, views in the place of its tables, and
// expressions that call functions. The program needs none of them, so they
// are switched off on every connection, and so is every way for SQL to
// corrupt the file on purpose or to load code.
bool Harden(sqlite3* aDB) {
  constexpr int kSettings[][2] = {
      {SQLITE_DBCONFIG_DEFENSIVE, 1},   {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}, {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
      {SQLITE_DBCONFIG_ENABLE_VIEW, 0}, {SQLITE_DBCONFIG_ENABLE_FKEY, 0},    {SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
  };
  for (const auto& [option, value] : kSettings) {
    int now = -1;
    if (sqlite3_db_config(aDB, option, value, &now) != SQLITE_OK || now != value) return false;
  }
  return true;
}
}  // namespace

TSQLiteConnection::~TSQLiteConnection() { Close(); }

void TSQLiteConnection::Open(const QString& aPath, TOpenMode aMode) {
  Close();
  const int flags = aMode == TOpenMode::ReadOnly    ? SQLITE_OPEN_READONLY
                    : aMode == TOpenMode::ReadWrite ? SQLITE_OPEN_READWRITE
                                                    : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  // A connection is used by one thread at a time (the wait window's modal
  // loop sees to it), so the engine need not lock it on every call.
  // A path, never a URI: a relative name that begins with "file:" would be
  // read as one.
  const QString path = aPath.isEmpty() || aPath.startsWith(QLatin1Char(':')) ? aPath : NativePath::Absolute(aPath);
  const int rc = sqlite3_open_v2(NativePath::ToBytes(path).constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = messageOf(db, rc);
    sqlite3_close(db);
    throw ESQLiteError(message, rc);
  }
  sqlite3_extended_result_codes(db, 1);
  if (!Harden(db)) {
    const std::string message = messageOf(db, SQLITE_ERROR);
    sqlite3_close(db);
    throw ESQLiteError(message);
  }
  // Another program holding the file briefly is waited for, not reported at once.
  sqlite3_busy_timeout(db, 2000);
  fDB = db;
  fInTransaction = false;
  try {
    if (aMode != TOpenMode::ReadOnly) Exec("PRAGMA page_size = 4096;");
    Exec("PRAGMA cache_size = 10000;");
  } catch (...) {
    Close();
    throw;
  }
}

void TSQLiteConnection::Close() {
  if (!fDB) return;
  // Statements still open keep the connection alive as a zombie until they end.
  sqlite3_close_v2(fDB);
  fDB = nullptr;
  fInTransaction = false;
}

void TSQLiteConnection::CheckThread() const {
  const QThread* user = fUser;
  if (user && user != QThread::currentThread())
    throw ESQLiteError("The database connection is used on a thread that does not hold it", SQLITE_MISUSE);
}

void TSQLiteConnection::Exec(const char* aSql) {
  if (!fDB) throw ESQLiteError("The database is not open", SQLITE_MISUSE);
  CheckThread();
  char* error = nullptr;
  const int rc = sqlite3_exec(fDB, aSql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    std::string message = error ? error : messageOf(fDB, rc);
    sqlite3_free(error);
    throw ESQLiteError(message, rc);
  }
}

void TSQLiteConnection::Begin() {
  if (!fDB) throw ESQLiteError("The database is not open", SQLITE_MISUSE);
  // A transaction that is still active (a failed commit leaves one behind)
  // holds the user's unsaved work: go on inside it instead of rolling it back.
  if (sqlite3_get_autocommit(fDB)) Exec("BEGIN DEFERRED TRANSACTION;");
  fInTransaction = true;
}

void TSQLiteConnection::BeginImmediate() {
  if (!fDB) throw ESQLiteError("The database is not open", SQLITE_MISUSE);
  if (sqlite3_get_autocommit(fDB)) Exec("BEGIN IMMEDIATE TRANSACTION;");
  fInTransaction = true;
}

TSQLiteConnection::TReadTransaction::TReadTransaction(TSQLiteConnection& aDB) : fDB(aDB) {
  if (fDB.fDB && sqlite3_get_autocommit(fDB.fDB)) {
    fDB.Exec("BEGIN DEFERRED TRANSACTION;");
    fBegun = true;
  }
}

TSQLiteConnection::TReadTransaction::~TReadTransaction() {
  // Nothing was written: ending it cannot lose work, and a failure to end it
  // is rolled back.
  if (fBegun && fDB.fDB && !sqlite3_get_autocommit(fDB.fDB) &&
      sqlite3_exec(fDB.fDB, "COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK)
    sqlite3_exec(fDB.fDB, "ROLLBACK;", nullptr, nullptr, nullptr);
}

void TSQLiteConnection::Commit() {
  fInTransaction = false;
  if (fDB && !sqlite3_get_autocommit(fDB)) Exec("COMMIT;");
}
