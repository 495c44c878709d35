// File systems that keep no owners or modes (FAT): a report there unpacks,
// ticks and exports; only a real change of owner that fails is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <cerrno>
#include <sstream>

#include "cli/TReportCommand.h"
#include "common/NativePath.h"
#include "report/ReportOpener.h"
#include "report/TSQLiteDatabase.h"
#include "tests/cli/CliTestSupport.h"

namespace {
// The error the stand-ins fail with, and how often they were called.
int gFailWith = 0;
int gCalls = 0;

// Puts stand-ins for chmod and chown in place that fail with aError, as the
// calls of a file system without owners do; the real calls come back at the end.
class TFailingOwnershipCalls {
public:
  explicit TFailingOwnershipCalls(int aError) : fSaved(NativePath::OwnershipCalls()) {
    gFailWith = aError;
    gCalls = 0;
    NativePath::OwnershipCalls() = {[](const char*, unsigned) { return ++gCalls, errno = gFailWith, -1; },
                                    [](const char*, unsigned, unsigned) { return ++gCalls, errno = gFailWith, -1; }};
  }
  ~TFailingOwnershipCalls() { NativePath::OwnershipCalls() = fSaved; }

private:
  NativePath::TOwnershipCalls fSaved;
};

// kestrel-report's commands, run in this process so that the stand-ins hold.
int runHere(const QStringList& aArgs, std::string* aErr = nullptr) {
  std::ostringstream out, err;
  const int code = TReportCommand::Main(aArgs, out, err);
  if (aErr) *aErr = err.str();
  return code;
}

struct TErrorCase {
  int error;
  const char* name;
};
const TErrorCase kErrors[] = {{ENOSYS, "ENOSYS"}, {ENOTSUP, "ENOTSUP"}, {EPERM, "EPERM"}};
}  // namespace

TEST(NoOwners, AReportUnpacksTicksAndExportsWhereModesAndOwnersCannotBeSet) {
  for (const TErrorCase& c : kErrors) {
    SCOPED_TRACE(c.name);
    TTestDir dir;
    const QString path = dir.Path("r.orcarep");
    WritePackedSampleReport(path);
    const TFailingOwnershipCalls failing(c.error);
    std::string err;
    EXPECT_EQ(runHere({"tick", path, "Photos", "checked"}, &err), TReportCommand::Success) << err;
    EXPECT_EQ(runHere({"export", path}, &err), TReportCommand::Success) << err;
    EXPECT_GT(gCalls, 0) << "the stand-ins were never asked";
    const char* const ticks = "SELECT fileID, checked FROM check_and_comment_map ORDER BY fileID;";
    EXPECT_EQ(ReadRows(dir.Path("r_Export.roa"), ticks), ReadRows(path, ticks));
    EXPECT_FALSE(MarkRows(path).empty());
  }
}

TEST(NoOwners, OnlyARealChangeOfOwnerThatFailsIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a report to another user needs root";
  for (const TErrorCase& c : kErrors) {
    SCOPED_TRACE(c.name);
    TTestDir dir;
    const QString path = dir.Path("r.orcarep");
    WritePackedSampleReport(path);
    // Another user's report, which root may open: its unpacked file must stay theirs.
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 4322), 0);
    const QByteArray before = ReadAll(path);
    const TFailingOwnershipCalls failing(c.error);
    std::string err;
    const int code = runHere({"info", path}, &err);
    if (c.error == EPERM) {
      // The system refused the change: the report would become root's.
      EXPECT_EQ(code, TReportCommand::Failure);
      EXPECT_NE(err.find(ReportOpener::OtherOwnerText), std::string::npos) << err;
      EXPECT_EQ(ReadAll(path), before);
      EXPECT_EQ(QDir(dir.Root()).entryList(QDir::Files), QStringList{"r.orcarep"});
    } else {
      // The file system keeps no owners: there is nothing to keep.
      EXPECT_EQ(code, TReportCommand::Success) << err;
      EXPECT_TRUE(ReadAll(path).startsWith("SQLite format 3"));
    }
  }
}

namespace {
// A FAT volume in an image file, mounted with fusefat (Debian's package) for
// as long as the object lives.
class TFatVolume {
public:
  explicit TFatVolume(const TTestDir& aDir) : fImage(aDir.Path("fat.img")), fMount(aDir.Path("fat")) {
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"), {"/usr/sbin", "/sbin"});
    const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
    if (mkfs.isEmpty() || fusefat.isEmpty()) {
      fReason = "fusefat and mkfs.vfat are not installed (apt-get install fusefat dosfstools)";
      return;
    }
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
      fReason = "this machine has no /dev/fuse";
      return;
    }
    QDir().mkpath(fMount);
    QProcess format;
    format.start(mkfs, {"-C", fImage, "16384"});
    if (!format.waitForFinished(20000) || format.exitCode() != 0) {
      fReason = "mkfs.vfat could not make the image";
      return;
    }
    QProcess mount;
    mount.start(fusefat, {"-o", "rw+", fImage, fMount});
    mount.waitForFinished(20000);
    struct stat inside, outside;
    fMounted = mount.exitCode() == 0 && ::stat(QFile::encodeName(fMount).constData(), &inside) == 0 &&
               ::stat(QFile::encodeName(aDir.Root()).constData(), &outside) == 0 && inside.st_dev != outside.st_dev;
    if (!fMounted)
      fReason = "fusefat could not mount a volume here (FUSE not allowed?): " + mount.readAllStandardError();
  }
  ~TFatVolume() {
    if (fMounted) QProcess::execute(QStringLiteral("fusermount"), {"-u", fMount});
  }
  bool Mounted() const { return fMounted; }
  const QByteArray& Reason() const { return fReason; }
  QString Path(const QString& aName) const { return fMount + QLatin1Char('/') + aName; }

private:
  QString fImage, fMount;
  bool fMounted = false;
  QByteArray fReason;
};
}  // namespace

// The unpack, where a chown to the same owner failed with "not implemented".
TEST(NoOwners, APackedReportOnAFatVolumeUnpacks) {
  TTestDir dir;
  TFatVolume fat(dir);
  if (!fat.Mounted()) GTEST_SKIP() << fat.Reason().toStdString();
  const QString path = fat.Path("disk1.orcarep");
  WritePackedSampleReport(path);
  ASSERT_NO_THROW(ReportOpener::UnpackInPlace(path));
  EXPECT_TRUE(ReadAll(path).startsWith("SQLite format 3"));
  EXPECT_EQ(ReadRows(path, "SELECT COUNT(*) FROM struct_drive_table;"), TTableRows{{QStringLiteral("int 14")}});
  EXPECT_EQ(QDir(fat.Path(QString())).entryList(QDir::Files), QStringList{"disk1.orcarep"});
}

namespace {
// Whether SQLite databases written on the volume stay sound: fusefat's
// writing (Debian 12's 0.1a) damages them, for the sqlite3 program too.
bool holdsDatabases(const TFatVolume& aFat) {
  const QString canary = aFat.Path("canary.db");
  bool sound = false;
  try {
    // Written anew, then changed in place through the journal, as a report is.
    TSQLiteConnection(canary).Exec(
        "CREATE TABLE t (x); BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO t SELECT randomblob(200) FROM n; COMMIT;");
    TSQLiteConnection(canary).Exec("CREATE INDEX i ON t (x); UPDATE t SET x = randomblob(150) WHERE rowid % 3 = 0;");
    sound = ReadRows(canary, "PRAGMA integrity_check;") == TTableRows{{QStringLiteral("type 3 ok")}};
  } catch (const ESQLiteError&) {
    sound = false;  // the volume cannot hold a database: the caller skips
  }
  QFile::remove(canary);
  QFile::remove(canary + "-journal");
  return sound;
}
}  // namespace

TEST(NoOwners, AReportOnAFatVolumeTicksAndExports) {
  TTestDir dir;
  TFatVolume fat(dir);
  if (!fat.Mounted()) GTEST_SKIP() << fat.Reason().toStdString();
  if (!holdsDatabases(fat))
    GTEST_SKIP() << "this FAT volume (fusefat) damages every SQLite database written on it, the sqlite3 "
                    "program's too: the ticks and the export cannot be tried there";
  const QString path = fat.Path("disk1.orcarep");
  WritePackedSampleReport(path);
  const QString commands[][4] = {
      {"info"}, {"tick", "Photos", "checked"}, {"comment", "readme.txt", "first"}, {"export"}};
  for (const auto& command : commands) {
    QStringList args{command[0], path};
    for (int i = 1; i < 4 && !command[i].isEmpty(); ++i) args << command[i];
    const TProgramRun run = RunReportProgram(args);
    EXPECT_EQ(run.code, 0) << args.join(' ').toStdString() << ": " << run.err.toStdString();
  }
  EXPECT_TRUE(ReadAll(path).startsWith("SQLite format 3"));
  const char* const ticks = "SELECT fileID, checked FROM check_and_comment_map ORDER BY fileID;";
  EXPECT_EQ(ReadRows(fat.Path("disk1_Export.roa"), ticks), ReadRows(path, ticks));
}
