// Crash safety: the driver program (the real main window in another process)
// opens a packed report, ticks and comments files with a save after each, and
// exports; it is killed with SIGKILL at random moments of each phase, many
// times. After every kill the report is untouched or the complete unpacked
// database, every save announced before the kill is in it, and the export is
// the previous one or the complete new one; the next run then finishes.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <random>
#include <thread>

#include "report/ReportExport.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "tests/support/TestSupport.h"

namespace {

constexpr int kTicks = 12;
constexpr int kOtherRows = 60000;  // makes unpacking and preparing take a while
const QByteArray kPreviousExport = "previous export";

enum class TPhase { Unpack, Prepare, Ticking, Export };
constexpr TPhase kPhases[] = {TPhase::Unpack, TPhase::Prepare, TPhase::Ticking, TPhase::Export};

const char* startMarker(TPhase aPhase) {
  switch (aPhase) {
    case TPhase::Unpack:
      return "unpack";
    case TPhase::Prepare:
      return "prepare";
    case TPhase::Ticking:
      return "opened";
    case TPhase::Export:
      return "export";
  }
  return "";
}
const char* endMarker(TPhase aPhase) {
  switch (aPhase) {
    case TPhase::Unpack:
      return "prepare";
    case TPhase::Prepare:
      return "opened";
    case TPhase::Ticking:
      return "export";
    case TPhase::Export:
      return "exported";
  }
  return "";
}

int roundsPerPhase() {
  const int rounds = qEnvironmentVariableIntValue("KESTREL_CRASH_ROUNDS");
  return rounds > 0 ? rounds : 4;
}

// One run of the driver: the lines it printed, and whether it was killed.
struct TDriverRun {
  QStringList lines;
  bool killed = false;
  int exitCode = -1;
  qint64 Committed() const {
    qint64 last = 0;
    for (const QString& line : lines)
      if (line.startsWith(QStringLiteral("committed "))) last = line.mid(10).toLongLong();
    return last;
  }
  bool Said(const char* aLine) const { return lines.contains(QString::fromLatin1(aLine)); }
};

// Runs the driver on aReport. With aKillAfter set, kills it (SIGKILL) that
// long after it printed aMarker; aTimes, when given, gets each line's time.
TDriverRun runDriver(const QString& aReport, const char* aMarker = nullptr, std::chrono::microseconds aKillAfter = {},
                     QMap<QString, qint64>* aTimes = nullptr) {
  TDriverRun run;
  QProcess driver;
  driver.setProgram(QStringLiteral(KESTREL_DRIVER));
  driver.setArguments({QStringLiteral("run"), aReport, QString::number(kTicks)});
  driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QElapsedTimer clock;
  clock.start();
  driver.start();
  if (!driver.waitForStarted(30000)) return run;
  QByteArray pending;
  auto readLines = [&] {
    pending += driver.readAllStandardOutput();
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
      run.lines << QString::fromUtf8(pending.left(end));
      if (aTimes) aTimes->insert(run.lines.last(), clock.nsecsElapsed() / 1000);
      pending.remove(0, end + 1);
    }
  };
  if (aMarker) {
    while (!run.lines.contains(QString::fromLatin1(aMarker)) && driver.state() == QProcess::Running) {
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

struct TCrashSafetyTest : ::testing::Test {
  TTestDir dir;
  QString plain = dir.Path("original.db");
  QString packed = dir.Path("original.orcarep");
  QString report = dir.Path("disk.orcarep");
  QString exportPath = ReportExport::ExportPathFor(report);
  std::string plainDrive, plainItems;

  void SetUp() override {
    TReportWriter writer(plain);
    writer.AddInformation("version", 1);
    writer.AddInformation("source", "crash drive");
    writer.AddEntry(Folder(1, -1, "ticks"));
    for (int i = 1; i <= kTicks + 3; ++i) writer.AddEntry(File(1000 + i, 1, QString("f%1").arg(i, 3, 10, QChar('0'))));
    writer.AddEntry(Folder(2, -1, "other"));
    for (int i = 0; i < kOtherRows; ++i)
      writer.AddEntry(File(100000 + i, 2, QString("other file %1 with a longer name.bin").arg(i), i));
    writer.Finish();
    PackReportFile(plain, packed);
    plainDrive = DumpTable(plain, "struct_drive_table");
    plainItems = DumpTable(plain, "information");
  }

  void FreshCopy() {
    QFile::remove(report);
    for (const QString& name :
         QDir(dir.Root()).entryList({"disk*", "crashed*", "tempOrcaBaseFile*"}, QDir::Files | QDir::Hidden))
      QFile::remove(dir.Path(name));
    ASSERT_TRUE(QFile::copy(packed, report));
    WriteAll(exportPath, kPreviousExport);
  }

  // A copy of the report as a kill left it, its journal included, for the
  // checks: they open it read-write (a hot journal is rolled back there), and
  // the next run must meet the report itself exactly as the kill left it.
  QString CrashedCopy() {
    const QString copy = dir.Path("crashed.orcarep");
    QFile::remove(copy);
    QFile::remove(copy + "-journal");
    EXPECT_TRUE(QFile::copy(report, copy));
    if (QFile::exists(report + "-journal")) {
      EXPECT_TRUE(QFile::copy(report + "-journal", copy + "-journal"));
    }
    return copy;
  }

  // The state after a run that may have been killed anywhere, in aReport (the
  // report or a copy of it).
  void CheckAfter(const TDriverRun& aRun, const std::string& aWhere) { CheckAfter(aRun, aWhere, report); }
  void CheckAfter(const TDriverRun& aRun, const std::string& aWhere, const QString& aReport) {
    SCOPED_TRACE(aWhere + " lines: " + aRun.lines.join(",").toStdString());
    const QString report = aReport;
    const QByteArray bytes = ReadAll(report);
    if (bytes != ReadAll(packed)) {
      ASSERT_EQ(IntegrityCheck(report), "ok") << "neither the packed report nor a complete database";
      EXPECT_EQ(DumpTable(report, "struct_drive_table"), plainDrive);
      EXPECT_EQ(DumpTable(report, "information"), plainItems);
    } else {
      EXPECT_FALSE(aRun.Said("prepare")) << "the unpack was announced done, but the report is still packed";
    }
    for (qint64 k = 1; k <= aRun.Committed(); ++k) {
      const QByteArray id = QByteArray::number(1000 + k);
      EXPECT_EQ(QueryInt(report, "SELECT checked FROM check_and_comment_map WHERE fileID = " + id), 1)
          << "tick " << k << " was saved before the kill";
      EXPECT_EQ(DumpQuery(report, "SELECT comment FROM check_and_comment_map WHERE fileID = " + id),
                QString("'comment on f%1'\n").arg(k, 3, 10, QChar('0')).toStdString());
    }
    const QByteArray exported = ReadAll(exportPath);
    if (exported != kPreviousExport || aRun.Said("exported")) {
      ASSERT_EQ(IntegrityCheck(exportPath), "ok") << "neither the previous export nor a complete one";
      EXPECT_EQ(DumpQuery(exportPath, kExportedMarks), DumpQuery(report, kMarksAsExported));
      EXPECT_EQ(DumpQuery(exportPath, kExportedItems), DumpQuery(report, kItemsAsExported));
      EXPECT_EQ(QueryInt(exportPath, "SELECT COUNT(*) FROM check_and_comment_map WHERE checked = 1 AND fileID > 1000"),
                kTicks);
    }
  }
};

}  // namespace

TEST_F(TCrashSafetyTest, KilledAnywhereTheReportTicksAndExportStayWhole) {
  TWatchdog watchdog("crash safety", std::chrono::seconds(1800));
  // A run to the end measures each phase.
  FreshCopy();
  QMap<QString, qint64> times;
  const TDriverRun calibration = runDriver(report, nullptr, {}, &times);
  ASSERT_EQ(calibration.exitCode, 0) << calibration.lines.join(",").toStdString();
  ASSERT_TRUE(calibration.Said("closed"));
  CheckAfter(calibration, "uninterrupted run");

  std::mt19937_64 random(std::random_device{}());
  int killed = 0;
  for (const TPhase phase : kPhases) {
    const qint64 length = std::max<qint64>(1000, times.value(endMarker(phase)) - times.value(startMarker(phase)));
    std::printf("phase from \"%s\" to \"%s\": %lld us\n", startMarker(phase), endMarker(phase),
                static_cast<long long>(length));
    for (int round = 0; round < roundsPerPhase(); ++round) {
      FreshCopy();
      const auto delay =
          std::chrono::microseconds(std::uniform_int_distribution<qint64>(0, length + length / 5)(random));
      const TDriverRun run = runDriver(report, startMarker(phase), delay);
      killed += run.killed ? 1 : 0;
      const std::string where =
          std::string("killed ") + std::to_string(delay.count()) + " us after \"" + startMarker(phase) + "\"";
      CheckAfter(run, where, CrashedCopy());
      if (HasFatalFailure()) return;
      // The next start after the crash, on the report as the kill left it
      // (a hot journal included), runs to its end.
      const TDriverRun again = runDriver(report);
      EXPECT_EQ(again.exitCode, 0) << where << ": " << again.lines.join(",").toStdString();
      CheckAfter(again, where + ", then run again");
      EXPECT_TRUE(again.Said("exported"));
      if (HasFatalFailure()) return;
    }
  }
  std::printf("%d of %d runs were killed before they ended\n", killed, 4 * roundsPerPhase());
  EXPECT_GT(killed, roundsPerPhase()) << "the kills should land inside the runs";
}
