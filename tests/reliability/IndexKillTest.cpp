// Kills during the build of the search indexes behind the window: the driver
// program (the real main window in another process) is killed with SIGKILL
// while an index is surely being built (held inside it), and at random
// moments of the whole build. Afterwards the report is a whole database with
// its drive table as it was, and the next open builds every index missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <random>
#include <thread>

#include "report/ReportSchema.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kFiles = 60000;  // makes the build take a while

// One run of the driver's "index" script: the lines it printed, whether it
// was killed, and when (microseconds after the start) each line came.
struct TRun {
  QStringList lines;
  QMap<QString, qint64> times;
  bool killed = false;
  int exitCode = -1;
  bool Said(const QString& aLine) const { return lines.contains(aLine); }
};

// Runs the driver with aArgs; with aMarker, kills it aKillAfter after it
// printed that line.
TRun runDriver(const QStringList& aArgs, const QString& aMarker = {}, std::chrono::microseconds aKillAfter = {}) {
  TRun run;
  QProcess driver;
  driver.setProgram(QStringLiteral(KESTREL_DRIVER));
  driver.setArguments(aArgs);
  driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer clock;
  clock.start();
  driver.start();
  if (!driver.waitForStarted(30000)) return run;
  QByteArray pending;
  const auto readLines = [&] {
    pending += driver.readAllStandardOutput();
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
      run.lines << QString::fromUtf8(pending.left(end));
      run.times.insert(run.lines.last(), clock.nsecsElapsed() / 1000);
      pending.remove(0, end + 1);
    }
  };
  if (!aMarker.isEmpty()) {
    while (!run.lines.contains(aMarker) && driver.state() == QProcess::Running) {
      driver.waitForReadyRead(100);
      readLines();
    }
    if (driver.state() == QProcess::Running) {
      std::this_thread::sleep_for(aKillAfter);
      run.killed = ::kill(pid_t(driver.processId()), SIGKILL) == 0;
    }
  }
  while (driver.state() == QProcess::Running) {
    driver.waitForReadyRead(100);
    readLines();
  }
  driver.waitForFinished(120000);
  readLines();
  run.exitCode = driver.exitStatus() == QProcess::NormalExit ? driver.exitCode() : -1;
  if (run.killed && driver.exitStatus() == QProcess::NormalExit) run.killed = false;  // it had ended already
  return run;
}

struct TIndexKillTest : ::testing::Test {
  TTestDir dir;
  QString original = dir.Path("original.db");
  QString report = dir.Path("disk.orcarep");
  std::string drive;

  void SetUp() override {
    std::vector<TReportRow> rows{Folder(1, -1, "files")};
    for (int i = 0; i < kFiles; ++i) {
      TReportRow file = File(100 + i, 1, QString("file %1 with a longer name.bin").arg(i), i);
      file.isDeleted = i % 9 == 0;
      rows.push_back(file);
    }
    WriteReport(original, rows);
    drive = DumpTable(original, "struct_drive_table");
  }

  void FreshCopy() {
    QFile::remove(report);
    QFile::remove(report + "-journal");
    ASSERT_TRUE(QFile::copy(original, report));
  }
  TRun Index(const QString& aMarker = {}, std::chrono::microseconds aKillAfter = {}) {
    return runDriver({"index", report}, aMarker, aKillAfter);
  }

  // The report as a kill left it, looked at in a copy (with its journal) so
  // that the next run meets the report itself as the kill left it.
  void CheckWhole(const std::string& aWhere) {
    SCOPED_TRACE(aWhere);
    const QString copy = dir.Path("crashed.orcarep");
    QFile::remove(copy);
    QFile::remove(copy + "-journal");
    ASSERT_TRUE(QFile::copy(report, copy));
    if (QFile::exists(report + "-journal")) {
      ASSERT_TRUE(QFile::copy(report + "-journal", copy + "-journal"));
    }
    ASSERT_EQ(IntegrityCheck(copy), "ok");
    EXPECT_EQ(DumpTable(copy, "struct_drive_table"), drive);
  }
  // The next open runs to its end, and the report has every index.
  void CheckNextOpenBuildsTheRest(const std::string& aWhere) {
    SCOPED_TRACE(aWhere);
    const TRun again = Index();
    ASSERT_EQ(again.exitCode, 0) << again.lines.join(",").toStdString();
    EXPECT_TRUE(again.Said("indexed finished")) << again.lines.join(",").toStdString();
    EXPECT_EQ(IntegrityCheck(report), "ok");
    EXPECT_EQ(DumpTable(report, "struct_drive_table"), drive);
    for (const auto& index : ReportSchema::SearchIndexes)
      EXPECT_EQ(QueryInt(report, QByteArray("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '") +
                                     index.name + "';"),
                1)
          << index.name;
  }
};

TEST_F(TIndexKillTest, KilledInsideAnIndexTheReportStaysWholeAndTheNextOpenBuildsIt) {
  TWatchdog watchdog("index kill inside an index", std::chrono::seconds(600));
  FreshCopy();
  const TRun killed = runDriver({"index", report, "held"}, "building");
  ASSERT_TRUE(killed.killed) << killed.lines.join(",").toStdString();
  CheckWhole("killed inside the first index");
  EXPECT_EQ(QueryInt(report, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'delInd';"), 0)
      << "the index under way was never committed";
  CheckNextOpenBuildsTheRest("after the kill inside an index");
}

TEST_F(TIndexKillTest, KilledAtRandomMomentsOfTheBuildTheNextOpenBuildsTheRest) {
  TWatchdog watchdog("index kill at random moments", std::chrono::seconds(1200));
  FreshCopy();
  const TRun calibration = Index();
  ASSERT_TRUE(calibration.Said("indexed finished")) << calibration.lines.join(",").toStdString();
  const qint64 length =
      std::max<qint64>(1000, calibration.times.value("indexed finished") - calibration.times.value("opened"));
  std::printf("the build took %lld us after the window opened\n", static_cast<long long>(length));

  const int rounds = std::max(4, qEnvironmentVariableIntValue("KESTREL_CRASH_ROUNDS"));
  std::mt19937_64 random(std::random_device{}());
  int killed = 0;
  for (int round = 0; round < rounds; ++round) {
    FreshCopy();
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<qint64>(0, length)(random));
    const TRun run = Index("opened", delay);
    killed += run.killed ? 1 : 0;
    const std::string where = "killed " + std::to_string(delay.count()) + " us after the window opened";
    CheckWhole(where);
    if (HasFatalFailure()) return;
    CheckNextOpenBuildsTheRest(where);
    if (HasFatalFailure()) return;
  }
  std::printf("%d of %d runs were killed before they ended\n", killed, rounds);
  EXPECT_GT(killed, 0) << "the kills should land inside the builds";
}

}  // namespace
