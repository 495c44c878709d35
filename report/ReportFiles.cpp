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
  // Beside the report: a rename works only within one file system.
  QTemporaryFile temp(QFileInfo(aReportPath).absoluteDir().filePath(QString::fromLatin1(kUnpackTempPrefix) + ".XXXXXX"));
  temp.setAutoRemove(false);
  if (!temp.open()) {
    aError = temp.errorString();
    return {};
  }
  return temp.fileName();
}

bool ReplaceFileAtomically(const QString& aTempPath, const QString& aTargetPath, QString& aError) {
  // The name itself is replaced, a symbolic link included (never the file it
  // points to, which may lie anywhere); callers that mean a link's file
  // resolve it first.
  const QFileInfo info(aTargetPath);
  const QString target = info.absoluteFilePath();
  if (info.exists() && !info.isSymLink()) QFile::setPermissions(aTempPath, QFile::permissions(target));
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
