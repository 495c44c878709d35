#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <vector>

#include "marks/CheckStore.h"
#include "tests/marks/MarksTestDb.h"

// PropagateCheck on real reports: the propagation table, the
// virtual root row, the path list and the edge cases that matter.
namespace {
using S = TCheckState;
constexpr S kUn = S::csUncheckedNormal;
constexpr S kCh = S::csCheckedNormal;
constexpr S kMix = S::csMixedNormal;

struct TPut {
  qint64 id, checked, checkForFolder, parent;
};
struct TTick {
  qint64 id;
  S state;
};
enum class TDrive { Standard, SingleTopLevel };

struct TPropagationCase {
  const char* what;
  TDrive drive;
  std::vector<TPut> before;
  std::vector<TTick> ticks;
  std::map<qint64, TMarkRow> after;  // every row of check_and_comment_map afterwards
  TPathList path;                    // the path list of the last tick
};

// -1: 1 folder (11 file, 12 folder (121 file))
std::initializer_list<TReportRow> SingleTopLevelDrive() {
  static const std::initializer_list<TReportRow> rows = {Folder(1, -1, "only"), File(11, 1, "f"), Folder(12, 1, "sub"),
                                                         File(121, 12, "g")};
  return rows;
}

void RunCase(const TPropagationCase& c) {
  SCOPED_TRACE(c.what);
  TMarksTestDb db(c.drive == TDrive::Standard ? StandardDrive() : SingleTopLevelDrive());
  for (const TPut& p : c.before) db.Put(p.id, p.checked, p.checkForFolder, p.parent);
  TPathList path;
  for (const TTick& t : c.ticks) {
    path.clear();
    PropagateCheck(db.Session(), t.state, path, t.id);  // each its own action, as in the program
  }
  EXPECT_EQ(db.Rows(), c.after);
  EXPECT_EQ(path, c.path);
}

// Parent 1 (folder A: 11, 12, 13) decides by the first matching row of the table.
TEST(PropagateCheck, ParentStateFollowsTheRowsOfTheTable) {
  const TPropagationCase cases[] = {
      {"row 1: a mixed child makes every ancestor mixed",
       TDrive::Standard,
       {},
       {{13, kMix}},
       {{13, {2, 0, 1}}, {1, {2, 0, -1}}, {-1, {2, 0, -1}}},
       {13, 1, -1}},
      {"row 2: a mixed sibling makes the parent mixed",
       TDrive::Standard,
       {{13, 2, 0, 1}},
       {{11, kCh}},
       {{11, {1, 1, 1}}, {13, {2, 0, 1}}, {1, {2, 0, -1}}, {-1, {2, 0, -1}}},
       {11, 1, -1}},
      {"row 3: checked and unchecked siblings make it mixed",
       TDrive::Standard,
       {{12, 0, 0, 1}},
       {{11, kCh}},
       {{11, {1, 1, 1}}, {12, {0, 0, 1}}, {1, {2, 0, -1}}, {-1, {2, 0, -1}}},
       {11, 1, -1}},
      {"row 4: checked children under a folder ticked as a whole: checked, and cascaded",
       TDrive::Standard,
       {{1, 2, 1, -1}, {12, 0, 0, 1}},
       {{12, kCh}},
       {{1, {1, 1, -1}}, {12, {1, 1, 1}}, {-1, {2, 0, -1}}},
       {12, 1, -1}},
      {"row 5: checked child, untouched siblings count as unchecked: mixed",
       TDrive::Standard,
       {},
       {{11, kCh}},
       {{11, {1, 1, 1}}, {1, {2, 0, -1}}, {-1, {2, 0, -1}}},
       {11, 1, -1}},
      {"row 6: every child has a row and is checked: checked, and cascaded",
       TDrive::Standard,
       {{12, 1, 1, 1}, {13, 1, 1, 1}},
       {{11, kCh}},
       {{11, {1, 1, 1}}, {12, {1, 1, 1}}, {13, {1, 1, 1}}, {1, {1, 1, -1}}, {-1, {2, 0, -1}}},
       {11, 1, -1}},
      {"row 7: unticking one child of a ticked folder: mixed, checkForFolder stays 1",
       TDrive::Standard,
       {{1, 1, 1, -1}, {11, 1, 1, 1}},
       {{11, kUn}},
       {{11, {0, 0, 1}}, {1, {2, 1, -1}}, {-1, {2, 0, -1}}},
       {11, 1, -1}},
      {"row 8: ticked folder whose children all have rows and are unchecked: unchecked",
       TDrive::Standard,
       {{1, 1, 1, -1}, {11, 1, 1, 1}, {12, 0, 0, 1}, {13, 0, 0, 1}},
       {{11, kUn}},
       {{11, {0, 0, 1}}, {12, {0, 0, 1}}, {13, {0, 0, 1}}, {1, {0, 0, -1}}, {-1, {0, 0, -1}}},
       {11, 1, -1}},
      {"row 9: no checked children, folder not ticked as a whole: unchecked",
       TDrive::Standard,
       {{-1, 2, 0, -1}, {1, 2, 0, -1}, {11, 1, 1, 1}},
       {{11, kUn}},
       {{11, {0, 0, 1}}, {1, {0, 0, -1}}, {-1, {0, 0, -1}}},
       {11, 1, -1}},
  };
  for (const auto& c : cases) RunCase(c);
}

TEST(PropagateCheck, EdgeCases) {
  const TPropagationCase cases[] = {
      {"an untouched item deep down: rows up to and including the root row",
       TDrive::Standard,
       {},
       {{131, kCh}},
       {{131, {1, 1, 13}}, {13, {2, 0, 1}}, {1, {2, 0, -1}}, {-1, {2, 0, -1}}},
       {131, 13, 1, -1}},
      {"propagation stops at the first ancestor that was mixed already; the path is completed",
       TDrive::Standard,
       {{1, 2, 0, -1}, {-1, 2, 0, -1}},
       {{131, kCh}},
       {{131, {1, 1, 13}}, {13, {2, 0, 1}}, {1, {2, 0, -1}}, {-1, {2, 0, -1}}},
       {131, 13, 1}},
      // The cascade writes both columns: a row left with checkForFolder 0 under a ticked folder made its
      // untouched children show unticked in searches and in the export. 1321 sits under 132, which has
      // no row (an earlier version's report; opening one mends it first): the cascade walks rows.
      {"ticking the virtual root cascades over the rows below, both columns",
       TDrive::Standard,
       {{1, 0, 0, -1}, {13, 2, 0, 1}, {131, 0, 0, 13}, {2, 0, 0, -1}, {1321, 0, 0, 132}},
       {{-1, kCh}},
       {{-1, {1, 1, -1}}, {1, {1, 1, -1}}, {13, {1, 1, 1}}, {131, {1, 1, 13}}, {2, {1, 1, -1}}, {1321, {0, 0, 132}}},
       {-1}},
      {"ticking the only top-level item stores the root row checked and cascades",
       TDrive::SingleTopLevel,
       {{12, 0, 0, 1}, {121, 0, 0, 12}},
       {{1, kCh}},
       {{1, {1, 1, -1}}, {12, {1, 1, 1}}, {121, {1, 1, 12}}, {-1, {1, 1, -1}}},
       {1, -1}},
      {"a root stored unchecked whose only top-level item is ticked becomes checked",
       TDrive::SingleTopLevel,
       {{-1, 0, 0, -1}},
       {{1, kCh}},
       {{1, {1, 1, -1}}, {-1, {1, 1, -1}}},
       {1, -1}},
      {"a root stored checked whose only top-level item is unticked becomes unchecked",
       TDrive::SingleTopLevel,
       {{-1, 1, 1, -1}, {1, 1, 1, -1}},
       {{1, kUn}},
       {{1, {0, 0, -1}}, {-1, {0, 0, -1}}},
       {1, -1}},
      // It showed ticked, so unticking it is a change: the folder turns mixed and keeps checkForFolder 1
      // for its other untouched files (it used to count the item as unticked before, stop, and leave the
      // folder stored ticked).
      {"unticking an item without a row in a ticked folder makes the folder mixed",
       TDrive::Standard,
       {{1, 1, 1, -1}},
       {{11, kUn}},
       {{1, {2, 1, -1}}, {11, {0, 0, 1}}, {-1, {2, 0, -1}}},
       {11, 1, -1}},
      {"ticking an item that inherits its tick gives its folder a row and changes nothing",
       TDrive::Standard,
       {{1, 1, 1, -1}},
       {{131, kCh}},
       {{1, {1, 1, -1}}, {13, {1, 1, 1}}, {131, {1, 1, 13}}},
       {131, 13, 1}},
      {"untick, untick, tick in a folder ticked as a whole keeps its checkForFolder 1",
       TDrive::Standard,
       {{1, 1, 1, -1}, {11, 1, 1, 1}, {12, 1, 1, 1}},
       {{11, kUn}, {12, kUn}, {12, kCh}},
       {{1, {2, 1, -1}}, {11, {0, 0, 1}}, {12, {1, 1, 1}}, {-1, {2, 0, -1}}},
       {12, 1}},
      {"an item outside the drive table: its row alone, parent -1",
       TDrive::Standard,
       {},
       {{999, kCh}},
       {{999, {1, 1, -1}}},
       {999}},
      {"an unchanged state writes the row and lists the whole path",
       TDrive::Standard,
       {{1321, 1, 1, 132}},
       {{1321, kCh}},
       {{1321, {1, 1, 132}}},
       {1321, 132, 13, 1}},
      {"ticking the root again keeps it and lists -1 only",
       TDrive::Standard,
       {{-1, 1, 1, -1}},
       {{-1, kCh}},
       {{-1, {1, 1, -1}}},
       {-1}},
  };
  for (const auto& c : cases) RunCase(c);
}

TEST(PropagateCheck, AppendsToThePathListItIsGiven) {
  TMarksTestDb db(StandardDrive());
  TPathList path{42};
  PropagateCheck(db.Session(), kCh, path, 131);
  EXPECT_EQ(path, (TPathList{42, 131, 13, 1, -1}));
}

TEST(PropagateCheck, ErrorsReachTheCaller) {
  TTestDir dir;
  WriteReport(dir.Path("r.orcarep"), {Folder(1, -1, "A")});
  TReportSession report(dir.Path("r.orcarep"));  // no check_and_comment_map
  TPathList path;
  EXPECT_THROW(PropagateCheck(report, kCh, path, 1), ESQLiteError);
}

// ReadInheritedCheckState: the item's own row, or its nearest ancestor's checkForFolder.
TEST(ReadInheritedCheckState, ReadsTheNearestAncestorWithARow) {
  const struct {
    const char* what;
    std::vector<TPut> rows;
    qint64 id;
    bool result;
    S chSt, chStFF;
  } cases[] = {
      {"three levels below a folder ticked as a whole", {{1, 2, 1, -1}}, 1321, true, kCh, kCh},
      {"three levels below a folder with checkForFolder 0", {{1, 1, 0, -1}}, 1321, false, kCh, kUn},
      {"the nearest row decides", {{1, 1, 1, -1}, {13, 0, 0, 1}}, 1321, false, kUn, kUn},
      {"the root row counts as an ancestor", {{-1, 1, 1, -1}}, 1321, true, kCh, kCh},
      {"no rows at all", {}, 1321, false, kUn, kUn},
      {"an own row answers for itself", {{1, 1, 1, -1}, {1321, 0, 0, 132}}, 1321, true, kUn, kUn},
      {"an own mixed row gives its states", {{13, 2, 1, 1}}, 13, true, kMix, kCh},
      {"the root without a row", {}, -1, false, kUn, kUn},
      {"the root with a row", {{-1, 2, 1, -1}}, -1, true, kMix, kCh},
      {"an item outside the drive table looks at the root row", {{-1, 1, 1, -1}}, 999, true, kCh, kCh},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMarksTestDb db(StandardDrive());
    for (const TPut& p : c.rows) db.Put(p.id, p.checked, p.checkForFolder, p.parent);
    S chSt = S::csMixedDisabled, chStFF = S::csMixedDisabled;
    EXPECT_EQ(ReadInheritedCheckState(db.Session(), chSt, chStFF, c.id), c.result);
    EXPECT_EQ(chSt, c.chSt);
    EXPECT_EQ(chStFF, c.chStFF);
  }
}

// A tick is one action: stopped by the engine at any point (an interrupt at
// each point where the engine checks for one, in turn, from the BEGIN on),
// it leaves every row as it was, the path list untouched and no transaction
// open; the same tick then runs through.
TEST(PropagateCheck, ATickStoppedAnywhereLeavesEveryRowAsItWas) {
  TMarksTestDb db(StandardDrive());
  db.Put(12, 1, 1, 1);
  db.Put(1, 2, 0, -1);
  db.Put(-1, 2, 0, -1);
  const std::map<qint64, TMarkRow> before = db.Rows();
  struct TStop {
    int step = 0;
    int at = 0;
  } stop;
  sqlite3_progress_handler(
      db.DB().Handle(), 1,
      [](void* aStop) {
        auto* s = static_cast<TStop*>(aStop);
        return ++s->step == s->at ? 1 : 0;  // once: the rollback runs on
      },
      &stop);
  int stopped = 0;
  for (stop.at = 1;; ++stop.at) {
    SCOPED_TRACE(stop.at);
    stop.step = 0;
    TPathList path{42};
    try {
      PropagateCheck(db.Session(), kCh, path, 1);
    } catch (const ESQLiteError&) {
      ++stopped;
      ASSERT_EQ(db.Rows(), before);
      ASSERT_EQ(path, TPathList{42});
      ASSERT_TRUE(sqlite3_get_autocommit(db.DB().Handle()));
      continue;
    }
    EXPECT_EQ(path, (TPathList{42, 1, -1}));
    break;
  }
  sqlite3_progress_handler(db.DB().Handle(), 0, nullptr, nullptr);
  EXPECT_GE(stopped, 3) << "the tick was stopped at several points";
  EXPECT_EQ(db.Rows().at(1), (TMarkRow{1, 1, -1}));
  EXPECT_EQ(ReadEffectiveCheck(db.Session(), 11), kCh);
}

TEST(CollectParentIDs, ListsTheItemAndItsAncestorsWithoutTheRoot) {
  TMarksTestDb db(StandardDrive());
  const struct {
    qint64 id;
    TPathList expected;
  } cases[] = {{1321, {1321, 132, 13, 1}}, {1, {1}}, {21, {21, 2}}, {-1, {}}, {999, {999}}};
  for (const auto& c : cases) {
    TPathList path;
    CollectParentIDs(db.Session(), path, c.id);
    EXPECT_EQ(path, c.expected) << c.id;
  }
  TPathList path{7};
  CollectParentIDs(db.Session(), path, 131);
  EXPECT_EQ(path, (TPathList{7, 131, 13, 1}));
  EXPECT_EQ(ReadParentID(db.Session(), 131), 13);
  EXPECT_EQ(ReadParentID(db.Session(), 999), -1);
}

// The inherited display rule the loaders apply.
TEST(InheritedDisplayRule, ChildStartsCheckedUnderACheckedOrWholeTickedMixedFolder) {
  const struct {
    S parentNode;
    bool parentFound;
    S parentChStFF;
    S expected;
  } cases[] = {
      {kCh, false, kUn, kCh},
      {kCh, true, kUn, kCh},
      {kMix, true, kCh, kCh},
      {kMix, true, kUn, kUn},
      {kMix, false, kCh, kUn},
      {kUn, true, kCh, kUn},
      {S::csCheckedPressed, true, kCh, kUn},  // the loaders compare the plain states
      {S::csMixedPressed, true, kCh, kUn},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InitialChildState(c.parentNode, c.parentFound, c.parentChStFF), c.expected)
        << int(c.parentNode) << " " << c.parentFound << " " << int(c.parentChStFF);

  EXPECT_EQ(ChildStateWithOwnRow(kCh, true, kUn), kUn);
  EXPECT_EQ(ChildStateWithOwnRow(kCh, false, kUn), kCh);
  EXPECT_EQ(ChildStateWithOwnRow(kUn, true, kMix), kMix);
}

TEST(InheritedDisplayRule, OverTheStoredRowsOfAFolder) {
  // Folder 1 was ticked as a whole, then 11 unticked: 1 shows mixed, 12 and 13 checked, 11 unchecked.
  TMarksTestDb db(StandardDrive());
  db.Put(1, 1, 1, -1);
  db.Put(11, 1, 1, 1);
  TPathList path;
  PropagateCheck(db.Session(), kUn, path, 11);
  const TStoredCheck folder = ReadStoredCheck(db.Session(), 1);
  ASSERT_TRUE(folder.found);
  EXPECT_EQ(folder.chSt, kMix);
  const S initial = InitialChildState(folder.chSt, folder);
  std::map<qint64, S> shown;
  for (const qint64 child : {11, 12, 13}) {
    const TStoredCheck own = ReadStoredCheck(db.Session(), child);
    shown[child] = ChildStateWithOwnRow(initial, own.found, own.chSt);
  }
  EXPECT_EQ(shown, (std::map<qint64, S>{{11, kUn}, {12, kCh}, {13, kCh}}));
}

TEST(CheckHelperLifecycle, OneHelperPerSessionOnItsOwnConnection) {
  TMarksTestDb first(StandardDrive());
  first.Put(1, 1, 1, -1);
  S chSt = kUn, chStFF = kUn;
  EXPECT_TRUE(ReadCheckState(first.Session(), chSt, chStFF, 1));
  TCheck_Helper* helper = &first.Session().Checks();
  EXPECT_EQ(&helper->DB(), &first.DB());
  EXPECT_TRUE(ReadCheckState(first.Session(), chSt, chStFF, 1));
  EXPECT_EQ(&first.Session().Checks(), helper) << "reused on the same connection";

  {
    TMarksTestDb second(StandardDrive());
    EXPECT_FALSE(ReadCheckState(second.Session(), chSt, chStFF, 1)) << "asks the second report, not the first";
    EXPECT_EQ(&second.Session().Checks().DB(), &second.DB());
    EXPECT_TRUE(ReadCheckState(first.Session(), chSt, chStFF, 1)) << "the first report's helper still asks it";
  }

  // The same connection reopened on another report gets a fresh helper.
  TMarksTestDb other(StandardDrive());
  first.DB().Close();
  first.DB().Open(other.Path());
  EXPECT_FALSE(ReadCheckState(first.Session(), chSt, chStFF, 1));
  EXPECT_EQ(first.Session().Checks().Handle(), first.DB().Handle());
}

TEST(CheckHelperLifecycle, ReadCheckStatePassesTheHelpersErrorOn) {
  TTestDir dir;
  WriteReport(dir.Path("r.orcarep"), {Folder(1, -1, "A")});
  TReportSession report(dir.Path("r.orcarep"));  // no check_and_comment_map: the helper cannot be made
  S chSt = kCh, chStFF = kCh;
  EXPECT_THROW(ReadCheckState(report, chSt, chStFF, 1), ESQLiteError);
  EXPECT_EQ(chSt, kUn);
  EXPECT_EQ(chStFF, kUn);
  EXPECT_THROW(report.Checks(), ESQLiteError);
}
}  // namespace
