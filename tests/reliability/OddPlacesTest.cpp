// Reports in odd places, through both programs (the viewer in --screenshot
// mode, kestrel-report): a hot journal left by a crash during a commit, an
// export name planted as a link, a read-only packed report, a chain of links,
// a named pipe. Each ends as it should, says why when it refuses, and writes
// nothing outside the report and its export.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "report/ReportFiles.h"
#include "report/ReportPreparer.h"
#include "report/TSQLiteDatabase.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "tests/support/OpenedMainForm.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tools/TReportWriter.h"

namespace {

// A prepared plain report with one committed tick (item 11, checked).
void writePlainReport(const QString& aPath) {
  WriteReport(aPath, {Folder(1, -1, "Docs"), File(11, 1, "a.txt"), File(12, 1, "b.txt"), File(3, -1, "top.txt")});
  TSQLiteConnection db(aPath);
  ReportPreparer::Prepare(db);
  db.Exec(
      "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) VALUES (11, 1, 1, 1), "
      "(1, 2, 0, -1), (-1, 2, 0, -1);");
}

void writePackedReport(const QString& aPath) {
  writePlainReport(aPath + ".plain");
  PackReportFile(aPath + ".plain", aPath);
  QFile::remove(aPath + ".plain");
}

// The report as a crash in the middle of a commit leaves it: changed pages
// already in the file, the original ones in its hot journal. Made by copying
// both files while a writer that has spilled its changes still holds them.
void writeReportWithHotJournal(const QString& aPath) {
  const QString original = aPath + ".original";
  writePlainReport(original);
  TSQLiteConnection writer(original);
  writer.Exec("PRAGMA cache_size = 2;");
  writer.Exec("BEGIN;");
  writer.Exec("DELETE FROM check_and_comment_map;");
  writer.Exec("CREATE TABLE filler(x);");
  for (int i = 0; i < 200; ++i) writer.Exec("INSERT INTO filler VALUES (randomblob(2000));");
  ASSERT_TRUE(QFile::exists(original + "-journal"));
  ASSERT_TRUE(QFile::copy(original, aPath));
  ASSERT_TRUE(QFile::copy(original + "-journal", aPath + "-journal"));
  writer.Exec("ROLLBACK;");
}

struct TOddCase {
  const char* name;
  // Makes the report in aDir and gives the path to open.
  std::function<QString(const QString& aDir)> setup;
  bool opens;
  QString says;  // part of what a refusal says
  // Checks what is left afterwards.
  std::function<void(const QString& aDir)> check;
  QString folder = {};  // a folder to list ("ls", "--focus")
};

// A prepared report whose folder "Docs" holds many files, with pages in the
// middle of the file overwritten, as a damaged disk leaves them.
void writeDamagedReport(const QString& aPath) {
  {
    TReportWriter writer(aPath);
    writer.AddInformation("version", 1);
    writer.AddEntry(Folder(1, -1, "Docs"));
    for (int i = 0; i < 4000; ++i)
      writer.AddEntry(File(100 + i, 1, QStringLiteral("a file with a name long enough to fill pages %1.txt").arg(i)));
    writer.Finish();
  }
  {
    TSQLiteConnection db(aPath);
    ReportPreparer::Prepare(db);
  }
  QByteArray bytes = ReadAll(aPath);
  for (qsizetype at = bytes.size() * 2 / 10; at < bytes.size() * 4 / 10; at += 4096)
    bytes.replace(at + 100, 3000, QByteArray(3000, '\xff'));
  WriteAll(aPath, bytes);
}

const std::vector<TOddCase>& Cases() {
  static const std::vector<TOddCase> cases = {
      {"HotJournal",
       [](const QString& aDir) {
         const QString path = aDir + "/disk.orcarep";
         writeReportWithHotJournal(path);
         return path;
       },
       true,
       {},
       [](const QString& aDir) {
         const QString path = aDir + "/disk.orcarep";
         EXPECT_FALSE(QFile::exists(path + "-journal")) << "rolled back";
         EXPECT_EQ(IntegrityCheck(path), "ok");
         EXPECT_EQ(QueryInt(path, "SELECT checked FROM check_and_comment_map WHERE fileID = 11;"), 1)
             << "the last commit came back";
         EXPECT_EQ(QueryInt(path, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'filler';"), 0);
       }},
      {"ReadOnlyPacked",
       [](const QString& aDir) {
         const QString path = aDir + "/disk.orcarep";
         writePackedReport(path);
         QFile::copy(path, aDir + "/before");
         QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
         return path;
       },
       false, "read-only",
       [](const QString& aDir) {
         EXPECT_EQ(ReadAll(aDir + "/disk.orcarep"), ReadAll(aDir + "/before")) << "never changed";
         EXPECT_EQ(QDir(aDir).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                   QStringList({"before", "disk.orcarep"}));
       }},
      {"ChainOfLinks",
       [](const QString& aDir) {
         writePackedReport(aDir + "/real.orcarep");
         QFile::link(aDir + "/real.orcarep", aDir + "/mid.orcarep");
         QFile::link(aDir + "/mid.orcarep", aDir + "/link.orcarep");
         return aDir + "/link.orcarep";
       },
       true,
       {},
       [](const QString& aDir) {
         EXPECT_TRUE(QFileInfo(aDir + "/link.orcarep").isSymLink());
         EXPECT_TRUE(QFileInfo(aDir + "/mid.orcarep").isSymLink()) << "the middle link stays a link";
         EXPECT_TRUE(ReadAll(aDir + "/real.orcarep").startsWith("SQLite format 3")) << "the file itself is unpacked";
       }},
      {"NamedPipe",
       [](const QString& aDir) {
         const QString path = aDir + "/disk.orcarep";
         EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
         return path;
       },
       false, "no regular file", [](const QString&) {}},
      {"DamagedPage",
       [](const QString& aDir) {
         const QString path = aDir + "/disk.orcarep";
         writeDamagedReport(path);
         return path;
       },
       false, "malformed", [](const QString&) {}, "Docs"},
  };
  return cases;
}

struct TRun {
  int code = -1;
  QString errors;
};

TRun runProgram(const QString& aProgram, const QStringList& aArgs) {
  QProcess process;
  process.setProgram(aProgram);
  process.setArguments(aArgs);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(env);
  process.start();
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return {-2, QStringLiteral("did not end")};
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -3,
          QString::fromUtf8(process.readAllStandardError())};
}

struct TOddPlacesTest : ::testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(TOddPlacesTest, EachProgramEndsAsItShouldAndWritesNothingElsewhere) {
  const TOddCase& c = Cases()[std::get<0>(GetParam())];
  const bool viewer = std::get<1>(GetParam());
  TTestDir dir;
  const QString place = dir.Path("place");
  QDir().mkpath(place);
  const QString path = c.setup(place);
  if (::testing::Test::HasFatalFailure()) return;
  QStringList args = viewer ? QStringList{"--screenshot", dir.Path("shot.png"), path}
                            : QStringList{c.folder.isEmpty() ? "info" : "ls", path};
  if (!c.folder.isEmpty()) args << (viewer ? QStringList{"--focus", c.folder} : QStringList{c.folder});
  const TRun run = runProgram(viewer ? KESTREL_VIEWER : KESTREL_REPORT, args);
  ASSERT_NE(run.code, -2) << "the program did not end";
  EXPECT_EQ(run.code, c.opens ? 0 : (viewer ? 1 : 2)) << run.errors.toStdString();
  if (!c.says.isEmpty()) {
    EXPECT_TRUE(run.errors.contains(c.says)) << run.errors.toStdString();
  }
  c.check(place);
}

INSTANTIATE_TEST_SUITE_P(Table, TOddPlacesTest,
                         ::testing::Combine(::testing::Range<size_t>(0, Cases().size()), ::testing::Bool()),
                         [](const auto& aInfo) {
                           return std::string(Cases()[std::get<0>(aInfo.param)].name) +
                                  (std::get<1>(aInfo.param) ? "Viewer" : "Report");
                         });

// A report folder delivered with its export's name planted as a link to a
// file elsewhere: the export replaces the link itself, and the file it
// pointed to stays as it was. Through kestrel-report and the main window.
TEST(ExportName, APlantedLinkIsReplacedNotFollowed) {
  for (const bool viewer : {false, true}) {
    SCOPED_TRACE(viewer ? "viewer" : "kestrel-report");
    TTestDir dir;
    QDir().mkpath(dir.Path("place"));
    QDir().mkpath(dir.Path("elsewhere"));
    const QString report = dir.Path("place/disk.orcarep");
    writePlainReport(report);
    const QString notes = dir.Path("elsewhere/notes.txt");
    WriteAll(notes, "my own notes");
    const QString exportPath = dir.Path("place/disk_Export.roa");
    ASSERT_TRUE(QFile::link(notes, exportPath));
    if (viewer) {
      TMessages messages(TMessages::TMode::Unattended);
      TOpenedMainForm form(messages, report);
      ASSERT_TRUE(form.IsReportOpen());
      EXPECT_TRUE(ClickButton(form, "tb_ExportBase"));
      EXPECT_TRUE(messages.Log().join("|").contains("Report created.")) << messages.Log().join("|").toStdString();
      form.close();
    } else {
      const TRun run = runProgram(KESTREL_REPORT, {"export", report});
      EXPECT_EQ(run.code, 0) << run.errors.toStdString();
    }
    EXPECT_EQ(ReadAll(notes), "my own notes");
    EXPECT_FALSE(QFileInfo(exportPath).isSymLink());
    EXPECT_EQ(QueryInt(exportPath, "SELECT COUNT(*) FROM check_and_comment_map;"), 3);
  }
}

}  // namespace

namespace {
// Sets a file's modification time to an hour ago.
void makeOld(const QString& aPath) {
  QFile file(aPath);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

QStringList filesIn(const QString& aDir) { return QDir(aDir).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
}  // namespace

// Unpacking keeps the report's owner, group and mode (as root here; another
// user who could not give the file back is refused before anything changes),
// and removes what a killed unpack left beside the report, but not a
// leftover that someone still holds.
TEST(Unpack, KeepsOwnerAndModeAndRemovesStaleLeftovers) {
  TTestDir dir;
  const QString path = dir.Path("disk.orcarep");
  writePackedReport(path);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 4322), 0);
  }
  ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  const QString stale = dir.Path("tempOrcaBaseFile.abc123");
  const QString held = dir.Path("tempOrcaBaseFile.def456");
  WriteAll(stale, "killed unpack");
  WriteAll(held, "someone's unpack");
  makeOld(stale);
  makeOld(held);
  {
    const ReportFiles::TFileLock inUse(held);
    ASSERT_TRUE(inUse.Locked());
    const TRun run = runProgram(KESTREL_REPORT, {"info", path});
    ASSERT_EQ(run.code, 0) << run.errors.toStdString();
  }
  EXPECT_TRUE(ReadAll(path).startsWith("SQLite format 3"));
  EXPECT_EQ(filesIn(dir.Root()), QStringList({"disk.orcarep", "tempOrcaBaseFile.def456"}));
  struct stat status;
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 4322u);
  }
}

// Names: a relative name that begins with "file:" is a name, not an address
// for the engine; a name too long for the engine's journal is refused before
// anything changes.
TEST(ReportNames, FileColonNamesOpenAndTooLongNamesAreRefusedUntouched) {
  TTestDir dir;
  writePlainReport(dir.Path("file:disk.orcarep"));
  for (const bool viewer : {false, true}) {
    SCOPED_TRACE(viewer ? "viewer" : "kestrel-report");
    QProcess process;
    process.setWorkingDirectory(dir.Root());
    process.setProgram(viewer ? KESTREL_VIEWER : KESTREL_REPORT);
    process.setArguments(viewer ? QStringList{"--screenshot", dir.Path("shot.png"), "file:disk.orcarep"}
                                : QStringList{"info", "file:disk.orcarep"});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start();
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  }
  EXPECT_FALSE(QFile::exists(dir.Path("disk.orcarep"))) << "no file made under the name the address gives";

  const QString longName = dir.Path(QString(242, QChar('n')) + ".orcarep");
  writePlainReport(dir.Path("short.db"));
  PackReportFile(dir.Path("short.db"), longName);
  const QByteArray before = ReadAll(longName);
  for (const bool viewer : {false, true}) {
    const TRun run = viewer ? runProgram(KESTREL_VIEWER, {"--screenshot", dir.Path("shot.png"), longName})
                            : runProgram(KESTREL_REPORT, {"info", longName});
    EXPECT_EQ(run.code, viewer ? 1 : 2);
    EXPECT_TRUE(run.errors.contains("name is too long")) << run.errors.toStdString();
  }
  EXPECT_EQ(ReadAll(longName), before);
}

// A new export gets the mode of any new file under the umask (the maker
// reads it from a shared folder); a killed export's leftovers beside it go
// at the next export.
TEST(ExportName, TakesTheUmasksModeAndLeftoversGo) {
  TTestDir dir;
  const QString report = dir.Path("disk.orcarep");
  writePlainReport(report);
  const QString stale = dir.Path("disk_Export.roa.Ab12Cd");
  WriteAll(stale, "killed export");
  WriteAll(stale + "-journal", "its journal");
  makeOld(stale);
  const mode_t before = ::umask(0022);
  const TRun run = runProgram(KESTREL_REPORT, {"export", report});
  ::umask(before);
  ASSERT_EQ(run.code, 0) << run.errors.toStdString();
  struct stat status;
  ASSERT_EQ(::stat(QFile::encodeName(dir.Path("disk_Export.roa")).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  EXPECT_EQ(filesIn(dir.Root()), QStringList({"disk.orcarep", "disk_Export.roa"}));
  QFile::remove(dir.Path("disk_Export.roa"));
  const mode_t strict = ::umask(0077);
  const TRun privately = runProgram(KESTREL_REPORT, {"export", report});
  ::umask(strict);
  ASSERT_EQ(privately.code, 0) << privately.errors.toStdString();
  ASSERT_EQ(::stat(QFile::encodeName(dir.Path("disk_Export.roa")).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}
