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
  } catch (const ESQLiteError&) {
    return false;
  }
}

qint64 ReadReportVersion(const QString& aPath) {
  TSQLiteConnection db(aPath, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement query = db.Prepare(ReportSchema::ReportVersionQuery);
  return query.Step() ? query.ColumnInt64(0) : 0;
}

}  // namespace ReportProbe
