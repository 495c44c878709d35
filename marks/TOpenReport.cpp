#include "marks/TOpenReport.h"

#include "marks/CheckStore.h"

TOpenReport::TOpenReport(const QString& aPath, const ReportOpener::TOpenSteps& aSteps, bool aWillWrite)
    : fReady(ReportOpener::ReadyReport(aPath, aSteps)) {
  if (aWillWrite) {
    // Reading a big tick table takes a moment: a step of its own.
    aSteps.Run(ReportOpener::TOpenStep::Mend, [&aPath](TWaitStatus*) {
      TReportSession mending(aPath);
      MendStoredChecks(mending);
    });
    Open(aPath);
    return;
  }
  Open(aPath);
  fReadOnly = std::make_unique<TTransaction>(*this, TTransaction::TLock::Deferred);
  MendStoredChecks(*this);
}
