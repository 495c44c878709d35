// What a tick means, checked against a brute-force reading of the table on
// random reports after random sequences of the store's operations, and on
// rows as earlier versions left them (mended when the report is opened).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "marks/CheckStore.h"
#include "marks/CommentStore.h"
#include "marks/TickedSummary.h"
#include "tests/marks/MarksTestDb.h"
#include "tests/marks/TickRuleCheck.h"
#include "tests/support/TestSupport.h"

void PrintTo(const TTickedSummary& aSummary, std::ostream* aOut) {
  *aOut << aSummary.files << " files, " << aSummary.bytes << " bytes, " << aSummary.deleted << " deleted";
}

namespace {
using S = TCheckState;
constexpr S kUn = S::csUncheckedNormal;
constexpr S kCh = S::csCheckedNormal;
constexpr S kMix = S::csMixedNormal;

// The operations of the program, as the store sees them.
struct TOperation {
  enum class TKind { Tick, TickMany, Comment, Save, Reopen } kind;
  std::vector<qint64> ids;
  S state = kUn;
};

std::string Describe(const TOperation& aOp) {
  std::ostringstream out;
  switch (aOp.kind) {
    case TOperation::TKind::Tick:
      out << "tick " << aOp.ids[0] << " " << TickName(aOp.state);
      break;
    case TOperation::TKind::TickMany:
      out << "select all " << TickName(aOp.state) << " on";
      for (const qint64 id : aOp.ids) out << " " << id;
      break;
    case TOperation::TKind::Comment:
      out << "comment " << aOp.ids[0];
      break;
    case TOperation::TKind::Save:
      out << "save";
      break;
    case TOperation::TKind::Reopen:
      out << "close and open again";
      break;
  }
  return out.str();
}

TOperation RandomOperation(std::mt19937& aRandom, const TDrive& aDrive, const std::map<qint64, S>& aTicks) {
  auto anyItem = [&] {
    // Now and then the virtual root, which the folder tree shows on top.
    if (std::bernoulli_distribution(0.03)(aRandom)) return qint64(-1);
    return aDrive.items[std::uniform_int_distribution<size_t>(0, aDrive.items.size() - 1)(aRandom)];
  };
  const int dice = std::uniform_int_distribution<int>(0, 99)(aRandom);
  TOperation op{TOperation::TKind::Tick, {}, kUn};
  if (dice < 65) {
    // A click: unchecked and mixed become checked, checked becomes unchecked.
    op.ids = {anyItem()};
    op.state = aTicks.at(op.ids[0]) == kCh ? kUn : kCh;
  } else if (dice < 80) {
    op.kind = TOperation::TKind::TickMany;
    const int count = std::uniform_int_distribution<int>(1, 6)(aRandom);
    for (int i = 0; i < count; ++i) op.ids.push_back(anyItem());
    op.state = std::bernoulli_distribution(0.5)(aRandom) ? kCh : kUn;
  } else if (dice < 92) {
    op.kind = TOperation::TKind::Comment;
    op.ids = {anyItem()};
  } else if (dice < 96) {
    op.kind = TOperation::TKind::Save;
  } else {
    op.kind = TOperation::TKind::Reopen;
  }
  return op;
}

// Runs aOp; for a tick, what every item must show afterwards beside the
// ancestors of the ticked items, which follow their children.
std::optional<std::string> Apply(TMarksTestDb& aDb, const TDrive& aDrive, const TOperation& aOp,
                                 const std::map<qint64, S>& aBefore, std::map<qint64, S>& aAfter) {
  bool isTick = false;
  switch (aOp.kind) {
    case TOperation::TKind::Tick: {
      isTick = true;
      TPathList path;
      PropagateCheck(aDb.Session(), aOp.state, path, aOp.ids[0]);
      break;
    }
    case TOperation::TKind::TickMany: {
      isTick = true;
      std::vector<TStoredTick> stored;
      PropagateChecks(aDb.Session(), aOp.state, aOp.ids, stored);
      if (stored.size() != aOp.ids.size()) return std::string("not every item was ticked");
      break;
    }
    case TOperation::TKind::Comment:
      SaveComment(aDb.Session(), QStringLiteral("note"), aOp.ids[0]);
      break;
    case TOperation::TKind::Save:
      aDb.DB().Commit();
      aDb.DB().Begin();
      break;
    case TOperation::TKind::Reopen: {
      aDb.DB().Commit();
      aDb.DB().Close();
      aDb.DB().Open(aDb.Path());
      aDb.DB().Begin();
      const int mended = MendStoredChecks(aDb.Session());
      if (mended != 0) return "opening the report mended " + std::to_string(mended) + " rows it wrote itself";
      break;
    }
  }
  aAfter = EffectiveTicks(aDb.DB(), aDrive);
  for (const auto& [id, before] : aBefore) {
    bool below = false, above = false;
    if (isTick)
      for (const qint64 ticked : aOp.ids) {
        below = below || ticked == -1 || (id != -1 && aDrive.IsBelow(id, ticked));
        above = above || id == -1 || (ticked != -1 && aDrive.IsBelow(ticked, id));
      }
    const S expected = below ? aOp.state : before;
    if (!above && aAfter.at(id) != expected)
      return "item " + std::to_string(id) + " shows " + TickName(aAfter.at(id)) + ", not " + TickName(expected);
  }
  return std::nullopt;
}

TEST(TickRule, HoldsAfterEveryStepOfRandomSequences) {
  int steps = 0;
  for (const unsigned seed : {1u, 2u, 3u, 5u, 8u, 13u, 21u, 34u, 55u, 89u, 144u, 233u, 377u, 610u, 987u, 1597u}) {
    std::mt19937 random(seed);
    const TDrive drive = RandomDrive(random);
    TMarksTestDb db(drive.rows);
    db.DB().Begin();
    std::vector<std::string> done;
    std::map<qint64, S> ticks = EffectiveTicks(db.DB(), drive);
    for (int step = 0; step < 300; ++step, ++steps) {
      const TOperation op = RandomOperation(random, drive, ticks);
      done.push_back(Describe(op));
      std::map<qint64, S> after;
      std::optional<std::string> problem = Apply(db, drive, op, ticks, after);
      if (!problem) problem = TickProblem(db.Session(), drive, after);
      if (problem) {
        std::ostringstream trace;
        for (const std::string& d : done) trace << "\n  " << d;
        FAIL() << "seed " << seed << ", step " << step << ": " << *problem << "\nafter:" << trace.str();
      }
      ticks = std::move(after);
    }
    db.DB().Commit();
  }
  RecordProperty("steps", steps);
}

// Every row of the tick table, in an order that does not depend on when it
// was written.
std::vector<std::array<qint64, 4>> AllRows(TSQLiteConnection& aDB) {
  std::vector<std::array<qint64, 4>> rows;
  TSQLiteStatement query(aDB,
                         "SELECT fileID, checked, checkForFolder, id_parent FROM check_and_comment_map "
                         "ORDER BY fileID, checked, checkForFolder, id_parent;");
  while (query.Step())
    rows.push_back({query.ColumnInt64(0), query.ColumnInt64(1), query.ColumnInt64(2), query.ColumnInt64(3)});
  return rows;
}

// Ticking many items at once leaves exactly the rows that ticking them one
// after the other leaves, from any state the single ticks reach; each item's
// path and tick before are the single tick's (a path may end in -1 where
// the single tick's does not, when another item's tick reached the root).
TEST(TickRule, ManyAtOnceLeaveTheRowsOfOneAfterTheOther) {
  for (unsigned seed = 1; seed <= 80; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const TDrive drive = RandomDrive(random);
    TMarksTestDb together(drive.rows), oneByOne(drive.rows);
    together.DB().Begin();
    oneByOne.DB().Begin();
    for (int round = 0; round < 12; ++round) {
      // A few single ticks, the same on both, then a batch.
      const int singles = std::uniform_int_distribution<int>(0, 3)(random);
      for (int i = 0; i < singles; ++i) {
        const qint64 id = drive.items[std::uniform_int_distribution<size_t>(0, drive.items.size() - 1)(random)];
        const S state = std::bernoulli_distribution(0.5)(random) ? kCh : kUn;
        TPathList path;
        PropagateCheck(together.Session(), state, path, id);
        path.clear();
        PropagateCheck(oneByOne.Session(), state, path, id);
      }
      std::vector<qint64> ids;
      const int count = std::uniform_int_distribution<int>(1, 12)(random);
      for (int i = 0; i < count; ++i) {
        if (std::bernoulli_distribution(0.04)(random))
          ids.push_back(-1);
        else
          ids.push_back(drive.items[std::uniform_int_distribution<size_t>(0, drive.items.size() - 1)(random)]);
      }
      const S state = std::bernoulli_distribution(0.5)(random) ? kCh : kUn;
      std::vector<TStoredTick> stored;
      PropagateChecks(together.Session(), state, ids, stored);
      ASSERT_EQ(stored.size(), ids.size());
      std::set<qint64> ticked;
      for (size_t i = 0; i < ids.size(); ++i) {
        TPathList path;
        const S before = PropagateCheck(oneByOne.Session(), state, path, ids[i]);
        TPathList batchPath = stored[i].path;
        if (batchPath.size() > 1 && batchPath.back() == -1 && path.back() != -1) batchPath.pop_back();
        EXPECT_EQ(batchPath, path) << "item " << ids[i] << " of round " << round;
        // An item above one ticked earlier in the batch had a passing tick.
        bool aboveEarlier = false;
        for (const qint64 done : ticked)
          aboveEarlier = aboveEarlier || (ids[i] != done && (ids[i] == -1 || drive.IsBelow(done, ids[i])));
        if (!aboveEarlier) {
          EXPECT_EQ(stored[i].before, before) << "item " << ids[i] << " of round " << round;
        }
        ticked.insert(ids[i]);
      }
      ASSERT_EQ(AllRows(together.DB()), AllRows(oneByOne.DB())) << "round " << round;
    }
  }
}

// The same on folders that parent links keep apart from the top level: the
// root among the items does not reach them with its cascade.
TEST(TickRule, ManyAtOnceOnCyclesLeaveTheRowsOfOneAfterTheOther) {
  const std::vector<TReportRow> drive{Folder(2, 2, "self"),   Folder(1, 2, "in self"), File(3, 1, "f"),
                                      Folder(60, 61, "ping"), Folder(61, 60, "pong"),  File(62, 60, "in ping"),
                                      Folder(7, -1, "top"),   File(8, 7, "g")};
  const std::vector<std::vector<qint64>> batches{{1, -1}, {-1, 1}, {3, -1, 62}, {61, 8, -1}, {2, 60}, {62, 3}};
  for (const S state : {kCh, kUn})
    for (const std::vector<qint64>& ids : batches) {
      SCOPED_TRACE(::testing::PrintToString(ids) + " " + TickName(state));
      TMarksTestDb together(drive), oneByOne(drive);
      together.DB().Begin();
      oneByOne.DB().Begin();
      TPathList path;
      PropagateCheck(together.Session(), kCh, path, 62);  // something stored first
      path.clear();
      PropagateCheck(oneByOne.Session(), kCh, path, 62);
      std::vector<TStoredTick> stored;
      PropagateChecks(together.Session(), state, ids, stored);
      for (const qint64 id : ids) {
        path.clear();
        PropagateCheck(oneByOne.Session(), state, path, id);
      }
      EXPECT_EQ(AllRows(together.DB()), AllRows(oneByOne.DB()));
    }
}

// What will be recovered, counted by the statement, equals a count over every
// file's tick, for the whole drive and for a folder, after every step of
// random tick sequences on drives with sizes (NULL-like 0, negative) and
// deleted files.
TEST(TickedSummary, CountsEveryFileThatShowsChecked) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::vector<TReportRow> rows = RandomDrive(random).rows;
    for (TReportRow& row : rows) {
      row.size = std::uniform_int_distribution<qint64>(-5, 1000)(random);
      row.isDeleted = std::bernoulli_distribution(0.3)(random);
    }
    const TDrive drive(rows);
    TMarksTestDb db(drive.rows);
    db.DB().Begin();
    for (int step = 0; step < 40; ++step) {
      std::vector<qint64> ids;
      const int count = std::uniform_int_distribution<int>(1, 3)(random);
      for (int i = 0; i < count; ++i)
        ids.push_back(std::bernoulli_distribution(0.05)(random)
                          ? -1
                          : drive.items[std::uniform_int_distribution<size_t>(0, drive.items.size() - 1)(random)]);
      const S state = std::bernoulli_distribution(0.6)(random) ? kCh : kUn;
      if (ids.size() == 1) {
        TPathList path;
        PropagateCheck(db.Session(), state, path, ids[0]);
      } else {
        std::vector<TStoredTick> stored;
        PropagateChecks(db.Session(), state, ids, stored);
      }
      const std::map<qint64, S> ticks = EffectiveTicks(db.DB(), drive);
      const qint64 folder = drive.folders[std::uniform_int_distribution<size_t>(0, drive.folders.size() - 1)(random)];
      for (const qint64 top : {qint64(-1), folder}) {
        TTickedSummary expected;
        for (const TReportRow& row : drive.rows) {
          if (row.isFolder || ticks.at(row.id) != kCh || (top != -1 && !drive.IsBelow(row.id, top))) continue;
          ++expected.files;
          expected.bytes += std::max<qint64>(row.size, 0);
          expected.deleted += row.isDeleted ? 1 : 0;
        }
        ASSERT_EQ(CountTickedFiles(db.DB(), top), expected) << "below " << top << " at step " << step;
      }
    }
    db.DB().Commit();
  }
}

// Damaged links: folders that are their own parent or link in a cycle end
// the count, and rows of items the drive table does not hold count nothing.
TEST(TickedSummary, EndsOnCyclesAndCountsOnlyTheDrivesFiles) {
  TMarksTestDb db{Folder(1, -1, "sound"), File(2, 1, "a", 700),       File(3, 1, "b", -4),
                  Folder(50, 50, "self"), File(51, 50, "in self", 9), Folder(60, 61, "ping"),
                  Folder(61, 60, "pong"), File(62, 60, "in ping", 9)};
  db.DB().Begin();
  for (const qint64 id : {qint64(50), qint64(61), qint64(62), qint64(-1)}) {
    TPathList path;
    PropagateCheck(db.Session(), kCh, path, id);
  }
  db.DB().Exec("INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) VALUES (999, 1, 1, 1);");
  EXPECT_EQ(CountTickedFiles(db.DB()), (TTickedSummary{2, 700, 0})) << "the sound part only; -4 bytes count as 0";
  EXPECT_EQ(CountTickedFiles(db.DB(), 50), (TTickedSummary{1, 9, 0}));
  EXPECT_EQ(CountTickedFiles(db.DB(), 60), (TTickedSummary{1, 9, 0}));
  db.DB().Commit();
}

// Rows as earlier versions wrote them: opening the report brings them to
// the rules, and a second opening finds nothing to do.
TEST(MendStoredChecks, BringsAnyRowsToTheRulesAndKeepsTheFilesOwnTicks) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const TDrive drive = RandomDrive(random);
    TMarksTestDb db(drive.rows);
    std::map<qint64, qint64> fileRows;  // files with a row in 0 or 1
    for (const qint64 id : drive.items) {
      if (!std::bernoulli_distribution(0.4)(random)) continue;
      const qint64 checked = std::uniform_int_distribution<int>(0, 3)(random);  // 3: an odd value
      const qint64 forFolder = std::uniform_int_distribution<int>(0, 1)(random);
      db.Put(id, checked, forFolder, drive.parent.at(id));
      if (!drive.children.contains(id) && checked <= 1) fileRows[id] = checked;
    }
    if (std::bernoulli_distribution(0.3)(random)) db.Put(-1, std::uniform_int_distribution<int>(0, 2)(random), 0, -1);
    db.DB().Begin();
    MendStoredChecks(db.Session());
    const std::map<qint64, S> ticks = EffectiveTicks(db.DB(), drive);
    const std::optional<std::string> problem = TickProblem(db.Session(), drive, ticks);
    EXPECT_FALSE(problem) << *problem;
    for (const auto& [id, checked] : fileRows) EXPECT_EQ(db.Row(id)->checked, checked) << "file " << id;
    EXPECT_EQ(MendStoredChecks(db.Session()), 0);
    db.DB().Commit();
  }
}

// The shapes the faults of earlier versions left, and what opening makes of
// them. Drive: 1 F/ { 10 S/ { 101 s1, 102 s2, 103 s3 }, 11 a.txt }, 2 other.txt
TEST(MendStoredChecks, RestoresWhatTheUserTicked) {
  const struct {
    const char* what;
    std::vector<std::array<qint64, 4>> before;  // fileID, checked, checkForFolder, id_parent
    std::map<qint64, S> shows;                  // what the items show afterwards
    bool unchanged = false;                     // nothing to mend
  } cases[] = {
      {"a folder's load stored it mixed with checkForFolder 0 under a ticked folder",
       {{-1, 2, 0, -1}, {1, 1, 1, -1}, {10, 2, 0, 1}, {101, 0, 0, 10}},
       {{1, kMix}, {10, kMix}, {101, kUn}, {102, kCh}, {103, kCh}, {11, kCh}, {2, kUn}}},
      {"the cascade left checkForFolder 0 under a ticked folder",
       {{-1, 2, 0, -1}, {1, 1, 1, -1}, {10, 1, 0, 1}, {101, 1, 1, 10}},
       {{1, kCh}, {10, kCh}, {101, kCh}, {102, kCh}, {103, kCh}, {11, kCh}, {2, kUn}}},
      {"a folder stayed ticked after a file without a row was unticked",
       {{-1, 2, 0, -1}, {1, 1, 1, -1}, {11, 0, 0, 1}},
       {{1, kMix}, {10, kCh}, {102, kCh}, {11, kUn}, {2, kUn}}},
      {"a comment made a row below folders without rows",
       {{1, 1, 1, -1}, {101, 0, 0, 10}},
       {{-1, kMix}, {1, kMix}, {10, kMix}, {101, kUn}, {102, kCh}, {11, kCh}, {2, kUn}}},
      {"rows that agree stay as they are",
       {{-1, 2, 0, -1}, {1, 2, 1, -1}, {11, 0, 0, 1}},
       {{1, kMix}, {10, kCh}, {103, kCh}, {11, kUn}, {2, kUn}},
       true},
  };
  const TDrive drive({Folder(1, -1, "F"), Folder(10, 1, "S"), File(101, 10, "s1"), File(102, 10, "s2"),
                      File(103, 10, "s3"), File(11, 1, "a.txt"), File(2, -1, "other.txt")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TMarksTestDb db(drive.rows);
    for (const auto& r : c.before) db.Put(r[0], r[1], r[2], r[3]);
    const std::map<qint64, TMarkRow> rowsBefore = db.Rows();
    db.DB().Begin();
    const int mended = MendStoredChecks(db.Session());
    const std::map<qint64, S> ticks = EffectiveTicks(db.DB(), drive);
    for (const auto& [id, state] : c.shows) EXPECT_EQ(TickName(ticks.at(id)), std::string(TickName(state))) << id;
    const std::optional<std::string> problem = TickProblem(db.Session(), drive, ticks);
    EXPECT_FALSE(problem) << *problem;
    if (c.unchanged) {
      EXPECT_EQ(mended, 0);
      EXPECT_EQ(db.Rows(), rowsBefore);
    }
    db.DB().Commit();
  }
}
}  // namespace
