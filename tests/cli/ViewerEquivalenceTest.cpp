// What the program stores is what the viewer stores: the same tick sequence,
// comments and export, once through kestrel-report and once through the
// calls the viewer's handlers make, leave the same rows and values.
#include <gtest/gtest.h>

#include <QFile>
#include <optional>
#include <vector>

#include "cli/TRecordWriter.h"
#include "common/TWorkerThread.h"
#include "marks/CheckStore.h"
#include "marks/CommentStore.h"
#include "report/BuildReportThread.h"
#include "report/ReportExport.h"
#include "report/ReportPreparer.h"
#include "report/TSQLiteDatabase.h"
#include "search/QuickSearch.h"
#include "search/SearchQueryBuilder.h"
#include "tests/cli/CliTestSupport.h"

namespace {

// One user action, as the program is asked for it and as the viewer does it.
struct TAction {
  enum TKind { FolderTreeTick, LeaveCommentBox, SelectAllPages } kind;
  QStringList programArgs;  // the report goes after the command
  qint64 id = 0;
  TCheckState state = TCheckState::csCheckedNormal;
  QString boxText;                         // the comment box's text, lines ending in CR LF
  std::optional<TSearchStatement> search;  // the search whose pages are ticked
};

TSearchStatement deletedEntries() {
  TSearchCriteria criteria;
  criteria.deleted = TDeletedFilter::DeletedFiles;
  return SearchQueryBuilder::BuildSearchQuery(criteria);
}

TAction folderTreeTick(const QStringList& aArgs, qint64 aId, TCheckState aState) {
  TAction action{TAction::FolderTreeTick, aArgs, aId, aState, QString(), std::nullopt};
  return action;
}

TAction leaveCommentBox(const QStringList& aArgs, qint64 aId, const QString& aBoxText) {
  TAction action{TAction::LeaveCommentBox, aArgs, aId, TCheckState::csUncheckedNormal, aBoxText, std::nullopt};
  return action;
}

TAction selectAllPages(const QStringList& aArgs, TCheckState aState, const TSearchStatement& aSearch) {
  TAction action{TAction::SelectAllPages, aArgs, 0, aState, QString(), aSearch};
  return action;
}

std::vector<TAction> actions() {
  using namespace Sample;
  const auto checked = TCheckState::csCheckedNormal, unchecked = TCheckState::csUncheckedNormal;
  return {
      folderTreeTick({"tick", "Photos", "checked"}, Photos, checked),
      folderTreeTick({"tick", "Photos/2019/party.jpg", "unchecked"}, Party, unchecked),
      folderTreeTick({"tick", "--id", "8", "checked"}, ReportDoc, checked),
      leaveCommentBox({"comment", "Photos/cat.JPG", "line one\nline two"}, Cat, "line one\r\nline two"),
      selectAllPages({"find", "*.txt", "--tick", "checked"}, checked, *QuickSearch::BuildQuickSearch("*.txt")),
      folderTreeTick({"tick", "Photos/2019", "unchecked"}, Year2019, unchecked),
      leaveCommentBox({"comment", "--id", "11", ""}, Dup, ""),
      folderTreeTick({"tick", "Dup/odd\tname.txt", "unchecked"}, OddName, unchecked),
      selectAllPages({"search", "--deleted", "--tick", "unchecked"}, unchecked, deletedEntries()),
      folderTreeTick({"tick", "--id", "-1", "checked"}, -1, checked),
      folderTreeTick({"tick", "Documents/report.doc.bak", "unchecked"}, ReportBak, unchecked),
  };
}

QString joined(const TPathList& aPath) {
  QStringList steps;
  for (const qint64 id : aPath) steps << QString::number(id);
  return steps.join(QLatin1Char(','));
}

// The IDs of every match in the statement's order: what the pages show.
std::vector<qint64> matches(TSQLiteConnection& aDB, const TSearchStatement& aSearch) {
  TSQLiteStatement statement(aDB, aSearch.query);
  for (qsizetype k = 0; k < aSearch.parameters.size(); ++k) statement.BindText(int(k) + 1, aSearch.parameters[k]);
  std::vector<qint64> ids;
  while (statement.Step()) ids.push_back(statement.ColumnInt64(0));
  return ids;
}

const char* const kSchema = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name;";
const char* const kInformation = "SELECT field_Name, value FROM information ORDER BY rowid;";

}  // namespace

TEST(ViewerEquivalence, ATickSequenceCommentsAndTheExportMatchTheViewers) {
  TTestDir dir;
  const QString programReport = dir.Path("program.orcarep");
  const QString viewerReport = dir.Path("viewer.orcarep");
  WriteSampleReport(programReport);
  ASSERT_TRUE(QFile::copy(programReport, viewerReport));

  // The program, one run per action.
  std::vector<QString> programOutputs;
  for (const TAction& action : actions()) {
    QStringList args = action.programArgs;
    args.insert(1, programReport);
    const TProgramRun run = RunReportProgram(args);
    ASSERT_EQ(run.code, 0) << args.join(' ').toStdString() << ": " << run.err.toStdString();
    programOutputs.push_back(run.out);
  }

  // The viewer: the load prepares the report, the main connection runs a
  // transaction; a folder-tree tick saves first and then propagates, the
  // comment box stores its text, "Select all" hands a page's IDs to the
  // tick worker; closing the report commits.
  {
    TSQLiteConnection load(viewerReport);
    ReportPreparer::Prepare(load);
  }
  {
    TReportSession report(viewerReport);
    TSQLiteConnection& reportDB = report.DB();
    const std::vector<TAction> all = actions();
    for (size_t i = 0; i < all.size(); ++i) {
      const TAction& action = all[i];
      SCOPED_TRACE(action.programArgs.join(' ').toStdString());
      switch (action.kind) {
        case TAction::FolderTreeTick: {
          reportDB.Commit();
          reportDB.Begin();
          TPathList path;
          PropagateCheck(report, action.state, path, action.id);
          QString expected = QStringLiteral("id\n");
          for (const qint64 id : path) expected += QString::number(id) + QLatin1Char('\n');
          EXPECT_EQ(programOutputs[i], expected);
          break;
        }
        case TAction::LeaveCommentBox:
          SaveComment(report, action.boxText, action.id);
          EXPECT_EQ(programOutputs[i], "");
          break;
        case TAction::SelectAllPages: {
          const std::vector<qint64> ids = matches(reportDB, *action.search);
          ASSERT_FALSE(ids.empty());
          std::vector<TStoredTick> stored;
          PropagateChecks(report, action.state, ids, stored);
          ASSERT_EQ(stored.size(), ids.size());
          QString expected = QStringLiteral("id\tpath\n");
          for (size_t k = 0; k < ids.size(); ++k)
            expected += QString::number(ids[k]) + QLatin1Char('\t') + joined(stored[k].path) + QLatin1Char('\n');
          EXPECT_EQ(programOutputs[i], expected);
          break;
        }
      }
    }
    reportDB.Commit();
  }

  const TTableRows programRows = MarkRows(programReport);
  ASSERT_GE(programRows.size(), 12u);
  EXPECT_EQ(programRows, MarkRows(viewerReport));
  EXPECT_EQ(ReadRows(programReport, kSchema), ReadRows(viewerReport, kSchema));
  EXPECT_EQ(ReadRows(programReport, kInformation), ReadRows(viewerReport, kInformation));

  // The export: the program's, and the viewer's worker on the viewer's report.
  const TProgramRun exported = RunReportProgram({"export", programReport});
  ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
  const QString programExport = dir.Path("program_Export.roa");
  EXPECT_EQ(exported.out, "export\n" + programExport + "\n");
  const QString viewerExport = ReportExport::ExportPathFor(viewerReport);
  BuildReportThread(nullptr, viewerReport, viewerExport).RunBehind();
  const char* const exportMarks =
      "SELECT id, comment, checked, fileID, id_parent, flag, checkForFolder FROM check_and_comment_map ORDER BY id;";
  EXPECT_EQ(ReadRows(programExport, exportMarks), ReadRows(viewerExport, exportMarks));
  EXPECT_EQ(ReadRows(programExport, exportMarks).size(), programRows.size());
  EXPECT_EQ(ReadRows(programExport, kInformation), ReadRows(viewerExport, kInformation));
  EXPECT_EQ(ReadRows(programExport, kSchema), ReadRows(viewerExport, kSchema));
}

TEST(ViewerEquivalence, ExportReplacesAnEarlierExportAndLeavesTheReportsRows) {
  TTestDir dir;
  const QString report = dir.Path("disk.orcarep");
  WriteSampleReport(report);
  WriteAll(dir.Path("disk_Export.roa"), "an older export");
  const TProgramRun first = RunReportProgram({"--json", "export", report});
  ASSERT_EQ(first.code, 0) << first.err.toStdString();
  EXPECT_EQ(first.out, "{\"export\":" + TRecordWriter::JsonString(dir.Path("disk_Export.roa")) + "}\n");
  // Nothing ticked yet: no rows, and the information items in full.
  EXPECT_TRUE(ReadRows(dir.Path("disk_Export.roa"), "SELECT * FROM check_and_comment_map;").empty());
  EXPECT_EQ(ReadRows(dir.Path("disk_Export.roa"), kInformation), ReadRows(report, kInformation));

  ASSERT_EQ(RunReportProgram({"tick", report, "readme.txt", "checked"}).code, 0);
  ASSERT_EQ(RunReportProgram({"export", report}).code, 0);
  EXPECT_EQ(ReadRows(dir.Path("disk_Export.roa"), "SELECT fileID, checked FROM check_and_comment_map ORDER BY id;"),
            TTableRows({{"int 10", "int 1"}, {"int -1", "int 2"}}));
  EXPECT_EQ(MarkRows(report).size(), 2u);
}
