// An unpack that is stopped leaves nothing for long: told to end, it removes
// its temporary file; killed, its file is removed by the next open, however
// soon that comes, as nobody holds it locked any more. A file someone holds
// stays, however old.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <memory>

#include "report/ReportExport.h"
#include "report/ReportFiles.h"
#include "report/ReportOpener.h"
#include "report/TSQLiteDatabase.h"
#include "tests/cli/CliTestSupport.h"

namespace {
// A packed report whose unpack writes 100 MiB (zeroed free pages), long
// enough to be caught in the middle.
void writeSlowPackedReport(const TTestDir& aDir, const QString& aPath) {
  const QString plain = aDir.Path("plain.db");
  WriteSampleReport(plain);
  ExecOn(plain,
         "PRAGMA secure_delete = ON; CREATE TABLE filler (b BLOB); INSERT INTO filler VALUES (zeroblob(100 * 1024 * "
         "1024)); DROP TABLE filler;");
  PackReportFile(plain, aPath, 1);
  QFile::remove(plain);
}

QStringList tempFiles(const TTestDir& aDir) {
  return QDir(aDir.Root()).entryList({"tempOrcaBaseFile*"}, QDir::Files | QDir::Hidden);
}

// How a program that was sent a signal during its unpack ended.
struct TStopped {
  bool caught = false;  // the signal was sent while the unpack ran
  QProcess::ExitStatus status = QProcess::NormalExit;
  int code = -1;
};

// Starts aProgram with aArgs and sends it aSignal once its temporary file
// holds data; aIgnored is ignored from its start on, as nohup does.
TStopped signalOnce(const TTestDir& aDir, const char* aProgram, const QStringList& aArgs, int aSignal, int aIgnored) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process.setProcessEnvironment(env);
  if (aIgnored) process.setChildProcessModifier([aIgnored] { ::signal(aIgnored, SIG_IGN); });
  process.start(QString::fromUtf8(aProgram), aArgs);
  TStopped stopped;
  if (!process.waitForStarted()) return stopped;
  QElapsedTimer clock;
  clock.start();
  while (!stopped.caught && process.state() == QProcess::Running && clock.elapsed() < 60000) {
    const QStringList temps = tempFiles(aDir);
    if (!temps.isEmpty() && QFileInfo(aDir.Path(temps.first())).size() > 1024 * 1024) {
      ::kill(pid_t(process.processId()), aSignal);
      stopped.caught = true;
    }
    process.waitForFinished(1);
  }
  // A program killed at once may be gone already, which waitForFinished
  // takes for a failure.
  if (process.state() != QProcess::NotRunning && !process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    stopped.caught = false;
  }
  stopped.status = process.exitStatus();
  stopped.code = process.exitCode();
  return stopped;
}

// signalOnce on the packed report at aPath. The unpack takes about a tenth of
// a second: when it ended before the signal could be sent, the report is put
// back as it was, packed, and the program started again.
TStopped signalDuringUnpack(const TTestDir& aDir, const QString& aPath, const char* aProgram, const QStringList& aArgs,
                            int aSignal, int aIgnored = 0) {
  const QByteArray packed = ReadAll(aPath);
  TStopped stopped;
  for (int attempt = 0; attempt < 10 && !stopped.caught; ++attempt) {
    if (attempt > 0) WriteAll(aPath, packed);
    stopped = signalOnce(aDir, aProgram, aArgs, aSignal, aIgnored);
  }
  return stopped;
}

// Both programs unpack a report the same way.
struct TProgram {
  const char* name;
  const char* path;
  QStringList Args(const TTestDir& aDir, const QString& aReport) const {
    if (QByteArrayView(name) == "kestrel-report") return {"info", aReport};
    return {"--screenshot", aDir.Path("shot.png"), aReport};
  }
};
const TProgram kPrograms[] = {{"kestrel-report", KESTREL_REPORT_PROGRAM}, {"kestrel-viewer", KESTREL_VIEWER_PROGRAM}};
}  // namespace

TEST(UnpackLeftovers, AnUnpackToldToEndRemovesItsTemporaryFile) {
  for (const TProgram& program : kPrograms) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(std::string(program.name) + " signal " + std::to_string(signal));
      TTestDir dir;
      const QString path = dir.Path("r.orcarep");
      writeSlowPackedReport(dir, path);
      const QByteArray before = ReadAll(path);
      const TStopped stopped = signalDuringUnpack(dir, path, program.path, program.Args(dir, path), signal);
      ASSERT_TRUE(stopped.caught) << "the unpack was not caught running";
      EXPECT_EQ(stopped.status, QProcess::CrashExit) << "it ends by the signal";
      EXPECT_EQ(tempFiles(dir), QStringList());
      EXPECT_EQ(ReadAll(path), before);
    }
  }
}

// A program started with a signal ignored (nohup) goes on through it, and
// its unpack ends as usual.
TEST(UnpackLeftovers, ASignalTheProgramIgnoresStaysIgnored) {
  for (const int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal);
    TTestDir dir;
    const QString path = dir.Path("r.orcarep");
    writeSlowPackedReport(dir, path);
    const TStopped stopped = signalDuringUnpack(dir, path, KESTREL_REPORT_PROGRAM, {"info", path}, signal, signal);
    ASSERT_TRUE(stopped.caught) << "the unpack was not caught running";
    EXPECT_EQ(stopped.status, QProcess::NormalExit);
    EXPECT_EQ(stopped.code, 0);
    EXPECT_EQ(tempFiles(dir), QStringList());
    EXPECT_TRUE(ReadAll(path).startsWith("SQLite format 3"));
  }
}

TEST(UnpackLeftovers, AKilledUnpacksFileGoesAtTheNextOpenAtOnce) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  writeSlowPackedReport(dir, path);
  ASSERT_TRUE(signalDuringUnpack(dir, path, KESTREL_REPORT_PROGRAM, {"info", path}, SIGKILL).caught)
      << "the unpack was not caught running";
  ASSERT_EQ(tempFiles(dir).size(), 1) << "a killed unpack leaves its file";
  // Within the same second: what decides is that nobody holds the file.
  const TProgramRun run = RunReportProgram({"info", path});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(tempFiles(dir), QStringList());
  EXPECT_EQ(QDir(dir.Root()).entryList(QDir::Files), QStringList{"r.orcarep"});
}

// Leftovers of an unpack and of an export, new or old, held locked by
// another open of the file (as a running unpack or export holds its own) or
// by nobody: the next unpack or export removes those nobody holds, with
// their journals, and keeps the others.
TEST(UnpackLeftovers, WhatNobodyHoldsGoesWhateverItsAgeAndWhatIsHeldStays) {
  const struct {
    const char* name;
    const char* leftover;
    bool held;
    bool old;
  } cases[] = {
      {"an unpack's file of now, not held", "tempOrcaBaseFile.Ab12Cd", false, false},
      {"an unpack's file of an hour ago, not held", "tempOrcaBaseFile.Ab12Cd", false, true},
      {"an unpack's file of now, held", "tempOrcaBaseFile.Ab12Cd", true, false},
      {"an unpack's file of an hour ago, held", "tempOrcaBaseFile.Ab12Cd", true, true},
      {"an export's file of now, not held", "tempKestrelExport.Ab12Cd", false, false},
      {"an export's file of now, held", "tempKestrelExport.Ab12Cd", true, false},
      {"an export's file of an hour ago, held", "tempKestrelExport.Ab12Cd", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTestDir dir;
    const QString path = dir.Path("r.orcarep");
    WritePackedSampleReport(path);
    const QString leftover = dir.Path(c.leftover);
    WriteAll(leftover, "what a stopped run left");
    WriteAll(leftover + "-journal", "its journal");
    if (c.old) {
      QFile file(leftover);
      ASSERT_TRUE(file.open(QIODevice::ReadWrite));
      ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    std::unique_ptr<ReportFiles::TFileLock> holder;
    if (c.held) {
      holder = std::make_unique<ReportFiles::TFileLock>(leftover);
      ASSERT_TRUE(holder->Locked());
    }
    ASSERT_NO_THROW(ReportOpener::ReadyReport(path));
    {
      TSQLiteConnection source(path);
      ASSERT_NO_THROW(ReportExport::ExportMarks(ReportExport::ExportPathFor(path), source));
    }
    EXPECT_EQ(QFile::exists(leftover), c.held);
    EXPECT_EQ(QFile::exists(leftover + "-journal"), c.held);
    if (c.held) EXPECT_EQ(ReadAll(leftover), "what a stopped run left");
    QStringList files = QDir(dir.Root()).entryList(QDir::Files);
    files.removeAll(c.leftover);
    files.removeAll(QString::fromLatin1(c.leftover) + "-journal");
    EXPECT_EQ(files, QStringList({"r.orcarep", "r_Export.roa"}));
  }
}
