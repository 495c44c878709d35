// A folder of 1 000 000 children through the real main window: it loads,
// lists, sorts, searches, ticks and exports, and every step ends. Slow: run
// with `ctest -L slow`.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "browse/TDirectoryList.h"
#include "report/ReportExport.h"
#include "tests/reliability/ReliabilityScenario.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "tests/support/OpenedMainForm.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TTreeView.h"

namespace {
constexpr int kChildren = 1000000;
}

TEST(TBigFolderTest, AMillionChildrenLoadListSearchTickAndExport) {
  TWatchdog watchdog("folder of a million children", std::chrono::seconds(1500));
  TMessages messages(TMessages::TMode::Unattended);
  TTestDir dir;
  const QString report = dir.Path("big.orcarep");
  {
    TReportWriter writer(report);
    writer.AddInformation("version", 1);
    writer.AddEntry(Folder(1, -1, "big"));
    writer.AddEntry(Folder(2, 1, "a subfolder"));
    for (int i = 0; i < kChildren - 1; ++i) writer.AddEntry(File(10 + i, 1, QString("file %1.dat").arg(i), i));
    writer.AddEntry(File(3, -1, "top.txt"));
    writer.Finish();
  }
  QElapsedTimer clock;
  clock.start();
  auto step = [&](const char* aWhat) {
    std::printf("%-28s %8lld ms\n", aWhat, static_cast<long long>(clock.restart()));
    std::fflush(stdout);
  };

  TOpenedMainForm form(messages, report);
  ASSERT_TRUE(form.IsReportOpen());
  step("open and prepare");
  TDirectoryList* big = LoadedChild(form.RootEntry(), 1);
  ASSERT_NE(big, nullptr);
  ShowFolder(form, big);
  step("load and list the folder");
  EXPECT_EQ(big->ChildrenIfAny() ? big->ChildrenIfAny()->size() : 0u, size_t(kChildren));
  EXPECT_EQ(form.FilesTree().Root()->ChildCount(), quint32(kChildren));
  EXPECT_EQ(form.FilesTree().Root()->FirstChild()->Entry()->Name(), "a subfolder") << "folders first";

  Part<QLineEdit>(form, "edit_Search")->setText("file 99999*");
  EXPECT_TRUE(ClickButton(form, "tb_FastSearch"));
  step("quick search");
  EXPECT_EQ(form.FilesTree().Root()->FirstChild()->ChildCount(), 10u);  // 99999 and 999990..999998

  ClickCheckBox(Part<TTreeView>(form, "tv_FolderTree"), big->NodeInFoldTr());
  step("tick the folder");
  EXPECT_EQ(StoredState(form, 1), 1);

  EXPECT_TRUE(ClickButton(form, "tb_ExportBase"));
  step("export");
  form.close();
  step("close");
  QStringList unexpected;
  for (const QString& message : messages.Log())
    if (!message.startsWith("Report created. File: ")) unexpected << message;
  EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(" | ").toStdString();
  EXPECT_EQ(IntegrityCheck(report), "ok");
  EXPECT_EQ(QueryInt(ReportExport::ExportPathFor(report), "SELECT checked FROM check_and_comment_map WHERE fileID = 1"),
            1);
}
