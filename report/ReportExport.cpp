#include "report/ReportExport.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>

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
  return QString::fromUtf8(path);
}
constexpr const char* kCreateInformation = "CREATE TABLE IF NOT EXISTS information (field_Name TEXT, value);";
}  // namespace

QString ExportPathFor(const QString& aReportPath) {
  const QFileInfo report(aReportPath);
  QString name = report.fileName();
  const qsizetype dot = name.lastIndexOf(QChar('.'));
  if (dot > 0) name.truncate(dot);
  return report.dir().filePath(name + QStringLiteral("_Export.roa"));
}

QString ContainingFolder(const QString& aPath) { return QFileInfo(aPath).absolutePath(); }

void CreateExportBase(TSQLiteConnection& aExport, const QString& aPath, const QString& aSourcePath) {
  aExport.Open(aPath);
  aExport.Exec("DROP TABLE IF EXISTS check_and_comment_map;");
  aExport.Exec(kCreateInformation);
  aExport.Exec("DELETE FROM information;");
  aExport.Exec(ReportSchema::CreateCheckAndCommentMap);
  // The report is read through this connection, so that the rows are copied
  // inside the engine (attaching is not possible within a transaction).
  TSQLiteStatement attach = aExport.Prepare(kAttachSource);
  attach.BindText(1, aSourcePath);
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
  const QFileInfo exportFile(aExportPath);
  // What a killed export left beside it goes.
  ReportFiles::RemoveStaleLeftovers(exportFile.absolutePath(), {exportFile.fileName() + QLatin1String(".??????")});
  QTemporaryFile temp(exportFile.absoluteDir().filePath(exportFile.fileName() + ".XXXXXX"));
  if (!temp.open()) throw std::runtime_error(temp.errorString().toStdString());
  // A temporary file is its owner's alone; a new export gets the mode any new
  // file gets (an existing one keeps its own when it is replaced).
  if (::fchmod(temp.handle(), ReportFiles::NewFileMode()) != 0)
    throw std::runtime_error(std::strerror(errno));
  const QString tempPath = temp.fileName();
  temp.close();
  const ReportFiles::TFileLock inUse(tempPath);
  try {
    TSQLiteConnection exportDB;
    CreateExportBase(exportDB, tempPath, SourcePath(aSource));
    CopyMarksToExport(exportDB);
    CloseExportBase(exportDB);
  } catch (...) {
    QFile::remove(tempPath);
    throw;
  }
  temp.setAutoRemove(false);
  QString error;
  if (!ReportFiles::ReplaceFileAtomically(tempPath, aExportPath, error)) throw std::runtime_error(error.toStdString());
}

}  // namespace ReportExport
