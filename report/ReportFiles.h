#pragma once

#include <sys/stat.h>

#include <QString>
#include <QStringList>
#include <memory>

// Putting a new file (an unpacked report, an export) in the place of an old
// one without ever risking the old one.
namespace ReportFiles {

// Name prefix of the file an unpack writes before it replaces the report.
inline constexpr const char* kUnpackTempPrefix = "tempOrcaBaseFile";
// Name prefix of the file an export writes before it replaces the export
// file. Short and fixed, whatever the export's name: the temporary file and
// its journal ("-journal" more) fit the system's 255 bytes for every export
// name that fits itself.
inline constexpr const char* kExportTempPrefix = "tempKestrelExport";

// Makes aTempPath durable and renames it over aTargetPath in one atomic step,
// keeping the target's permissions when it is a file that exists. A symbolic
// link at aTargetPath is replaced itself, never followed. On failure the
// target is untouched, the temporary file removed, and aError holds the
// reason.
bool ReplaceFileAtomically(const QString& aTempPath, const QString& aTargetPath, QString& aError);

// An exclusive advisory lock (flock) on a file, taken without waiting, held
// as long as the object lives. Those who write a file this program will
// rename or remove later hold one on it, so that a stale leftover can be told
// from a file in use.
class TFileLock {
public:
  // Opens and locks aPath. Locked() tells whether the lock was had; Error()
  // says why not (EWOULDBLOCK: someone else holds it).
  explicit TFileLock(const QString& aPath);
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  bool Locked() const { return fLocked; }
  int Error() const { return fError; }
  // Whether aPath still names the locked file, unchanged since it was locked.
  bool StillTheSame(const QString& aPath) const;

private:
  int fFd = -1;
  bool fLocked = false;
  int fError = 0;
  struct stat fStatus {};
};

// A new, empty, uniquely named file aFolder/aPrefix followed by six random
// characters, readable and writable by its owner only, and locked
// (TFileLock) for as long as the object lives. It is locked before anyone
// can take it for a leftover: a file that RemoveStaleLeftovers took between
// its creation and its lock is given up and another one made.
class TLockedTempFile {
public:
  TLockedTempFile(const QString& aFolder, const QString& aPrefix);
  TLockedTempFile(const TLockedTempFile&) = delete;
  TLockedTempFile& operator=(const TLockedTempFile&) = delete;

  // Empty when no file could be made; Error() says why.
  const QString& Path() const { return fPath; }
  const QString& Error() const { return fError; }

private:
  QString fPath;
  QString fError;
  std::unique_ptr<TFileLock> fLock;
};

// The temporary file of an unpack: beside aReportPath (a rename works only
// within one file system), named kUnpackTempPrefix and a dot.
QString UnpackTempPrefix();

// Removes this program's own leftovers in aFolder: files whose names match
// one of the shell patterns aPatterns and that nobody holds locked
// (TFileLock), whatever their age: those who write such a file lock it from
// its creation on, and a killed process holds no lock. A "-journal" beside
// such a file goes with it. What cannot be removed stays.
void RemoveStaleLeftovers(const QString& aFolder, const QStringList& aPatterns);

// The mode a new file gets from open(2) under the process's umask: 0666
// without the umask's bits (read from /proc, as umask(2) cannot be asked
// without changing it; 0644 when that cannot be read).
unsigned NewFileMode();

}  // namespace ReportFiles
