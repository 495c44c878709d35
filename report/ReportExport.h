#pragma once

#include <QString>

class TSQLiteConnection;

// The export file: a small database beside the report with a copy of its
// ticks and comments (check_and_comment_map) and its information items.
namespace ReportExport {

// The export path of a report: its file name with the extension replaced by
// "_Export.roa" (disk1.orcarep -> disk1_Export.roa; a name without an
// extension gets the suffix appended), in the report's folder.
QString ExportPathFor(const QString& aReportPath);
// The folder that holds aPath.
QString ContainingFolder(const QString& aPath);

// Creates the export file at aExportPath from aSource. The file is written
// beside it under a temporary name and renamed over aExportPath only after
// its commit succeeded, so a failure leaves any previous export as it was.
// Throws ESQLiteError or std::runtime_error with the reason.
void ExportMarks(const QString& aExportPath, TSQLiteConnection& aSource);

// The steps of ExportMarks, on a connection of the new file.
// CreateExportBase attaches the report at aSourcePath as "source" before it
// begins the transaction; CopyMarksToExport copies its rows inside the engine.
void CreateExportBase(TSQLiteConnection& aExport, const QString& aPath, const QString& aSourcePath);
void CopyMarksToExport(TSQLiteConnection& aExport);
void CloseExportBase(TSQLiteConnection& aExport);

}  // namespace ReportExport
