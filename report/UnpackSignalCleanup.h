#pragma once

#include <QString>

// Removes the temporary file of the unpack running now when the process is
// told to end (SIGTERM, SIGHUP, SIGINT), so that a stopped unpack leaves
// nothing beside the report, in every program that unpacks (the viewer too).
// UnpackInPlace marks its temporary file for as long as it exists (TArmed).
// The handler only removes that one name and ends the process by the
// signal's default action: it is async-signal-safe.
namespace UnpackSignalCleanup {

// Takes over those of the three signals that still have their default
// action, which ends the process: a signal the process ignores (a program
// started by nohup) stays ignored, and one a program handles itself stays
// its own. Called by TArmed; safe to call again.
void InstallHandlers();

// Marks aPath as the file to remove on those signals until the object ends,
// and installs the handlers. One at a time per process (one unpack runs at
// a time).
class TArmed {
public:
  explicit TArmed(const QString& aPath);
  ~TArmed();
  TArmed(const TArmed&) = delete;
  TArmed& operator=(const TArmed&) = delete;
};

}  // namespace UnpackSignalCleanup
