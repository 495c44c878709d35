#pragma once

#include <QString>
#include <memory>

#include "marks/TReportSession.h"
#include "report/ReportOpener.h"

// A report opened as the viewer and kestrel-report open it, by one pipeline:
// readied (unpacked in place when packed, version checked, prepared:
// ReportOpener::ReadyReport), the ticks of earlier versions mended, then its
// session. Each long step runs through the steps' runner (the viewer's wait
// window). Each tick or comment is one action of the session: stored when
// it returns, nothing of it when it fails. A command that only reads leaves
// the report as it found it: it sees the mended ticks in a transaction that
// is rolled back when it ends.
class TOpenReport : public TReportSession {
public:
  // aWillWrite: ticks, comments or an export will be stored, and the mending
  // is stored at once (on a connection of its own, as a step). Throws
  // ReportOpener::EReportOpenError or ESQLiteError.
  TOpenReport(const QString& aPath, const ReportOpener::TOpenSteps& aSteps, bool aWillWrite);

  const ReportOpener::TReadyReport& Ready() const { return fReady; }

private:
  ReportOpener::TReadyReport fReady;
  // What a command that only reads sees; never committed.
  std::unique_ptr<TTransaction> fReadOnly;
};
