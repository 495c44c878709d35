#pragma once

#include <QString>

// Read-only looks at a report file before it is opened. Neither creates nor
// changes the file.
namespace ReportProbe {

// True when aPath opens as a database whose version query runs (with or
// without a row): an unpacked report; also when the query finds the database
// locked by another program. Any other failure means it is taken as packed.
// A database (by its header) first gets a hot journal that a crash left
// beside it rolled back, where the file may be written: a read-only look
// would fail on it and take the report for packed.
bool IsUnpackedReport(const QString& aPath);

// Whether the file begins as every SQLite database does. A packed report (a
// zlib stream) never does.
bool HasDatabaseHeader(const QString& aPath);

// The report version: the "version" item of information as a whole number
// ("1", " 1", "1.0" or the integer 1 give 1), 0 when the item is missing or
// is no whole number ("1.5", "1abc", "one"), which matches no version.
// Throws ESQLiteError when the file cannot be read as a report.
qint64 ReadReportVersion(const QString& aPath);

}  // namespace ReportProbe
