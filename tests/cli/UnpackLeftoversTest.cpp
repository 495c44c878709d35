// An unpack that is stopped leaves nothing for long: told to end, it removes
// its temporary file; killed, its file is removed by the next open, however
// soon that comes, as nobody holds it locked any more.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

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

// Starts kestrel-report info on aPath and sends it aSignal once its
// temporary file holds data. False when the unpack ended before that.
bool stopDuringUnpack(const TTestDir& aDir, const QString& aPath, int aSignal) {
  QProcess process;
  process.start(QStringLiteral(KESTREL_REPORT_PROGRAM), {"info", aPath});
  if (!process.waitForStarted()) return false;
  QElapsedTimer clock;
  clock.start();
  bool sent = false;
  while (!sent && process.state() == QProcess::Running && clock.elapsed() < 30000) {
    const QStringList temps = tempFiles(aDir);
    if (!temps.isEmpty() && QFileInfo(aDir.Path(temps.first())).size() > 1024 * 1024) {
      ::kill(pid_t(process.processId()), aSignal);
      sent = true;
    }
    process.waitForFinished(1);
  }
  process.waitForFinished(30000);
  return sent && process.exitStatus() == QProcess::CrashExit;
}
}  // namespace

TEST(UnpackLeftovers, AnUnpackToldToEndRemovesItsTemporaryFile) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    TTestDir dir;
    const QString path = dir.Path("r.orcarep");
    writeSlowPackedReport(dir, path);
    const QByteArray before = ReadAll(path);
    ASSERT_TRUE(stopDuringUnpack(dir, path, signal)) << "the unpack was not caught running";
    EXPECT_EQ(tempFiles(dir), QStringList());
    EXPECT_EQ(ReadAll(path), before);
  }
}

TEST(UnpackLeftovers, AKilledUnpacksFileGoesAtTheNextOpenAtOnce) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  writeSlowPackedReport(dir, path);
  ASSERT_TRUE(stopDuringUnpack(dir, path, SIGKILL)) << "the unpack was not caught running";
  ASSERT_EQ(tempFiles(dir).size(), 1) << "a killed unpack leaves its file";
  // Within the same second: what decides is that nobody holds the file.
  const TProgramRun run = RunReportProgram({"info", path});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(tempFiles(dir), QStringList());
  EXPECT_EQ(QDir(dir.Root()).entryList(QDir::Files), QStringList{"r.orcarep"});
}
