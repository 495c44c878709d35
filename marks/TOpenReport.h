#pragma once

#include <QString>
#include <functional>

#include "marks/TReportSession.h"
#include "report/ReportOpener.h"

// A report opened for one command as the viewer opens it: readied (unpacked
// in place when packed, version checked, prepared), then its session with
// the running transaction, the ticks of earlier versions mended. Ticks and
// comments become durable only through Save; a command that fails before it
// saves leaves the report as it found it, since the session rolls back what
// was not saved.
class TOpenReport : public TReportSession {
public:
  // aVersionChecked is called once the version is known, before the
  // preparation. With aWillWrite the transaction takes the write lock at
  // once, so that another writer is waited for (the busy timeout) instead of
  // refusing the command. Throws ReportOpener::EReportOpenError or
  // ESQLiteError.
  TOpenReport(const QString& aPath, const std::function<void(const ReportOpener::TReadyReport&)>& aVersionChecked,
              bool aWillWrite = false);

  const ReportOpener::TReadyReport& Ready() const { return fReady; }

private:
  ReportOpener::TReadyReport fReady;
};
