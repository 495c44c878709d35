#include "bench/BenchData.h"

#include <sqlite3.h>

#include <stdexcept>

#include "bench/BenchSearch.h"
#include "browse/BrowseSql.h"
#include "marks/MarksSql.h"
#include "report/ReportPreparer.h"
#include "report/ReportSchema.h"
#include "report/TSQLiteDatabase.h"
#include "search/QuickSearch.h"
#include "search/SearchSql.h"
#include "tools/TReportWriter.h"

namespace BenchData {
namespace {

// The head every baseline script starts with: the viewer's cache size, so
// that both engines work with the same page cache.
const char* const kScriptHead = "PRAGMA cache_size = 10000;\n";

// A search statement turned into the count of its matches: its column list
// replaced by count(*), the condition kept, the parameters bound as the
// viewer binds them and written into the text as literals.
QString CountStatement(const QString& aReportPath, const TSearchStatement& aSearch) {
  QByteArray query = aSearch.query;
  const qsizetype from = query.indexOf("FROM");
  if (!query.startsWith("SELECT ") || from < 0) throw std::runtime_error("unexpected search statement");
  query = "SELECT count(*) " + query.mid(from);
  TSQLiteConnection db(aReportPath, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement statement(db, query);
  for (qsizetype k = 0; k < aSearch.parameters.size(); ++k) statement.BindText(int(k + 1), aSearch.parameters[k]);
  char* expanded = sqlite3_expanded_sql(statement.Handle());
  if (!expanded) throw std::runtime_error("sqlite3_expanded_sql failed");
  const QString text = QString::fromUtf8(expanded);
  sqlite3_free(expanded);
  return text;
}

// The cache size the viewer builds indexes with.
QString BuildCache() { return QStringLiteral("PRAGMA cache_size = %1;\n").arg(ReportPreparer::kBuildCachePages); }

// Statements in one deferred transaction, one a line.
QString Statements(const std::vector<const char*>& aTexts) {
  QString statements = QStringLiteral("BEGIN DEFERRED TRANSACTION;\n");
  for (const char* text : aTexts) statements += QString::fromLatin1(text) + QLatin1Char('\n');
  return statements + QStringLiteral("COMMIT;");
}

}  // namespace

std::vector<const char*> BrowsingStatements() {
  using namespace ReportSchema;
  return {BrowsingIndexes[0].statement, BrowsingIndexes[1].statement, CreateCheckAndCommentMap,
          CreateIdParAndCheckIndex, CreateFileIdIndex};
}

std::vector<const char*> EveryStatementFirst() {
  using namespace ReportSchema;
  return {CreateIdInd,
          CreatePidInd,
          CreateDelInd,
          CreateFoldInd,
          CreateSizeInd,
          CreateCreateInd,
          CreateUpdateInd,
          CreatePIDAndIsFoldInd,
          CreateCheckAndCommentMap,
          CreateIdParAndCheckIndex,
          CreateFileIdIndex};
}

QString SqlLiteral(const QString& aText) {
  QString quoted = aText;
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

void MakeNames20Report(const QString& aPath, qint64 aFiles) {
  TReportWriter writer(aPath);
  writer.AddInformation(QStringLiteral("version"), qint64(1));
  TReportRow big;
  big.id = 1;
  big.parent = -1;
  big.isFolder = true;
  big.name = QStringLiteral("big");
  big.childrenSize = 0;
  writer.AddEntry(big);
  for (qint64 i = 0; i < aFiles; ++i) {
    TReportRow file;
    file.id = 100 + i;
    file.parent = 1;
    file.name = QStringLiteral("document_%1.txt").arg(i, 7, 10, QLatin1Char('0'));  // 20 characters
    file.size = 1000 + i;
    writer.AddEntry(file);
  }
  const char* others[] = {"Documents", "Photos", "Music"};
  for (int k = 0; k < 3; ++k) {
    TReportRow folder;
    folder.id = 2 + k;
    folder.parent = -1;
    folder.isFolder = true;
    folder.name = QString::fromLatin1(others[k]);
    writer.AddEntry(folder);
  }
  writer.Finish();
}

void MakeChainReport(const QString& aPath, qint64 aDepth) {
  TReportWriter writer(aPath);
  writer.AddInformation(QStringLiteral("version"), qint64(1));
  for (qint64 id = 1; id <= aDepth + 1; ++id) {
    TReportRow row;
    row.id = id;
    row.parent = id == 1 ? -1 : id - 1;
    row.isFolder = id <= aDepth;
    row.name = row.isFolder ? QStringLiteral("d%1").arg(id) : QStringLiteral("bottom.txt");
    writer.AddEntry(row);
  }
  writer.Finish();
}

void AddMarks(const QString& aPath, qint64 aFolderId) {
  TSQLiteConnection db(aPath);
  ReportPreparer::Prepare(db);
  ReportPreparer::BuildSearchIndexes(db);
  db.Exec("BEGIN;");
  db.Exec(QByteArray("INSERT INTO check_and_comment_map (comment, checked, fileID, id_parent, checkForFolder) "
                     "SELECT 'Checked and commented by the benchmark: ' || F_NAME, 1, ID_FILE, ID_PARENT, 1 "
                     "FROM struct_drive_table WHERE ID_PARENT = ") +
          QByteArray::number(aFolderId) + ";");
  db.Exec(QByteArray("INSERT INTO check_and_comment_map (checked, fileID, id_parent, checkForFolder) "
                     "SELECT 1, ID_FILE, ID_PARENT, 1 FROM struct_drive_table WHERE ID_FILE = ") +
          QByteArray::number(aFolderId) + ";");
  db.Exec("COMMIT;");
}

std::vector<qint64> PageOfChildren(TSQLiteConnection& aDB, qint64 aFolder, qint64 aCount) {
  std::vector<qint64> ids;
  TSQLiteStatement children(aDB, "SELECT ID_FILE FROM struct_drive_table WHERE ID_PARENT = ?1 LIMIT ?2;");
  children.BindInt64(1, aFolder);
  children.BindInt64(2, aCount);
  while (children.Step()) ids.push_back(children.ColumnInt64(0));
  return ids;
}

QString BaselineScript(const QString& aScenario, const QString& aReportPath, const QStringList& aArgs) {
  QString script = QString::fromLatin1(kScriptHead);
  auto timed = [&script](const QString& aStatements) {
    script += QStringLiteral(".output /dev/null\n.timer on\n") + aStatements + QStringLiteral("\n.timer off\n");
  };
  if (aScenario == QLatin1String("prepare") || aScenario == QLatin1String("open")) {
    // What browsing needs, in one transaction as the viewer runs it before
    // the window shows, with the viewer's cache for building indexes.
    script += BuildCache();
    timed(Statements(BrowsingStatements()));
  } else if (aScenario == QLatin1String("prepare-all")) {
    // Every index and the table before the window, as the viewer ran them
    // when it built them all first.
    timed(Statements(EveryStatementFirst()));
  } else if (aScenario == QLatin1String("index")) {
    // The indexes only the searches use, each committed alone, as they are
    // built behind the window (its cache, no spill before a commit).
    script += BuildCache() + QStringLiteral("PRAGMA cache_spill = OFF;\n");
    QString statements;
    for (const auto& index : ReportSchema::SearchIndexes)
      statements += QStringLiteral("BEGIN IMMEDIATE TRANSACTION;\n") + QString::fromLatin1(index.statement) +
                    QStringLiteral("\nCOMMIT;\n");
    timed(statements);
  } else if (aScenario == QLatin1String("create-index")) {
    // One search index by its name, untimed: the data of the worth table.
    const char* statement = ReportPreparer::SearchIndexStatement(aArgs.value(0));
    if (!statement) throw std::invalid_argument("no search index of that name");
    script += QString::fromLatin1(statement) + QLatin1Char('\n');
  } else if (aScenario == QLatin1String("worth")) {
    timed(CountStatement(aReportPath, BenchSearch::WorthStatement(aArgs.value(0))));
  } else if (aScenario == QLatin1String("focus") || aScenario == QLatin1String("sort") ||
             aScenario == QLatin1String("memory")) {
    // The folder's children query, every row handed to the program.
    const qint64 folder = aArgs.value(0, QStringLiteral("1")).toLongLong();
    script += QStringLiteral(".parameter set :pid %1\n").arg(folder);
    timed(QString::fromLatin1(BrowseSql::FolderChildren) + QLatin1Char(';'));
  } else if (aScenario == QLatin1String("quick")) {
    const auto search = QuickSearch::BuildQuickSearch(aArgs.value(0, QStringLiteral("*photo*")));
    if (!search) throw std::invalid_argument("empty quick search");
    timed(CountStatement(aReportPath, *search));
  } else if (aScenario == QLatin1String("extended")) {
    timed(CountStatement(aReportPath, BenchSearch::ExtendedStatement()));
  } else if (aScenario == QLatin1String("tick")) {
    // The folder's own row and the one level below it, as the tick writes
    // them (the folder is ticked: the click unticks it), and the commit: the
    // viewer saves a tick as it is made.
    const qint64 folder = aArgs.value(0, QStringLiteral("1")).toLongLong();
    script += QStringLiteral("BEGIN DEFERRED TRANSACTION;\n");
    QString cascade = QString::fromLatin1(MarksSql::CascadeUpdate);
    cascade.replace(QStringLiteral("?1"), QStringLiteral("0")).replace(QStringLiteral("?2"), QString::number(folder));
    timed(QStringLiteral("UPDATE check_and_comment_map SET checked = 0 , checkForFolder = 0 WHERE (fileID = %1);\n")
              .arg(folder) +
          cascade + QStringLiteral("\nCOMMIT;"));
  } else if (aScenario == QLatin1String("tick-matches")) {
    // Every child of the folder gets its row ticked, the folder and the root
    // theirs: the writes of ticking every match of a search in that folder.
    const qint64 folder = aArgs.value(0, QStringLiteral("1")).toLongLong();
    timed(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;\n"
                         "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) SELECT "
                         "ID_FILE, 1, 1, ID_PARENT FROM struct_drive_table WHERE ID_PARENT = %1;\n"
                         "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) VALUES "
                         "(%1, 1, 1, -1), (-1, 2, 0, -1);\nCOMMIT;")
              .arg(folder));
  } else if (aScenario == QLatin1String("tick-page")) {
    // What ticking a page of results writes, from the page's IDs: a row for
    // each result with its parent, the folder and the root mixed; in the
    // running transaction. sqlite3's timer counts whole milliseconds, so the
    // writes run aRounds times, each undone, and run.sh takes the mean.
    const qint64 folder = aArgs.value(0, QStringLiteral("1")).toLongLong();
    const int rounds = qMax(1, aArgs.value(1, QStringLiteral("1")).toInt());
    QStringList page;
    {
      TSQLiteConnection db(aReportPath, TSQLiteConnection::TOpenMode::ReadOnly);
      for (const qint64 id : PageOfChildren(db, folder, 1000)) page << QString::number(id);
    }
    // The IDs as one JSON array, as the store hands them over: parsing a
    // thousand literals would slow the baseline down.
    script += QStringLiteral("BEGIN DEFERRED TRANSACTION;\n");
    for (int round = 0; round < rounds; ++round) {
      script += QStringLiteral("SAVEPOINT page;\n");
      timed(QStringLiteral("INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) SELECT "
                           "ID_FILE, 1, 1, ID_PARENT FROM struct_drive_table WHERE ID_FILE IN (SELECT value FROM "
                           "json_each('[%2]'));\n"
                           "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) VALUES "
                           "(%1, 2, 0, -1), (-1, 2, 0, -1);")
                .arg(folder)
                .arg(page.join(QLatin1Char(','))));
      script += QStringLiteral("ROLLBACK TO page;\nRELEASE page;\n");
    }
  } else if (aScenario == QLatin1String("deep-tick")) {
    // A row for the item at the bottom of the chain and one for every folder
    // above it, found by walking the parent links.
    const qint64 item = aArgs.value(0).toLongLong();
    timed(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;\n"
                         "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) "
                         "WITH RECURSIVE up(id, parent) AS (SELECT ID_FILE, ID_PARENT FROM struct_drive_table WHERE "
                         "ID_FILE = %1 UNION ALL SELECT s.ID_FILE, s.ID_PARENT FROM struct_drive_table s JOIN up ON "
                         "s.ID_FILE = up.parent) SELECT id, CASE WHEN id = %1 THEN 1 ELSE 2 END, "
                         "CASE WHEN id = %1 THEN 1 ELSE 0 END, parent FROM up;\n"
                         "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) VALUES "
                         "(-1, 2, 0, -1);\nCOMMIT;")
              .arg(item));
  } else if (aScenario == QLatin1String("subfolders")) {
    // The folders below the starting one, then the files among them whose
    // name matches.
    const qint64 folder = aArgs.value(0, QStringLiteral("1")).toLongLong();
    timed(QStringLiteral("WITH RECURSIVE below(id) AS (SELECT %1 UNION ALL SELECT s.ID_FILE FROM struct_drive_table s "
                         "JOIN below ON s.ID_PARENT = below.id WHERE s.IS_FOLDER = 1) SELECT count(*) FROM "
                         "struct_drive_table WHERE ID_PARENT IN (SELECT id FROM below) AND F_NAME LIKE '%bottom%';")
              .arg(folder));
  } else if (aScenario == QLatin1String("count-ticked")) {
    // The plain way: every folder of the drive walked with the tick its
    // untouched contents show, every file's tick looked up.
    timed(QStringLiteral(
        "WITH RECURSIVE walk(id, down) AS (SELECT -1, COALESCE((SELECT checkForFolder = 1 FROM "
        "check_and_comment_map WHERE fileID = -1), 0) UNION ALL SELECT s.ID_FILE, COALESCE((SELECT "
        "c.checkForFolder = 1 FROM check_and_comment_map c WHERE c.fileID = s.ID_FILE), w.down) FROM walk w JOIN "
        "struct_drive_table s ON s.ID_PARENT = w.id WHERE s.IS_FOLDER = 1) SELECT COUNT(*), SUM(MAX(f.F_SIZE, 0)), "
        "SUM(f.IS_DELETED) FROM walk w JOIN struct_drive_table f ON f.ID_PARENT = w.id AND f.IS_FOLDER = 0 WHERE "
        "COALESCE((SELECT c.checked FROM check_and_comment_map c WHERE c.fileID = f.ID_FILE), w.down) = 1;"));
  } else if (aScenario == QLatin1String("summary")) {
    // The viewer's own count of the whole drive, its untouched contents
    // taking the root's stored checkForFolder, as the window runs it.
    bool rootContentsChecked = false;
    {
      TSQLiteConnection db(aReportPath, TSQLiteConnection::TOpenMode::ReadOnly);
      TSQLiteStatement root(db, "SELECT checkForFolder FROM check_and_comment_map WHERE fileID = -1;");
      rootContentsChecked = root.Step() && root.ColumnInt64(0) == 1;
    }
    script += QStringLiteral(".parameter init\n.parameter set ?1 -1\n.parameter set ?2 %1\n")
                  .arg(rootContentsChecked ? 1 : 0);
    timed(QString::fromLatin1(MarksSql::TickedFilesBelow));
  } else if (aScenario == QLatin1String("export")) {
    // Run on the new export file: the report is attached and its rows copied.
    // Names are qualified: unqualified, DROP TABLE would also find the
    // report's own table.
    script += QStringLiteral("ATTACH %1 AS src;\n").arg(SqlLiteral(aReportPath));
    timed(QStringLiteral("DROP TABLE IF EXISTS main.check_and_comment_map;\n"
                         "CREATE TABLE IF NOT EXISTS main.information (field_Name TEXT, value);\n"
                         "DELETE FROM main.information;\n") +
          QString::fromLatin1(ReportSchema::CreateCheckAndCommentMap) +
          QStringLiteral("\nBEGIN DEFERRED TRANSACTION;\n"
                         "INSERT INTO main.check_and_comment_map (id, comment, checked, fileID, id_parent, flag, "
                         "checkForFolder) SELECT id, comment, checked, fileID, id_parent, flag, checkForFolder "
                         "FROM src.check_and_comment_map;\n"
                         "INSERT INTO main.information (field_Name, value) SELECT field_Name, value FROM "
                         "src.information;\nCOMMIT;"));
  } else {
    throw std::invalid_argument("no baseline for this scenario");
  }
  return script;
}

}  // namespace BenchData
