#include "report/ReportProbe.h"

#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"

namespace ReportProbe {

bool IsUnpackedReport(const QString& aPath) {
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

qint64 ReadReportVersion(const QString& aPath) {
  TSQLiteConnection db(aPath, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement query = db.Prepare(ReportSchema::ReportVersionQuery);
  return query.Step() ? query.ColumnInt64(0) : 0;
}

}  // namespace ReportProbe
