/*
 * Runs the export button of a real main window against a small report on disk and checks the
 * resulting file, the message and the toolbar entry naming that file. The fixture only writes the
 * report; each test opens its own window afterwards, so it can first prepare the target path. One
 * test covers a successful export, the other a target that cannot be replaced.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestSupport.h"

namespace {
struct TExportUiFixture : TMainWindowFixture {
  TExportUiFixture() : TMainWindowFixture(QStringLiteral("disk1.orcarep")) {}
  // Initialised after the base class, so dir already exists when the path is built.
  QString exported = dir.Path("disk1_Export.roa");
  void SetUp() override {
    TMainWindowFixture::SetUp();
    WriteReport(path, {Folder(1, -1, "A"), File(2, 1, "b.txt")});
  }
};
}  // namespace

// The export holds every tick and comment, the comment still being typed
// included, and offers the folder it is in.
TEST_F(TExportUiFixture, ExportHoldsTheCommentBeingTypedAndOffersTheFolder) {
  TOpenedMainForm form(messages, path);
  ASSERT_TRUE(form.IsReportOpen());
  // Seeded for item 2, so it cannot be confused with the text typed below for folder A, which is
  // item 1.
  form.Report()->DB().Exec("INSERT INTO check_and_comment_map (fileID, checked, comment) VALUES (2, 1, 'mine');");
  ASSERT_TRUE(form.FocusFolderPath("A"));
  QApplication::setActiveWindow(&form);
  auto* box = Part<QPlainTextEdit>(form, "mem_Comments");
  box->setFocus(Qt::MouseFocusReason);
  ASSERT_TRUE(box->hasFocus());
  QTest::keyClicks(box, "typed");
  EXPECT_TRUE(ClickButton(form, "tb_ExportBase"));
  EXPECT_TRUE(box->hasFocus()) << "the user may type on";
  EXPECT_EQ(messages.Log(), QStringList{"Report created. File: " + exported + "\rOpen containing folder?"});
  EXPECT_TRUE(Part<QAction>(form, "tb_ExportFileNameAction")->isVisible());
  EXPECT_EQ(Part<QToolButton>(form, "tb_ExportFileName")->text(), exported);
  // Reads the exported file through its own connection, so the rows come from disk and not from
  // the window's open report.
  TSQLiteConnection db(exported, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement rows = db.Prepare("SELECT fileID, comment FROM check_and_comment_map ORDER BY fileID;");
  ASSERT_TRUE(rows.Step()) << "the comment being typed is in it";
  EXPECT_EQ(rows.ColumnInt64(0), 1);
  EXPECT_EQ(rows.ColumnText(1), "typed");
  ASSERT_TRUE(rows.Step()) << "the tick made before the export is in it";
  EXPECT_EQ(rows.ColumnInt64(0), 2);
  EXPECT_EQ(rows.ColumnText(1), "mine");
}

TEST_F(TExportUiFixture, FailedExportSaysWhyAndKeepsWhatWasThere) {
  // Makes the target path itself a directory with content.
  ASSERT_TRUE(QDir().mkpath(exported + "/keep"));  // something that cannot be replaced by a file
  TOpenedMainForm form(messages, path);
  EXPECT_TRUE(ClickButton(form, "tb_ExportBase"));
  ASSERT_EQ(messages.Log().size(), 1);
  EXPECT_TRUE(messages.Log().first().startsWith("The export file could not be written: "))
      << messages.Log().first().toStdString();
  EXPECT_TRUE(QDir(exported + "/keep").exists());
  EXPECT_FALSE(Part<QAction>(form, "tb_ExportFileNameAction")->isVisible());
  // The pattern needs something after ".roa.", so it finds leftover partial files such as
  // disk1_Export.roa.x but not the target; hidden ones count too.
  EXPECT_TRUE(QDir(dir.Root()).entryList({"*.roa.*"}, QDir::Files | QDir::Hidden).isEmpty())
      << QDir(dir.Root()).entryList({"*.roa.*"}, QDir::Files | QDir::Hidden).join(" ").toStdString();
}
