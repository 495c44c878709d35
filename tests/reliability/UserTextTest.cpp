// Every text the user types (search patterns, comments) reaches SQLite only
// as a bound parameter: quotes, "%", "_", ";", "--" and NUL are data, never
// statement text. Checked through the real windows, with every statement the
// report connection prepares traced.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "browse/TDirectoryList.h"
#include "report/ReportExport.h"
#include "report/TSQLiteDatabase.h"
#include "search/TSearchForm.h"
#include "tests/reliability/ReliabilityScenario.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "tests/support/OpenedMainForm.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TListView.h"

namespace {

const QString kNul = QString(QChar(0));

// Every statement text prepared on one connection, from any thread.
class TStatementTrace {
public:
  explicit TStatementTrace(sqlite3* aDB) : fDB(aDB) {
    sqlite3_trace_v2(fDB, SQLITE_TRACE_STMT, &TStatementTrace::Add, this);
  }
  ~TStatementTrace() { Stop(); }
  // Ends the tracing; must come before the connection closes.
  void Stop() {
    if (fDB) sqlite3_trace_v2(fDB, 0, nullptr, nullptr);
    fDB = nullptr;
  }
  // The traced statements that contain aText (as UTF-8).
  QStringList Containing(const QString& aText) {
    QMutexLocker lock(&fMutex);
    QStringList found;
    const QByteArray needle = aText.toUtf8();
    for (const QByteArray& sql : fStatements)
      if (sql.contains(needle)) found << QString::fromUtf8(sql);
    return found;
  }
  qsizetype Count() {
    QMutexLocker lock(&fMutex);
    return fStatements.size();
  }

private:
  static int Add(unsigned, void* aSelf, void* aStatement, void*) {
    auto* self = static_cast<TStatementTrace*>(aSelf);
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(aStatement));
    QMutexLocker lock(&self->fMutex);
    self->fStatements << QByteArray(sql ? sql : "");
    return 0;
  }
  sqlite3* fDB;
  QMutex fMutex;
  QList<QByteArray> fStatements;
};

struct TUserTextTest : ::testing::Test {
  TTestDir dir;
  QString report = dir.Path("disk.orcarep");
  TMessages messages{TMessages::TMode::Unattended};
  void SetUp() override {
    WriteReport(report, {Folder(1, -1, "names"), File(10, 1, "it's.txt"), File(11, 1, "50%_off.txt"),
                         File(12, 1, "5000_off.txt"), File(13, 1, "semi--colon.txt"), File(14, 1, "quote\"d.txt"),
                         File(15, 1, "a;b.txt"), File(16, 1, "nul" + kNul + "name.txt"), File(17, 1, "x' OR 1=1 --"),
                         File(18, 1, "plain.txt")});
  }
  static QStringList ResultNames(TMainForm& aForm) {
    QStringList names;
    TTreeNode* root = aForm.FilesTree().Root()->FirstChild();
    if (aForm.SearchPages().Shown() && root)
      for (TTreeNode* node : root->Children()) names << node->Entry()->Name();
    names.sort();
    return names;
  }
};

}  // namespace

TEST_F(TUserTextTest, QuickSearchPatternsAreBoundAndMatchAsLikePatterns) {
  TOpenedMainForm form(messages, report);
  ASSERT_TRUE(form.IsReportOpen());
  TStatementTrace trace(form.Report()->DB().Handle());
  const struct {
    QString typed;
    QStringList names;
  } cases[] = {
      {"it's.txt", {"it's.txt"}},
      {"x' OR 1=1 --", {"x' OR 1=1 --"}},  // a file of that name, found as a name
      {"'; DROP TABLE struct_drive_table; --", {}},
      {"50%_off.txt", {"50%_off.txt", "5000_off.txt"}},  // "%" and "_" are the LIKE wildcards
      {"*--*", {"semi--colon.txt", "x' OR 1=1 --"}},
      {"quote\"d.txt", {"quote\"d.txt"}},
      {"a;b.txt", {}},  // ";" separates patterns: "a" and "b.txt"
      {"\"; --", {}},
      // SQLite's LIKE reads both texts up to their first NUL: a pattern with
      // a NUL matches as its part before it, and so do names.
      {"nul" + kNul + "anything", {"nul" + kNul + "name.txt"}},
      {"plain" + kNul, {}},
  };
  for (const auto& c : cases) {
    messages.Log().clear();
    Part<QLineEdit>(form, "edit_Search")->setText(c.typed);
    EXPECT_TRUE(ClickButton(form, "tb_FastSearch"));
    EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join(" | ").toStdString();
    EXPECT_EQ(ResultNames(form), c.names) << c.typed.toStdString();
    EXPECT_EQ(trace.Containing(c.typed), QStringList()) << c.typed.toStdString();
  }
  EXPECT_GT(trace.Count(), 0);
  trace.Stop();
  form.close();
  EXPECT_EQ(QueryInt(report, "SELECT COUNT(*) FROM struct_drive_table"), 10);
  EXPECT_EQ(IntegrityCheck(report), "ok");
}

TEST_F(TUserTextTest, ExtendedSearchNamesAreBound) {
  TOpenedMainForm form(messages, report);
  ASSERT_TRUE(form.IsReportOpen());
  TSearchForm window(&form);
  form.SetSearchForm(&window);
  window.SetMessageBox([this](QMessageBox::Icon, const QString& aText) { messages.Log() << aText; });
  TStatementTrace trace(form.Report()->DB().Handle());
  const QString include = "it's";
  const QString exclude = "x' OR 1=1 --";
  QTimer::singleShot(0, &window, [&] {
    for (const QString& name : {include, QString("--"), QString("\"d")}) {
      window.edit_AddName->setText(name);
      window.btn_AddName->click();
    }
    window.edit_DelName->setText(exclude);
    window.btn_DelName->click();
    window.bb_OkBitBtn->click();
  });
  EXPECT_TRUE(ClickButton(form, "tb_FullSearch"));
  EXPECT_EQ(ResultNames(form), QStringList({"it's.txt", "quote\"d.txt", "semi--colon.txt"}))
      << messages.Log().join(" | ").toStdString();
  for (const QString& typed : {include, exclude, QString("\"d")})
    EXPECT_EQ(trace.Containing(typed), QStringList()) << typed.toStdString();
}

TEST_F(TUserTextTest, CommentsWithQuotesWildcardsDashesAndNulRoundTrip) {
  // A NUL in a comment is kept as a character of the text: stored, shown,
  // and exported as it was typed.
  const QString typed = "it's 50%_done; -- \"quoted\"\nsecond line " + kNul + " after the NUL";
  const QString stored = QString(typed).replace("\n", "\r\n");
  {
    TOpenedMainForm form(messages, report);
    ASSERT_TRUE(form.IsReportOpen());
    TStatementTrace trace(form.Report()->DB().Handle());
    ShowFolder(form, LoadedChild(form.RootEntry(), 1));
    TTreeNode* item = nullptr;
    for (TTreeNode* node : form.FilesTree().Root()->Children())
      if (node->Entry()->id == 18) item = node;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(FocusRow(Part<TListView>(form, "tv_FilesTree"), item));
    ASSERT_TRUE(
        ReplaceTextAndLeave(Part<QPlainTextEdit>(form, "mem_Comments"), typed, Part<TListView>(form, "tv_FilesTree")));
    EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join(" | ").toStdString();

    TSQLiteStatement row = form.Report()->DB().Prepare("SELECT comment FROM check_and_comment_map WHERE fileID = 18;");
    ASSERT_TRUE(row.Step());
    EXPECT_EQ(row.ColumnText(0), stored);
    row.Finalize();
    EXPECT_EQ(trace.Containing("it's 50%"), QStringList());
    EXPECT_EQ(trace.Containing("after the NUL"), QStringList());
    trace.Stop();
    EXPECT_TRUE(ClickButton(form, "tb_ExportBase"));
    form.close();
  }
  // Shown again after the report is opened anew.
  TOpenedMainForm again(messages, report);
  ASSERT_TRUE(again.IsReportOpen());
  ShowFolder(again, LoadedChild(again.RootEntry(), 1));
  for (TTreeNode* node : again.FilesTree().Root()->Children())
    if (node->Entry()->id == 18) FocusRow(Part<TListView>(again, "tv_FilesTree"), node);
  EXPECT_EQ(Part<QPlainTextEdit>(again, "mem_Comments")->toPlainText(), typed);
  // And exported as it was stored.
  const QString exportPath = ReportExport::ExportPathFor(report);
  TSQLiteConnection exported(exportPath, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement row = exported.Prepare("SELECT comment FROM check_and_comment_map WHERE fileID = 18;");
  ASSERT_TRUE(row.Step());
  EXPECT_EQ(row.ColumnText(0), stored);
}
