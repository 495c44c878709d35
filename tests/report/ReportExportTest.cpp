#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "report/ReportExport.h"
#include "report/ReportPreparer.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/TestSupport.h"

TEST(ReportExport, PathReplacesOnlyTheFileNamesExtension) {
  struct TCase {
    const char* report;
    const char* exported;
  };
  const TCase cases[] = {
      {"/data/cases/disk1.orcarep", "/data/cases/disk1_Export.roa"},
      {"/data/old.cases/disk", "/data/old.cases/disk_Export.roa"},
      {"/data/archive.tar.gz", "/data/archive.tar_Export.roa"},
      {"/data/.report", "/data/.report_Export.roa"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ReportExport::ExportPathFor(c.report), QString(c.exported)) << c.report;
  EXPECT_EQ(ReportExport::ContainingFolder("/data/cases/disk1_Export.roa"), QString("/data/cases"));
}

namespace {
struct TExportFixture : ::testing::Test {
  TTestDir dir;
  QString report = dir.Path("disk1.orcarep");
  QString exported = ReportExport::ExportPathFor(report);

  void SetUp() override {
    WriteReport(report, {Folder(1, -1, "A"), File(2, 1, "b.txt")});
    TSQLiteConnection db(report);
    db.Exec("INSERT INTO information (field_Name, value) VALUES ('serial', 12345), ('empty', NULL);");
    ReportPreparer::Prepare(db);
    db.Exec(
        "INSERT INTO check_and_comment_map (id, comment, checked, fileID, id_parent, flag, checkForFolder) VALUES "
        "(7, NULL, 1, 2, 1, NULL, 1), (9, '', 2, 1, -1, 5, NULL), (12, 'Urlaub ''2019'' \xC3\xA4', 0, -1, -1, 0, 0);");
  }

  QStringList Rows(const QString& aPath, const char* aSql) {
    TSQLiteConnection db(aPath, TSQLiteConnection::TOpenMode::ReadOnly);
    TSQLiteStatement rows = db.Prepare(aSql);
    QStringList out;
    while (rows.Step()) {
      QStringList cells;
      for (int i = 0; i < rows.ColumnCount(); ++i)
        cells << (rows.ColumnIsNull(i) ? QString("NULL")
                                       : QString("%1:%2").arg(rows.ColumnType(i)).arg(rows.ColumnText(i)));
      out << cells.join('|');
    }
    return out;
  }
  void Export() {
    TSQLiteConnection source(report);
    ReportExport::ExportMarks(exported, source);
  }
  QStringList Leftovers() { return QDir(dir.Root()).entryList({"*.roa.*"}, QDir::Files | QDir::Hidden); }
};
}  // namespace

TEST_F(TExportFixture, CopiesEveryMarkAndInformationItemExactly) {
  Export();
  EXPECT_EQ(Rows(exported,
                 "SELECT id, comment, checked, fileID, id_parent, flag, checkForFolder FROM "
                 "check_and_comment_map ORDER BY id;"),
            QStringList({"1:7|NULL|1:1|1:2|1:1|1:0|1:1", "1:9|3:|1:2|1:1|1:-1|1:5|1:0",
                         QString::fromUtf8("1:12|3:Urlaub '2019' \xC3\xA4|1:0|1:-1|1:-1|1:0|1:0")}));
  EXPECT_EQ(Rows(exported, "SELECT field_Name, value FROM information ORDER BY rowid;"),
            QStringList({"3:version|3:1", "3:source|3:test drive", "3:serial|3:12345", "3:empty|3:"}));
  EXPECT_EQ(Rows(exported, "SELECT sql FROM sqlite_master WHERE name = 'check_and_comment_map';").size(), 1);
  EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(TExportFixture, SecondExportReplacesTheFirst) {
  Export();
  {
    TSQLiteConnection db(report);
    db.Exec("DELETE FROM check_and_comment_map WHERE id = 9;");
  }
  Export();
  EXPECT_EQ(Rows(exported, "SELECT id FROM check_and_comment_map ORDER BY id;"), QStringList({"1:7", "1:12"}));
  EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(TExportFixture, FailedExportKeepsThePreviousOneAndLeavesNoTemporaryFile) {
  Export();
  const QByteArray previous = ReadAll(exported);
  {
    TSQLiteConnection db(report);
    db.Exec("DROP TABLE check_and_comment_map;");
  }
  EXPECT_THROW(Export(), ESQLiteError);
  EXPECT_EQ(ReadAll(exported), previous);
  EXPECT_TRUE(Leftovers().isEmpty());
}
