// kestrel-report run as a program: ls, tick, comment and the naming of items.
#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#include "report/TSQLiteDatabase.h"
#include "tests/cli/CliTestSupport.h"

namespace {

constexpr int kId = 0, kTick = 7, kComment = 8, kName = 9;

// A sample report, prepared by a first run of the program.
class TSampleReport {
public:
  TSampleReport() {
    WriteSampleReport(Path());
    EXPECT_EQ(RunReportProgram({"info", Path()}).code, 0);
  }
  QString Path() const { return fDir.Path("r.orcarep"); }
  TProgramRun Run(QStringList aArgs) const {
    aArgs.insert(1, Path());
    return RunReportProgram(aArgs);
  }
  // Rows an earlier session left: (fileID, checked, checkForFolder, id_parent).
  void Seed(std::initializer_list<std::array<qint64, 4>> aRows) const {
    for (const auto& row : aRows)
      ExecOn(Path(), QStringLiteral("INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) "
                                    "VALUES (%1, %2, %3, %4);")
                         .arg(row[0])
                         .arg(row[1])
                         .arg(row[2])
                         .arg(row[3])
                         .toUtf8()
                         .constData());
  }
  // (checked, checkForFolder, id_parent, comment) of one item's row.
  QString Row(qint64 aFileID) const {
    const TTableRows rows =
        ReadRows(Path(), QStringLiteral("SELECT checked, checkForFolder, id_parent, comment FROM check_and_comment_map "
                                        "WHERE fileID = %1;")
                             .arg(aFileID)
                             .toUtf8()
                             .constData());
    if (rows.empty()) return QStringLiteral("no row");
    QStringList values;
    for (const QString& value : rows.front()) values << value;
    return values.join(QStringLiteral(", "));
  }

private:
  TTestDir fDir;
};

// Tick column by ID of an ls run.
std::map<QString, QString> ticksById(const TProgramRun& aRun) {
  std::map<QString, QString> ticks;
  for (const QStringList& record : aRun.Records()) ticks[record[kId]] = record[kTick];
  return ticks;
}

}  // namespace

TEST(ProgramList, ListsAFoldersChildrenInTheViewersLoadOrder) {
  TSampleReport report;
  const TProgramRun top = report.Run({"ls"});
  ASSERT_EQ(top.code, 0) << top.err.toStdString();
  EXPECT_EQ(top.err, "");
  EXPECT_EQ(top.Lines(),
            QStringList({
                "id\ttype\tdeleted\tsize\tcreated\tchanged\taccessed\ttick\tcomment\tname",
                "7\tfolder\tno\t0\t2015-05-12 10:20:30\t2015-05-12 10:20:30\t2015-05-12 10:20:30\tunchecked\tno\t"
                "Documents",
                "11\tfolder\tno\t0\t2015-05-12 10:20:30\t2015-05-12 10:20:30\t2015-05-12 10:20:30\tunchecked\tno\tDup",
                // A folder shows its contents size.
                "1\tfolder\tno\t10487858\t2015-05-12 10:20:30\t2015-05-12 10:20:30\t2015-05-12 10:20:30\tunchecked\t"
                "no\tPhotos",
                // The other stored date form is read; unreadable dates read as 1 January 1980.
                "10\tfile\tno\t12\t2019-12-31 08:00:00\t1980-01-01 00:00:00\t1980-01-01 00:00:00\tunchecked\tno\t"
                "readme.txt",
            }));

  const TProgramRun year = report.Run({"ls", "Photos/2019"});
  ASSERT_EQ(year.code, 0);
  EXPECT_EQ(year.Lines().mid(1),
            QStringList({"6\tfile\tno\t10\t2020-01-01 00:00:00\t2020-02-01 00:00:00\t2020-03-01 00:00:00\t"
                         "unchecked\tno\tnotes.txt",
                         "5\tfile\tyes\t10485760\t2019-12-31 23:59:59\t2020-01-01 00:00:00\t2020-01-02 00:00:00\t"
                         "unchecked\tno\tparty.jpg"}));

  // Folders first, then names without regard to the case of a-z.
  EXPECT_EQ(Column(report.Run({"ls", "Photos"}).Records(), kName), QStringList({"2019", "beach.jpg", "cat.JPG"}));
  // A tab inside a name keeps the record on one line.
  const TProgramRun dup = report.Run({"ls", "Dup"});
  EXPECT_EQ(Column(dup.Records(), kName), QStringList({"odd\\tname.txt", "same.txt", "same.txt"}));
}

TEST(ProgramList, NamesAFolderByPathOrId) {
  TSampleReport report;
  const QString year = report.Run({"ls", "Photos/2019"}).out;
  ASSERT_TRUE(year.contains("party.jpg"));
  EXPECT_EQ(report.Run({"ls", "/Photos/2019/"}).out, year);
  EXPECT_EQ(report.Run({"ls", "--id", "4"}).out, year);
  const QString top = report.Run({"ls"}).out;
  for (const QStringList& args : {QStringList{"ls", "/"}, QStringList{"ls", ""}, QStringList{"ls", "--id", "-1"}})
    EXPECT_EQ(report.Run(args).out, top) << args.join(' ').toStdString();
}

TEST(ProgramList, AnItemThatIsNotThereGivesTwoAndTheReason) {
  TSampleReport report;
  const struct {
    QStringList args;
    const char* reason;
  } cases[] = {
      {{"ls", "Nope"}, "the report has no item \"Nope\""},
      {{"ls", "photos"}, "the report has no item \"photos\""},
      {{"ls", "Photos/cat.JPG"}, "\"Photos/cat.JPG\" is not a folder"},
      {{"ls", "readme.txt/x"}, "\"readme.txt\" is not a folder"},
      {{"ls", "--id", "3"}, "the item with the ID 3 is not a folder"},
      {{"ls", "--id", "99"}, "the report has no item with the ID 99"},
      {{"tick", "Dup/same.txt", "checked"},
       "\"Dup/same.txt\" names 2 items (IDs 12, 13); name the one meant with its ID"},
      {{"tick", "--id", "99", "checked"}, "the report has no item with the ID 99"},
      {{"comment", "Photos/none.jpg", "text"}, "the report has no item \"Photos/none.jpg\""},
      {{"search", "--folder", "readme.txt"}, "\"readme.txt\" is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const TProgramRun run = report.Run(c.args);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, QStringLiteral("kestrel-report: ") + c.reason + "\n");
  }
  EXPECT_TRUE(MarkRows(report.Path()).empty());
}

TEST(ProgramTick, StoresTheTickAndPrintsThePathList) {
  TSampleReport report;
  const TProgramRun run = report.Run({"tick", "Photos/2019/party.jpg", "checked"});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(run.out, "id\n5\n4\n1\n-1\n");
  // The item, then every folder above it mixed (their other contents are unticked), then the whole drive.
  EXPECT_EQ(report.Row(5), "int 1, int 1, int 4, NULL");
  EXPECT_EQ(report.Row(4), "int 2, int 0, int 1, NULL");
  EXPECT_EQ(report.Row(1), "int 2, int 0, int -1, NULL");
  EXPECT_EQ(report.Row(-1), "int 2, int 0, int -1, NULL");

  // Ticking the folder as a whole stamps the rows below it; Photos stays
  // mixed, so the walk up ends there and the path list is completed from
  // the drive table.
  ASSERT_EQ(report.Run({"tick", "--id", "4", "checked"}).out, "id\n4\n1\n");
  EXPECT_EQ(report.Row(4), "int 1, int 1, int 1, NULL");
  EXPECT_EQ(report.Row(5), "int 1, int 1, int 4, NULL");

  const TProgramRun json = report.Run({"tick", "Photos/2019/party.jpg", "unchecked", "--json"});
  EXPECT_EQ(json.out, "{\"id\":5}\n{\"id\":4}\n{\"id\":1}\n");
  EXPECT_EQ(report.Row(5), "int 0, int 0, int 4, NULL");
  EXPECT_EQ(report.Row(4), "int 2, int 1, int 1, NULL");
}

TEST(ProgramList, ShowsEachItemsOwnTickElseTheOneItsFoldersGiveIt) {
  using namespace Sample;
  const struct {
    const char* name;
    std::initializer_list<std::array<qint64, 4>> rows;
    std::map<QString, QString> photos;  // ls Photos
    std::map<QString, QString> year;    // ls Photos/2019
  } cases[] = {
      {"no rows",
       {},
       {{"4", "unchecked"}, {"2", "unchecked"}, {"3", "unchecked"}},
       {{"5", "unchecked"}, {"6", "unchecked"}}},
      {"folder ticked as a whole",
       {{Photos, 1, 1, -1}},
       {{"4", "checked"}, {"2", "checked"}, {"3", "checked"}},
       {{"5", "checked"}, {"6", "checked"}}},
      {"folder mixed after it was ticked as a whole",
       {{Photos, 2, 1, -1}, {Beach, 0, 0, Photos}},
       {{"4", "checked"}, {"2", "unchecked"}, {"3", "checked"}},
       {{"5", "checked"}, {"6", "checked"}}},
      {"folder mixed by one ticked item",
       {{Photos, 2, 0, -1}, {Cat, 1, 1, Photos}},
       {{"4", "unchecked"}, {"2", "unchecked"}, {"3", "checked"}},
       {{"5", "unchecked"}, {"6", "unchecked"}}},
      {"folder row stamped checked by a tick above it",
       {{Photos, 1, 0, -1}},
       {{"4", "checked"}, {"2", "checked"}, {"3", "checked"}},
       {{"5", "checked"}, {"6", "checked"}}},
      // Rows an earlier version left: 2019 stored mixed with checkForFolder 0 below the ticked drive (a
      // folder's load did that, unticking its untouched files). Opening gives them the drive's tick back.
      {"the whole drive ticked",
       {{-1, 1, 1, -1}, {Year2019, 2, 0, Photos}, {Party, 1, 1, Year2019}},
       {{"4", "checked"}, {"2", "checked"}, {"3", "checked"}},
       {{"5", "checked"}, {"6", "checked"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSampleReport report;
    report.Seed(c.rows);
    const auto rowsBefore = MarkRows(report.Path());
    EXPECT_EQ(ticksById(report.Run({"ls", "Photos"})), c.photos);
    EXPECT_EQ(ticksById(report.Run({"ls", "Photos/2019"})), c.year);
    // Listing stores nothing.
    EXPECT_EQ(MarkRows(report.Path()), rowsBefore);
  }
}

TEST(ProgramComment, StoresTheCommentAsTheCommentBoxDoes) {
  TSampleReport report;
  ASSERT_EQ(report.Run({"comment", "Documents/report.doc", "first\nsecond"}).code, 0);
  // An item without a row gets one in the state it shows (here unchecked), and so does its folder, so
  // that a tick on the folder reaches the row; lines end in CR LF.
  EXPECT_EQ(report.Row(8), "int 0, int 0, int 7, type 3 first\r\nsecond");
  EXPECT_EQ(report.Row(7), "int 0, int 0, int -1, NULL");
  const TProgramRun ls = report.Run({"ls", "Documents"});
  EXPECT_EQ(Column(ls.Records(), kComment), QStringList({"yes", "no"}));

  // The second comment replaces the first; an empty one is stored empty, not NULL.
  ASSERT_EQ(report.Run({"comment", "--id", "8", ""}).code, 0);
  EXPECT_EQ(report.Row(8), "int 0, int 0, int 7, type 3 ");
  EXPECT_EQ(Column(report.Run({"ls", "Documents"}).Records(), kComment), QStringList({"no", "no"}));

  // An item that inherits a tick gets its row ticked; nothing above it changes.
  ASSERT_EQ(report.Run({"tick", "Photos", "checked"}).code, 0);
  const QString photosRow = report.Row(1);
  ASSERT_EQ(report.Run({"comment", "Photos/2019/notes.txt", "--", "-keep-"}).code, 0);
  EXPECT_EQ(report.Row(6), "int 1, int 1, int 4, type 3 -keep-");
  EXPECT_EQ(report.Row(1), photosRow);
  EXPECT_EQ(report.Run({"ls", "Photos/2019"}).Records()[1][kTick], "checked");
}

// Tick an item, untick its folder, tick the folder above: every file of the
// folder is ticked again, and the listing, the search and the export agree on
// it (the search used to show the untouched file unticked, and the export
// carried its folder as checked 1 / checkForFolder 0).
TEST(ProgramTick, ListingSearchAndExportAgreeAfterATickOverAnUntick) {
  using namespace Sample;
  TSampleReport report;
  ASSERT_EQ(report.Run({"tick", "Photos/2019/party.jpg", "checked"}).code, 0);
  ASSERT_EQ(report.Run({"tick", "Photos/2019", "unchecked"}).code, 0);
  ASSERT_EQ(report.Run({"tick", "Photos", "checked"}).code, 0);

  EXPECT_EQ(ticksById(report.Run({"ls", "Photos/2019"})),
            (std::map<QString, QString>{{"5", "checked"}, {"6", "checked"}}));
  constexpr int kFoundId = 2, kFoundTick = 9;
  const std::vector<QStringList> found = report.Run({"find", "notes.txt"}).Records();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0][kFoundId], "6");
  EXPECT_EQ(found[0][kFoundTick], "checked");

  const TProgramRun exported = report.Run({"export"});
  ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
  const QString exportPath = exported.Lines().value(1);
  EXPECT_EQ(ReadRows(exportPath, "SELECT checked, checkForFolder FROM check_and_comment_map WHERE fileID = 4;"),
            (TTableRows{{"int 1", "int 1"}}));
}

// Another program writes the report for a moment: a tick waits for it, as
// long as the busy timeout allows, instead of being refused at once (it used
// to read first and then ask for the write lock, which SQLite refuses without
// waiting).
TEST(ProgramTick, WaitsForAnotherWriterInsteadOfBeingRefused) {
  TSampleReport report;
  std::promise<void> locked;
  std::thread writer([&] {
    TSQLiteConnection other(report.Path());
    other.Exec("BEGIN IMMEDIATE;");
    locked.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    other.Exec("COMMIT;");
  });
  locked.get_future().wait();
  const TProgramRun run = report.Run({"tick", "Photos/2019/party.jpg", "checked"});
  writer.join();
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(report.Row(Sample::Party), "int 1, int 1, int 4, NULL");
}

TEST(ProgramList, RowsThatCannotBeReadAreLeftOutAndCounted) {
  // b.txt's row in the tick table is damaged: every listing leaves it out,
  // shows the rest, and says on standard error how many it left out.
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WriteReport(path, {Folder(1, -1, "A"), File(11, 1, "a.txt"), File(2, -1, "b.txt"), File(3, -1, "c.txt")});
  BreakCommentOf(path, 2);
  constexpr int kSearchId = 2;
  const struct {
    QStringList args;
    int idColumn;
    QStringList ids;
  } cases[] = {
      {{"ls", path}, kId, {"1", "3"}},
      {{"find", path, "*.txt"}, kSearchId, {"11", "3"}},
      {{"search", path, "--include", "*.txt"}, kSearchId, {"11", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const TProgramRun run = RunReportProgram(c.args);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    QStringList ids = Column(run.Records(), c.idColumn);
    ids.sort();
    EXPECT_EQ(ids, c.ids);
    EXPECT_TRUE(run.err.contains("kestrel-report: 1 item could not be read from the report and is not shown.\n"))
        << run.err.toStdString();
  }
}
