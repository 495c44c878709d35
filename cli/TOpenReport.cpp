#include "cli/TOpenReport.h"

#include "marks/CheckStore.h"

TOpenReport::TOpenReport(const QString& aPath,
                         const std::function<void(const ReportOpener::TReadyReport&)>& aVersionChecked,
                         bool aWillWrite)
    : fPath(aPath) {
  ReportOpener::TOpenSteps steps;
  steps.versionChecked = aVersionChecked;
  fReady = ReportOpener::ReadyReport(fPath, steps);
  fDB.Open(fPath);
  if (aWillWrite)
    fDB.BeginImmediate();
  else
    fDB.Begin();
  try {
    MendStoredChecks(fDB);  // as the viewer does when it opens a report
  } catch (...) {
    FreeCheckHelper();
    throw;
  }
}

TOpenReport::~TOpenReport() {
  FreeCheckHelper();
  try {
    if (fDB.IsOpen() && !sqlite3_get_autocommit(fDB.Handle())) fDB.Exec("ROLLBACK;");
  } catch (...) {
  }
  fDB.Close();
}

void TOpenReport::Save() {
  fDB.Commit();
  fDB.Begin();
}
