#include "app/TReportDocument.h"

#include <QThread>

#include "app/TMessages.h"
#include "app/wait/TWaitForm.h"
#include "app/wait/TWaitRunner.h"
#include "common/TJobThread.h"
#include "marks/TOpenReport.h"
#include "report/BuildReportThread.h"
#include "report/ErrorAdvice.h"
#include "report/ReportExport.h"
#include "report/ReportProbe.h"

namespace {
const QString kCanNotOpen = QString::fromLatin1(ReportOpener::CanNotOpenText);
}  // namespace

TReportDocument::TReportDocument(TMessages& aMessages, QWidget* aWindow, TWaitRunner& aWait)
    : fMessages(aMessages), fWindow(aWindow), fWait(aWait) {}

TReportDocument::~TReportDocument() = default;

TReportSession* TReportDocument::Session() const { return fSession.get(); }

void TReportDocument::Error(const QString& aText) { fMessages.Error(fWindow, aText); }

bool TReportDocument::Open(const QString& aPath, const std::function<void()>& aCloseOpen) {
  if (aPath == fPath && fSession) {
    Error(QStringLiteral("Selected report file is already running."));
    return false;
  }
  try {
    // A missing file is named as such; nothing reads a pipe or a folder,
    // which could block for ever.
    ReportOpener::RealReportPath(aPath);
  } catch (const ReportOpener::EReportOpenError& e) {
    CanNotOpen(e.Reason());
    return false;
  }
  TUnpackSeen unpack;
  ReportOpener::TOpenSteps steps = StepsBehindWait(unpack);
  steps.versionChecked = [&](const ReportOpener::TReadyReport& aReady) {
    if (!aReady.VersionMatches()) fMessages.Warning(fWindow, QString::fromLatin1(ReportOpener::VersionMismatchText));
    aCloseOpen();
    fPath = aPath;
  };
  try {
    fSession = std::make_unique<TOpenReport>(aPath, steps, true);
  } catch (const ReportOpener::EReportOpenError& e) {
    TellUnpackFailed(e, unpack);
    return false;
  } catch (const std::exception& e) {
    CanNotOpen(ErrorAdvice::Text(e));
    return false;
  }
  // The window's connection is the UI thread's; a worker gets it only while
  // the window waits for it: the search's workers, which step its statement,
  // and a tick's, whose commit must come from the connection that statement
  // reads on.
  fSession->DB().KeepTo(QThread::currentThread());
  return true;
}

bool TReportDocument::Unpack(const QString& aPath) {
  if (ReportProbe::IsUnpackedReport(aPath)) return true;
  TUnpackSeen unpack;
  try {
    ReportOpener::Unpack(aPath, StepsBehindWait(unpack));
  } catch (const ReportOpener::EReportOpenError& e) {
    TellUnpackFailed(e, unpack);
    return false;
  }
  return true;
}

ReportOpener::TOpenSteps TReportDocument::StepsBehindWait(TUnpackSeen& aSeen) {
  ReportOpener::TOpenSteps steps;
  steps.run = [this, &aSeen](ReportOpener::TOpenStep aStep, const ReportOpener::TStepWork& aWork) {
    RunStep(aStep, aWork, aSeen);
  };
  return steps;
}

void TReportDocument::RunStep(ReportOpener::TOpenStep aStep, const ReportOpener::TStepWork& aWork, TUnpackSeen& aSeen) {
  TWaitForm* wait = fWait.Prepare(ReportOpener::OpenStepText(aStep));
  TJobThread job(wait, [&aWork, wait] { aWork(wait); });
  if (aStep != ReportOpener::TOpenStep::Unpack) {
    fWait.Run(wait, job);
    return;
  }
  aSeen.inflating = true;
  try {
    fWait.Run(wait, job);
  } catch (const ReportOpener::EUnpackWriteError& e) {
    aSeen.writeError = QString::fromUtf8(e.what());
    throw;
  }
  aSeen.inflated = true;
}

void TReportDocument::CanNotOpen(const QString& aReason) {
  Error(aReason.isEmpty() ? kCanNotOpen : kCanNotOpen + QLatin1Char('\r') + aReason);
}

void TReportDocument::TellUnpackFailed(const ReportOpener::EReportOpenError& aError, const TUnpackSeen& aSeen) {
  // The temporary file could not be made, the disk filled up, or the
  // unpacked report could not take the report's place: the system says why,
  // since the user can mend it; else what the unpack found.
  if (!aSeen.writeError.isEmpty())
    CanNotOpen(aSeen.writeError);
  else if (!aError.Reason().isEmpty())
    CanNotOpen(aError.Reason());
  else
    CanNotOpen(QStringLiteral("The file is not a report, or it is damaged."));
}

void TReportDocument::Close() { fSession.reset(); }

std::optional<QString> TReportDocument::Export() {
  if (!fSession) return std::nullopt;
  const QString exportPath = ReportExport::ExportPathFor(fPath);
  TWaitForm* wait = fWait.Prepare(QStringLiteral("Preparing report. Please wait. "));
  BuildReportThread worker(wait, fPath, exportPath);
  try {
    fWait.Run(wait, worker);
  } catch (const std::exception& e) {
    Error(QStringLiteral("The export file could not be written: ") + ErrorAdvice::Text(e));
    return std::nullopt;
  } catch (...) {
    Error(QStringLiteral("An unexcepted error has occured!"));
    return std::nullopt;
  }
  return exportPath;
}
