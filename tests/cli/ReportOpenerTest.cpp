#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
}  // namespace

TEST(ReportOpener, ReadiesAPackedReportInPlaceAndInOrder) {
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
    ReportOpener::InflateFile(aSource, aDest, [&](qint64 aRead, qint64 aTotal) {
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

TEST(ReportOpener, AFileThatCannotBeUnpackedStaysAsItWas) {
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
      ReportOpener::ReadyReport(path);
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

TEST(ReportOpener, AStreamThatHoldsNoReportGivesTheEnginesError) {
  TTestDir dir;
  const QString text = dir.Path("text.txt");
  WriteAll(text, QByteArray(5000, 'x'));
  const QString path = dir.Path("r.orcarep");
  PackReportFile(text, path);
  // Unpacked all right, but what comes out is no database.
  EXPECT_THROW(ReportOpener::ReadyReport(path), ESQLiteError);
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
