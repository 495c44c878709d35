#include "report/ReportFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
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

TFileLock::TFileLock(const QString& aPath) {
  fFd = ::open(QFile::encodeName(aPath).constData(), O_RDONLY | O_CLOEXEC);
  if (fFd < 0) {
    fError = errno;
    return;
  }
  if (::flock(fFd, LOCK_EX | LOCK_NB) != 0) {
    fError = errno;
    return;
  }
  fLocked = ::fstat(fFd, &fStatus) == 0;
  if (!fLocked) fError = errno;
}

TFileLock::~TFileLock() {
  if (fFd >= 0) ::close(fFd);
}

bool TFileLock::StillTheSame(const QString& aPath) const {
  struct stat now;
  if (!fLocked || ::stat(QFile::encodeName(aPath).constData(), &now) != 0) return false;
  return now.st_dev == fStatus.st_dev && now.st_ino == fStatus.st_ino && now.st_size == fStatus.st_size &&
         now.st_mtim.tv_sec == fStatus.st_mtim.tv_sec && now.st_mtim.tv_nsec == fStatus.st_mtim.tv_nsec;
}

namespace {
// When this process started, near enough: before any file it writes.
const QDateTime kProcessStart = QDateTime::currentDateTimeUtc();
}  // namespace

void RemoveStaleLeftovers(const QString& aFolder, const QStringList& aPatterns) {
  const QDir folder(aFolder);
  for (const QFileInfo& file : folder.entryInfoList(aPatterns, QDir::Files | QDir::Hidden | QDir::System)) {
    if (file.isSymLink() || file.fileName().endsWith(QLatin1String("-journal"))) continue;
    if (file.lastModified().toUTC() >= kProcessStart) continue;
    {
      const TFileLock lock(file.absoluteFilePath());
      if (!lock.Locked() || !QFile::remove(file.absoluteFilePath())) continue;
    }
    QFile::remove(file.absoluteFilePath() + QLatin1String("-journal"));
  }
}

unsigned NewFileMode() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
      if (!line.startsWith("Umask:")) continue;
      bool ok = false;
      const unsigned mask = line.mid(6).trimmed().toUInt(&ok, 8);
      if (ok) return 0666u & ~mask;
    }
  }
  return 0644u;
}

}  // namespace ReportFiles
