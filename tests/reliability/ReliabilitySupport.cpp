#include "tests/reliability/ReliabilitySupport.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// ---- TWatchdog -------------------------------------------------------------

TWatchdog::TWatchdog(std::string aWhat, std::chrono::seconds aLimit) {
  fThread = std::thread([this, what = std::move(aWhat), aLimit] {
    std::unique_lock lock(fMutex);
    if (fDone.wait_for(lock, aLimit, [this] { return fFinished; })) return;
    std::fprintf(stderr, "HANG: \"%s\" did not end within %lld s\n", what.c_str(), (long long)aLimit.count());
    std::fflush(stderr);
    std::_Exit(97);
  });
}

TWatchdog::~TWatchdog() {
  {
    std::lock_guard lock(fMutex);
    fFinished = true;
  }
  fDone.notify_all();
  fThread.join();
}

// ---- database checks -------------------------------------------------------

namespace {
// A raw connection that never creates a file.
struct TRawDb {
  sqlite3* db = nullptr;
  int rc = SQLITE_OK;
  TRawDb(const QString& aPath, int aFlags) {
    rc = sqlite3_open_v2(QFile::encodeName(aPath).constData(), &db, aFlags, nullptr);
    if (db) sqlite3_busy_timeout(db, 2000);
  }
  ~TRawDb() { sqlite3_close_v2(db); }
  QString Error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)); }
};
}  // namespace

QString IntegrityCheck(const QString& aPath) {
  if (!QFile::exists(aPath)) return QStringLiteral("no such file");
  TRawDb raw(aPath, SQLITE_OPEN_READWRITE);
  if (raw.rc != SQLITE_OK) return raw.Error();
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(raw.db, "PRAGMA integrity_check;", -1, &check, nullptr) != SQLITE_OK) return raw.Error();
  QString result;
  const int rc = sqlite3_step(check);
  if (rc == SQLITE_ROW)
    result = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)));
  else
    result = raw.Error();
  sqlite3_finalize(check);
  return result;
}

std::string DumpQuery(const QString& aPath, const QByteArray& aSql) {
  TRawDb raw(aPath, SQLITE_OPEN_READONLY);
  if (raw.rc != SQLITE_OK) return {};
  sqlite3_stmt* rows = nullptr;
  if (sqlite3_prepare_v2(raw.db, aSql.constData(), -1, &rows, nullptr) != SQLITE_OK) return {};
  QByteArray dump;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
    for (int c = 0; c < sqlite3_column_count(rows); ++c) {
      if (c > 0) dump += '|';
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(rows, c));
      const QByteArray value = bytes ? QByteArray(bytes, sqlite3_column_bytes(rows, c)) : QByteArray();
      switch (sqlite3_column_type(rows, c)) {
        case SQLITE_NULL:
          dump += "NULL";
          break;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
          dump += value;
          break;
        case SQLITE_TEXT:
          dump += "'" + value.toPercentEncoding(" .-_*%()[]/:;,!?") + "'";
          break;
        default:
          dump += "x'" + value.toHex() + "'";
      }
    }
    dump += '\n';
  }
  sqlite3_finalize(rows);
  return rc == SQLITE_DONE ? dump.toStdString() : std::string();
}

std::string DumpTable(const QString& aPath, const QString& aTable) {
  return DumpQuery(aPath, "SELECT * FROM \"" + aTable.toUtf8() + "\" ORDER BY rowid;");
}

qint64 QueryInt(const QString& aPath, const char* aSql, qint64 aFallback) {
  TRawDb raw(aPath, SQLITE_OPEN_READONLY);
  if (raw.rc != SQLITE_OK) return aFallback;
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(raw.db, aSql, -1, &query, nullptr) != SQLITE_OK) return aFallback;
  const qint64 value = sqlite3_step(query) == SQLITE_ROW ? sqlite3_column_int64(query, 0) : aFallback;
  sqlite3_finalize(query);
  return value;
}

// ---- TSmallDisk --------------------------------------------------------------

TSmallDisk::TSmallDisk(const QString& aMountPoint, qint64 aBytes) : fMountPoint(aMountPoint), fBytes(aBytes) {
  QDir().mkpath(fMountPoint);
  const QByteArray options = "size=" + QByteArray::number(aBytes) + ",mode=0777";
  if (::mount("tmpfs", QFile::encodeName(fMountPoint).constData(), "tmpfs", 0, options.constData()) == 0) {
    fMounted = true;
  } else {
    fReason =
        QStringLiteral("cannot mount a small tmpfs (needs root): ") + QString::fromLocal8Bit(std::strerror(errno));
  }
}

TSmallDisk::~TSmallDisk() {
  if (fMounted) ::umount2(QFile::encodeName(fMountPoint).constData(), MNT_DETACH);
}

QString TSmallDisk::Path(const QString& aName) const { return QDir(fMountPoint).filePath(aName); }

bool TSmallDisk::SetReadOnly(bool aReadOnly) {
  if (!fMounted) return false;
  const QByteArray options = "size=" + QByteArray::number(fBytes) + ",mode=0777";
  const unsigned long flags = MS_REMOUNT | (aReadOnly ? MS_RDONLY : 0);
  return ::mount("tmpfs", QFile::encodeName(fMountPoint).constData(), "tmpfs", flags, options.constData()) == 0;
}

bool TSmallDisk::LeaveFree(qint64 aFree) {
  const QByteArray filler = QFile::encodeName(Path(QStringLiteral("filler")));
  const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<char> chunk(4096, 'f');
  qint64 written = 0;
  for (;;) {
    const ssize_t n = ::write(fd, chunk.data(), chunk.size());
    if (n <= 0) break;
    written += n;
  }
  // Full now: give back what should stay free, in whole pages.
  const qint64 keep = written - ((aFree + 4095) / 4096) * 4096;
  const bool ok = keep >= 0 && ::ftruncate(fd, keep) == 0;
  ::close(fd);
  return ok;
}

void TSmallDisk::RemoveFiller() { QFile::remove(Path(QStringLiteral("filler"))); }

// ---- TReadOnlyFolder -----------------------------------------------------------

TReadOnlyFolder::TReadOnlyFolder(const QString& aPath) : fPath(aPath) {
  QDir().mkpath(fPath);
  if (::geteuid() != 0) {
    fUsable = true;  // permissions hold for an ordinary user
    return;
  }
  fDisk = std::make_unique<TSmallDisk>(fPath, 16 * 1024 * 1024);
  fUsable = fDisk->Mounted();
  if (!fUsable) fReason = QStringLiteral("root ignores permissions and ") + fDisk->Reason();
}

TReadOnlyFolder::~TReadOnlyFolder() { Unprotect(); }

QString TReadOnlyFolder::Path(const QString& aName) const { return QDir(fPath).filePath(aName); }

bool TReadOnlyFolder::Protect() {
  if (fDisk) {
    fProtected = fDisk->SetReadOnly(true);
    return fProtected;
  }
  for (const QString& name : QDir(fPath).entryList(QDir::Files | QDir::Hidden))
    QFile::setPermissions(Path(name), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
  fProtected = QFile::setPermissions(fPath, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
  return fProtected;
}

void TReadOnlyFolder::Unprotect() {
  if (!fProtected) return;
  fProtected = false;
  if (fDisk) {
    fDisk->SetReadOnly(false);
    return;
  }
  QFile::setPermissions(fPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  for (const QString& name : QDir(fPath).entryList(QDir::Files | QDir::Hidden))
    QFile::setPermissions(Path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
