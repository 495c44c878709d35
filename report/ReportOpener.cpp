#include "report/ReportOpener.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstring>

#include "common/NativePath.h"
#include "common/TWaitStatus.h"
#include "report/ReportFiles.h"
#include "report/ReportInflate.h"
#include "report/ReportPreparer.h"
#include "report/ReportProbe.h"
#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"
#include "report/UnpackSignalCleanup.h"

namespace ReportOpener {
namespace {
// Writes through to a file and retries a short write: the file sets its
// error (a full disk) only when a write fails outright, and a write cut
// short by a full disk succeeds partly first.
class TWholeWriter : public QIODevice {
public:
  explicit TWholeWriter(QFile& aFile) : fFile(aFile) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* aData, qint64 aSize) override {
    qint64 done = 0;
    while (done < aSize) {
      const qint64 written = fFile.write(aData + done, aSize - done);
      if (written <= 0) return done > 0 ? done : -1;
      done += written;
    }
    return done;
  }

private:
  QFile& fFile;
};
}  // namespace

namespace {
// Opens aPath by its bytes for a QFile (which would read the name as UTF-8).
void openFile(QFile& aFile, const QString& aPath, int aFlags, QIODevice::OpenMode aMode) {
  const int fd = NativePath::Open(aPath, aFlags);
  if (fd < 0) throw EUnpackError(NativePath::SystemError().toStdString());
  if (!aFile.open(fd, aMode, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    throw EUnpackError(aFile.errorString().toStdString());
  }
}
}  // namespace

TUnpackLimits LimitsFor(int aFd) {
  TUnpackLimits limits;
  struct statvfs disk;
  if (::fstatvfs(aFd, &disk) != 0) return limits;  // the cap alone; a full disk still fails the write
  limits.keepFree = qMin(kKeepFree, qint64(disk.f_blocks) * qint64(disk.f_frsize) / 16);
  limits.freeRoom = [aFd] {
    struct statvfs now;
    return ::fstatvfs(aFd, &now) == 0 ? qint64(now.f_bavail) * qint64(now.f_frsize) : qint64(0);
  };
  return limits;
}

void InflateFile(const QString& aSource, const QString& aDest, const TInflateProgress& aProgress) {
  QFile source;
  openFile(source, aSource, O_RDONLY, QIODevice::ReadOnly);
  QFile dest;
  openFile(dest, aDest, O_WRONLY | O_TRUNC, QIODevice::WriteOnly);
  const qint64 total = source.size();
  try {
    TWholeWriter writer(dest);
    InflateReport(
        source, writer,
        [&](qint64 aRead) {
          if (aProgress) aProgress(aRead, total);
        },
        LimitsFor(dest.handle()));
    if (!dest.flush()) throw EUnpackError(dest.errorString().toStdString());
    // On the disk before it may replace the report (ReplaceFileAtomically
    // syncs it again, which then finds nothing left to write): the long
    // write-back belongs to the worker, not to the window waiting for it.
    if (::fsync(dest.handle()) != 0)
      throw EUnpackWriteError("The unpacked report could not be written: " + NativePath::SystemError().toStdString());
    dest.close();
    if (dest.error() != QFileDevice::NoError) throw EUnpackError(dest.errorString().toStdString());
  } catch (const EUnpackNoRoom& e) {
    throw EUnpackWriteError(e.what());
  } catch (const EUnpackError&) {
    if (dest.error() == QFileDevice::NoError) throw;
    throw EUnpackWriteError("The unpacked report could not be written: " + dest.errorString().toStdString());
  }
}

QString UnreachableReason(int aError) {
  switch (aError) {
    case ENOENT:
    case ENOTDIR:
      return QStringLiteral("The file does not exist.");
    case ELOOP:
      return QStringLiteral("Its path runs into a loop of symbolic links (or a chain of more than 40 of them).");
    case ENAMETOOLONG:
      return QStringLiteral("Its path is too long: more than 4096 bytes, or a name of more than 255.");
    default:
      return QStringLiteral("It cannot be reached: ") + QString::fromLocal8Bit(std::strerror(aError)) +
             QLatin1Char('.');
  }
}

QString RealReportPath(const QString& aPath) {
  int error = 0;
  QString real = NativePath::Canonical(aPath, &error);  // every link followed, to the end
  if (real.isEmpty()) throw EReportOpenError(UnreachableReason(error));
  struct stat status;
  if (::stat(NativePath::ToBytes(real).constData(), &status) != 0 || !S_ISREG(status.st_mode))
    throw EReportOpenError(QStringLiteral("It is no regular file."));
  // The engine keeps its journal beside the report, named after it.
  if (NativePath::ToBytes(NativePath::FileName(real)).size() + qsizetype(sizeof("-journal") - 1) > NAME_MAX)
    throw EReportOpenError(QStringLiteral("Its name is too long to work on. Give it a shorter name."));
  return real;
}

void UnpackInPlace(const QString& aPath, const TInflateStep& aInflate) {
  // The file itself, once: a chain of links is neither replaced half-way nor
  // read at one end and written at another.
  const QString path = RealReportPath(aPath);
  // A file its owner made read-only stays as it is, also for a user (root)
  // whom the system would let write it.
  if (!(NativePath::Mode(path) & S_IWUSR) || !NativePath::IsWritable(path) ||
      !NativePath::IsWritable(NativePath::FolderOf(path)))
    throw EReportOpenError(QString::fromLatin1(ReadOnlyPackedText));
  // Locked for the length of the unpack: a second opener of the same report
  // does not wait on the first, it says the report is busy.
  const ReportFiles::TFileLock lock(path);
  if (!lock.Locked()) {
    if (lock.Error() == EWOULDBLOCK) throw EReportOpenError(QString::fromLatin1(BusyUnpackingText));
    throw EReportOpenError(QString::fromLocal8Bit(std::strerror(lock.Error())));
  }
  // Another opener may have unpacked it since it was looked at: nothing to do.
  if (ReportProbe::HasDatabaseHeader(path) && ReportProbe::IsUnpackedReport(path)) return;
  // What a killed unpack left beside it goes.
  const QString folder = NativePath::FolderOf(path);
  ReportFiles::RemoveStaleLeftovers(folder, {ReportFiles::UnpackTempPrefix() + QLatin1String("*")});
  // Beside the report: a rename works only within one file system.
  const ReportFiles::TLockedTempFile tempFile(folder, ReportFiles::UnpackTempPrefix());
  const QString& temp = tempFile.Path();
  if (temp.isEmpty()) throw EReportOpenError(tempFile.Error());
  const UnpackSignalCleanup::TArmed removedWhenStopped(temp);
  // The unpacked report stays its owner's (and group's); where this process
  // may not give it to them, nothing is changed. A file system without
  // owners (FAT) has nothing to give.
  struct stat owner;
  if (::stat(NativePath::ToBytes(path).constData(), &owner) != 0 ||
      !NativePath::SetOwner(temp, owner.st_uid, owner.st_gid)) {
    NativePath::Remove(temp);
    throw EReportOpenError(QString::fromLatin1(OtherOwnerText));
  }
  try {
    if (aInflate)
      aInflate(path, temp);
    else
      InflateFile(path, temp);
    // What comes out must be a report before it takes the original's place.
    TSQLiteConnection unpacked(temp, TSQLiteConnection::TOpenMode::ReadOnly);
    TSQLiteStatement(unpacked, ReportSchema::DriveTableColumnsProbe).Finalize();
  } catch (const ESQLiteError& e) {
    NativePath::Remove(temp);
    throw EReportOpenError(QStringLiteral("The report file holds no report: ") + e.Text());
  } catch (const std::exception& e) {
    NativePath::Remove(temp);
    throw EReportOpenError(QString::fromUtf8(e.what()));
  } catch (...) {
    NativePath::Remove(temp);
    throw EReportOpenError(QString());
  }
  // A program that took no lock may have written the report meanwhile: its
  // work is not replaced by what was unpacked before.
  if (!lock.StillTheSame(path)) {
    NativePath::Remove(temp);
    throw EReportOpenError(QString::fromLatin1(ChangedWhileUnpackingText));
  }
  // Removes the temporary file itself when it fails.
  QString error;
  if (!ReportFiles::ReplaceFileAtomically(temp, path, error)) throw EReportOpenError(error);
}

QString OpenStepText(TOpenStep aStep) {
  switch (aStep) {
    case TOpenStep::Unpack:
      return QStringLiteral("Extracting report.");
    case TOpenStep::Prepare:
      return QStringLiteral("Preparing report. Please wait. ");
    case TOpenStep::Mend:
      break;
  }
  return QStringLiteral("Preparing report. Please wait. 100%");
}

void TOpenSteps::Run(TOpenStep aStep, const TStepWork& aWork) const {
  if (run)
    run(aStep, aWork);
  else
    aWork(nullptr);
}

namespace {
void inflateShowing(const TOpenSteps& aSteps, const QString& aSource, const QString& aDest) {
  aSteps.Run(TOpenStep::Unpack, [&](TWaitStatus* aStatus) {
    if (aSteps.inflate) {
      aSteps.inflate(aSource, aDest);
      return;
    }
    InflateFile(aSource, aDest, [aStatus](qint64 aRead, qint64 aTotal) {
      if (aStatus) aStatus->SetProgress(aRead, aTotal);
    });
  });
}

void prepareShowing(const TOpenSteps& aSteps, const QString& aPath) {
  aSteps.Run(TOpenStep::Prepare, [&](TWaitStatus* aStatus) {
    TSQLiteConnection db(aPath);
    ReportPreparer::Prepare(db, [&](int aStep) {
      if (aSteps.preparing) aSteps.preparing(aStep);
      if (!aStatus) return;
      aStatus->SetLabelText(ReportPreparer::StepText(aStep));
      aStatus->SetProgress(aStep, ReportPreparer::kStepCount - 1);
    });
  });
}
}  // namespace

void Unpack(const QString& aPath, const TOpenSteps& aSteps) {
  UnpackInPlace(aPath, [&](const QString& aSource, const QString& aDest) { inflateShowing(aSteps, aSource, aDest); });
}

TReadyReport ReadyReport(const QString& aPath, const TOpenSteps& aSteps) {
  TReadyReport ready;
  RealReportPath(aPath);  // refuses what is missing or no regular file before anything reads it
  if (!ReportProbe::IsUnpackedReport(aPath)) {
    Unpack(aPath, aSteps);
    ready.unpacked = true;
  }
  ready.version = ReportProbe::ReadReportVersion(aPath);
  if (aSteps.versionChecked) aSteps.versionChecked(ready);
  prepareShowing(aSteps, aPath);
  return ready;
}

}  // namespace ReportOpener
