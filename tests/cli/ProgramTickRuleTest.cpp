// The tick rule through kestrel-report: random sequences of its commands on
// random reports, each command a run of its own (so every run opens, and
// would mend, the report), and after each the report keeps the rule and the
// listing shows every item's effective tick.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "marks/CheckStore.h"
#include "report/TSQLiteDatabase.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/marks/TickRuleCheck.h"

namespace {
using S = TCheckState;

TEST(ProgramTickRule, HoldsAfterEveryCommandOfRandomSequences) {
  constexpr int kId = 0, kTick = 7;
  for (const unsigned seed : {7u, 11u, 19u, 23u, 29u, 31u, 37u, 41u}) {
    std::mt19937 random(seed);
    const TDrive drive = RandomDrive(random);
    TTestDir dir;
    const QString path = dir.Path("disk.orcarep");
    WriteReport(path, drive.rows);
    std::ostringstream done;
    for (int step = 0; step < 30; ++step) {
      const qint64 item = drive.items[std::uniform_int_distribution<size_t>(0, drive.items.size() - 1)(random)];
      const QString state = std::bernoulli_distribution(0.5)(random) ? "checked" : "unchecked";
      const int dice = std::uniform_int_distribution<int>(0, 9)(random);
      QStringList args;
      if (dice < 6)
        args = {"tick", path, "--id", QString::number(item), state};
      else if (dice < 8)
        args = {"find", path, QStringLiteral("*n%1*").arg(dice + step % 7), "--tick", state};
      else
        args = {"comment", path, "--id", QString::number(item), "note"};
      done << "\n  " << args.join(' ').toStdString();
      const TProgramRun run = RunReportProgram(args);
      ASSERT_EQ(run.code, 0) << run.err.toStdString() << done.str();

      std::map<qint64, S> ticks;
      std::optional<std::string> problem;
      {
        TReportSession report;
        report.DB().Open(path);
        ticks = EffectiveTicks(report.DB(), drive);
        problem = TickProblem(report, drive, ticks);
      }
      const qint64 folder = drive.folders[std::uniform_int_distribution<size_t>(0, drive.folders.size() - 1)(random)];
      const QStringList listArgs =
          folder == -1 ? QStringList{"ls", path} : QStringList{"ls", path, "--id", QString::number(folder)};
      const TProgramRun listing = RunReportProgram(listArgs);
      ASSERT_EQ(listing.code, 0) << listing.err.toStdString();
      EXPECT_EQ(listing.Records().size(), drive.children.contains(folder) ? drive.children.at(folder).size() : 0u);
      for (const QStringList& record : listing.Records())
        if (!problem && record[kTick] != TickName(ticks.at(record[kId].toLongLong())))
          problem = "ls shows " + record[kId].toStdString() + " " + record[kTick].toStdString();
      ASSERT_FALSE(problem) << "seed " << seed << ": " << *problem << "\nafter:" << done.str();
    }
  }
}
// A damaged report whose folders 1 and 2 are each other's parent: a tick on
// the drive's one top-level file writes the root's row, which is not above
// the cycle, so its items keep their tick in the listing too.
TEST(ProgramTickRule, AFolderOnACycleDoesNotInheritTheRootsTick) {
  constexpr int kId = 0, kTick = 7;
  TReportRow one, two, inside, top;
  one.id = 1, one.parent = 2, one.isFolder = true, one.name = "one";
  two.id = 2, two.parent = 1, two.isFolder = true, two.name = "two";
  inside.id = 3, inside.parent = 1, inside.name = "inside.txt";
  top.id = 4, top.parent = -1, top.name = "top.txt";
  const TDrive drive({one, two, inside, top});
  TTestDir dir;
  const QString path = dir.Path("disk.orcarep");
  WriteReport(path, drive.rows);
  ASSERT_EQ(RunReportProgram({"tick", path, "--id", "4", "checked"}).code, 0);
  std::map<qint64, S> ticks;
  {
    TReportSession report;
    report.DB().Open(path);
    ticks = EffectiveTicks(report.DB(), drive);
    const std::optional<std::string> problem = TickProblem(report, drive, ticks);
    EXPECT_FALSE(problem) << *problem;
  }
  EXPECT_EQ(ticks.at(-1), S::csCheckedNormal);
  for (const char* folder : {"1", "2"}) {
    const TProgramRun listing = RunReportProgram({"ls", path, "--id", folder});
    ASSERT_EQ(listing.code, 0) << listing.err.toStdString();
    ASSERT_FALSE(listing.Records().empty());
    for (const QStringList& record : listing.Records())
      EXPECT_EQ(record[kTick].toStdString(), "unchecked") << "in " << folder << ": " << record[kId].toStdString();
  }
}
}  // namespace
