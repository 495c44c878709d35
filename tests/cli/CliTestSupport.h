#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>
#include <vector>

#include "tests/support/TestSupport.h"

// Texts in test messages as text.
inline void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

// What one run of the built kestrel-report gave.
struct TProgramRun {
  int code = -1;
  QString out;
  QString err;

  // The records of TSV output: every line after the header, cut at tabs.
  std::vector<QStringList> Records() const;
  // The header line of TSV output, cut at tabs.
  QStringList Header() const;
  // The lines of the output.
  QStringList Lines() const;
};

// Runs the program with aArgs in aWorkDir (the test's folder when empty) and
// waits for it.
TProgramRun RunReportProgram(const QStringList& aArgs, const QString& aWorkDir = QString());

// One column of records.
QStringList Column(const std::vector<QStringList>& aRecords, int aColumn);

// The IDs of the sample report: a small drive with nested folders, deleted
// files, dates of both stored forms and a folder with two items of one name.
//
//   Photos (1, contents size 10487 KB)      Documents (7)        Dup (11)
//     2019 (4)                                report.doc (8)       same.txt (12)
//       party.jpg (5, deleted, 10 MB)         report.doc.bak (9,   same.txt (13)
//       notes.txt (6)                           deleted)           odd<TAB>name.txt (14)
//     beach.jpg (2, deleted, 2048 bytes)    readme.txt (10)
//     cat.JPG (3, 500 bytes)
namespace Sample {
inline constexpr qint64 Photos = 1, Beach = 2, Cat = 3, Year2019 = 4, Party = 5, Notes = 6, Documents = 7,
                        ReportDoc = 8, ReportBak = 9, Readme = 10, Dup = 11, Same1 = 12, Same2 = 13, OddName = 14;
inline constexpr qint64 PhotosContentsSize = 10487858;
}  // namespace Sample

// Writes the sample report, plain; "version" is aVersion.
void WriteSampleReport(const QString& aPath, const QString& aVersion = QStringLiteral("1"));
// The same, packed as reports are delivered.
void WritePackedSampleReport(const QString& aPath);

// Every row a query gives, each value as its SQLite type and its text, so
// that 1 and "1" differ and NULL stays apart from "".
using TTableRows = std::vector<std::vector<QString>>;
TTableRows ReadRows(const QString& aDatabase, const char* aQuery);
// Every row of check_and_comment_map, all columns, by id.
TTableRows MarkRows(const QString& aDatabase);
