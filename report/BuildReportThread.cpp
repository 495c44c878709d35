#include "report/BuildReportThread.h"

#include <stdexcept>

#include "report/ReportExport.h"
#include "report/TSQLiteDatabase.h"

BuildReportThread::BuildReportThread(TWaitStatus* aWaitForm, QObject* aMainForm, const QString& aDBName,
                                     const QString& aExpName, QString* aError)
    : TWorkerThread(aWaitForm), fMainForm(aMainForm), fDBName(aDBName), fExpName(aExpName), fError(aError) {
  if (fError) fError->clear();
}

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

void BuildReportThread::Finished() {
  if (fError) *fError = ErrorText();
}
