#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

#include "report/TSQLiteDatabase.h"

TTestDir::TTestDir() { EXPECT_TRUE(fDir.isValid()); }

QString TTestDir::Path(const QString& aName) const { return fDir.filePath(aName); }

void WriteReport(const QString& aPath, std::initializer_list<TReportRow> aRows, const QString& aVersion) {
  WriteReport(aPath, std::vector<TReportRow>(aRows), aVersion);
}

void WriteReport(const QString& aPath, const std::vector<TReportRow>& aRows, const QString& aVersion) {
  TReportWriter writer(aPath);
  if (!aVersion.isEmpty()) writer.AddInformation(QStringLiteral("version"), aVersion);
  writer.AddInformation(QStringLiteral("source"), QStringLiteral("test drive"));
  for (const TReportRow& row : aRows) writer.AddEntry(row);
  writer.Finish();
}

TReportRow Folder(qint64 aId, qint64 aParent, const QString& aName) {
  TReportRow row;
  row.id = aId;
  row.parent = aParent;
  row.isFolder = true;
  row.name = aName;
  return row;
}

TReportRow File(qint64 aId, qint64 aParent, const QString& aName, qint64 aSize) {
  TReportRow row;
  row.id = aId;
  row.parent = aParent;
  row.name = aName;
  row.size = aSize;
  return row;
}

QByteArray ReadAll(const QString& aPath) {
  QFile f(aPath);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

void WriteAll(const QString& aPath, const QByteArray& aBytes) {
  QFile f(aPath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(aBytes), aBytes.size());
}

void BreakCommentOf(const QString& aPath, qint64 aFileId) {
  constexpr char kFill = 'Q';
  {
    TSQLiteConnection db(aPath);
    db.Exec(
        "CREATE TABLE check_and_comment_map(id INTEGER PRIMARY KEY, fileID INTEGER, id_parent INTEGER, flag INTEGER, "
        "checked INTEGER, checkForFolder INTEGER, comment TEXT);");
    // Long enough to fill more than one overflow page of any page size up to 8192.
    TSQLiteStatement put(db,
                         "INSERT INTO check_and_comment_map (fileID, id_parent, checked, checkForFolder, comment) "
                         "VALUES (?, -1, 0, 0, ?);");
    put.BindInt64(1, aFileId);
    put.BindText(2, QString(20000, QLatin1Char(kFill)));
    put.Run();
  }
  // Every overflow page filled with the comment alone gets a link to a page
  // past the end of the file.
  QByteArray bytes = ReadAll(aPath);
  ASSERT_GT(bytes.size(), 100);
  const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
  int broken = 0;
  for (qsizetype page = 0; page + pageSize <= bytes.size(); page += pageSize) {
    const QByteArrayView content(bytes.constData() + page + 4, pageSize - 4);
    if (content.count(kFill) != content.size()) continue;
    bytes[page] = char(0x7F);
    bytes[page + 1] = bytes[page + 2] = bytes[page + 3] = char(0xFF);
    ++broken;
  }
  ASSERT_GT(broken, 0);
  WriteAll(aPath, bytes);
}

void ExecOn(const QString& aDatabase, const char* aSql) {
  TSQLiteConnection db(aDatabase);
  db.Exec(aSql);
}

QStringList TableDump(const QString& aDatabase, const QString& aTable) {
  TSQLiteConnection db(aDatabase, TSQLiteConnection::TOpenMode::ReadOnly);
  // The table's stored columns (generated ones are worked out from them),
  // their names from the test's own database, quoted as names.
  const auto quoted = [](QString aName) {
    return QLatin1Char('"') + aName.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
  };
  QStringList columns;
  TSQLiteStatement info(db, "SELECT name FROM pragma_table_info(?);");
  info.BindText(1, aTable);
  while (info.Step()) {
    const QString column = quoted(info.ColumnText(0));
    columns << QStringLiteral("typeof(%1) || ':' || hex(%1)").arg(column);
  }
  if (columns.isEmpty()) return {QStringLiteral("no table ") + aTable};
  const QString query = QStringLiteral("SELECT ") + columns.join(QStringLiteral(" || ',' || ")) +
                        QStringLiteral(" FROM ") + quoted(aTable) + QStringLiteral(" ORDER BY rowid;");
  TSQLiteStatement rows(db, query.toUtf8());
  QStringList dump;
  while (rows.Step()) dump << rows.ColumnText(0);
  return dump;
}
