#pragma once

#include <QString>

// Putting an unpacked report in the place of its packed file without ever
// risking the report.
namespace ReportFiles {

// Name prefix of the file an unpack writes before it replaces the report.
inline constexpr const char* kUnpackTempPrefix = "tempOrcaBaseFile";

// Creates a new, empty, uniquely named temporary file beside aReportPath and
// returns its path; on failure returns empty text and sets aError to the
// system's reason.
QString CreateUnpackTempFile(const QString& aReportPath, QString& aError);

// Makes aTempPath durable and renames it over aReportPath in one atomic step,
// keeping the report's permissions. On failure the report is untouched, the
// temporary file removed, and aError holds the reason.
bool ReplaceReportFile(const QString& aTempPath, const QString& aReportPath, QString& aError);

}  // namespace ReportFiles
