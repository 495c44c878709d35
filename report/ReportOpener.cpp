#include "report/ReportOpener.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QFileInfo>

#include "report/ReportFiles.h"
#include "report/ReportInflate.h"
#include "report/ReportPreparer.h"
#include "report/ReportProbe.h"
#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"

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

void InflateFile(const QString& aSource, const QString& aDest, const TInflateProgress& aProgress) {
  QFile source(aSource);
  if (!source.open(QIODevice::ReadOnly)) throw EUnpackError(source.errorString().toStdString());
  QFile dest(aDest);
  if (!dest.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw EUnpackError(dest.errorString().toStdString());
  const qint64 total = source.size();
  try {
    TWholeWriter writer(dest);
    InflateReport(source, writer, [&](qint64 aRead) {
      if (aProgress) aProgress(aRead, total);
    });
    if (!dest.flush()) throw EUnpackError(dest.errorString().toStdString());
    dest.close();
    if (dest.error() != QFileDevice::NoError) throw EUnpackError(dest.errorString().toStdString());
  } catch (const EUnpackError&) {
    if (dest.error() == QFileDevice::NoError) throw;
    throw EUnpackWriteError("The unpacked report could not be written: " + dest.errorString().toStdString());
  }
}

namespace {
// An exclusive advisory lock on the packed report for the length of its
// unpack, and what the file was when it was taken. A second opener of the
// same report does not wait on the first: it says the report is busy.
class TUnpackLock {
public:
  explicit TUnpackLock(const QString& aPath) {
    fFd = ::open(QFile::encodeName(aPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fFd < 0) throw EReportOpenError(QString::fromLocal8Bit(std::strerror(errno)));
    if (::flock(fFd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fFd);
      fFd = -1;
      if (error == EWOULDBLOCK) throw EReportOpenError(QString::fromLatin1(BusyUnpackingText));
      throw EReportOpenError(QString::fromLocal8Bit(std::strerror(error)));
    }
    ::fstat(fFd, &fLocked);
  }
  ~TUnpackLock() {
    if (fFd >= 0) ::close(fFd);
  }
  TUnpackLock(const TUnpackLock&) = delete;
  TUnpackLock& operator=(const TUnpackLock&) = delete;

  // Whether aPath still names the locked file, unchanged since it was locked.
  bool StillTheSame(const QString& aPath) const {
    struct stat now;
    if (::stat(QFile::encodeName(aPath).constData(), &now) != 0) return false;
    return now.st_dev == fLocked.st_dev && now.st_ino == fLocked.st_ino && now.st_size == fLocked.st_size &&
           now.st_mtim.tv_sec == fLocked.st_mtim.tv_sec && now.st_mtim.tv_nsec == fLocked.st_mtim.tv_nsec;
  }

private:
  int fFd = -1;
  struct stat fLocked {};
};
}  // namespace

QString RealReportPath(const QString& aPath) {
  const QFileInfo given(aPath);
  const QString real = given.canonicalFilePath();  // every link followed, to the end
  if (real.isEmpty()) throw EReportOpenError(QStringLiteral("The file does not exist."));
  struct stat status;
  if (::stat(QFile::encodeName(real).constData(), &status) != 0 || !S_ISREG(status.st_mode))
    throw EReportOpenError(QStringLiteral("It is no regular file."));
  return real;
}

void UnpackInPlace(const QString& aPath, const TInflateStep& aInflate) {
  // The file itself, once: a chain of links is neither replaced half-way nor
  // read at one end and written at another.
  const QString path = RealReportPath(aPath);
  // A file its owner made read-only stays as it is, also for a user (root)
  // whom the system would let write it.
  if (!(QFile::permissions(path) & QFileDevice::WriteOwner) || !QFileInfo(path).isWritable() ||
      !QFileInfo(QFileInfo(path).absolutePath()).isWritable())
    throw EReportOpenError(QString::fromLatin1(ReadOnlyPackedText));
  const TUnpackLock lock(path);
  // Another opener may have unpacked it since it was looked at: nothing to do.
  if (ReportProbe::HasDatabaseHeader(path) && ReportProbe::IsUnpackedReport(path)) return;
  QString error;
  const QString temp = ReportFiles::CreateUnpackTempFile(path, error);
  if (temp.isEmpty()) throw EReportOpenError(error);
  try {
    if (aInflate)
      aInflate(path, temp);
    else
      InflateFile(path, temp);
    // What comes out must be a report before it takes the original's place.
    TSQLiteConnection unpacked(temp, TSQLiteConnection::TOpenMode::ReadOnly);
    TSQLiteStatement(unpacked, ReportSchema::DriveTableColumnsProbe).Finalize();
  } catch (const ESQLiteError& e) {
    QFile::remove(temp);
    throw EReportOpenError(QStringLiteral("The report file holds no report: ") + e.Text());
  } catch (const std::exception& e) {
    QFile::remove(temp);
    throw EReportOpenError(QString::fromUtf8(e.what()));
  } catch (...) {
    QFile::remove(temp);
    throw EReportOpenError(QString());
  }
  // A program that took no lock may have written the report meanwhile: its
  // work is not replaced by what was unpacked before.
  if (!lock.StillTheSame(path)) {
    QFile::remove(temp);
    throw EReportOpenError(QString::fromLatin1(ChangedWhileUnpackingText));
  }
  // Removes the temporary file itself when it fails.
  if (!ReportFiles::ReplaceFileAtomically(temp, path, error)) throw EReportOpenError(error);
}

TReadyReport ReadyReport(const QString& aPath, const TOpenSteps& aSteps) {
  TReadyReport ready;
  RealReportPath(aPath);  // refuses what is missing or no regular file before anything reads it
  if (!ReportProbe::IsUnpackedReport(aPath)) {
    UnpackInPlace(aPath, aSteps.inflate);
    ready.unpacked = true;
  }
  ready.version = ReportProbe::ReadReportVersion(aPath);
  if (aSteps.versionChecked) aSteps.versionChecked(ready);
  TSQLiteConnection db(aPath);
  ReportPreparer::Prepare(db, aSteps.preparing);
  return ready;
}

}  // namespace ReportOpener
