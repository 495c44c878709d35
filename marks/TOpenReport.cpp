#include "marks/TOpenReport.h"

#include "marks/CheckStore.h"

namespace {
ReportOpener::TReadyReport Readied(const QString& aPath,
                                   const std::function<void(const ReportOpener::TReadyReport&)>& aVersionChecked) {
  ReportOpener::TOpenSteps steps;
  steps.versionChecked = aVersionChecked;
  return ReportOpener::ReadyReport(aPath, steps);
}
}  // namespace

TOpenReport::TOpenReport(const QString& aPath,
                         const std::function<void(const ReportOpener::TReadyReport&)>& aVersionChecked, bool aWillWrite)
    : fReady(Readied(aPath, aVersionChecked)) {
  Open(aPath);
  if (!aWillWrite) fReadOnly = std::make_unique<TTransaction>(*this, TTransaction::TLock::Deferred);
  MendStoredChecks(*this);  // as the viewer does when it opens a report
}
