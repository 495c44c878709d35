#include "report/ReportProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/NativePath.h"
#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"

namespace ReportProbe {

bool IsUnpackedReport(const QString& aPath) {
  if (HasDatabaseHeader(aPath)) {
    // A database, whatever a read-only look says: a commit cut short by a
    // crash leaves a hot journal, which a read-only connection cannot roll
    // back. A connection that may write rolls it back on its first read, and
    // the last commit comes back. A file that cannot be written keeps it.
    try {
      TSQLiteConnection db(aPath, TSQLiteConnection::TOpenMode::ReadWrite);
      TSQLiteStatement(db, "SELECT COUNT(*) FROM sqlite_master;").Step();
    } catch (const ESQLiteError&) {
      // Cannot be written or is no database after all: the read-only look
      // below decides.
    }
  }
  try {
    TSQLiteConnection db(aPath, TSQLiteConnection::TOpenMode::ReadOnly);
    TSQLiteStatement query = db.Prepare(ReportSchema::ReportVersionQuery);
    query.Step();
    return true;
  } catch (const ESQLiteError& e) {
    // A database that another program holds locked is no packed report: the
    // version query that follows then says "database is locked".
    const int primary = e.Code() & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
  }
}

bool HasDatabaseHeader(const QString& aPath) {
  static const QByteArray kHeader("SQLite format 3\0", 16);
  const int fd = NativePath::Open(aPath, O_RDONLY);
  if (fd < 0) return false;
  QByteArray head(kHeader.size(), '\0');
  const ssize_t got = ::read(fd, head.data(), size_t(head.size()));
  ::close(fd);
  return got == head.size() && head == kHeader;
}

qint64 ReadReportVersion(const QString& aPath) {
  TSQLiteConnection db(aPath, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement query = db.Prepare(ReportSchema::ReportVersionQuery);
  if (!query.Step()) return 0;
  if (query.ColumnType(0) == SQLITE_INTEGER) return query.ColumnInt64(0);
  // Compared as a number, not by the engine's reading of a text as an
  // integer, which takes "1.5" and "1abc" for 1.
  bool whole = false;
  const QString text = query.ColumnText(0).trimmed();
  const qint64 version = text.toLongLong(&whole);
  if (whole) return version;
  bool number = false;
  const double value = text.toDouble(&number);
  const bool integral = number && value == double(qint64(value)) && qAbs(value) < 9.0e15;
  return integral ? qint64(value) : 0;
}

}  // namespace ReportProbe
