#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QToolButton>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestSupport.h"

namespace {
struct TExportUiFixture : TMainWindowFixture {
  TExportUiFixture() : TMainWindowFixture(QStringLiteral("disk1.orcarep")) {}
  QString exported = dir.Path("disk1_Export.roa");
  void SetUp() override {
    TMainWindowFixture::SetUp();
    WriteReport(path, {Folder(1, -1, "A"), File(2, 1, "b.txt")});
  }
};
}  // namespace

TEST_F(TExportUiFixture, ExportCommitsFirstAndOffersTheFolder) {
  TOpenedMainForm form(messages, path);
  ASSERT_TRUE(form.IsReportOpen());
  form.Report()->DB().Exec("INSERT INTO check_and_comment_map (fileID, checked, comment) VALUES (2, 1, 'mine');");
  EXPECT_TRUE(ClickButton(form, "tb_ExportBase"));
  EXPECT_EQ(messages.Log(), QStringList{"Report created. File: " + exported + "\rOpen containing folder?"});
  EXPECT_TRUE(Part<QAction>(form, "tb_ExportFileNameAction")->isVisible());
  EXPECT_EQ(Part<QToolButton>(form, "tb_ExportFileName")->text(), exported);
  TSQLiteConnection db(exported, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement rows = db.Prepare("SELECT comment FROM check_and_comment_map WHERE fileID = 2;");
  ASSERT_TRUE(rows.Step()) << "the tick made before the export is in it";
  EXPECT_EQ(rows.ColumnText(0), "mine");
  EXPECT_TRUE(form.Report()->DB().InTransaction());
}

TEST_F(TExportUiFixture, FailedExportSaysWhyAndKeepsWhatWasThere) {
  ASSERT_TRUE(QDir().mkpath(exported + "/keep"));  // something that cannot be replaced by a file
  TOpenedMainForm form(messages, path);
  EXPECT_TRUE(ClickButton(form, "tb_ExportBase"));
  ASSERT_EQ(messages.Log().size(), 1);
  EXPECT_TRUE(messages.Log().first().startsWith("The export file could not be written: "))
      << messages.Log().first().toStdString();
  EXPECT_TRUE(QDir(exported + "/keep").exists());
  EXPECT_FALSE(Part<QAction>(form, "tb_ExportFileNameAction")->isVisible());
  EXPECT_TRUE(QDir(dir.Root()).entryList({"*.roa.*"}, QDir::Files | QDir::Hidden).isEmpty())
      << QDir(dir.Root()).entryList({"*.roa.*"}, QDir::Files | QDir::Hidden).join(" ").toStdString();
}
