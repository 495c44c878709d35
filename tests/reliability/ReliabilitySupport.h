#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

// Helpers of the reliability tests: hang detection, database checks and a
// small disk of its own for the full-disk and read-only cases.

// Ends the test program with a message naming aWhat when it is still alive
// after aLimit: a hang then shows which case hung instead of running into
// CTest's timeout. Disarmed by its destructor.
class TWatchdog {
public:
  TWatchdog(std::string aWhat, std::chrono::seconds aLimit);
  ~TWatchdog();
  TWatchdog(const TWatchdog&) = delete;
  TWatchdog& operator=(const TWatchdog&) = delete;

private:
  std::mutex fMutex;
  std::condition_variable fDone;
  bool fFinished = false;
  std::thread fThread;
};

// "ok", or the first line PRAGMA integrity_check reports; the error text when
// the file cannot be opened as a database. Opens the file read-write, so a
// hot journal left by a killed writer is rolled back first, as the viewer
// would do.
QString IntegrityCheck(const QString& aPath);

// Every row of a query (read-only), one line per row, each value readable
// with its type (NULL, a number, 'text' percent-encoded, x'blob'): equal dumps
// mean equal contents. Empty when the query fails.
std::string DumpQuery(const QString& aPath, const QByteArray& aSql);
// DumpQuery of every row of aTable in rowid order.
std::string DumpTable(const QString& aPath, const QString& aTable);

// The report's check_and_comment_map and information as the export must hold
// them (NULL numbers as 0, information values as text), and the export's own.
inline constexpr const char* kMarksAsExported =
    "SELECT id, comment, IFNULL(checked, 0), IFNULL(fileID, 0), IFNULL(id_parent, 0), IFNULL(flag, 0), "
    "IFNULL(checkForFolder, 0) FROM check_and_comment_map ORDER BY id;";
inline constexpr const char* kItemsAsExported =
    "SELECT IFNULL(CAST(field_Name AS TEXT), ''), IFNULL(CAST(value AS TEXT), '') FROM information ORDER BY rowid;";
inline constexpr const char* kExportedMarks = "SELECT * FROM check_and_comment_map ORDER BY id;";
inline constexpr const char* kExportedItems = "SELECT field_Name, value FROM information ORDER BY rowid;";

// One integer from a query on a database (read-only); aFallback when the
// query fails or gives no row.
qint64 QueryInt(const QString& aPath, const char* aSql, qint64 aFallback = -999);

// A tmpfs of aBytes mounted on the folder aMountPoint (created when missing)
// for the cases that need a full or a read-only disk. Mounting needs the
// right to mount (root in the test containers); Mounted() tells whether it
// worked and Reason() why not. Unmounted (lazily) by the destructor.
class TSmallDisk {
public:
  TSmallDisk(const QString& aMountPoint, qint64 aBytes);
  ~TSmallDisk();
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  bool Mounted() const { return fMounted; }
  const QString& Reason() const { return fReason; }
  QString Path(const QString& aName) const;
  // Makes the file system read-only (true) or writable again; false on failure.
  bool SetReadOnly(bool aReadOnly);
  // Fills the disk with a filler file so that about aFree bytes stay free.
  bool LeaveFree(qint64 aFree);
  // Frees the space the filler took.
  void RemoveFiller();

private:
  QString fMountPoint;
  qint64 fBytes;
  bool fMounted = false;
  QString fReason;
};

// A folder that can be made read-only for everyone, root included: as root,
// a small tmpfs remounted read-only; otherwise by permissions (0555 on the
// folder, 0444 on its files). Usable() is false, with Reason(), when neither
// works. Writable again when it goes.
class TReadOnlyFolder {
public:
  explicit TReadOnlyFolder(const QString& aPath);
  ~TReadOnlyFolder();
  TReadOnlyFolder(const TReadOnlyFolder&) = delete;
  TReadOnlyFolder& operator=(const TReadOnlyFolder&) = delete;

  bool Usable() const { return fUsable; }
  const QString& Reason() const { return fReason; }
  QString Path(const QString& aName) const;
  // From now on nothing in the folder can be created, changed or removed.
  bool Protect();
  void Unprotect();

private:
  QString fPath;
  std::unique_ptr<TSmallDisk> fDisk;
  bool fUsable = false;
  bool fProtected = false;
  QString fReason;
};
