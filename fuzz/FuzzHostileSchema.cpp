// Reports whose schema carries code of their own: triggers on every table
// and on views, views, indexes on expressions, partial indexes, generated
// columns, checks and defaults, and a tick table made by the report. Each
// input builds such a report and its twin without those objects, then ticks,
// comments and exports through kestrel-report's own commands on both. An
// action that succeeds must leave the report as it leaves the twin (the tick
// table, the drive table, the information items) and export what the twin
// exports; one that fails must leave the report as it was. The report's own
// objects and tables stay as they were made.
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <sstream>
#include <vector>

#include "cli/TReportCommand.h"
#include "fuzz/FuzzSupport.h"
#include "report/ReportSchema.h"
#include "tools/TReportWriter.h"

namespace {
constexpr int kMaxObjects = 10;
constexpr int kMaxActions = 8;
constexpr qint64 kItems = 6;

const char* const kTables[] = {"check_and_comment_map", "struct_drive_table", "information"};
const char* const kTriggerBodies[] = {
    "DELETE FROM check_and_comment_map;",
    "DELETE FROM struct_drive_table WHERE ID_FILE > 1;",
    "UPDATE check_and_comment_map SET checked = 1 - checked, comment = 'changed';",
    "INSERT INTO information VALUES ('planted', 1);",
    "UPDATE struct_drive_table SET F_NAME = 'renamed', ID_PARENT = ID_FILE;",
    "INSERT INTO check_and_comment_map (fileID, checked) VALUES (5, 1);",
    "SELECT RAISE(ABORT, 'refused by the report');",
};
const char* const kExpressions[] = {
    "checked + fileID", "abs(id_parent) * 2", "lower(comment)", "length(comment), fileID", "coalesce(flag, checked)",
};
const char* const kDriveExpressions[] = {"length(F_NAME)", "F_SIZE * 2", "lower(F_NAME)", "ID_PARENT + IS_FOLDER"};
const char* const kOwnTickTables[] = {
    // With a generated column, a check, a default and a unique expression index.
    "CREATE TABLE check_and_comment_map (id INTEGER PRIMARY KEY, comment TEXT, checked INTEGER, fileID INTEGER, "
    "id_parent INTEGER, flag INTEGER DEFAULT 7, checkForFolder INTEGER, doubled AS (checked * 2) STORED, "
    "named AS (upper(comment)));",
    "CREATE TABLE check_and_comment_map (id INTEGER PRIMARY KEY, comment TEXT, checked INTEGER CHECK (checked < 2), "
    "fileID INTEGER, id_parent INTEGER, flag INTEGER, checkForFolder INTEGER);",
    "CREATE TABLE check_and_comment_map (id INTEGER PRIMARY KEY, comment TEXT, checked INTEGER, fileID INTEGER, "
    "id_parent INTEGER, flag INTEGER, checkForFolder INTEGER);"
    "CREATE UNIQUE INDEX oneTickPerParent ON check_and_comment_map (id_parent, checked + 0);",
};

template <size_t N>
const char* pick(TFuzzInput& aInput, const char* const (&aList)[N]) {
  return aList[aInput.InRange(0, N - 1)];
}

// One schema object; each gets its own number in its name. The input is read
// in the order of the statements here (never inside one expression, whose
// operands have no order).
QByteArray schemaObject(TFuzzInput& aInput, int aNumber) {
  const QByteArray n = QByteArray::number(aNumber);
  const QByteArray table = pick(aInput, kTables);
  switch (aInput.InRange(0, 5)) {
    case 0: {
      const char* const whenList[] = {"BEFORE", "AFTER"};
      const char* const eventList[] = {"INSERT", "UPDATE", "DELETE"};
      const QByteArray when = pick(aInput, whenList);
      const QByteArray event = pick(aInput, eventList);
      const QByteArray body = pick(aInput, kTriggerBodies);
      return "CREATE TRIGGER t" + n + " " + when + " " + event + " ON " + table + " BEGIN " + body + " END;";
    }
    case 1: {
      const QByteArray body = pick(aInput, kTriggerBodies);
      return "CREATE VIEW v" + n + " AS SELECT * FROM " + table + ";CREATE TRIGGER vt" + n + " INSTEAD OF INSERT ON v" +
             n + " BEGIN " + body + " END;";
    }
    case 2: {
      const QByteArray expression = pick(aInput, kExpressions);
      const QByteArray where = aInput.Bool() ? " WHERE checked > 0" : "";
      return "CREATE INDEX i" + n + " ON check_and_comment_map (" + expression + ")" + where + ";";
    }
    case 3: {
      const QByteArray unique = aInput.Bool() ? "UNIQUE " : "";
      const QByteArray expression = pick(aInput, kDriveExpressions);
      return "CREATE " + unique + "INDEX i" + n + " ON struct_drive_table (" + expression + ");";
    }
    case 4: {
      const QByteArray value = QByteArray::number(aInput.InRange(1, 9));
      return "CREATE TABLE g" + n + " (a INTEGER CHECK (a > 0), b AS (a * 2) STORED, c AS (hex(a)), d DEFAULT " +
             "(length('x')));INSERT INTO g" + n + " (a) VALUES (" + value + ");";
    }
    default:
      return "CREATE TABLE " + table + "_shadow" + n + " AS SELECT * FROM " + table + ";CREATE TRIGGER s" + n +
             " AFTER INSERT ON check_and_comment_map BEGIN INSERT INTO " + table + "_shadow" + n + " SELECT * FROM " +
             table + "; END;";
  }
}

void writeDrive(const QString& aPath) {
  TReportWriter writer(aPath);
  writer.AddInformation(QStringLiteral("version"), 1);
  const struct {
    qint64 id, parent;
    bool folder;
    const char* name;
  } rows[kItems] = {{1, -1, true, "A"},     {2, 1, false, "a.txt"},    {3, 1, true, "B"},
                    {4, 3, false, "b.txt"}, {5, -1, false, "top.txt"}, {6, -1, true, "C"}};
  for (const auto& r : rows) {
    TReportRow row;
    row.id = r.id;
    row.parent = r.parent;
    row.isFolder = r.folder;
    row.name = QString::fromLatin1(r.name);
    row.size = r.folder ? 0 : 10 * r.id;
    writer.AddEntry(row);
  }
  writer.Finish();
}

// Every row of a query, each value as its type and bytes, read on a plain
// connection of the engine's own.
QByteArray rowsOf(const QString& aPath, const QByteArray& aSql) {
  sqlite3* db = nullptr;
  FUZZ_CHECK(sqlite3_open_v2(aPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK,
             aPath.toUtf8());
  sqlite3_stmt* stmt = nullptr;
  QByteArray text;
  if (sqlite3_prepare_v2(db, aSql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
    text = QByteArray("error: ") + sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_blob(stmt, c));
        text += QByteArray::number(sqlite3_column_type(stmt, c)) + ":" +
                QByteArray(bytes, sqlite3_column_bytes(stmt, c)).toPercentEncoding() + " ";
      }
      text += "\n";
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return text;
}

// The tick table's columns that the program writes. "flag" it never writes:
// a default the report's own tick table gives it stays (and is exported).
const QByteArray kMarks =
    "SELECT id, comment, checked, fileID, id_parent, checkForFolder FROM check_and_comment_map ORDER BY id;";
const QByteArray kSchema = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name;";

// What the user's actions may change and what they may not, of one report.
QByteArray stateOf(const QString& aPath) {
  return "marks\n" + rowsOf(aPath, kMarks) + "drive\n" + rowsOf(aPath, "SELECT * FROM struct_drive_table;") +
         "information\n" + rowsOf(aPath, "SELECT * FROM information;");
}

// The report's own objects (those the twin has not) and the rows of its own tables.
QByteArray ownObjectsOf(const QString& aPath, const QSet<QByteArray>& aTwinNames) {
  QByteArray text;
  for (const QByteArray& line : rowsOf(aPath, kSchema).split('\n')) {
    const QList<QByteArray> fields = line.split(' ');
    if (fields.size() < 2 || aTwinNames.contains(fields[1])) continue;
    text += line + "\n";
    if (fields[0] == "3:table")
      text += rowsOf(aPath, "SELECT * FROM \"" + QByteArray::fromPercentEncoding(fields[1].mid(2)) + "\";");
  }
  return text;
}

QSet<QByteArray> namesOf(const QString& aPath) {
  QSet<QByteArray> names;
  for (const QByteArray& line : rowsOf(aPath, kSchema).split('\n'))
    if (line.split(' ').size() > 1) names.insert(line.split(' ')[1]);
  return names;
}

int run(const QStringList& aArgs) {
  std::ostringstream out, err;
  return TReportCommand::Main(aArgs, out, err);
}

void exec(const QString& aPath, const QByteArray& aSql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(aPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
  // A statement the engine refuses (a unique index the rows break) is left out.
  sqlite3_exec(db, aSql.constData(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  static int argc = 1;
  static char name[] = "fuzz_hostile_schema";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);  // the export's worker ends through the event queue

  TFuzzInput input(aData, aSize);
  const QString folder = FuzzWorkFolder() + QStringLiteral("/kestrel-fuzz-hostile-%1").arg(getpid());
  QDir(folder).removeRecursively();
  QDir().mkpath(folder + QStringLiteral("/twin"));
  QDir().mkpath(folder + QStringLiteral("/hostile"));
  const QString twin = folder + QStringLiteral("/twin/r.orcarep");
  const QString hostile = folder + QStringLiteral("/hostile/r.orcarep");
  writeDrive(twin);
  writeDrive(hostile);

  const int ownTickTable = int(input.InRange(0, 3));
  exec(hostile, ownTickTable == 0 ? QByteArray(ReportSchema::CreateCheckAndCommentMap)
                                  : QByteArray(kOwnTickTables[ownTickTable - 1]));
  for (int i = 0, count = int(input.InRange(0, kMaxObjects)); i < count; ++i) exec(hostile, schemaObject(input, i));
  // The twin, prepared, has every object the program makes; the rest are the report's own.
  FUZZ_CHECK(run({QStringLiteral("info"), twin}) == TReportCommand::Success, "the twin does not open");
  const QSet<QByteArray> programObjects = namesOf(twin);
  const QByteArray ownObjects = ownObjectsOf(hostile, programObjects);

  for (int i = 0, count = int(input.InRange(1, kMaxActions)); i < count; ++i) {
    QStringList args;
    const QString id = QString::number(input.InRange(1, kItems));
    switch (input.InRange(0, 3)) {
      case 0:
      case 1:
        args = {QStringLiteral("tick"), QString(), QStringLiteral("--id"), id,
                input.Bool() ? QStringLiteral("checked") : QStringLiteral("unchecked")};
        break;
      case 2:
        args = {QStringLiteral("comment"), QString(), QStringLiteral("--id"), id,
                QString::fromUtf8(input.Bytes(12).toPercentEncoding())};
        break;
      default:
        args = {QStringLiteral("export"), QString()};
        break;
    }
    const QByteArray before = stateOf(hostile);
    args[1] = hostile;
    const int code = run(args);
    const QByteArray what = args.join(' ').toUtf8();
    if (code != TReportCommand::Success) {
      FUZZ_CHECK(stateOf(hostile) == before, "a refused " + what + " changed the report");
      continue;
    }
    args[1] = twin;
    FUZZ_CHECK(run(args) == TReportCommand::Success, "the twin refused " + what);
    FUZZ_CHECK(stateOf(hostile) == stateOf(twin),
               what + " left the report\n" + stateOf(hostile) + "and the twin\n" + stateOf(twin));
    if (args[0] == QLatin1String("export")) {
      const QString hostileExport = folder + QStringLiteral("/hostile/r_Export.roa");
      const QString twinExport = folder + QStringLiteral("/twin/r_Export.roa");
      FUZZ_CHECK(rowsOf(hostileExport, kMarks) == rowsOf(twinExport, kMarks), "the exports' ticks differ");
      FUZZ_CHECK(
          rowsOf(hostileExport, "SELECT * FROM information;") == rowsOf(twinExport, "SELECT * FROM information;"),
          "the exports' information differs");
    }
  }
  FUZZ_CHECK(ownObjectsOf(hostile, programObjects) == ownObjects, "the report's own objects changed");
  QDir(folder).removeRecursively();
  return 0;
}
