// Writes the seed corpus of every fuzz target into OUTDIR/<target>/ (the
// repository keeps the result in fuzz/corpus; run again after a target's
// input layout changes): kestrel-fuzz-seeds OUTDIR
#include <sqlite3.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"

namespace {
QString gOut;

void put(const char* aTarget, const char* aName, const QByteArray& aBytes) {
  const QString dir = QDir(gOut).filePath(QString::fromLatin1(aTarget));
  QDir().mkpath(dir);
  QFile file(QDir(dir).filePath(QString::fromLatin1(aName)));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(aBytes) != aBytes.size())
    throw std::runtime_error("cannot write " + file.fileName().toStdString());
}

// A small report database (512-byte pages) made by aSql, as file bytes.
QByteArray database(const char* aSql) {
  QTemporaryDir dir;
  const QByteArray path = QFile::encodeName(dir.filePath("seed.db"));
  sqlite3* db = nullptr;
  sqlite3_open(path.constData(), &db);
  char* error = nullptr;
  const QByteArray sql = QByteArray("PRAGMA page_size = 512; PRAGMA journal_mode = OFF;") + aSql;
  if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK)
    throw std::runtime_error(std::string("seed SQL failed: ") + (error ? error : "?"));
  sqlite3_exec(db, "VACUUM;", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  QFile file(QString::fromLocal8Bit(path));
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}

QByteArray zlibOf(const QByteArray& aData, int aLevel) {
  uLongf size = compressBound(uLong(aData.size()));
  QByteArray out(qsizetype(size), '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(aData.constData()),
            uLong(aData.size()), aLevel);
  out.truncate(qsizetype(size));
  return out;
}

constexpr const char* kInformation =
    "CREATE TABLE information (field_Name TEXT, value);"
    "INSERT INTO information VALUES ('version', 1), ('source', 'seed drive');";
constexpr const char* kRows =
    "INSERT INTO struct_drive_table VALUES (1, -1, 1, 0, 'Docs', 0, 16, '2015-05-12 10:20:30', "
    "'2015-05-12 10:20:30', '12.05.2015 10:20:30', 0, 3005, 0);"
    "INSERT INTO struct_drive_table VALUES (11, 1, 1, 0, 'Sub', 0, 16, '2015-05-12 10:20:30', "
    "'2015-05-12 10:20:30', '2015-05-12 10:20:30', 0, NULL, 0);"
    "INSERT INTO struct_drive_table VALUES (12, 1, 0, 1, 'a.txt', 5, 32, '2016-01-01 00:00:00', "
    "'2016-01-01 00:00:00', '9:05', 0, NULL, 0);"
    "INSERT INTO struct_drive_table VALUES (3, -1, 0, 0, 'top.txt', 3000, 32, 'x', NULL, '', 0, NULL, 0);";

QByteArray reportDatabase(const char* aExtra) {
  const QByteArray sql = QByteArray(
                             "CREATE TABLE struct_drive_table (ID_FILE INTEGER, ID_PARENT INTEGER, IS_FOLDER INTEGER, "
                             "IS_DELETED INTEGER, F_NAME TEXT, F_SIZE INTEGER, F_ATTR INTEGER, F_CREATE TEXT, "
                             "F_UPDATE TEXT, F_ACCESS TEXT, F_FLAGS INTEGER, F_CHILDREN_SIZE INTEGER, "
                             "F_FIRST_CLUSTER INTEGER);") +
                         kInformation + kRows + aExtra;
  return database(sql.constData());
}

void openReportSeeds() {
  put("open_report", "plain", reportDatabase(""));
  put("open_report", "prepared",
      reportDatabase("CREATE TABLE check_and_comment_map(id INTEGER PRIMARY KEY, comment TEXT, checked INTEGER, "
                     "fileID INTEGER, id_parent INTEGER, flag INTEGER, checkForFolder INTEGER);"
                     "INSERT INTO check_and_comment_map (comment, checked, fileID, id_parent, checkForFolder) VALUES "
                     "('mine', 1, 12, 1, 1), (NULL, 2, 1, -1, 0), (NULL, 2, -1, -1, 0);"
                     "CREATE INDEX idInd ON struct_drive_table(ID_FILE);"
                     "CREATE INDEX pidInd ON struct_drive_table(ID_PARENT);"));
  put("open_report", "cycles",
      reportDatabase(
          "INSERT INTO struct_drive_table (ID_FILE, ID_PARENT, IS_FOLDER, F_NAME) VALUES "
          "(40, 41, 1, 'a'), (41, 40, 1, 'b'), (44, -1, 1, 'top'), (44, 44, 1, 'self'), (12, 44, 0, 'dup');"));
  put("open_report", "odd_values",
      reportDatabase("INSERT INTO struct_drive_table (ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, "
                     "F_CREATE) VALUES ('x', -1, 'yes', NULL, x'fffe00', -9223372036854775808, 17), "
                     "(9223372036854775807, -1, 4294967297, 1, CAST(x'61006200' AS TEXT), -1, '2015-02-29 10:00:00');"
                     "INSERT INTO struct_drive_table DEFAULT VALUES;"));
  put("open_report", "no_information",
      database("CREATE TABLE struct_drive_table (ID_FILE, ID_PARENT, IS_FOLDER, F_NAME);"
               "INSERT INTO struct_drive_table VALUES (1, -1, 1, 'a');"));
  put("open_report", "missing_column",
      database((QByteArray(kInformation) +
                "CREATE TABLE struct_drive_table (ID_FILE INTEGER, ID_PARENT INTEGER, IS_FOLDER INTEGER, F_NAME TEXT);"
                "INSERT INTO struct_drive_table VALUES (1, -1, 1, 'a');")
                   .constData()));
  put("open_report", "not_a_database", "this is not a database");
}

void inflateSeeds() {
  const QByteArray report = reportDatabase("");
  auto whole = [](const QByteArray& aStream) { return TFuzzSeed().InRange(0, 0, 4).Raw(aStream).Data(); };
  put("inflate", "report_level6", whole(zlibOf(report, 6)));
  put("inflate", "report_stored", whole(zlibOf(report, 0)));
  put("inflate", "report_in_pieces",
      TFuzzSeed().InRange(2, 0, 4).InRange(1, 1, 70000).InRange(700, 1, 70000).Raw(zlibOf(report, 9)).Data());
  put("inflate", "text_with_tail", whole(zlibOf("hello, report", 6) + "trailing bytes"));
  put("inflate", "cut_short", whole(zlibOf(report, 6).left(200)));
  put("inflate", "empty", whole(QByteArray()));
}

void dateSeeds() {
  const char* texts[] = {"2015-05-12 10:20:30", "12.05.2015 10:20:30", "2015-05-12",          "9:05", "23:59:59",
                         "2015-02-29 00:00:00", "0001-01-01 00:00:00", "9999-12-31 23:59:59", "",     "not a date"};
  int i = 0;
  for (const char* text : texts) put("read_date_text", QByteArray("date" + QByteArray::number(i++)).constData(), text);
}

void wordDeletionSeeds() {
  struct TCase {
    bool forward;
    int caret;
    const char* text;
  } cases[] = {{false, 11, "hello world; again"},
               {true, 0, "one,two three"},
               {false, 3, "   "},
               {true, 5, "a-b(c)d@e#f$g%h^i&j!"},
               {false, 100, "no delimiters"}};
  int i = 0;
  for (const TCase& c : cases)
    put("word_deletion", QByteArray("case" + QByteArray::number(i++)).constData(),
        TFuzzSeed().Bool(c.forward).InRange(c.caret, INT32_MIN, INT32_MAX).Text(c.text, 1024).Data());
}

void quickSearchSeeds() {
  const char* texts[] = {"photo*", "report.doc;photo1.jpg", "x' OR 1=1 --", "50%_off; \"quoted\"", ";;,", "*"};
  int i = 0;
  for (const char* text : texts)
    put("quick_search", QByteArray("text" + QByteArray::number(i++)).constData(), TFuzzSeed().Text(text, 8192).Data());
  // More patterns than the engine's expression depth would take as one chain.
  QStringList many;
  for (int k = 0; k < 1200; ++k) many << QStringLiteral("%1*").arg(k % 10);
  put("quick_search", "patterns1200", TFuzzSeed().Text(many.join(';'), 8192).Data());
}

// The layout FuzzExport reads: the report's shape, drive rows, tick and
// comment rows, information items, then an earlier export's bytes.
void exportSeeds() {
  auto number = [](TFuzzSeed& aSeed, int aKind, qint64 aValue) {
    aSeed.InRange(aKind, 0, 3);
    if (aKind == 1) aSeed.InRange(aValue, -2, 3);
    if (aKind >= 2) aSeed.Int64(aValue);
  };
  auto text = [](TFuzzSeed& aSeed, const char* aText) {
    if (!aText)
      aSeed.InRange(0, 0, 3);
    else
      aSeed.InRange(2, 0, 3).Text(QString::fromUtf8(aText), 40);
  };
  {
    TFuzzSeed seed;
    seed.Byte(16).InRange(3, 0, 3).InRange(3, 0, 12);
    const struct {
      qint64 id;
      const char* comment;
      qint64 checked, fileID, parent, flag, forFolder;
    } rows[] = {{1, nullptr, 1, 1, -1, 0, 1}, {2, "it's 100%_done; --", 2, 2, 1, 0, 1}, {3, "", 0, -1, -1, 0, 0}};
    for (const auto& r : rows) {
      seed.Bool(false).Bool(true).InRange(r.id, -3, 20);
      text(seed, r.comment);
      for (const qint64 v : {r.checked, r.fileID, r.parent, r.flag, r.forFolder}) number(seed, 1, v);
    }
    seed.InRange(2, 0, 5);
    text(seed, "version");
    seed.InRange(1, 0, 3).Int64(1);
    text(seed, "source");
    text(seed, "seed drive");
    seed.Bytes("not a database", 64);
    put("export", "ticks_and_comments", seed.Data());
  }
  {
    TFuzzSeed seed;
    seed.Byte(0).InRange(0, 0, 3).InRange(2, 0, 12);
    seed.Bool(true);  // the engine picks the id
    text(seed, nullptr);
    for (int c = 0; c < 5; ++c) number(seed, 0, 0);  // NULL numbers
    seed.Bool(false).Bool(false).Int64(INT64_MIN);
    seed.InRange(1, 0, 3).Int64(INT64_MAX);
    for (int c = 0; c < 5; ++c) number(seed, 3, c % 2 ? INT64_MAX : INT64_MIN);
    seed.InRange(1, 0, 5);
    text(seed, nullptr);
    seed.InRange(0, 0, 3);
    put("export", "nulls_and_extremes", seed.Data());
  }
  put("export", "no_information",
      TFuzzSeed().Byte(3 | 16).InRange(1, 0, 3).InRange(0, 0, 12).Bytes("earlier", 64).Data());
  put("export", "no_ticks_table", TFuzzSeed().Byte(12).InRange(1, 0, 3).InRange(0, 0, 5).Data());
}

// The layout FuzzTickSequence reads: the drive (per item its kind and
// parent, 0 for the top level), then the steps.
void tickSequenceSeeds() {
  struct TItem {
    bool folder;
    int parent;
  };
  auto drive = [](const std::vector<TItem>& aItems) {
    TFuzzSeed seed;
    seed.InRange(qint64(aItems.size()), 1, 14);
    for (const TItem& item : aItems) seed.Byte(item.folder ? 1 : 0).InRange(item.parent, 0, qint64(aItems.size()));
    return seed;
  };
  auto item = [](TFuzzSeed& aSeed, int aId, int aCount) { aSeed.InRange(aId, 0, aCount); };
  {
    // 1 F/ { 2 S/ { 3 s1, 4 s2 }, 5 a.txt }, 6 other.txt
    const std::vector<TItem> items{{true, 0}, {true, 1}, {false, 2}, {false, 2}, {false, 1}, {false, 0}};
    TFuzzSeed seed = drive(items);
    seed.InRange(7, 1, 24);
    seed.InRange(0, 0, 5);
    item(seed, 3, 6);
    seed.Bool(true);  // tick s1
    seed.InRange(3, 0, 5);
    item(seed, 1, 6);  // load F
    seed.InRange(1, 0, 5).InRange(2, 1, 6);
    item(seed, 2, 6);
    item(seed, 6, 6);
    seed.Bool(true);  // select all on S and other.txt
    seed.InRange(2, 0, 5);
    item(seed, 4, 6);
    seed.InRange(0, 0, 2).Bytes("note", 24);  // comment on s2
    seed.InRange(4, 0, 5);                    // save
    seed.InRange(0, 0, 5);
    item(seed, 0, 6);
    seed.Bool(false);       // untick the whole drive
    seed.InRange(5, 0, 5);  // close and open again
    put("tick_sequence", "tree", seed.Data());
  }
  {
    // A cycle 1 -> 2 -> 3 -> 1 with a file in it, and a folder that is its own parent.
    const std::vector<TItem> items{{true, 3}, {true, 1}, {true, 2}, {false, 2}, {true, 5}, {false, 0}};
    TFuzzSeed seed = drive(items);
    seed.InRange(6, 1, 24);
    seed.InRange(0, 0, 5);
    item(seed, 4, 6);
    seed.Bool(true);
    seed.InRange(3, 0, 5);
    item(seed, 2, 6);
    seed.InRange(0, 0, 5);
    item(seed, 5, 6);
    seed.Bool(true);
    seed.InRange(2, 0, 5);
    item(seed, 1, 6);
    seed.InRange(0, 0, 2).Bytes("in a cycle", 24);
    seed.InRange(0, 0, 5);
    item(seed, 0, 6);
    seed.Bool(true);
    seed.InRange(5, 0, 5);
    put("tick_sequence", "cycles", seed.Data());
  }
  {
    // A chain of folders 1 <- 2 <- ... <- 14, ticked at the bottom and at the top.
    std::vector<TItem> items;
    for (int id = 1; id <= 14; ++id) items.push_back({id < 14, id - 1});
    TFuzzSeed seed = drive(items);
    seed.InRange(3, 1, 24);
    seed.InRange(0, 0, 5);
    item(seed, 14, 14);
    seed.Bool(true);
    seed.InRange(0, 0, 5);
    item(seed, 1, 14);
    seed.Bool(false);
    seed.InRange(3, 0, 5);
    item(seed, 7, 14);
    put("tick_sequence", "chain", seed.Data());
  }
}

// The layout FuzzSearchQuery reads, field by field.
QByteArray searchSeed(bool aUseName, const QStringList& aIncludes, const QStringList& aExcludes, bool aUseDate,
                      bool aUseSize, const QString& aMin, const QString& aMax, int aDeleted, int aFolder) {
  TFuzzSeed seed;
  seed.Bool(aUseName);
  seed.InRange(aIncludes.size(), 0, 5);
  for (const QString& name : aIncludes) seed.Text(name, 48);
  seed.InRange(aExcludes.size(), 0, 5);
  for (const QString& name : aExcludes) seed.Text(name, 48);
  seed.Bool(aUseDate);
  seed.InRange(1, 0, 3);  // one range
  seed.InRange(1, 0, 9).InRange(2457000, -1000000, 6000000);
  seed.InRange(1, 0, 9).InRange(2458000, -1000000, 6000000);
  seed.InRange(1, 0, 2);
  seed.InRange(1, 0, 9).InRange(2457000, -1000000, 6000000);  // picker start
  seed.InRange(1, 0, 9).InRange(2458000, -1000000, 6000000);  // picker finish
  seed.Bool(true).InRange(0, 0, 2);
  seed.Bool(aUseSize);
  seed.InRange(2, 0, 2).Text(aMin, 24).InRange(1, 0, 3);
  seed.InRange(2, 0, 2).Text(aMax, 24).InRange(2, 0, 3);
  seed.InRange(aDeleted, 0, 2).InRange(aFolder, 0, 2);
  seed.Bool(false).InRange(1, -2, 5);
  seed.InRange(2, 0, 4).Int64(11).Int64(-9223372036854775807LL - 1);
  return seed.Data();
}

void searchQuerySeeds() {
  put("search_query", "names", searchSeed(true, {"*.txt", "50%"}, {"a_b"}, false, false, "", "", 0, 0));
  put("search_query", "only_excludes",
      searchSeed(true, {}, {"x'; DROP TABLE struct_drive_table; --"}, false, false, "", "", 1, 1));
  put("search_query", "everything", searchSeed(true, {"doc"}, {}, true, true, "1", "5", 2, 2));
  put("search_query", "sizes", searchSeed(false, {}, {}, false, true, "9223372036854775807", "-3", 0, 0));
  put("search_query", "no_condition", searchSeed(false, {}, {}, false, false, "", "", 0, 0));
}
}  // namespace

// The layout FuzzHostileSchema reads: the tick table the report brings (0:
// the program's own), the schema objects (table, kind, the kind's choices),
// then the actions (item, kind, the kind's values).
void hostileSchemaSeeds() {
  auto tick = [](TFuzzSeed& aSeed, int aItem, bool aChecked) {
    aSeed.InRange(aItem, 1, 6).InRange(0, 0, 3).Bool(aChecked);
  };
  auto comment = [](TFuzzSeed& aSeed, int aItem, const QByteArray& aText) {
    aSeed.InRange(aItem, 1, 6).InRange(2, 0, 3).Bytes(aText, 12);
  };
  auto exportNow = [](TFuzzSeed& aSeed) { aSeed.InRange(1, 1, 6).InRange(3, 0, 3); };
  {
    // Triggers that undo every tick, wipe the drive and refuse every write.
    TFuzzSeed seed;
    seed.InRange(0, 0, 3).InRange(3, 0, 10);
    seed.InRange(0, 0, 2).InRange(0, 0, 5).InRange(1, 0, 1).InRange(0, 0, 2).InRange(0, 0, 6);
    seed.InRange(0, 0, 2).InRange(0, 0, 5).InRange(0, 0, 1).InRange(1, 0, 2).InRange(1, 0, 6);
    seed.InRange(1, 0, 2).InRange(0, 0, 5).InRange(0, 0, 1).InRange(2, 0, 2).InRange(6, 0, 6);
    seed.InRange(4, 1, 8);
    tick(seed, 1, true);
    tick(seed, 4, false);
    comment(seed, 5, "keep");
    exportNow(seed);
    put("hostile_schema", "undoing_triggers", seed.Data());
  }
  {
    // Views with triggers, expression and partial indexes, generated columns,
    // a table that copies others on every tick.
    TFuzzSeed seed;
    seed.InRange(0, 0, 3).InRange(5, 0, 10);
    seed.InRange(0, 0, 2).InRange(1, 0, 5).InRange(1, 0, 6);
    seed.InRange(0, 0, 2).InRange(2, 0, 5).InRange(0, 0, 4).InRange(1, 0, 1);
    seed.InRange(1, 0, 2).InRange(3, 0, 5).InRange(0, 0, 1).InRange(2, 0, 3);
    seed.InRange(2, 0, 2).InRange(4, 0, 5).InRange(3, 1, 9);
    seed.InRange(1, 0, 2).InRange(5, 0, 5);
    seed.InRange(3, 1, 8);
    tick(seed, 3, true);
    comment(seed, 2, "first");
    exportNow(seed);
    put("hostile_schema", "views_indexes_generated", seed.Data());
  }
  for (int own = 1; own <= 3; ++own) {
    // The report's own tick table: generated columns, a check, a unique index.
    TFuzzSeed seed;
    seed.InRange(own, 0, 3).InRange(1, 0, 10);
    seed.InRange(0, 0, 2).InRange(0, 0, 5).InRange(1, 0, 1).InRange(1, 0, 2).InRange(2, 0, 6);
    seed.InRange(4, 1, 8);
    tick(seed, 1, true);
    tick(seed, 2, false);
    comment(seed, 4, "note");
    exportNow(seed);
    put("hostile_schema", ("own_tick_table_" + std::to_string(own)).c_str(), seed.Data());
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestrel-fuzz-seeds OUTDIR\n");
    return 2;
  }
  gOut = QString::fromLocal8Bit(argv[1]);
  try {
    openReportSeeds();
    inflateSeeds();
    dateSeeds();
    wordDeletionSeeds();
    quickSearchSeeds();
    searchQuerySeeds();
    exportSeeds();
    tickSequenceSeeds();
    hostileSchemaSeeds();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  return 0;
}
