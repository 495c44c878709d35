#include "report/ReportExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <stdexcept>

#include "report/ReportFiles.h"
#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"

namespace ReportExport {
namespace {
constexpr const char* kSelectMarks =
    "SELECT id, comment, checked, fileID, id_parent, flag, checkForFolder FROM check_and_comment_map;";
constexpr const char* kInsertMark =
    "INSERT INTO check_and_comment_map (id, comment, checked, fileID, id_parent, flag, checkForFolder) VALUES (:id, "
    ":com, :ch, :fid, :pid, :flg, :chff);";
constexpr const char* kSelectInformation = "SELECT field_Name, value FROM information;";
constexpr const char* kInsertInformation = "INSERT INTO information (field_Name, value) VALUES (:fn, :val);";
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

void CreateExportBase(TSQLiteConnection& aExport, const QString& aPath) {
  aExport.Open(aPath);
  aExport.Exec("DROP TABLE IF EXISTS check_and_comment_map;");
  aExport.Exec(kCreateInformation);
  aExport.Exec("DELETE FROM information;");
  aExport.Exec(ReportSchema::CreateCheckAndCommentMap);
  aExport.Exec("BEGIN DEFERRED TRANSACTION;");
}

void CopyMarksToExport(TSQLiteConnection& aExport, TSQLiteConnection& aSource) {
  {
    TSQLiteStatement rows = aSource.Prepare(kSelectMarks);
    TSQLiteStatement insert = aExport.Prepare(kInsertMark);
    while (rows.Step()) {
      insert.Reset();
      insert.BindInt64(1, rows.ColumnInt64(0));
      if (rows.ColumnIsNull(1))
        insert.BindNull(2);
      else
        insert.BindUtf8(2, rows.ColumnUtf8(1));
      for (int column = 2; column <= 6; ++column) insert.BindInt64(column + 1, rows.ColumnInt64(column));
      insert.Step();
    }
  }
  TSQLiteStatement items = aSource.Prepare(kSelectInformation);
  TSQLiteStatement insert = aExport.Prepare(kInsertInformation);
  while (items.Step()) {
    insert.Reset();
    insert.BindUtf8(1, items.ColumnUtf8(0));
    insert.BindUtf8(2, items.ColumnUtf8(1));
    insert.Step();
  }
}

void CloseExportBase(TSQLiteConnection& aExport) {
  aExport.Exec("COMMIT;");
  aExport.Close();
}

void ExportMarks(const QString& aExportPath, TSQLiteConnection& aSource) {
  QTemporaryFile temp(QFileInfo(aExportPath).absoluteDir().filePath(QFileInfo(aExportPath).fileName() + ".XXXXXX"));
  if (!temp.open()) throw std::runtime_error(temp.errorString().toStdString());
  const QString tempPath = temp.fileName();
  temp.close();
  try {
    TSQLiteConnection exportDB;
    CreateExportBase(exportDB, tempPath);
    CopyMarksToExport(exportDB, aSource);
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
