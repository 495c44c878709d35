#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "report/ReportInflate.h"
#include "report/ReportOpener.h"
#include "report/ReportPreparer.h"
#include "report/TSQLiteDatabase.h"
#include "tests/cli/CliTestSupport.h"

namespace {
QStringList filesIn(const TTestDir& aDir) { return QDir(aDir.Root()).entryList(QDir::Files, QDir::Name); }

bool hasTable(const QString& aPath, const char* aTable) {
  TSQLiteConnection db(aPath, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement s = db.Prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?;");
  s.BindText(1, QString::fromLatin1(aTable));
  return s.Step();
}

// ReportOpener::InflateFile with the engine under test: the program's own
// function where that is the program's engine, otherwise the same steps with
// the other engine (the two files, the limits of the disk, the progress).
void inflateFile(TInflateEngine aEngine, const QString& aSource, const QString& aDest,
                 const ReportOpener::TInflateProgress& aProgress = {}) {
  if (aEngine == UnpackEngine()) return ReportOpener::InflateFile(aSource, aDest, aProgress);
  QFile in(aSource), out(aDest);
  if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EUnpackError("The test could not open the files");
  const qint64 total = in.size();
  InflateReport(
      in, out,
      [&](qint64 aRead) {
        if (aProgress) aProgress(aRead, total);
      },
      ReportOpener::LimitsFor(out.handle()), aEngine);
}

ReportOpener::TOpenSteps stepsWith(TInflateEngine aEngine) {
  ReportOpener::TOpenSteps steps;
  steps.inflate = [aEngine](const QString& aSource, const QString& aDest) { inflateFile(aEngine, aSource, aDest); };
  return steps;
}

std::string engineName(const testing::TestParamInfo<TInflateEngine>& aInfo) { return InflateEngineName(aInfo.param); }
}  // namespace

// Test names and messages name the engine.
static void PrintTo(TInflateEngine aEngine, std::ostream* aOut) { *aOut << InflateEngineName(aEngine); }

// The opener's tests that depend on what the unpack accepts, with every
// inflate engine the build has.
class ReportOpenerTest : public testing::TestWithParam<TInflateEngine> {};
INSTANTIATE_TEST_SUITE_P(Engines, ReportOpenerTest, testing::ValuesIn(BuiltInflateEngines()), engineName);

TEST_P(ReportOpenerTest, ReadiesAPackedReportInPlaceAndInOrder) {
  TTestDir dir;
  const QString path = dir.Path("disk.orcarep");
  WritePackedSampleReport(path);
  std::vector<QString> events;
  bool firstOpen = true;
  ReportOpener::TOpenSteps steps;
  steps.inflate = [&](const QString& aSource, const QString& aDest) {
    events.push_back("inflate");
    EXPECT_EQ(aSource, path);
    EXPECT_NE(aDest, path);
    qint64 lastRead = -1, lastTotal = -1;
    inflateFile(GetParam(), aSource, aDest, [&](qint64 aRead, qint64 aTotal) {
      EXPECT_GT(aRead, lastRead);
      lastRead = aRead;
      lastTotal = aTotal;
    });
    EXPECT_EQ(lastTotal, QFileInfo(aSource).size());
    EXPECT_EQ(lastRead, lastTotal);
  };
  steps.versionChecked = [&](const ReportOpener::TReadyReport& aReady) {
    events.push_back("version " + QString::number(aReady.version));
    // Checked before the preparation creates the viewer's table.
    if (firstOpen) {
      EXPECT_FALSE(hasTable(path, "check_and_comment_map"));
    }
  };
  steps.preparing = [&](int aStep) { events.push_back("step " + QString::number(aStep)); };

  const ReportOpener::TReadyReport ready = ReportOpener::ReadyReport(path, steps);
  EXPECT_TRUE(ready.unpacked);
  EXPECT_TRUE(ready.VersionMatches());
  std::vector<QString> expected{"inflate", "version 1"};
  for (int i = 0; i < ReportPreparer::kStepCount; ++i) expected.push_back("step " + QString::number(i));
  EXPECT_EQ(events, expected);
  EXPECT_TRUE(ReadAll(path).startsWith("SQLite format 3"));
  EXPECT_TRUE(hasTable(path, "check_and_comment_map"));
  EXPECT_EQ(filesIn(dir), QStringList{"disk.orcarep"});

  // Once unpacked, a report is opened as it is.
  events.clear();
  firstOpen = false;
  EXPECT_FALSE(ReportOpener::ReadyReport(path, steps).unpacked);
  EXPECT_EQ(events.front(), "version 1");
}

TEST_P(ReportOpenerTest, AFileThatCannotBeUnpackedStaysAsItWas) {
  TTestDir dir;
  const QString packed = dir.Path("whole.orcarep");
  WritePackedSampleReport(packed);
  const QByteArray whole = ReadAll(packed);
  const QString plainWithoutInformation = dir.Path("noinfo.db");
  {
    TSQLiteConnection db(plainWithoutInformation);
    db.Exec("CREATE TABLE struct_drive_table (ID_FILE INTEGER);");
  }
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty file", QByteArray()},
      {"neither stream nor database", QByteArray("just some text, no report")},
      {"cut short", whole.left(whole.size() / 2)},
      {"damaged", whole.left(40) + QByteArray(40, '\x55') + whole.mid(80)},
      {"database without information", ReadAll(plainWithoutInformation)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTestDir caseDir;
    const QString path = caseDir.Path("r.orcarep");
    WriteAll(path, c.bytes);
    try {
      ReportOpener::ReadyReport(path, stepsWith(GetParam()));
      ADD_FAILURE() << "opened";
    } catch (const ReportOpener::EReportOpenError& e) {
      EXPECT_STREQ(e.what(), "Can not open report file!");
      EXPECT_FALSE(e.Reason().isEmpty());
    }
    EXPECT_EQ(ReadAll(path), c.bytes);
    EXPECT_EQ(filesIn(caseDir), QStringList{"r.orcarep"});
  }

  TTestDir missingDir;
  EXPECT_THROW(ReportOpener::ReadyReport(missingDir.Path("none.orcarep")), ReportOpener::EReportOpenError);
  EXPECT_TRUE(filesIn(missingDir).isEmpty());
}

// A whole stream that holds no report (a text, nothing at all, a bomb of
// repeats) is refused while it is unpacked, and the packed original stays:
// it used to replace the report first and fail to open afterwards.
TEST_P(ReportOpenerTest, AStreamThatHoldsNoReportIsRefusedAndTheOriginalKept) {
  const struct {
    const char* what;
    QByteArray content;
  } cases[] = {{"a text", QByteArray(5000, 'x')},
               {"nothing", QByteArray()},
               {"a database header alone", QByteArray("SQLite format")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTestDir dir;
    const QString text = dir.Path("content");
    WriteAll(text, c.content);
    const QString path = dir.Path("r.orcarep");
    PackReportFile(text, path);
    QFile::remove(text);
    const QByteArray before = ReadAll(path);
    try {
      ReportOpener::ReadyReport(path, stepsWith(GetParam()));
      ADD_FAILURE() << "opened";
    } catch (const ReportOpener::EReportOpenError& e) {
      EXPECT_EQ(e.Reason(), "The report file holds no report");
    }
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(filesIn(dir), QStringList{"r.orcarep"});
  }
}

// A database header followed by 300 MiB of zeros: no ratio stops it, the
// limits do, each with its own reason, before much more than the limit is
// written.
TEST_P(ReportOpenerTest, AnUnpackStopsAtTheCapOrAtTheDisksMargin) {
  QByteArray bomb("SQLite format 3\0", 16);
  QByteArray packed;
  {
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 9), Z_OK);
    std::vector<char> zeros(1 << 20, 0), out(1 << 20);
    for (int i = 0; i <= 300; ++i) {
      const bool first = i == 0, last = i == 300;
      zs.next_in = reinterpret_cast<Bytef*>(first ? bomb.data() : zeros.data());
      zs.avail_in = uInt(first ? bomb.size() : zeros.size());
      do {
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = uInt(out.size());
        deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        packed.append(out.data(), int(out.size() - zs.avail_out));
      } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
  }
  struct TCounter : QIODevice {
    qint64 written = 0;
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 aSize) override {
      written += aSize;
      return aSize;
    }
  };
  constexpr qint64 MiB = 1 << 20;
  struct TCase {
    const char* name;
    qint64 hardCap;
    qint64 diskFree;  // before the unpack; -1: no disk
    qint64 keepFree;
    const char* reason;
    qint64 stopsBelow;
  };
  const TCase cases[] = {
      {"the hard cap", 40 * MiB, -1, 0, "The report file unpacks to more than 40 MiB, the most this program unpacks",
       40 * MiB + 1},
      {"the disk's margin", TUnpackLimits::kHardCap, 100 * MiB, 64 * MiB,
       "The disk is too full to unpack the report: it would keep less than 64 MiB free", 37 * MiB},
      {"the margin of a disk full from the start", TUnpackLimits::kHardCap, 10 * MiB, 64 * MiB,
       "The disk is too full to unpack the report: it would keep less than 64 MiB free (0 MiB unpacked so far)", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QBuffer in(&packed);
    in.open(QIODevice::ReadOnly);
    TCounter out;
    out.open(QIODevice::WriteOnly);
    TUnpackLimits limits;
    limits.hardCap = c.hardCap;
    limits.keepFree = c.keepFree;
    if (c.diskFree >= 0) limits.freeRoom = [&] { return c.diskFree - out.written; };
    try {
      InflateReport(in, out, {}, limits, GetParam());
      ADD_FAILURE() << "unpacked";
    } catch (const EUnpackError& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QLatin1String(c.reason))) << e.what();
    }
    EXPECT_LT(out.written, c.stopsBelow);
  }
}

// A genuine report that packs better than any ratio a bomb check could set:
// 100 MiB of zeroed free pages. It unpacks, opens and is whole. The program
// unpacks it with its own engine; the other engine unpacks it first.
TEST_P(ReportOpenerTest, AReportOfMostlyEmptyPagesIsNoBomb) {
  TTestDir dir;
  const QString plain = dir.Path("plain.db");
  WriteSampleReport(plain);
  ExecOn(plain,
         "PRAGMA secure_delete = ON; CREATE TABLE filler (b BLOB); INSERT INTO filler VALUES (zeroblob(100 * 1024 * "
         "1024)); DROP TABLE filler;");
  const QString path = dir.Path("r.orcarep");
  PackReportFile(plain, path, 9);
  ASSERT_GT(QFileInfo(plain).size() / QFileInfo(path).size(), 200) << "the report does not pack well enough";
  QFile::remove(plain);

  if (GetParam() != UnpackEngine()) ReportOpener::UnpackInPlace(path, stepsWith(GetParam()).inflate);
  const TProgramRun run = RunReportProgram({"ls", path, "Photos"});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(run.Records().size(), 3u);
  EXPECT_EQ(ReadRows(path, "PRAGMA integrity_check;"), TTableRows{{QStringLiteral("type 3 ok")}});
  EXPECT_EQ(filesIn(dir), QStringList{"r.orcarep"});
}

TEST(ReportOpener, AFailingInflateStepLeavesNoTemporaryFile) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WritePackedSampleReport(path);
  const QByteArray before = ReadAll(path);
  try {
    ReportOpener::UnpackInPlace(path, [](const QString&, const QString& aDest) {
      WriteAll(aDest, "partial");
      throw EUnpackError("stopped");
    });
    ADD_FAILURE() << "unpacked";
  } catch (const ReportOpener::EReportOpenError& e) {
    EXPECT_EQ(e.Reason(), "stopped");
  }
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_EQ(filesIn(dir), QStringList{"r.orcarep"});
}

// Two openers of one packed report: while the first unpacks it, the second is
// told that the report is busy and changes nothing (it used to unpack a copy
// of its own and rename it over the report, losing what the first stored).
TEST(ReportOpener, ASecondOpenerDuringTheUnpackIsToldItIsBusy) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WritePackedSampleReport(path);
  TProgramRun second;
  ReportOpener::UnpackInPlace(path, [&](const QString& aSource, const QString& aDest) {
    second = RunReportProgram({"tick", path, "Photos", "checked"});
    ReportOpener::InflateFile(aSource, aDest);
  });
  EXPECT_EQ(second.code, 2);
  EXPECT_TRUE(second.err.contains(ReportOpener::BusyUnpackingText)) << second.err.toStdString();
  EXPECT_TRUE(ReadAll(path).startsWith("SQLite format 3"));
  EXPECT_EQ(filesIn(dir), QStringList{"r.orcarep"});
  const TProgramRun again = RunReportProgram({"tick", path, "Photos", "checked"});
  EXPECT_EQ(again.code, 0) << again.err.toStdString();
}

// A program that takes no lock rewrites the report while it is unpacked: the
// copy unpacked before does not replace what it wrote. A report that is
// unpacked already when the lock is taken is left as it is.
TEST(ReportOpener, WhatAnotherProgramWroteMeanwhileIsNotReplaced) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WritePackedSampleReport(path);
  const QString other = dir.Path("other.db");
  WriteSampleReport(other);
  const QByteArray written = ReadAll(other);
  try {
    ReportOpener::UnpackInPlace(path, [&](const QString& aSource, const QString& aDest) {
      ReportOpener::InflateFile(aSource, aDest);
      ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    });
    ADD_FAILURE() << "replaced";
  } catch (const ReportOpener::EReportOpenError& e) {
    EXPECT_EQ(e.Reason(), ReportOpener::ChangedWhileUnpackingText);
  }
  EXPECT_EQ(ReadAll(path), written);
  EXPECT_EQ(filesIn(dir), QStringList{"r.orcarep"});
  ReportOpener::UnpackInPlace(path);  // unpacked already: nothing happens
  EXPECT_EQ(ReadAll(path), written);
}
