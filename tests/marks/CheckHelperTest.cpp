#include <gtest/gtest.h>

#include <optional>

#include "marks/CheckStore.h"
#include "marks/MarksSql.h"
#include "marks/TCheck_Helper.h"
#include "tests/marks/MarksTestDb.h"

namespace {
using S = TCheckState;
constexpr S kUn = S::csUncheckedNormal;
constexpr S kCh = S::csCheckedNormal;
constexpr S kMix = S::csMixedNormal;

TEST(CheckHelperTexts, AreQuotedExactly) {
  using namespace MarksSql;
  // with "AND fileID <> -1" added to the two probes so the root's own row is left out. Each text is
  // one literal, written out in full, so that it can be compared by eye.
  EXPECT_STREQ(
      query_unCh,
      "SELECT fileID FROM check_and_comment_map WHERE (id_parent = ? AND checked = 0 AND fileID <> -1) LIMIT 1;");
  EXPECT_STREQ(
      query_Ch,
      "SELECT fileID FROM check_and_comment_map WHERE (id_parent = ? AND checked = 1 AND fileID <> -1) LIMIT 1;");
  EXPECT_STREQ(query_chFF, "SELECT checkForFolder FROM check_and_comment_map WHERE (fileID = ?);");
  EXPECT_STREQ(
      query_notInTbl,
      "SELECT id_file                                    FROM struct_drive_table s                         WHERE "
      "(s.ID_PARENT = ? )                            AND NOT EXISTS (SELECT id_file                                    "
      "FROM check_and_comment_map c                      WHERE (c.fileID = s.ID_FILE) LIMIT 1) LIMIT 1;");
  EXPECT_STREQ(
      query_Mix,
      "SELECT fileID FROM check_and_comment_map WHERE (id_parent = ? AND checked = 2 AND fileID <> -1) LIMIT 1;");
  EXPECT_STREQ(query_GetChecks, "SELECT checked, checkForFolder FROM check_and_comment_map WHERE (fileID = ?);");
  EXPECT_STREQ(query_Update, "UPDATE check_and_comment_map SET checked = ? , checkForFolder = ? WHERE (fileID = ?);");
  EXPECT_STREQ(query_Insert,
               "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent)VALUES (?, ?, ?, ?);");
  EXPECT_STREQ(query_GetParID, "SELECT ID_PARENT FROM struct_drive_table WHERE( ID_FILE = ?);");
}

TEST(CheckHelperTexts, PlaceholdersAreFilledWithDecimalIntegersOrPositionalMarks) {
  EXPECT_EQ(MarksSql::FillInts(MarksSql::CommentRowProbe, {4294963199LL}),
            QByteArray("SELECT fileID FROM check_and_comment_map WHERE (fileID = 4294963199);"));
  EXPECT_EQ(MarksSql::FillInts("a %d b %d", {7}), QByteArray("a 7 b %d"));
  EXPECT_EQ(MarksSql::FillInts("%d%%d", {1, 2}), QByteArray("1%2"));
  EXPECT_EQ(MarksSql::ToPositional(MarksSql::CommentRead),
            QByteArray("SELECT comment FROM check_and_comment_map WHERE (fileId = ? );"));
}

TEST(CheckHelperTexts, AllNineStatementsPrepareOnAPreparedReport) {
  TMarksTestDb db(StandardDrive());
  EXPECT_NO_THROW(TCheck_Helper helper(db.DB()));
}

TEST(CheckHelper, CreationNeedsTheViewersTable) {
  TTestDir dir;
  WriteReport(dir.Path("r.orcarep"), {Folder(1, -1, "A")});
  TSQLiteConnection db(dir.Path("r.orcarep"));
  EXPECT_THROW(TCheck_Helper helper(db), ESQLiteError);
}

// IsChecked converts both stored values; NULL and values outside 0..2 read as unchecked.
TEST(CheckHelper, IsCheckedConvertsTheStoredValues) {
  TMarksTestDb db(StandardDrive());
  db.Put(11, 1, 1, 1);
  db.Put(12, 2, 1, 1);
  db.Put(13, 7, 2, 1);
  db.Put(131, -1, 5, 13);
  db.Put(2, (qint64(1) << 32) + 1, 0, -1);
  db.DB().Exec("INSERT INTO check_and_comment_map (fileID, comment) VALUES (21, 'only a comment');");
  TCheck_Helper helper(db.DB());
  const struct {
    qint64 id;
    bool found;
    S chSt, chStFF;
  } cases[] = {
      {11, true, kCh, kCh}, {12, true, kMix, kCh}, {13, true, kUn, kMix},  {131, true, kUn, kUn}, {2, true, kCh, kUn},
      {21, true, kUn, kUn}, {3, false, kUn, kUn},  {999, false, kUn, kUn}, {-1, false, kUn, kUn},
  };
  for (const auto& c : cases) {
    S chSt = S::csMixedDisabled, chStFF = S::csMixedDisabled;
    EXPECT_EQ(helper.IsChecked(c.id, chSt, chStFF), c.found) << c.id;
    EXPECT_EQ(chSt, c.chSt) << c.id;
    EXPECT_EQ(chStFF, c.chStFF) << c.id;
  }
}

// Failure injection: the progress handler interrupts the next aFailures steps.
struct TStepFailures {
  int remaining = 0;
  int used = 0;
  static int Handler(void* aSelf) {
    auto* self = static_cast<TStepFailures*>(aSelf);
    if (self->remaining == 0) return 0;
    --self->remaining;
    ++self->used;
    return 1;
  }
  void Arm(sqlite3* aDB, int aFailures) {
    remaining = aFailures;
    used = 0;
    sqlite3_progress_handler(aDB, 1, &TStepFailures::Handler, this);
  }
  static void Disarm(sqlite3* aDB) { sqlite3_progress_handler(aDB, 0, nullptr, nullptr); }
};

TEST(CheckHelper, IsCheckedRepeatsAFailingReadThreeTimesThenThrows) {
  TMarksTestDb db(StandardDrive());
  db.Put(11, 1, 1, 1);
  TCheck_Helper helper(db.DB());
  TStepFailures failures;
  S chSt = kUn, chStFF = kUn;

  failures.Arm(db.DB().Handle(), 3);  // three failures, the fourth read succeeds
  EXPECT_TRUE(helper.IsChecked(11, chSt, chStFF));
  EXPECT_EQ(chSt, kCh);
  EXPECT_EQ(chStFF, kCh);
  EXPECT_EQ(failures.used, 3);

  failures.Arm(db.DB().Handle(), 100);  // never succeeds: one read and three repeats, then the error
  EXPECT_THROW(helper.IsChecked(11, chSt, chStFF), ESQLiteError);
  EXPECT_EQ(chSt, kUn);
  EXPECT_EQ(chStFF, kUn);
  EXPECT_EQ(failures.used, 4);

  failures.Arm(db.DB().Handle(), 100);
  EXPECT_THROW(ReadCheckState(db.Session(), chSt, chStFF, 11), ESQLiteError);
  EXPECT_EQ(failures.used, 4);
  TStepFailures::Disarm(db.DB().Handle());

  // The helper works normally afterwards.
  EXPECT_TRUE(helper.IsChecked(11, chSt, chStFF));
  EXPECT_EQ(chSt, kCh);
}

TEST(CheckHelper, CheckFileRefusesToGuessWhenItsLookupKeepsFailing) {
  TMarksTestDb db(StandardDrive());
  db.Put(11, 1, 1, 1);
  TCheck_Helper helper(db.DB());
  TStepFailures failures;
  failures.Arm(db.DB().Handle(), 4);
  EXPECT_THROW(helper.CheckFile(11, kUn), ESQLiteError);
  TStepFailures::Disarm(db.DB().Handle());
  EXPECT_EQ(db.Count("SELECT COUNT(*) FROM check_and_comment_map WHERE fileID = 11;"), 1) << "no second row";
  EXPECT_EQ(db.Row(11), (TMarkRow{1, 1, 1}));
}

TEST(CheckHelper, ProbesLookAtRowsBelowOneParentAndLeaveTheRootRowOut) {
  TMarksTestDb db(StandardDrive());
  db.Put(-1, 1, 1, -1);
  db.Put(1, 2, 1, -1);
  db.Put(11, 1, 1, 1);
  db.Put(12, 0, 0, 1);
  db.Put(13, 2, 0, 1);
  db.Put(131, 1, 1, 13);
  db.Put(2, 0, 2, -1);
  db.Put(132, 0, (qint64(1) << 32) + 1, 13);
  TCheck_Helper h(db.DB());
  const struct {
    qint64 parent;
    bool checked, unchecked, mixed, notInTable, folderChecked;
  } cases[] = {
      // parent    Ch     unCh   Mix    NotInTbl FolderChecked
      {1, true, true, true, false, true},        // 11, 12, 13 all have rows; 1 has checkForFolder 1
      {13, true, true, false, false, false},     // 131 checked, 132 unchecked
      {2, false, false, false, true, false},     // 21 has no row; checkForFolder 2 is not 1
      {132, false, false, false, true, false},   // checkForFolder 2^32+1 is not exactly 1
      {-1, false, true, true, true, true},       // root row (checked) left out; 1 mixed, 2 unchecked, 3 no row
      {3, false, false, false, false, false},    // a file: no children
      {999, false, false, false, false, false},  // no such item
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.HaveCheckedChildren(c.parent), c.checked) << c.parent;
    EXPECT_EQ(h.HaveUnCheckedChildren(c.parent), c.unchecked) << c.parent;
    EXPECT_EQ(h.HaveMixedChildren(c.parent), c.mixed) << c.parent;
    EXPECT_EQ(h.HaveChildrenNotInTbl(c.parent), c.notInTable) << c.parent;
    EXPECT_EQ(h.ParentFolderChecked(c.parent), c.folderChecked) << c.parent;
  }
}

TEST(CheckHelper, RootRowAloneIsNoChildOfTheRootInAnyProbe) {
  for (const qint64 checked : {0, 1, 2}) {
    TMarksTestDb db({Folder(1, -1, "A")});
    db.Put(-1, checked, checked, -1);
    db.Put(1, 0, 0, -1);
    db.DB().Exec("UPDATE check_and_comment_map SET checked = 5 WHERE fileID = 1;");
    TCheck_Helper h(db.DB());
    EXPECT_FALSE(h.HaveCheckedChildren(-1)) << checked;
    EXPECT_FALSE(h.HaveUnCheckedChildren(-1)) << checked;
    EXPECT_FALSE(h.HaveMixedChildren(-1)) << checked;
  }
}

TEST(CheckHelper, GetParentIdReadsTheDriveTable) {
  TMarksTestDb db(StandardDrive());
  TCheck_Helper h(db.DB());
  const struct {
    qint64 id;
    bool found;
    qint64 parent;
  } cases[] = {{131, true, 13}, {1321, true, 132}, {1, true, -1}, {999, false, -1}, {-1, false, -1}};
  for (const auto& c : cases) {
    qint64 parent = 12345;
    EXPECT_EQ(h.GetParentID(c.id, parent), c.found) << c.id;
    EXPECT_EQ(parent, c.parent) << c.id;
    EXPECT_EQ(h.GetParentID(c.id), c.parent) << c.id;
  }
}

// checkForFolder bookkeeping of CheckFile.
TEST(CheckHelper, CheckFileKeepsTheCheckForFolderBookkeeping) {
  const struct {
    const char* what;
    std::optional<TMarkRow> before;  // row of folder 13 (parent 1) before the write
    S state;
    TMarkRow after;
  } cases[] = {
      {"new, checked", std::nullopt, kCh, {1, 1, 1}},
      {"new, unchecked", std::nullopt, kUn, {0, 0, 1}},
      {"new, mixed", std::nullopt, kMix, {2, 0, 1}},
      {"checked -> mixed remembers checked", TMarkRow{1, 1, 1}, kMix, {2, 1, 1}},
      {"unchecked -> mixed remembers unchecked", TMarkRow{0, 0, 1}, kMix, {2, 0, 1}},
      {"cascaded checked (1, 0) -> mixed remembers checked", TMarkRow{1, 0, 1}, kMix, {2, 1, 1}},
      {"cascaded unchecked (0, 1) -> mixed remembers unchecked", TMarkRow{0, 1, 1}, kMix, {2, 0, 1}},
      {"mixed(1) -> mixed keeps 1", TMarkRow{2, 1, 1}, kMix, {2, 1, 1}},
      {"mixed(0) -> mixed keeps 0", TMarkRow{2, 0, 1}, kMix, {2, 0, 1}},
      {"mixed(1) -> checked", TMarkRow{2, 1, 1}, kCh, {1, 1, 1}},
      {"mixed(1) -> unchecked", TMarkRow{2, 1, 1}, kUn, {0, 0, 1}},
      {"checked -> unchecked", TMarkRow{1, 1, 1}, kUn, {0, 0, 1}},
      {"odd value 9 -> mixed counts as unchecked", TMarkRow{9, 9, 1}, kMix, {2, 0, 1}},
      {"pressed checked stores 1", std::nullopt, S::csCheckedPressed, {1, 1, 1}},
      {"disabled checked stores 0", std::nullopt, S::csCheckedDisabled, {0, 0, 1}},
  };
  for (const auto& c : cases) {
    TMarksTestDb db(StandardDrive());
    if (c.before) db.Put(13, c.before->checked, c.before->checkForFolder, c.before->id_parent);
    TCheck_Helper h(db.DB());
    h.CheckFile(13, c.state);
    EXPECT_EQ(db.Row(13), c.after) << c.what;
    EXPECT_EQ(db.Rows().size(), 1u) << c.what;
  }
}

TEST(CheckHelper, CheckFileOnAnItemOutsideTheDriveTableStoresParentMinusOne) {
  TMarksTestDb db(StandardDrive());
  TCheck_Helper h(db.DB());
  h.CheckFile(999, kCh);
  h.CheckFile(-1, kMix);
  EXPECT_EQ(db.Row(999), (TMarkRow{1, 1, -1}));
  EXPECT_EQ(db.Row(-1), (TMarkRow{2, 0, -1}));
}

// The cascade gives the rows reached through rows the new state in both
// columns, so that their own children without rows inherit it too (a row
// that kept checkForFolder 0 under a ticked folder made its untouched files
// show unticked in searches and in the export).
TEST(CheckHelper, CascadeWritesBothColumnsOfTheRowsBelow) {
  const struct {
    S state;
    qint64 value;
  } cases[] = {{kCh, 1}, {kUn, 0}};
  for (const auto& c : cases) {
    TMarksTestDb db(StandardDrive());
    const qint64 other = 1 - c.value;
    db.Put(-1, 2, 0, -1);
    db.Put(1, 2, 0, -1);
    db.Put(11, other, 1, 1);
    db.Put(13, 2, 1, 1);
    db.Put(131, other, other, 13);
    db.Put(1321, other, other, 132);  // its folder 132 has no row: not reached
    db.Put(2, other, other, -1);      // outside the subtree
    TCheck_Helper h(db.DB());
    h.CheckChildrenAndItself(1, c.state);
    auto rows = db.Rows();
    EXPECT_EQ(rows[1], (TMarkRow{2, 0, -1})) << "the starting row itself is not written";
    EXPECT_EQ(rows[11], (TMarkRow{c.value, c.value, 1}));
    EXPECT_EQ(rows[13], (TMarkRow{c.value, c.value, 1}));
    EXPECT_EQ(rows[131], (TMarkRow{c.value, c.value, 13}));
    EXPECT_EQ(rows[1321], (TMarkRow{other, other, 132}));
    EXPECT_EQ(rows[2], (TMarkRow{other, other, -1}));
    EXPECT_EQ(rows[-1], (TMarkRow{2, 0, -1}));
    EXPECT_EQ(rows.size(), 7u) << "no rows created";
  }
}

TEST(CheckHelper, CascadeFromTheRootSkipsNoTopLevelRowAndCreatesNone) {
  TMarksTestDb db(StandardDrive());
  db.Put(-1, 0, 0, -1);
  db.Put(1, 0, 0, -1);
  db.Put(13, 2, 0, 1);
  db.Put(3, 0, 0, -1);
  TCheck_Helper h(db.DB());
  h.CheckChildrenAndItself(-1, kCh);
  const auto rows = db.Rows();
  EXPECT_EQ(rows.size(), 4u);
  for (const auto& [id, row] : rows) EXPECT_EQ(row, (TMarkRow{1, 1, row.id_parent})) << id;
}

TEST(CheckHelper, DefiniteWritesCascadeAndMixedWritesDoNot) {
  TMarksTestDb db(StandardDrive());
  db.Put(131, 0, 0, 13);
  TCheck_Helper h(db.DB());
  h.CheckFile(13, kMix);
  EXPECT_EQ(db.Row(131), (TMarkRow{0, 0, 13}));
  h.CheckFile(13, kCh);
  EXPECT_EQ(db.Row(131), (TMarkRow{1, 1, 13}));
  h.CheckFile(13, kUn);
  EXPECT_EQ(db.Row(131), (TMarkRow{0, 0, 13}));
}
}  // namespace
