#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "report/ReportOpener.h"

class QWidget;
class TMessages;
class TOpenReport;
class TReportSession;
class TWaitRunner;

// The main window's report: opening it by the pipeline kestrel-report uses
// too (TOpenReport: the long steps behind the wait window), its session,
// closing it, and the export of its ticks and comments. It tells the user
// what went wrong; what the window shows of the report is the window's.
// UI thread only.
class TReportDocument {
public:
  // aWindow: the parent of the messages; aMessages and aWait outlive the document.
  TReportDocument(TMessages& aMessages, QWidget* aWindow, TWaitRunner& aWait);
  ~TReportDocument();
  TReportDocument(const TReportDocument&) = delete;
  TReportDocument& operator=(const TReportDocument&) = delete;

  // Opens the report at aPath: unpacked in place when packed, its version
  // checked (a warning when it is not this program's), prepared for
  // browsing and its ticks mended, each long step behind the wait window.
  // aCloseOpen is called once the new report is unpacked and its version
  // read, before it is prepared: the window closes the open report there
  // (Close). False, and the user told why, when it cannot be opened; a
  // report refused before that point leaves the open one open.
  bool Open(const QString& aPath, const std::function<void()>& aCloseOpen);
  // The session goes: nothing is open.
  void Close();
  // The first step of Open alone: a packed report at aPath is unpacked in
  // place behind the wait window. False (and the user told why) when it
  // could not be.
  bool Unpack(const QString& aPath);

  bool IsOpen() const { return fSession != nullptr; }
  // The open report's session, or none.
  TReportSession* Session() const;
  // The open report's path (or the last one asked for, when it failed).
  const QString& Path() const { return fPath; }

  // Writes the export file beside the report, behind the wait window, from
  // what is stored: its path, or none (and the user told why).
  std::optional<QString> Export();

private:
  // How far the unpack of the report being opened came.
  struct TUnpackSeen {
    bool inflating = false;
    bool inflated = false;
    QString writeError;  // why the unpacked report could not be written
  };
  // The pipeline's hooks: each long step runs behind the wait window.
  ReportOpener::TOpenSteps StepsBehindWait(TUnpackSeen& aSeen);
  void RunStep(ReportOpener::TOpenStep aStep, const ReportOpener::TStepWork& aWork, TUnpackSeen& aSeen);
  // "Can not open report file!", with aReason on a line below it.
  void CanNotOpen(const QString& aReason);
  void TellUnpackFailed(const ReportOpener::EReportOpenError& aError, const TUnpackSeen& aSeen);
  void Error(const QString& aText);

  TMessages& fMessages;
  QWidget* fWindow;
  TWaitRunner& fWait;
  QString fPath;
  std::unique_ptr<TOpenReport> fSession;
};
