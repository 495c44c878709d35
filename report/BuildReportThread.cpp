#include "report/BuildReportThread.h"

#include <stdexcept>

#include "report/ReportExport.h"
#include "report/TSQLiteDatabase.h"

BuildReportThread::BuildReportThread(TWaitStatus* aWaitForm, const QString& aDBName, const QString& aExpName)
    : TWorkerThread(aWaitForm), fDBName(aDBName), fExpName(aExpName) {}

void BuildReportThread::Execute() {
  if (fDBName.isEmpty()) throw std::runtime_error("No report is open");
  TSQLiteConnection source(fDBName);
  source.Exec("BEGIN DEFERRED TRANSACTION;");
  try {
    ReportExport::ExportMarks(fExpName, source);
  } catch (...) {
    try {
      source.Exec("COMMIT;");
    } catch (const ESQLiteError&) {
      // The export's error is the one to report; the read transaction ends
      // with the connection all the same.
    }
    throw;
  }
  source.Exec("COMMIT;");
}
