#include <gtest/gtest.h>

#include <QByteArray>
#include <map>
#include <unordered_set>
#include <vector>

#include "marks/CheckStore.h"
#include "marks/MarksSql.h"
#include "marks/TCheck_Helper.h"
#include "marks/TCommentReader.h"
#include "marks/TFolderMarks.h"
#include "tests/marks/MarksTestDb.h"

// The whole-folder reads and the cascade that skips rows without rows below
// them must leave the views and the database exactly as the per-item
// statements do.
namespace {

// Folder 1 holds files 10..19 and folder 20 (with file 21); folder 2 holds 30.
std::initializer_list<TReportRow> Drive() {
  static const std::initializer_list<TReportRow> rows = {
      Folder(1, -1, "one"), File(10, 1, "a"),   File(11, 1, "b"),  File(12, 1, "c"),     File(13, 1, "d"),
      File(14, 1, "e"),     File(15, 1, "f"),   File(16, 1, "g"),  File(17, 1, "h"),     File(18, 1, "i"),
      File(19, 1, "j"),     Folder(20, 1, "k"), File(21, 20, "l"), Folder(2, -1, "two"), File(30, 2, "m"),
  };
  return rows;
}

void PutRow(TSQLiteConnection& aDB, qint64 aFileID, qint64 aChecked, qint64 aForFolder, qint64 aParent,
            const char* aCommentSql) {
  aDB.Exec(QByteArray("INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent, comment) "
                      "VALUES (") +
           QByteArray::number(aFileID) + ", " + QByteArray::number(aChecked) + ", " + QByteArray::number(aForFolder) +
           ", " + QByteArray::number(aParent) + ", " + aCommentSql + ");");
}

// What the per-item lookups say about aId.
struct TLookup {
  TStoredCheck check;
  bool hasComment;
};
TLookup PerItem(TReportSession& aReport, qint64 aId) {
  TCommentReader comments(aReport.DB());
  QString text;
  return {ReadStoredCheck(aReport, aId), comments.Read(text, aId)};
}

void ExpectSameAsPerItem(TReportSession& aReport, qint64 aFolder, const std::vector<qint64>& aChildren) {
  const TFolderMarks marks(aReport.DB(), aFolder);
  for (const qint64 id : aChildren) {
    SCOPED_TRACE(id);
    const TLookup expected = PerItem(aReport, id);
    const TStoredCheck stored = marks.Stored(id);
    EXPECT_EQ(stored.found, expected.check.found);
    EXPECT_EQ(stored.chSt, expected.check.chSt);
    EXPECT_EQ(stored.chStFF, expected.check.chStFF);
    const TFolderMarks::TMarks* found = marks.Find(id);
    EXPECT_EQ(found != nullptr, expected.check.found);
    EXPECT_EQ(found && found->hasComment, expected.hasComment);
  }
}

const std::vector<qint64> kFolderOne = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

}  // namespace

TEST(FolderMarks, AnswersWhatThePerItemLookupsAnswer) {
  TMarksTestDb db(Drive());
  TSQLiteConnection& c = db.DB();
  PutRow(c, 10, 1, 1, 1, "NULL");
  PutRow(c, 11, 2, 1, 1, "'a comment'");
  PutRow(c, 12, 0, 0, 1, "''");
  PutRow(c, 13, 1, 0, 1, "' ' || char(9) || char(10) || char(13) || char(1)");  // blanks and controls only
  PutRow(c, 14, 5, 4294967298, 1, "'  Übersicht  '");    // odd values: 5 and 2^32 + 2 read as unchecked, mixed
  PutRow(c, 15, 4294967297, 2, 1, "char(160)");          // 2^32 + 1 reads as checked; NBSP counts as text
  PutRow(c, 16, 1, 1, 1, "x'2001'");                     // a BLOB comment, read as UTF-16 text
  PutRow(c, 16, 0, 0, 1, "'second row'");                // a second row: the first one counts
  PutRow(c, 17, 1, 1, 99, "'row with another parent'");  // found by fileID, not by id_parent
  PutRow(c, 20, 2, 1, 1, "'folder'");
  PutRow(c, 21, 1, 1, 20, "'in the subfolder'");
  PutRow(c, 30, 1, 1, 2, "'in folder two'");
  ExpectSameAsPerItem(db.Session(), 1, kFolderOne);
  ExpectSameAsPerItem(db.Session(), 2, {30});
  ExpectSameAsPerItem(db.Session(), 20, {21});

  const TFolderMarks marks(c, 1);
  EXPECT_EQ(marks.Size(), 9u) << "one entry per child with rows; rows of other folders stay out";
  EXPECT_EQ(marks.Find(21), nullptr);
  EXPECT_EQ(marks.Find(30), nullptr);
  ASSERT_NE(marks.Find(16), nullptr);
  EXPECT_EQ(marks.Find(16)->chSt, TCheckState::csCheckedNormal) << "the first row of fileID 16";
}

TEST(FolderMarks, NoRowsAtAllAndNoRowsInTheFolder) {
  TMarksTestDb db(Drive());
  ExpectSameAsPerItem(db.Session(), 1, kFolderOne);
  EXPECT_EQ(TFolderMarks(db.DB(), 1).Size(), 0u);
  PutRow(db.DB(), 30, 1, 1, 2, "'elsewhere'");
  ExpectSameAsPerItem(db.Session(), 1, kFolderOne);
  EXPECT_EQ(TFolderMarks(db.DB(), 1).Size(), 0u);
}

TEST(FolderMarks, ThrowsWithoutTheMarksTable) {
  TTestDir dir;
  const QString path = dir.Path(QStringLiteral("bare.orcarep"));
  WriteReport(path, Drive());
  TSQLiteConnection db(path);
  EXPECT_THROW(TFolderMarks(db, 1), ESQLiteError);
}

namespace {
// The downward cascade as the per-row statements run it: every row below is
// visited, with one update and one children query each.
void ReferenceCascade(TSQLiteConnection& aDB, qint64 aIdParent, qint64 aValue) {
  TSQLiteStatement update(aDB, MarksSql::ToPositional(MarksSql::CascadeUpdate));
  TSQLiteStatement children(aDB, "SELECT fileId FROM check_and_comment_map WHERE (id_parent = ?);");
  std::unordered_set<qint64> visited{aIdParent};
  std::vector<qint64> pending{aIdParent};
  while (!pending.empty()) {
    const qint64 folder = pending.back();
    pending.pop_back();
    update.BindInt64(1, aValue);
    update.BindInt64(2, folder);
    update.Run();
    update.Reset();
    std::vector<qint64> found;
    children.BindInt64(1, folder);
    while (children.Step()) found.push_back(children.ColumnInt64(0));
    children.Reset();
    for (auto it = found.rbegin(); it != found.rend(); ++it)
      if (visited.insert(*it).second) pending.push_back(*it);
  }
}

// Every row with all its columns, by rowid.
std::map<qint64, std::vector<qint64>> AllRows(TSQLiteConnection& aDB) {
  std::map<qint64, std::vector<qint64>> rows;
  TSQLiteStatement s(aDB, "SELECT id, fileID, checked, checkForFolder, id_parent FROM check_and_comment_map;");
  while (s.Step()) rows[s.ColumnInt64(0)] = {s.ColumnInt64(1), s.ColumnInt64(2), s.ColumnInt64(3), s.ColumnInt64(4)};
  return rows;
}

// Rows below 1: files 10..14 (leaves), folder 20 with 21 and folder 22 with
// 23; a cycle 40 <-> 41 below 22; a row whose fileID is 1 again below 41
// (back to the top); a duplicate row of 21; rows of folder 2 that must stay.
void PutCascadeRows(TSQLiteConnection& aDB) {
  for (const qint64 id : {10, 11, 12, 13, 14, 20}) PutRow(aDB, id, 0, 0, 1, "NULL");
  PutRow(aDB, 21, 2, 1, 20, "NULL");
  PutRow(aDB, 21, 0, 0, 20, "NULL");
  PutRow(aDB, 22, 0, 0, 20, "NULL");
  PutRow(aDB, 23, 2, 0, 22, "NULL");
  PutRow(aDB, 40, 0, 0, 22, "NULL");
  PutRow(aDB, 41, 0, 0, 40, "NULL");
  PutRow(aDB, 40, 0, 1, 41, "NULL");
  PutRow(aDB, 1, 0, 0, 41, "NULL");
  PutRow(aDB, 30, 0, 0, 2, "NULL");
  PutRow(aDB, 31, 2, 0, 30, "NULL");
}
}  // namespace

TEST(FolderMarks, CascadeLeavesTheSameRowsAsThePerRowWalk) {
  for (const TCheckState state : {TCheckState::csCheckedNormal, TCheckState::csUncheckedNormal}) {
    for (const qint64 start : {1, 20, 22, 40, 10}) {
      SCOPED_TRACE(testing::Message() << "from " << start << ", state " << CheckStateToInt(state));
      TMarksTestDb expected(Drive()), actual(Drive());
      PutCascadeRows(expected.DB());
      PutCascadeRows(actual.DB());
      const auto before = AllRows(actual.DB());
      ReferenceCascade(expected.DB(), start, CheckStateToInt(state));
      actual.Session().Checks().CheckChildrenAndItself(start, state);
      const auto after = AllRows(actual.DB());
      EXPECT_EQ(after, AllRows(expected.DB()));
      if (start != 10) {
        EXPECT_NE(after, before) << "the cascade changed something";
      }
    }
  }
}
