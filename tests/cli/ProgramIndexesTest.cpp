// kestrel-report and the indexes: every command opens a report with what
// browsing needs and waits for nothing more (the indexes only the searches
// use are left to the viewer), and find and search give the same results on
// a report without those indexes as on one that has them all.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <algorithm>

#include "report/ReportPreparer.h"
#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"
#include "tests/cli/CliTestSupport.h"

namespace {

constexpr int kSearchId = 2;

QStringList indexesOf(const QString& aPath) {
  TSQLiteConnection db(aPath, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement names(db, "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name;");
  QStringList found;
  while (names.Step()) found << names.ColumnText(0);
  return found;
}

QStringList sortedIds(const TProgramRun& aRun) {
  QStringList ids = Column(aRun.Records(), kSearchId);
  std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); });
  return ids;
}

}  // namespace

// Each command on a report opened for the first time, plain and packed:
// done, with the indexes browsing needs and none of the search indexes.
TEST(ProgramIndexes, NoCommandBuildsTheSearchIndexes) {
  const QStringList browsing{"fileIdInd", "idInd", "id_parAndCheckIndex", "pIDAndIsFoldInd"};
  const QStringList commands[] = {
      {"info"},
      {"ls", "Photos"},
      {"tick", "Photos/cat.JPG", "checked"},
      {"comment", "Photos", "later"},
      {"find", "*.jpg"},
      {"search", "--deleted", "--min-size", "1KB"},
      {"search", "--folder", "Photos", "--subfolders"},
      {"export"},
  };
  for (const bool packed : {false, true}) {
    for (QStringList args : commands) {
      SCOPED_TRACE(args.join(' ').toStdString() + (packed ? " (packed)" : ""));
      TTestDir dir;
      const QString report = dir.Path("r.orcarep");
      if (packed)
        WritePackedSampleReport(report);
      else
        WriteSampleReport(report);
      args.insert(1, report);
      const TProgramRun run = RunReportProgram(args);
      ASSERT_EQ(run.code, 0) << run.err.toStdString();
      EXPECT_EQ(indexesOf(report), browsing);
    }
  }
}

// The searches of both kinds, each on the report as the program leaves it
// and on a copy with every search index built: the same matches. Where an
// index serves the search's condition, the copy's statement is shown to use
// it, so that the two runs really differ in how they search.
TEST(ProgramIndexes, SearchesFindTheSameWithoutTheSearchIndexes) {
  TTestDir dir;
  const QString plain = dir.Path("plain.orcarep");
  const QString indexed = dir.Path("indexed.orcarep");
  WriteSampleReport(plain);
  ASSERT_EQ(RunReportProgram({"info", plain}).code, 0);
  ASSERT_TRUE(QFile::copy(plain, indexed));
  {
    TSQLiteConnection db(indexed);
    ReportPreparer::BuildSearchIndexes(db);
    EXPECT_TRUE(ReportPreparer::MissingSearchIndexes(db).isEmpty());
  }
  const struct {
    QStringList args;
    const char* index;  // the index the indexed copy's statement uses, if one serves
  } cases[] = {
      {{"find", "*.jpg;*.txt"}, nullptr},
      {{"search", "--deleted"}, "delInd"},
      {{"search", "--not-deleted"}, "delInd"},
      {{"search", "--min-size", "1KB", "--max-size", "20MB"}, "sizeInd"},
      {{"search", "--changed", "2019-01-01..2020-01-31"}, "updateInd"},
      {{"search", "--created", "2019-06-01..2019-12-31"}, "createInd"},
      {{"search", "--accessed", "2020-01-01..2030-12-31"}, nullptr},
      {{"search", "--folder", "Photos", "--subfolders", "--include", "*.jpg"}, nullptr},
      {{"search"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const auto run = [&c](const QString& aReport) {
      QStringList args = c.args;
      args.insert(1, aReport);
      const TProgramRun result = RunReportProgram(args);
      EXPECT_EQ(result.code, 0) << result.err.toStdString();
      return result;
    };
    const QStringList without = sortedIds(run(plain));
    EXPECT_EQ(without, sortedIds(run(indexed)));
    EXPECT_FALSE(without.isEmpty());
    if (!c.index) continue;
    QStringList sql = c.args;
    sql.insert(1, indexed);
    const TProgramRun statement = RunReportProgram(sql << "--sql");
    ASSERT_EQ(statement.code, 0);
    TSQLiteConnection db(indexed, TSQLiteConnection::TOpenMode::ReadOnly);
    TSQLiteStatement plan(db, ("EXPLAIN QUERY PLAN " + statement.Records().at(0).at(1)).toUtf8());
    QString details;
    while (plan.Step()) details += plan.ColumnText(3) + ' ';
    EXPECT_TRUE(details.contains(QString::fromLatin1(c.index))) << details.toStdString();
  }
  EXPECT_EQ(indexesOf(plain), QStringList({"fileIdInd", "idInd", "id_parAndCheckIndex", "pIDAndIsFoldInd"}));
}
