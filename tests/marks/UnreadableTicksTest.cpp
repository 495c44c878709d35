// A tick that cannot be read is an error: no read answers it as a tick or as
// "no row", and an action that needed it stores nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <vector>

#include "marks/CheckStore.h"
#include "marks/CommentStore.h"
#include "marks/MarksSql.h"
#include "marks/TTickService.h"
#include "tests/marks/MarksTestDb.h"

namespace {
using S = TCheckState;
constexpr S kUn = S::csUncheckedNormal;
constexpr S kCh = S::csCheckedNormal;

// Every read of a tick on aDB fails while armed (the tick store's own
// lookup, whatever else runs): the progress handler interrupts the lookup
// statement whenever it is running. The probes and writes work.
class TFailingTickReads {
public:
  explicit TFailingTickReads(sqlite3* aDB) : fDB(aDB) { sqlite3_progress_handler(fDB, 1, &Handler, fDB); }
  ~TFailingTickReads() { sqlite3_progress_handler(fDB, 0, nullptr, nullptr); }
  TFailingTickReads(const TFailingTickReads&) = delete;
  TFailingTickReads& operator=(const TFailingTickReads&) = delete;

private:
  static int Handler(void* aDB) {
    auto* db = static_cast<sqlite3*>(aDB);
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
      if (sqlite3_stmt_busy(s) && std::strcmp(sqlite3_sql(s), MarksSql::query_GetChecks) == 0) return 1;
    return 0;
  }
  sqlite3* fDB;
};

// Folder 1 ticked as a whole, then 13 unticked and 12 ticked on its own: 1
// and the drive show mixed, 11 inherits checked.
void PutTicks(TMarksTestDb& aDb) {
  aDb.Put(-1, 2, 0, -1);
  aDb.Put(1, 2, 1, -1);
  aDb.Put(12, 1, 1, 1);
  aDb.Put(13, 0, 0, 1);
}

// Every row of the table, all columns, in the order they were written.
std::vector<QString> AllRows(TMarksTestDb& aDb) {
  std::vector<QString> rows;
  TSQLiteStatement s = aDb.DB().Prepare(
      "SELECT id, fileID, checked, checkForFolder, id_parent, comment FROM check_and_comment_map ORDER BY id;");
  while (s.Step()) {
    QString row;
    for (int column = 0; column < 6; ++column) row += s.ColumnText(column) + u'|';
    rows.push_back(row);
  }
  return rows;
}

TEST(UnreadableTicks, EveryReadThrowsInsteadOfAnsweringATick) {
  TMarksTestDb db(StandardDrive());
  PutTicks(db);
  TCheck_Helper& helper = db.Session().Checks();  // prepared while the table is there
  TTickService service(db.Session());
  const struct {
    const char* name;
    std::function<void(qint64)> read;
  } reads[] = {
      {"IsChecked",
       [&](qint64 aId) {
         S chSt = kUn, chStFF = kUn;
         helper.IsChecked(aId, chSt, chStFF);
       }},
      {"ReadCheckState",
       [&](qint64 aId) {
         S chSt = kUn, chStFF = kUn;
         ReadCheckState(db.Session(), chSt, chStFF, aId);
       }},
      {"ReadStoredCheck", [&](qint64 aId) { ReadStoredCheck(db.Session(), aId); }},
      {"ReadEffectiveCheck", [&](qint64 aId) { ReadEffectiveCheck(db.Session(), aId); }},
      {"ReadInheritedCheckState",
       [&](qint64 aId) {
         S chSt = kUn, chStFF = kUn;
         ReadInheritedCheckState(db.Session(), chSt, chStFF, aId);
       }},
      {"TInheritedCheckReader",
       [&](qint64 aId) {
         S chSt = kUn, chStFF = kUn;
         TInheritedCheckReader(db.Session()).Read(chSt, chStFF, aId);
       }},
      {"EffectiveTick", [&](qint64 aId) { service.EffectiveTick(aId); }},
      {"TManyReader", [&](qint64 aId) { service.ManyReader().Of(aId); }},
  };
  db.DB().Exec("ALTER TABLE check_and_comment_map RENAME TO kept_rows;");
  // An item with a row, one that inherits its tick, one with no row above it.
  for (const auto& r : reads)
    for (const qint64 id : {12, 11, 3}) EXPECT_THROW(r.read(id), ESQLiteError) << r.name << " of " << id;
}

TEST(UnreadableTicks, AReaderKeepsNoFailedRead) {
  TMarksTestDb db(StandardDrive());
  PutTicks(db);
  db.Session().Checks();  // prepared while the table is there: the parent links can be read
  TInheritedCheckReader reader(db.Session());
  S chSt = kUn, chStFF = kUn;
  db.DB().Exec("ALTER TABLE check_and_comment_map RENAME TO kept_rows;");
  EXPECT_THROW(reader.Read(chSt, chStFF, 11), ESQLiteError);
  db.DB().Exec("ALTER TABLE kept_rows RENAME TO check_and_comment_map;");
  EXPECT_TRUE(reader.Read(chSt, chStFF, 11)) << "asked again, 11 inherits its folder's tick";
  EXPECT_EQ(chSt, kCh);
}

TEST(UnreadableTicks, AnActionWhoseTickReadFailsStoresNothing) {
  const struct {
    const char* name;
    std::function<void(TReportSession&)> action;
  } actions[] = {
      {"a tick", [](TReportSession& aReport) { TTickService(aReport).Tick(11, kUn); }},
      {"a tick of an item that shows the tick already",
       [](TReportSession& aReport) { TTickService(aReport).TickMany({12}, kCh); }},
      {"a comment on an item without a row",
       [](TReportSession& aReport) { SaveComment(aReport, QStringLiteral("later"), 131); }},
      {"the mending", [](TReportSession& aReport) { MendStoredChecks(aReport); }},
  };
  for (const auto& a : actions) {
    TMarksTestDb db(StandardDrive());
    PutTicks(db);
    const std::vector<QString> before = AllRows(db);
    {
      const TFailingTickReads failing(db.DB().Handle());
      EXPECT_THROW(a.action(db.Session()), ESQLiteError) << a.name;
    }
    EXPECT_EQ(AllRows(db), before) << a.name;
    EXPECT_NE(sqlite3_get_autocommit(db.DB().Handle()), 0) << a.name << ": its transaction has ended";
  }
}
}  // namespace
