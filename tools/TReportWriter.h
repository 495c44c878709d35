#pragma once

#include <QString>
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
};

// Writes a report database the way the recovery tool delivers it: the drive
// table (with one column the viewer does not read) and the information table.
// Used by kestrel-make-report, the tests and the benchmarks.
class TReportWriter {
public:
  // Creates aPath anew (an existing file is replaced) and opens a transaction.
  explicit TReportWriter(const QString& aPath, bool aWithInformation = true);
  ~TReportWriter();

  void AddInformation(const QString& aName, const QString& aValue);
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
// aLevel is a zlib compression level (0 gives stored blocks). Throws std::runtime_error.
void PackReportFile(const QString& aSource, const QString& aDest, int aLevel = 6);
