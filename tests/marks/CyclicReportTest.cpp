#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <algorithm>
#include <array>
#include <vector>

#include "marks/CheckStore.h"
#include "marks/CommentStore.h"
#include "tests/marks/MarksTestDb.h"
#include "tools/TReportWriter.h"

// Damaged reports: parent links that point to the row itself or form
// a cycle. Every walk stops at an ID it has visited already.
namespace {
using S = TCheckState;
constexpr S kUn = S::csUncheckedNormal;
constexpr S kCh = S::csCheckedNormal;
constexpr S kMix = S::csMixedNormal;

// 50 is its own parent (with a file 51 inside); 60 and 61 are each other's
// parent, 62 is a file in 60; 1 is a sound top-level folder.
std::initializer_list<TReportRow> CyclicDrive() {
  static const std::initializer_list<TReportRow> rows = {
      Folder(1, -1, "sound"), Folder(50, 50, "self"), File(51, 50, "in self"),
      Folder(60, 61, "ping"), Folder(61, 60, "pong"), File(62, 60, "in ping"),
  };
  return rows;
}

TEST(CyclicReport, CollectParentIDsEndsAtTheFirstRepeatedId) {
  TMarksTestDb db(CyclicDrive());
  const struct {
    qint64 id;
    TPathList expected;
  } cases[] = {{50, {50}}, {51, {51, 50}}, {60, {60, 61}}, {61, {61, 60}}, {62, {62, 60, 61}}};
  for (const auto& c : cases) {
    TPathList path;
    CollectParentIDs(db.Session(), path, c.id);
    EXPECT_EQ(path, c.expected) << c.id;
  }
}

TEST(CyclicReport, ReadInheritedCheckStateEndsWithAndWithoutRows) {
  const struct {
    const char* what;
    qint64 rowId;  // 0: no row
    qint64 checkForFolder;
    qint64 id;
    bool result;
  } cases[] = {
      {"self-parent, no rows", 0, 0, 51, false},
      {"self-parent itself, no rows", 0, 0, 50, false},
      {"two-row cycle, no rows", 0, 0, 62, false},
      {"two-row cycle, ancestor ticked as a whole", 61, 1, 62, true},
      {"two-row cycle, ancestor with checkForFolder 0", 61, 0, 62, false},
      {"self-parent ticked as a whole", 50, 1, 51, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMarksTestDb db(CyclicDrive());
    if (c.rowId) db.Put(c.rowId, c.checkForFolder, c.checkForFolder, c.rowId == 61 ? 60 : 50);
    S chSt = kMix, chStFF = kMix;
    EXPECT_EQ(ReadInheritedCheckState(db.Session(), chSt, chStFF, c.id), c.result);
    if (!c.result) {
      EXPECT_NE(chStFF, kCh);
    }
  }
}

TEST(CyclicReport, PropagateCheckEnds) {
  const struct {
    const char* what;
    qint64 id;
    S state;
    TPathList path;
    std::map<qint64, TMarkRow> after;
  } cases[] = {
      {"a self-parent folder", 50, kCh, {50}, {{50, {1, 1, 50}}}},
      // 50 is among its own children in the drive table and has no row: mixed.
      {"a file in a self-parent folder", 51, kCh, {51, 50}, {{51, {1, 1, 50}}, {50, {2, 0, 50}}}},
      {"a file in a two-row cycle", 62, kCh, {62, 60, 61}, {{62, {1, 1, 60}}, {60, {2, 0, 61}}, {61, {2, 0, 60}}}},
      {"a folder of a two-row cycle, mixed", 60, kMix, {60, 61}, {{60, {2, 0, 61}}, {61, {2, 0, 60}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMarksTestDb db(CyclicDrive());
    TPathList path;
    PropagateCheck(db.Session(), c.state, path, c.id);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(db.Rows(), c.after);
  }
}

TEST(CyclicReport, PropagationThatMeetsAnUnchangedAncestorCompletesThePathOnce) {
  TMarksTestDb db(CyclicDrive());
  db.Put(60, 2, 0, 61);
  TPathList path;
  PropagateCheck(db.Session(), kCh, path, 62);
  // 62 checked, 60 stays mixed (its sibling 61 has no row): the path lists 60 and 61 once each.
  EXPECT_EQ(path, (TPathList{62, 60, 61}));
}

TEST(CyclicReport, TheCascadeVisitsEachRowOnce) {
  TMarksTestDb db(CyclicDrive());
  // Rows whose id_parent links form cycles, as a damaged report gives them.
  db.Put(50, 0, 0, 50);
  db.Put(51, 0, 0, 50);
  db.Put(60, 0, 0, 61);
  db.Put(61, 0, 0, 60);
  db.Put(62, 0, 0, 60);
  db.Session().Checks().CheckChildrenAndItself(50, kCh);
  db.Session().Checks().CheckChildrenAndItself(60, kCh);
  const auto rows = db.Rows();
  for (const auto& [id, row] : rows) EXPECT_EQ(row.checked, 1) << id;
  // Through CheckFile as well.
  db.Session().Checks().CheckFile(61, kUn);
  db.Session().Checks().CheckFile(50, kUn);
  for (const auto& [id, row] : db.Rows()) EXPECT_EQ(row.checked, 0) << id;
}

TEST(CyclicReport, CommentsOnCyclicItemsEnd) {
  TMarksTestDb db(CyclicDrive());
  db.Put(61, 1, 1, 60);
  SaveComment(db.Session(), QStringLiteral("found in a loop"), 62);
  QString text;
  EXPECT_TRUE(ReadComment(db.DB(), text, 62));
  EXPECT_EQ(text, QStringLiteral("found in a loop"));
  EXPECT_EQ(db.Row(62)->checked, 1) << "inherited checked from 61";
}

// A chain far deeper than any call stack would take: the upward walks and the
// cascade are loops, not recursion.
TEST(DeepReport, WalksAndTheCascadeDoNotRecurse) {
  constexpr qint64 kDepth = 100000;
  TTestDir dir;
  const QString path = dir.Path("deep.orcarep");
  {
    TReportWriter writer(path);
    writer.AddInformation(QStringLiteral("version"), QStringLiteral("1"));
    for (qint64 id = 1; id <= kDepth; ++id) writer.AddEntry(Folder(id, id == 1 ? -1 : id - 1, QStringLiteral("d")));
    writer.Finish();
  }
  TReportSession report;
  report.DB().Open(path);
  TSQLiteConnection& db = report.DB();
  for (const char* sql : {ReportSchema::CreateIdInd, ReportSchema::CreatePidInd, ReportSchema::CreateCheckAndCommentMap,
                          ReportSchema::CreateIdParAndCheckIndex, ReportSchema::CreateFileIdIndex})
    db.Exec(sql);
  db.Begin();
  db.Exec(
      "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) "
      "SELECT ID_FILE, 0, 0, ID_PARENT FROM struct_drive_table;");

  QElapsedTimer timer;
  timer.start();
  TPathList ids;
  CollectParentIDs(report, ids, kDepth);
  EXPECT_EQ(ids.size(), std::size_t(kDepth));
  EXPECT_EQ(ids.back(), 1);

  db.Exec("UPDATE check_and_comment_map SET checkForFolder = 1 WHERE fileID = 1;");
  db.Exec("DELETE FROM check_and_comment_map WHERE fileID > 1;");
  TCheckState chSt = kUn, chStFF = kUn;
  EXPECT_TRUE(ReadInheritedCheckState(report, chSt, chStFF, kDepth));

  db.Exec("DELETE FROM check_and_comment_map;");
  db.Exec(
      "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) "
      "SELECT ID_FILE, 0, 0, ID_PARENT FROM struct_drive_table;");
  report.Checks().CheckFile(1, kCh);
  TSQLiteStatement count = db.Prepare("SELECT COUNT(*) FROM check_and_comment_map WHERE checked = 1;");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.ColumnInt64(0), kDepth);
  count.Finalize();
  db.Commit();
  RecordProperty("milliseconds", int(timer.elapsed()));
}
}  // namespace

// The search pages' reader keeps every tick and parent it read; for any
// order of items it must answer what the plain walk answers, on sound and on
// cyclic chains alike.
TEST(CyclicReport, InheritedCheckReaderAnswersAsThePlainWalk) {
  const std::vector<std::vector<std::array<qint64, 4>>> rowSets = {
      {},
      {{1, 2, 1, -1}},
      {{1, 1, 0, -1}, {132, 1, 1, 13}},
      {{-1, 1, 1, -1}, {13, 0, 0, 1}},
      {{61, 1, 1, 60}, {50, 2, 1, 50}},
      {{60, 1, 0, 61}, {1321, 0, 0, 132}},
  };
  const std::vector<qint64> ids = {1, 11, 12, 13, 131, 132, 1321, 2, 21, 3, 50, 51, 60, 61, 62, -1, 999};
  for (size_t set = 0; set < rowSets.size(); ++set) {
    SCOPED_TRACE(set);
    TMarksTestDb db({Folder(1, -1, "A"), File(11, 1, "a1.txt"), File(12, 1, "a2.txt"), Folder(13, 1, "A3"),
                     File(131, 13, "x"), Folder(132, 13, "deep"), File(1321, 132, "y"), Folder(2, -1, "B"),
                     File(21, 2, "b.txt"), File(3, -1, "c.txt"), Folder(50, 50, "self"), File(51, 50, "in self"),
                     Folder(60, 61, "ping"), Folder(61, 60, "pong"), File(62, 60, "in ping")});
    for (const auto& r : rowSets[set]) db.Put(r[0], r[1], r[2], r[3]);
    TInheritedCheckReader reader(db.Session());
    std::vector<qint64> order = ids;
    for (int round = 0; round < 3; ++round) {
      for (const qint64 id : order) {
        S plainSt = kMix, plainFF = kMix, readSt = kMix, readFF = kMix;
        const bool plain = ReadInheritedCheckState(db.Session(), plainSt, plainFF, id);
        EXPECT_EQ(reader.Read(readSt, readFF, id), plain) << id;
        EXPECT_EQ(readSt, plainSt) << id;
        EXPECT_EQ(readFF, plainFF) << id;
      }
      std::reverse(order.begin(), order.end());
    }
  }
}
