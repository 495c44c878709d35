#pragma once

#include <QString>
#include <functional>

#include "report/ReportOpener.h"
#include "report/TSQLiteDatabase.h"

// A report opened for one command as the viewer opens it: readied (unpacked
// in place when packed, version checked, prepared), then the main connection
// with its running transaction. Ticks and comments become durable only
// through Save; a command that fails before it saves leaves the report as it
// found it, since closing without saving rolls the transaction back.
// Destroying the object frees the shared tick helper before the connection
// closes, so the next report gets a fresh one.
class TOpenReport {
public:
  // aVersionChecked is called once the version is known, before the
  // preparation. With aWillWrite the transaction takes the write lock at
  // once, so that another writer is waited for (the busy timeout) instead of
  // refusing the command. Throws ReportOpener::EReportOpenError or
  // ESQLiteError.
  TOpenReport(const QString& aPath, const std::function<void(const ReportOpener::TReadyReport&)>& aVersionChecked,
              bool aWillWrite = false);
  ~TOpenReport();
  TOpenReport(const TOpenReport&) = delete;
  TOpenReport& operator=(const TOpenReport&) = delete;

  TSQLiteConnection& DB() { return fDB; }
  const QString& Path() const { return fPath; }
  const ReportOpener::TReadyReport& Ready() const { return fReady; }

  // The save step of the viewer: commit, then begin the next transaction.
  // Throws ESQLiteError when the commit fails.
  void Save();

private:
  QString fPath;
  ReportOpener::TReadyReport fReady;
  TSQLiteConnection fDB;
};
