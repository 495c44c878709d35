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
  for (const unsigned seed : {7u, 11u, 19u}) {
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
        TSQLiteConnection db(path);
        ticks = EffectiveTicks(db, drive);
        problem = TickProblem(db, drive, ticks);
        FreeCheckHelper();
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
}  // namespace
