// Every refusal says why: a path that cannot be followed, a comment that is
// not UTF-8; and a version is compared as a number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sstream>
#include <vector>

#include "cli/TReportCommand.h"
#include "common/NativePath.h"
#include "report/ReportProbe.h"
#include "tests/cli/CliTestSupport.h"

namespace {
// A chain of folders all named fLevel below fRoot, removed deepest first when
// the object ends: QTemporaryDir cannot remove a path over the system's
// length, as no call takes the whole path.
struct TDeepChain {
  QString fRoot;
  QByteArray fLevel;
  int fLevels = 0;
  ~TDeepChain() {
    std::vector<int> folders{::open(QFile::encodeName(fRoot).constData(), O_DIRECTORY | O_RDONLY)};
    for (int i = 1; i < fLevels && folders.back() >= 0; ++i)
      folders.push_back(::openat(folders.back(), fLevel.constData(), O_DIRECTORY | O_RDONLY));
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
      if (*folder < 0) continue;
      ::unlinkat(*folder, fLevel.constData(), AT_REMOVEDIR);
      ::close(*folder);
    }
  }
};
}  // namespace

TEST(Reasons, APathThatCannotBeFollowedSaysWhy) {
  TTestDir dir;
  ASSERT_EQ(::symlink("loop-b.orcarep", QFile::encodeName(dir.Path("loop-a.orcarep")).constData()), 0);
  ASSERT_EQ(::symlink("loop-a.orcarep", QFile::encodeName(dir.Path("loop-b.orcarep")).constData()), 0);
  // More than 4096 bytes, of folders that exist, so that only the length is
  // wrong; made one level at a time, as no call takes the whole path.
  QString deep = dir.Root();
  const QByteArray level(200, 'd');
  TDeepChain chain{deep, level};
  int folder = ::open(QFile::encodeName(deep).constData(), O_DIRECTORY | O_RDONLY);
  while (deep.size() <= 4200) {
    ASSERT_EQ(::mkdirat(folder, level.constData(), 0700), 0);
    ++chain.fLevels;
    const int next = ::openat(folder, level.constData(), O_DIRECTORY | O_RDONLY);
    ::close(folder);
    folder = next;
    ASSERT_GE(folder, 0);
    deep += QLatin1Char('/') + QString::fromLatin1(level);
  }
  ::close(folder);
  const struct {
    const char* name;
    QString path;
    const char* reason;
  } cases[] = {
      {"a loop of links", dir.Path("loop-a.orcarep"), "loop of symbolic links"},
      {"a path over 4096 bytes", deep + QStringLiteral("/r.orcarep"), "too long"},
      {"a file that is not there", dir.Path("none.orcarep"), "The file does not exist."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TProgramRun run = RunReportProgram({"info", c.path});
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.err.startsWith("kestrel-report: Can not open report file!\nkestrel-report: "))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String(c.reason))) << run.err.toStdString();
  }
}

// The bytes of a comment that are not UTF-8 (kestrel-report keeps an
// argument's bytes) are refused with the reason, and nothing is stored.
TEST(Reasons, ACommentThatIsNotUtf8IsRefusedWithTheReason) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WriteSampleReport(path);
  std::ostringstream out, err;
  const QStringList args{"comment", path, "readme.txt", NativePath::FromBytes("caf\xe9 cr\xe8me")};
  EXPECT_EQ(TReportCommand::Main(args, out, err), TReportCommand::Failure);
  EXPECT_NE(err.str().find("0xe9, which is no UTF-8"), std::string::npos) << err.str();
  EXPECT_TRUE(MarkRows(path).empty()) << "nothing is stored, no row either";

  // The same text in UTF-8 is stored as it was given.
  const QStringList utf8{"comment", path, "readme.txt", QString::fromUtf8("caf\xc3\xa9 cr\xc3\xa8me")};
  EXPECT_EQ(TReportCommand::Main(utf8, out, err), TReportCommand::Success) << err.str();
  const TTableRows rows = ReadRows(path, "SELECT comment FROM check_and_comment_map WHERE comment IS NOT NULL;");
  EXPECT_EQ(rows, TTableRows{{QString::fromUtf8("type 3 caf\xc3\xa9 cr\xc3\xa8me")}});
}

// A version is a number: "1.5" is no version 1, and is warned about as any
// other mismatch is.
TEST(Reasons, AVersionIsComparedAsANumber) {
  const struct {
    const char* stored;
    qint64 read;
  } cases[] = {{"1", 1}, {" 1", 1}, {"1.0", 1}, {"1.5", 0}, {"1abc", 0}, {"0.9", 0}, {"2", 2}, {"one", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TTestDir dir;
    const QString path = dir.Path("r.orcarep");
    WriteSampleReport(path, QString::fromLatin1(c.stored));
    EXPECT_EQ(ReportProbe::ReadReportVersion(path), c.read);
    const TProgramRun run = RunReportProgram({"info", path});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.contains("Mismatching between version of program and report."), c.read != 1)
        << run.err.toStdString();
  }
}
