#pragma once

#include <QString>
#include <functional>
#include <stdexcept>
#include <string>

#include "report/ReportInflate.h"

class TWaitStatus;

// The opening sequence of a report without any window: probe, unpack in
// place, version check, preparation. Callers show the messages themselves;
// the texts are the viewer's own. One thread at a time per report file.
namespace ReportOpener {

// The viewer's messages about opening. The carriage return in the version
// warning is its line break.
inline constexpr const char* CanNotOpenText = "Can not open report file!";
inline constexpr const char* VersionMismatchText =
    "Mismatching between version of program and report. \rCompatibillity problems may occur.";

// A packed report that may not be changed: unpacking it would replace it.
inline constexpr const char* ReadOnlyPackedText =
    "The report file is read-only, so it cannot be unpacked. Copy it to a folder where you may write and open the "
    "copy.";

// Another opener is unpacking the same report right now.
inline constexpr const char* BusyUnpackingText =
    "Another program is unpacking this report right now. Try again in a moment.";
// The report was written by another program while it was being unpacked.
inline constexpr const char* ChangedWhileUnpackingText =
    "The report file was changed by another program while it was being unpacked. Open it again.";

// The report belongs to a user (or group) whose file it could not stay.
inline constexpr const char* OtherOwnerText =
    "The report file belongs to another user, and unpacking it would make it yours. Open it as its owner, or "
    "open a copy of it.";

// The report version this program is made for.
inline constexpr qint64 ExpectedVersion = 1;

// A packed report that could not be unpacked. what() is CanNotOpenText;
// Reason() is the system's or the decompressor's reason (possibly empty).
class EReportOpenError : public std::runtime_error {
public:
  explicit EReportOpenError(const QString& aReason) : std::runtime_error(CanNotOpenText), fReason(aReason) {}
  const QString& Reason() const { return fReason; }

private:
  QString fReason;
};

// The unpacked report could not be written (a full disk, a device gone): not
// a damaged report, but something the user can mend. what() carries the
// system's reason.
class EUnpackWriteError : public EUnpackError {
public:
  using EUnpackError::EUnpackError;
};

// aProgress: input bytes read so far and the size of the packed file.
using TInflateProgress = std::function<void(qint64 aRead, qint64 aTotal)>;

// What an unpack leaves free on the disk it writes to: 64 MiB, or a
// sixteenth of a smaller file system.
inline constexpr qint64 kKeepFree = qint64(64) << 20;

// The limits of an unpack into the open file aFd: TUnpackLimits' hard cap,
// and room on its disk that keeps kKeepFree free.
TUnpackLimits LimitsFor(int aFd);

// Inflates the packed report aSource into aDest (emptied first), in pieces,
// within LimitsFor(aDest), and syncs aDest to the disk. Throws EUnpackError
// with the reason; EUnpackWriteError when writing or syncing aDest failed or
// would leave the disk too full.
void InflateFile(const QString& aSource, const QString& aDest, const TInflateProgress& aProgress = {});

// How UnpackInPlace inflates (source, destination); throws on failure. A
// caller with a wait window runs InflateFile on a worker behind it.
using TInflateStep = std::function<void(const QString& aSource, const QString& aDest)>;

// The file a report path stands for, every symbolic link followed to the
// end. Throws EReportOpenError with the reason when there is no such file or
// it is no regular file (a folder, a pipe, a device), which nothing may
// read or wait on.
QString RealReportPath(const QString& aPath);
// Why a path names no file the program can reach, from the system's error
// number of following it (ENOENT, ELOOP, ENAMETOOLONG, EACCES, ...).
QString UnreachableReason(int aError);

// Unpacks the packed report at aPath in place: the file it stands for
// (RealReportPath) is inflated into a new temporary file beside it (aInflate,
// InflateFile when empty) which is renamed over it in one step. A file or
// folder that may not be written is refused first (ReadOnlyPackedText). The
// report is locked for the length of the unpack (a second opener is told it
// is busy), one that another opener has unpacked meanwhile is left as it is,
// what comes out must be a report with its drive table, and it replaces the
// report only if nobody changed the report meanwhile. On any failure the
// report is unchanged, no temporary file is left, and EReportOpenError is
// thrown.
void UnpackInPlace(const QString& aPath, const TInflateStep& aInflate = {});

// What readying a report found.
struct TReadyReport {
  bool unpacked = false;  // the file was packed and has been unpacked in place now
  qint64 version = 0;     // the "version" item; 0 when there is none
  bool VersionMatches() const { return version == ExpectedVersion; }
};

// The long steps of an opening.
enum class TOpenStep {
  Unpack,   // a packed report is inflated
  Prepare,  // what browsing needs is created
  Mend,     // ticks stored by earlier versions are brought to today's meaning
};
// What the wait window says while a step runs.
QString OpenStepText(TOpenStep aStep);

// How a long step runs: aWork, told where to show its progress (nowhere when
// null). A caller with a wait window runs it on a worker behind the window
// and returns once the worker has ended, with its error; without one, it
// runs aWork here.
using TStepWork = std::function<void(TWaitStatus*)>;
using TRunStep = std::function<void(TOpenStep aStep, const TStepWork& aWork)>;

// Optional hooks into the opening.
struct TOpenSteps {
  TRunStep run;          // each long step runs here when empty
  TInflateStep inflate;  // see UnpackInPlace; InflateFile when empty
  // Called after the version check and before the preparation, with the
  // outcome so far (the viewer warns here when the version does not match,
  // and closes the report it had open).
  std::function<void(const TReadyReport&)> versionChecked;
  // Called with each preparation step number (ReportPreparer::StepText).
  std::function<void(int)> preparing;

  // Runs aWork as run says.
  void Run(TOpenStep aStep, const TStepWork& aWork) const;
};

// UnpackInPlace with the inflate run as aSteps say (showing its progress).
void Unpack(const QString& aPath, const TOpenSteps& aSteps);

// Makes the report at aPath ready for a main connection: a file that does
// not open as a report is taken as packed and unpacked in place; the version
// is read; the indexes and the viewer's table are created (on a connection
// of its own, closed again). The unpack and the preparation run through
// aSteps.run, each showing its progress. Throws EReportOpenError when unpacking fails and
// ESQLiteError with the engine's text when the file, unpacked, is still no
// report or cannot be prepared.
TReadyReport ReadyReport(const QString& aPath, const TOpenSteps& aSteps = {});

}  // namespace ReportOpener
