#pragma once

#include <QString>

// Putting a new file (an unpacked report, an export) in the place of an old
// one without ever risking the old one.
namespace ReportFiles {

// Name prefix of the file an unpack writes before it replaces the report.
inline constexpr const char* kUnpackTempPrefix = "tempOrcaBaseFile";

// Creates a new, empty, uniquely named temporary file beside aReportPath and
// returns its path; on failure returns empty text and sets aError to the
// system's reason.
QString CreateUnpackTempFile(const QString& aReportPath, QString& aError);

// Makes aTempPath durable and renames it over aTargetPath in one atomic step,
// keeping the target's permissions when it is a file that exists. A symbolic
// link at aTargetPath is replaced itself, never followed. On failure the
// target is untouched, the temporary file removed, and aError holds the
// reason.
bool ReplaceFileAtomically(const QString& aTempPath, const QString& aTargetPath, QString& aError);

}  // namespace ReportFiles
