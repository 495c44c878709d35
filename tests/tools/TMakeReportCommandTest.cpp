#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "tests/support/TestSupport.h"
#include "tests/tools/ReportFileReading.h"
#include "tools/TMakeReportCommand.h"
#include "tools/TSyntheticEntries.h"

namespace {

QStringList split(const char* aArgs) { return QString::fromUtf8(aArgs).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

struct TResult {
  int code;
  std::string out, err;
};

TResult runMain(const QStringList& aArgs) {
  std::ostringstream out, err;
  const int code = TMakeReportCommand::Main(aArgs, out, err);
  return {code, out.str(), err.str()};
}

bool isPlainDatabase(const QString& aPath) { return ReadAll(aPath).startsWith(QByteArray("SQLite format 3\0", 16)); }

}  // namespace

TEST(TMakeReportCommand, BadArgumentsGiveTheUsageAndExitCodeOne) {
  const char* cases[] = {
      "",
      "out.orcarep",
      "--entries 5",
      "out.orcarep --entries",
      "out.orcarep --entries x",
      "out.orcarep --entries -3",
      "out.orcarep --entries 5 --from-dir /tmp",
      "out.orcarep --entries 5 --big-folder 5",
      "out.orcarep --entries 5 --big-folder 0",
      "out.orcarep --from-dir /tmp --big-folder 3",
      "a.orcarep b.orcarep --entries 5",
      "out.orcarep --entries 5 --level 3",
      "out.orcarep --entries 5 --pack --level 10",
      "out.orcarep --entries 5 --pack --level x",
      "out.orcarep --entries 5 --deleted-share 1.5",
      "out.orcarep --entries 5 --deleted-share nan",
      "out.orcarep --entries 5 --version 2 --no-version",
      "out.orcarep --entries 5 --version=",
      "out.orcarep --entries 5 --seed -1",
      "out.orcarep --entries 5 --seed 1.5",
      "out.orcarep --entries 5 --bogus",
      "out.orcarep --entries 5 --entries 6",
      "out.orcarep --entries=5 --pack=yes",
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    EXPECT_THROW(TMakeReportCommand{split(args)}, std::invalid_argument);
    const TResult r = runMain(split(args));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("kestrel-make-report: "), std::string::npos);
    EXPECT_NE(r.err.find("Usage: kestrel-make-report OUT.orcarep"), std::string::npos);
  }
}

TEST(TMakeReportCommand, ArgumentsSetTheOptions) {
  const TMakeReportCommand a(
      split("--entries=70 r.orcarep --seed 9 --big-folder 20 --deleted-share 0.25 "
            "--no-version --pack --level 0"));
  EXPECT_EQ(a.Output(), "r.orcarep");
  EXPECT_EQ(a.Options().source, TReportGeneratorOptions::TSource::Synthetic);
  EXPECT_EQ(a.Options().entries, 70);
  EXPECT_EQ(a.Options().bigFolderFiles, 20);
  EXPECT_EQ(a.Options().seed, 9u);
  EXPECT_DOUBLE_EQ(a.Options().deletedShare, 0.25);
  EXPECT_FALSE(a.Options().version.has_value());
  EXPECT_TRUE(a.Pack());
  EXPECT_EQ(a.Level(), 0);

  const TMakeReportCommand b(split("r.orcarep --from-dir /some/where --version 3"));
  EXPECT_EQ(b.Options().source, TReportGeneratorOptions::TSource::Directory);
  EXPECT_EQ(b.Options().directory, "/some/where");
  EXPECT_EQ(b.Options().version, QStringLiteral("3"));
  EXPECT_EQ(b.Options().seed, 1u);
  EXPECT_EQ(b.Options().deletedShare, 0.0);
  EXPECT_FALSE(b.Pack());
}

TEST(TMakeReportCommand, HelpGoesToStandardOutput) {
  for (const char* args : {"--help", "out.orcarep --entries x --help", "-h"}) {
    const TResult r = runMain(split(args));
    EXPECT_EQ(r.code, 0) << args;
    EXPECT_NE(r.out.find("Usage: kestrel-make-report OUT.orcarep"), std::string::npos) << args;
    EXPECT_TRUE(r.err.empty()) << args;
  }
}

TEST(TMakeReportCommand, FailuresGiveAMessageAndExitCodeTwoAndLeaveNothing) {
  TTestDir dir;
  WriteAll(dir.Path("a file"), QByteArray("x"));
  const QStringList cases[] = {
      {dir.Path("r.orcarep"), "--from-dir", dir.Path("missing")},
      {dir.Path("r.orcarep"), "--from-dir", dir.Path("a file"), "--pack"},
      {dir.Path("no such folder/r.orcarep"), "--entries", "5"},
      {dir.Root(), "--entries", "5"},
  };
  for (const QStringList& args : cases) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const TResult r = runMain(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("kestrel-make-report: error: "), std::string::npos);
    EXPECT_EQ(r.err.find("Usage:"), std::string::npos);
    EXPECT_EQ(QDir(dir.Root()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"a file"});
  }
}

TEST(TMakeReportCommand, PackedReportInflatesToTheRowsOfThePlainOne) {
  TTestDir dir;
  const QString plain = dir.Path("plain.orcarep"), packed = dir.Path("packed.orcarep");
  const TResult p = runMain({plain, "--entries", "400", "--big-folder", "50", "--seed", "5", "--deleted-share", "0.1"});
  const TResult q = runMain({packed, "--entries", "400", "--big-folder", "50", "--seed", "5", "--deleted-share", "0.1",
                             "--pack", "--level", "9", "--no-version"});
  ASSERT_EQ(p.code, 0) << p.err;
  ASSERT_EQ(q.code, 0) << q.err;
  EXPECT_TRUE(p.err.empty() && q.err.empty());
  EXPECT_TRUE(isPlainDatabase(plain));
  EXPECT_FALSE(isPlainDatabase(packed));
  EXPECT_EQ(QDir(dir.Root()).entryList(QDir::Files).size(), 2) << "no temporary file is left";

  WriteAll(dir.Path("inflated"), Inflate(ReadAll(packed)));
  const std::vector<TReportRow> rows = ReadRows(dir.Path("inflated"));
  EXPECT_EQ(rows.size(), 400u);
  EXPECT_TRUE(rows == ReadRows(plain));
  EXPECT_FALSE(ReadInformation(dir.Path("inflated")).contains("version"));
  EXPECT_EQ(ReadInformation(plain).value("version"), QVariant(qint64(1)));

  qint64 folders = 0, deleted = 0, bytes = 0;
  for (const TReportRow& r : rows) {
    folders += r.isFolder;
    deleted += r.isDeleted;
    if (!r.isFolder) bytes += r.size;
  }
  const std::string summary = "400 entries, " + std::to_string(folders) + " folders, " + std::to_string(400 - folders) +
                              " files, " + std::to_string(deleted) + " deleted, " + std::to_string(bytes) +
                              " bytes in files";
  EXPECT_NE(q.out.find(summary), std::string::npos) << q.out;
  EXPECT_EQ(std::count(q.out.begin(), q.out.end(), '\n'), 1) << "one line";
}

TEST(TMakeReportCommand, ReportFromAFolderInsideThatFolder) {
  TTestDir dir;
  WriteAll(dir.Path("x.txt"), QByteArray(3, 'x'));
  QDir(dir.Root()).mkdir("sub");
  const QString out = dir.Path("report.orcarep");
  WriteAll(out, QByteArray("an old report"));
  const TResult r = runMain({out, "--from-dir", dir.Root(), "--pack"});
  ASSERT_EQ(r.code, 0) << r.err;
  WriteAll(dir.Path("sub/inflated"), Inflate(ReadAll(out)));
  QStringList names;
  for (const TReportRow& row : ReadRows(dir.Path("sub/inflated"))) names << row.name;
  names.sort();
  EXPECT_EQ(names, (QStringList{"sub", "x.txt"})) << "neither the report nor its temporary file is listed";
}

TEST(TMakeReportCommand, TheProgramRuns) {
  TTestDir dir;
  const QString out = dir.Path("p.orcarep");
  const auto run = [](const QString& aArgs, std::string& aOutput) {
    const QString command = QStringLiteral("'%1' %2 2>&1").arg(QStringLiteral(KESTREL_MAKE_REPORT_PROGRAM), aArgs);
    FILE* pipe = popen(command.toLocal8Bit().constData(), "r");
    if (!pipe) return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) aOutput += buffer;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string output;
  EXPECT_EQ(run("'" + out + "' --entries 50 --pack --level 9", output), 0) << output;
  EXPECT_NE(output.find("50 entries"), std::string::npos) << output;
  EXPECT_EQ(Inflate(ReadAll(out)).left(16), QByteArray("SQLite format 3\0", 16));
  output.clear();
  EXPECT_EQ(run("'" + out + "' --entries", output), 1) << output;
  EXPECT_NE(output.find("Usage:"), std::string::npos) << output;
}
