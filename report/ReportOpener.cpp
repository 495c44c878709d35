#include "report/ReportOpener.h"

#include <QFile>

#include "report/ReportFiles.h"
#include "report/ReportInflate.h"
#include "report/ReportPreparer.h"
#include "report/ReportProbe.h"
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

void UnpackInPlace(const QString& aPath, const TInflateStep& aInflate) {
  QString error;
  const QString temp = ReportFiles::CreateUnpackTempFile(aPath, error);
  if (temp.isEmpty()) throw EReportOpenError(error);
  try {
    if (aInflate)
      aInflate(aPath, temp);
    else
      InflateFile(aPath, temp);
  } catch (const std::exception& e) {
    QFile::remove(temp);
    throw EReportOpenError(QString::fromUtf8(e.what()));
  } catch (...) {
    QFile::remove(temp);
    throw EReportOpenError(QString());
  }
  // Removes the temporary file itself when it fails.
  if (!ReportFiles::ReplaceFileAtomically(temp, aPath, error)) throw EReportOpenError(error);
}

TReadyReport ReadyReport(const QString& aPath, const TOpenSteps& aSteps) {
  TReadyReport ready;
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
