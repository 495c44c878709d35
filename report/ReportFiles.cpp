#include "report/ReportFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ReportFiles {
namespace {
QString systemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

bool syncPath(const QString& aPath, int aFlags) {
  const int fd = ::open(QFile::encodeName(aPath).constData(), aFlags);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

QString CreateUnpackTempFile(const QString& aReportPath, QString& aError) {
  // Beside the file the report really is: a report reached through a link in
  // another folder (or on another disk) is replaced there, and a rename works
  // only within one file system.
  const QFileInfo report(aReportPath);
  const QFileInfo target(report.isSymLink() ? report.symLinkTarget() : report.absoluteFilePath());
  QTemporaryFile temp(target.absoluteDir().filePath(QString::fromLatin1(kUnpackTempPrefix) + ".XXXXXX"));
  temp.setAutoRemove(false);
  if (!temp.open()) {
    aError = temp.errorString();
    return {};
  }
  return temp.fileName();
}

bool ReplaceFileAtomically(const QString& aTempPath, const QString& aTargetPath, QString& aError) {
  const QFileInfo report(aTargetPath);
  // A report given through a symbolic link is replaced where it really lies.
  const QString target = report.isSymLink() ? report.symLinkTarget() : report.absoluteFilePath();
  if (report.exists()) QFile::setPermissions(aTempPath, QFile::permissions(target));
  if (!syncPath(aTempPath, O_RDONLY)) {
    aError = systemError();
    QFile::remove(aTempPath);
    return false;
  }
  if (std::rename(QFile::encodeName(aTempPath).constData(), QFile::encodeName(target).constData()) != 0) {
    aError = systemError();
    QFile::remove(aTempPath);
    return false;
  }
  syncPath(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
  return true;
}

}  // namespace ReportFiles
