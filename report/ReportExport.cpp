#include "report/ReportExport.h"

#include <stdexcept>

#include "common/NativePath.h"
#include "report/ReportFiles.h"
#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"

namespace ReportExport {
namespace {
constexpr const char* kAttachSource = "ATTACH DATABASE ? AS source;";
// Every row of the report's table with the same id; a NULL comment stays NULL,
// any other comment is text; NULL numbers become 0 (the engine's conversion of
// a value to an integer or a text, as reading and binding each column did).
constexpr const char* kCopyMarks =
    "INSERT INTO check_and_comment_map (id, comment, checked, fileID, id_parent, flag, checkForFolder) "
    "SELECT id, CAST(comment AS TEXT), CAST(IFNULL(checked, 0) AS INTEGER), CAST(IFNULL(fileID, 0) AS INTEGER), "
    "CAST(IFNULL(id_parent, 0) AS INTEGER), CAST(IFNULL(flag, 0) AS INTEGER), "
    "CAST(IFNULL(checkForFolder, 0) AS INTEGER) FROM source.check_and_comment_map ORDER BY rowid;";
// Every information item, both columns as text, NULL as empty text.
constexpr const char* kCopyInformation =
    "INSERT INTO information (field_Name, value) SELECT CAST(IFNULL(field_Name, '') AS TEXT), "
    "CAST(IFNULL(value, '') AS TEXT) FROM source.information ORDER BY rowid;";

// The file behind the source connection.
QString SourcePath(TSQLiteConnection& aSource) {
  const char* path = sqlite3_db_filename(aSource.Handle(), "main");
  if (!path || !*path) throw std::runtime_error("The report has no file to export from");
  return NativePath::FromBytes(QByteArrayView(path));
}
constexpr const char* kCreateInformation = "CREATE TABLE IF NOT EXISTS information (field_Name TEXT, value);";
}  // namespace

QString ExportPathFor(const QString& aReportPath) {
  QString name = NativePath::FileName(aReportPath);
  const qsizetype dot = name.lastIndexOf(QChar('.'));
  if (dot > 0) name.truncate(dot);
  return NativePath::FolderOf(aReportPath) + QLatin1Char('/') + name + QStringLiteral("_Export.roa");
}

QString ContainingFolder(const QString& aPath) { return NativePath::FolderOf(aPath); }

void CreateExportBase(TSQLiteConnection& aExport, const QString& aPath, const QString& aSourcePath) {
  aExport.Open(aPath);
  aExport.Exec("DROP TABLE IF EXISTS check_and_comment_map;");
  aExport.Exec(kCreateInformation);
  aExport.Exec("DELETE FROM information;");
  aExport.Exec(ReportSchema::CreateCheckAndCommentMap);
  // The report is read through this connection, so that the rows are copied
  // inside the engine (attaching is not possible within a transaction).
  TSQLiteStatement attach = aExport.Prepare(kAttachSource);
  attach.BindUtf8(1, NativePath::ToBytes(aSourcePath));  // a file name: its bytes
  attach.Run();
  aExport.Exec("BEGIN DEFERRED TRANSACTION;");
}

void CopyMarksToExport(TSQLiteConnection& aExport) {
  aExport.Exec(kCopyMarks);
  aExport.Exec(kCopyInformation);
}

void CloseExportBase(TSQLiteConnection& aExport) {
  aExport.Exec("COMMIT;");
  aExport.Close();
}

void ExportMarks(const QString& aExportPath, TSQLiteConnection& aSource) {
  const QString folder = NativePath::FolderOf(aExportPath);
  const QString name = NativePath::FileName(aExportPath);
  // What a killed export left beside it goes (named after the export by
  // earlier versions).
  const QString tempPrefix = QString::fromLatin1(ReportFiles::kExportTempPrefix) + QLatin1Char('.');
  ReportFiles::RemoveStaleLeftovers(
      folder, {tempPrefix + QLatin1String("??????"), NativePath::PatternFor(name) + QLatin1String(".??????")});
  const ReportFiles::TLockedTempFile tempFile(folder, tempPrefix);
  const QString& tempPath = tempFile.Path();
  if (tempPath.isEmpty()) throw std::runtime_error(tempFile.Error().toStdString());
  QString error;
  // A temporary file is its owner's alone; a new export gets the mode any new
  // file gets (an existing one keeps its own when it is replaced).
  if (!NativePath::SetMode(tempPath, ReportFiles::NewFileMode())) {
    error = NativePath::SystemError();
    NativePath::Remove(tempPath);
    throw std::runtime_error(error.toStdString());
  }
  try {
    TSQLiteConnection exportDB;
    CreateExportBase(exportDB, tempPath, SourcePath(aSource));
    CopyMarksToExport(exportDB);
    CloseExportBase(exportDB);
  } catch (...) {
    NativePath::Remove(tempPath);
    throw;
  }
  if (!ReportFiles::ReplaceFileAtomically(tempPath, aExportPath, error)) throw std::runtime_error(error.toStdString());
}

}  // namespace ReportExport
