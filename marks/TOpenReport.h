#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "marks/TReportSession.h"
#include "report/ReportOpener.h"

// A report opened for one command as the viewer opens it: readied (unpacked
// in place when packed, version checked, prepared), then its session, the
// ticks of earlier versions mended. Each tick or comment of the command is
// one action of the session: stored when it returns, nothing of it when it
// fails. A command that only reads leaves the report as it found it: it sees
// the mended ticks in a transaction that is rolled back when it ends.
class TOpenReport : public TReportSession {
public:
  // aVersionChecked is called once the version is known, before the
  // preparation. aWillWrite: the command stores something (ticks, comments,
  // an export), and the mending is stored at once. Throws
  // ReportOpener::EReportOpenError or ESQLiteError.
  TOpenReport(const QString& aPath, const std::function<void(const ReportOpener::TReadyReport&)>& aVersionChecked,
              bool aWillWrite);

  const ReportOpener::TReadyReport& Ready() const { return fReady; }

private:
  ReportOpener::TReadyReport fReady;
  // What a command that only reads sees; never committed.
  std::unique_ptr<TTransaction> fReadOnly;
};
