#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "report/TSQLiteDatabase.h"

// One row of the drive table as the recovery tool writes it.
struct TReportRow {
  qint64 id = 0;
  qint64 parent = -1;
  bool isFolder = false;
  bool isDeleted = false;
  QString name;
  qint64 size = 0;
  qint64 attr = 0;
  QString created = QStringLiteral("2015-05-12 10:20:30");
  QString updated = QStringLiteral("2015-05-12 10:20:30");
  QString accessed = QStringLiteral("2015-05-12 10:20:30");
  qint64 flags = 0;
  std::optional<qint64> childrenSize;  // folders: total size of the contents

  bool operator==(const TReportRow&) const = default;
};

// Receives generated rows one at a time; it may change the row it is given.
using TRowSink = std::function<void(TReportRow&)>;

// Writes a report database the way the recovery tool delivers it: the drive
// table (with one column the viewer does not read) and the information table.
// Used by kestrel-make-report, the tests and the benchmarks.
//
// Everything goes into one transaction through prepared statements; the file
// is written without a journal on disk and without syncs, since a half-written
// report is worthless anyway. Millions of rows take seconds.
class TReportWriter {
public:
  // Creates aPath anew (an existing file is replaced) and opens a transaction.
  explicit TReportWriter(const QString& aPath, bool aWithInformation = true);
  // Without Finish, the rows written so far are discarded.
  ~TReportWriter();

  void AddInformation(const QString& aName, const QString& aValue);
  // The value is stored as an integer, as the recovery tool stores numbers.
  void AddInformation(const QString& aName, qint64 aValue);
  void AddEntry(const TReportRow& aRow);
  // Commits and closes; the writer cannot be used afterwards.
  void Finish();

  // For cases that need rows no well-formed report has.
  TSQLiteConnection& DB() { return fDB; }

private:
  TSQLiteConnection fDB;
  TSQLiteStatement fInsertEntry;
  TSQLiteStatement fInsertInformation;
};

// Packs aSource into aDest as one zlib stream (RFC 1950), as reports are delivered.
// aLevel is a zlib compression level, 0 to 9 (0 gives stored blocks). Works in
// pieces: memory use does not grow with the file. Throws std::runtime_error and
// then leaves no aDest behind.
void PackReportFile(const QString& aSource, const QString& aDest, int aLevel = 6);
