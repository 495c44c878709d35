#include "report/ReportFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstdio>

#include "common/NativePath.h"

namespace ReportFiles {
namespace {
using NativePath::SystemError;

bool syncPath(const QString& aPath, int aFlags) {
  const int fd = NativePath::Open(aPath, aFlags);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

QString UnpackTempPrefix() { return QString::fromLatin1(kUnpackTempPrefix) + QLatin1Char('.'); }

TLockedTempFile::TLockedTempFile(const QString& aFolder, const QString& aPrefix) {
  // A cleaner that came between the creation and the lock holds the lock or
  // has removed the name: a later try gets a name of its own.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const QString path = NativePath::CreateTempFile(aFolder, aPrefix, fError);
    if (path.isEmpty()) return;
    auto lock = std::make_unique<TFileLock>(path);
    if (lock->Locked() && lock->StillTheSame(path)) {
      fPath = path;
      fLock = std::move(lock);
      return;
    }
  }
  fError = QStringLiteral("No temporary file could be kept in the folder: another program removes them.");
}

bool ReplaceFileAtomically(const QString& aTempPath, const QString& aTargetPath, QString& aError) {
  // The name itself is replaced, a symbolic link included (never the file it
  // points to, which may lie anywhere); callers that mean a link's file
  // resolve it first.
  const QString target = NativePath::Absolute(aTargetPath);
  struct stat existing;
  if (::lstat(NativePath::ToBytes(target).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
    NativePath::SetMode(aTempPath, existing.st_mode & 07777);
  if (!syncPath(aTempPath, O_RDONLY)) {
    aError = SystemError();
    NativePath::Remove(aTempPath);
    return false;
  }
  if (std::rename(NativePath::ToBytes(aTempPath).constData(), NativePath::ToBytes(target).constData()) != 0) {
    aError = SystemError();
    NativePath::Remove(aTempPath);
    return false;
  }
  syncPath(NativePath::FolderOf(target), O_RDONLY | O_DIRECTORY);
  return true;
}

TFileLock::TFileLock(const QString& aPath) {
  fFd = NativePath::Open(aPath, O_RDONLY);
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
  if (!fLocked || ::stat(NativePath::ToBytes(aPath).constData(), &now) != 0) return false;
  return now.st_dev == fStatus.st_dev && now.st_ino == fStatus.st_ino && now.st_size == fStatus.st_size &&
         now.st_mtim.tv_sec == fStatus.st_mtim.tv_sec && now.st_mtim.tv_nsec == fStatus.st_mtim.tv_nsec;
}

void RemoveStaleLeftovers(const QString& aFolder, const QStringList& aPatterns) {
  for (const QString& file : NativePath::FilesMatching(aFolder, aPatterns)) {
    struct stat status;
    if (::lstat(NativePath::ToBytes(file).constData(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    if (file.endsWith(QLatin1String("-journal"))) continue;
    {
      const TFileLock lock(file);
      if (!lock.Locked() || !NativePath::Remove(file)) continue;
    }
    NativePath::Remove(file + QLatin1String("-journal"));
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
