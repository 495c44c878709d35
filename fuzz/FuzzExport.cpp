// The export of arbitrary small reports: arbitrary tick and comment rows
// (NULLs, extreme numbers, any text) and information items. The export file
// then holds exactly the report's rows, converted as the export describes
// (NULL numbers as 0, information as text), and the report file is unchanged
// byte for byte. A report the export cannot read (no information table, no
// tick table) leaves an earlier export file as it was and nothing beside it.
#include <sqlite3.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "report/ReportExport.h"
#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"
#include "tools/TReportWriter.h"

namespace {
constexpr int kMaxMarks = 12;
constexpr int kMaxInformation = 5;

// A value as the engine holds it: NULL, an integer or a text (its bytes).
struct TValue {
  int type = SQLITE_NULL;
  qint64 number = 0;
  QByteArray text;
  bool operator==(const TValue&) const = default;
};

QByteArray describe(const TValue& aValue) {
  if (aValue.type == SQLITE_NULL) return "NULL";
  if (aValue.type == SQLITE_INTEGER) return QByteArray::number(aValue.number);
  if (aValue.type == SQLITE_TEXT) return "'" + aValue.text.toPercentEncoding() + "'";
  return "type " + QByteArray::number(aValue.type);
}

TValue column(sqlite3_stmt* aStmt, int aCol) {
  TValue value;
  value.type = sqlite3_column_type(aStmt, aCol);
  if (value.type == SQLITE_INTEGER) value.number = sqlite3_column_int64(aStmt, aCol);
  if (value.type == SQLITE_TEXT || value.type == SQLITE_BLOB) {
    const void* bytes = value.type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(aStmt, aCol))
                                                  : sqlite3_column_blob(aStmt, aCol);
    value.text = QByteArray(static_cast<const char*>(bytes), sqlite3_column_bytes(aStmt, aCol));
  }
  return value;
}

// Every row of a query, read with the engine's own calls.
std::vector<std::vector<TValue>> readRows(const QString& aPath, const char* aSql) {
  sqlite3* db = nullptr;
  FUZZ_CHECK(sqlite3_open_v2(aPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
             aPath.toUtf8());
  sqlite3_stmt* stmt = nullptr;
  FUZZ_CHECK(sqlite3_prepare_v2(db, aSql, -1, &stmt, nullptr) == SQLITE_OK,
             QByteArray(aSql) + " -> " + sqlite3_errmsg(db));
  std::vector<std::vector<TValue>> rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<TValue> row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) row.push_back(column(stmt, c));
    rows.push_back(std::move(row));
  }
  FUZZ_CHECK(rc == SQLITE_DONE, QByteArray(aSql) + " -> " + sqlite3_errmsg(db));
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

QByteArray fileBytes(const QString& aPath) {
  QFile file(aPath);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

// A number column: NULL, a small number or any 64-bit one.
void bindNumber(TSQLiteStatement& aStmt, int aPos, TFuzzInput& aInput) {
  switch (aInput.InRange(0, 3)) {
    case 0:
      aStmt.BindNull(aPos);
      break;
    case 1:
      aStmt.BindInt64(aPos, aInput.InRange(-2, 3));
      break;
    default:
      aStmt.BindInt64(aPos, aInput.Int64());
      break;
  }
}

// A text column: NULL, any text, or a number (stored as the column's type makes it).
void bindText(TSQLiteStatement& aStmt, int aPos, TFuzzInput& aInput) {
  switch (aInput.InRange(0, 3)) {
    case 0:
      aStmt.BindNull(aPos);
      break;
    case 1:
      aStmt.BindInt64(aPos, aInput.Int64());
      break;
    default:
      aStmt.BindText(aPos, aInput.Text(40));
      break;
  }
}

// What the export makes of a report's value: a number column keeps an
// integer and gives 0 for NULL; a text column keeps a text (NULL only where
// aKeepNull) and gives an integer as its digits.
TValue asNumber(const TValue& aValue) {
  if (aValue.type == SQLITE_NULL) return TValue{SQLITE_INTEGER, 0, {}};
  FUZZ_CHECK(aValue.type == SQLITE_INTEGER, "the report holds " + describe(aValue) + " in a number column");
  return aValue;
}
TValue asText(const TValue& aValue, bool aKeepNull) {
  if (aValue.type == SQLITE_NULL) return aKeepNull ? aValue : TValue{SQLITE_TEXT, 0, {}};
  if (aValue.type == SQLITE_INTEGER) return TValue{SQLITE_TEXT, 0, QByteArray::number(aValue.number)};
  FUZZ_CHECK(aValue.type == SQLITE_TEXT, "the report holds " + describe(aValue) + " in a text column");
  return aValue;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  TFuzzInput input(aData, aSize);
  const QString folder = FuzzWorkFolder() + QStringLiteral("/kestrel-fuzz-export-%1").arg(getpid());
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const QString report = folder + QStringLiteral("/disk1.orcarep");
  const QString exportPath = ReportExport::ExportPathFor(report);

  const uint8_t shape = input.Byte();
  const bool withInformation = !(shape & 1) || !(shape & 2);  // missing in one of four
  const bool withMarks = !(shape & 4) || !(shape & 8);
  const bool earlierExport = shape & 16;
  {
    TReportWriter writer(report, withInformation);
    for (qint64 id = 1, count = input.InRange(0, 3); id <= count; ++id) {
      TReportRow row;
      row.id = id;
      row.isFolder = id == 1;
      row.parent = id == 1 ? -1 : 1;
      row.name = QStringLiteral("f%1").arg(id);
      writer.AddEntry(row);
    }
    TSQLiteConnection& db = writer.DB();
    if (withMarks) {
      db.Exec(ReportSchema::CreateCheckAndCommentMap);
      TSQLiteStatement insert = db.Prepare(
          "INSERT OR REPLACE INTO check_and_comment_map (id, comment, checked, fileID, id_parent, flag, "
          "checkForFolder) VALUES (?, ?, ?, ?, ?, ?, ?);");
      for (int i = 0, count = int(input.InRange(0, kMaxMarks)); i < count; ++i) {
        if (input.Bool())
          insert.BindNull(1);  // the engine picks the id
        else
          insert.BindInt64(1, input.Bool() ? input.InRange(-3, 20) : input.Int64());
        bindText(insert, 2, input);
        for (int pos = 3; pos <= 7; ++pos) bindNumber(insert, pos, input);
        insert.Run();
        insert.Reset();
      }
    }
    if (withInformation) {
      TSQLiteStatement insert = db.Prepare("INSERT INTO information (field_Name, value) VALUES (?, ?);");
      for (int i = 0, count = int(input.InRange(0, kMaxInformation)); i < count; ++i) {
        bindText(insert, 1, input);
        bindText(insert, 2, input);
        insert.Run();
        insert.Reset();
      }
    }
    writer.Finish();
  }
  const QByteArray earlier = earlierExport ? input.Bytes(64) : QByteArray();
  if (earlierExport) {
    QFile file(exportPath);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly), exportPath.toUtf8());
    file.write(earlier);
  }
  const QByteArray reportBefore = fileBytes(report);

  // As the export worker runs it: a connection of its own, in a read transaction.
  bool exported = true;
  {
    TSQLiteConnection source(report);
    source.Exec("BEGIN DEFERRED TRANSACTION;");
    try {
      ReportExport::ExportMarks(exportPath, source);
    } catch (const ESQLiteError&) {
      exported = false;
    }
    source.Exec("COMMIT;");
  }
  FUZZ_CHECK(fileBytes(report) == reportBefore, "the export changed the report");
  FUZZ_CHECK(exported == (withInformation && withMarks),
             exported ? QByteArray("a report without its tables was exported") : QByteArray("the export failed"));
  QStringList expectedFiles{QStringLiteral("disk1.orcarep")};
  if (exported || earlierExport) expectedFiles << QStringLiteral("disk1_Export.roa");
  const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  FUZZ_CHECK(files == expectedFiles, "the folder holds " + files.join(' ').toUtf8());
  if (!exported) {
    FUZZ_CHECK(fileBytes(exportPath) == earlier, "a failed export changed the earlier export file");
    return 0;
  }

  const char* marksSql =
      "SELECT id, comment, checked, fileID, id_parent, flag, checkForFolder FROM check_and_comment_map ORDER BY id;";
  const char* informationSql = "SELECT field_Name, value FROM information ORDER BY rowid;";
  std::vector<std::vector<TValue>> marks = readRows(report, marksSql);
  for (std::vector<TValue>& row : marks) {
    row[1] = asText(row[1], true);
    for (size_t c = 2; c < row.size(); ++c) row[c] = asNumber(row[c]);
  }
  std::vector<std::vector<TValue>> information = readRows(report, informationSql);
  for (std::vector<TValue>& row : information)
    for (TValue& value : row) value = asText(value, false);
  const std::vector<std::vector<TValue>> exportedMarks = readRows(exportPath, marksSql);
  const std::vector<std::vector<TValue>> exportedInformation = readRows(exportPath, informationSql);
  auto show = [](const std::vector<std::vector<TValue>>& aRows) {
    QByteArray text;
    for (const std::vector<TValue>& row : aRows) {
      text += "\n ";
      for (const TValue& value : row) text += " " + describe(value);
    }
    return text;
  };
  FUZZ_CHECK(exportedMarks == marks, "the export holds" + show(exportedMarks) + "\nnot" + show(marks));
  FUZZ_CHECK(exportedInformation == information,
             "the export holds" + show(exportedInformation) + "\nnot" + show(information));
  return 0;
}
