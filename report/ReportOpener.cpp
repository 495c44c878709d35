#include "report/ReportOpener.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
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


QString RealReportPath(const QString& aPath) {
  const QFileInfo given(aPath);
  const QString real = given.canonicalFilePath();  // every link followed, to the end
  if (real.isEmpty()) throw EReportOpenError(QStringLiteral("The file does not exist."));
  struct stat status;
  if (::stat(QFile::encodeName(real).constData(), &status) != 0 || !S_ISREG(status.st_mode))
    throw EReportOpenError(QStringLiteral("It is no regular file."));
  // The engine keeps its journal beside the report, named after it.
  if (QFile::encodeName(QFileInfo(real).fileName()).size() + qsizetype(sizeof("-journal") - 1) > NAME_MAX)
    throw EReportOpenError(QStringLiteral("Its name is too long to work on. Give it a shorter name."));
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
  ReportFiles::RemoveStaleLeftovers(QFileInfo(path).absolutePath(),
                                    {QString::fromLatin1(ReportFiles::kUnpackTempPrefix) + QLatin1String(".*")});
  QString error;
  const QString temp = ReportFiles::CreateUnpackTempFile(path, error);
  if (temp.isEmpty()) throw EReportOpenError(error);
  const ReportFiles::TFileLock tempInUse(temp);
  // The unpacked report stays its owner's (and group's); where this process
  // may not give it to them, nothing is changed.
  struct stat owner;
  if (::stat(QFile::encodeName(path).constData(), &owner) != 0 ||
      ::chown(QFile::encodeName(temp).constData(), owner.st_uid, owner.st_gid) != 0) {
    QFile::remove(temp);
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
