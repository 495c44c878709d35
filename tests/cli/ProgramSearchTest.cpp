// kestrel-report run as a program: find, search, their pages, --sql and --tick.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "tests/cli/CliTestSupport.h"

namespace {

constexpr int kPosition = 0, kParent = 1, kId = 2, kTick = 9, kName = 11;

class TSearchReport {
public:
  TSearchReport() { WriteSampleReport(Path()); }
  QString Path() const { return fDir.Path("r.orcarep"); }
  TProgramRun Run(QStringList aArgs) const {
    aArgs.insert(1, Path());
    return RunReportProgram(aArgs);
  }
  // The IDs a search prints on its first page, sorted.
  QStringList Ids(const QStringList& aArgs) const {
    const TProgramRun run = Run(aArgs);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    QStringList ids = Column(run.Records(), kId);
    std::sort(ids.begin(), ids.end(),
              [](const QString& a, const QString& b) { return a.toLongLong() < b.toLongLong(); });
    return ids;
  }

private:
  TTestDir fDir;
};

QStringList ids(std::initializer_list<int> aIds) {
  QStringList list;
  for (const int id : aIds) list << QString::number(id);
  return list;
}

}  // namespace

TEST(ProgramFind, FollowsTheQuickSearchsRules) {
  TSearchReport report;
  const struct {
    const char* patterns;
    QStringList expected;
  } cases[] = {
      {"*.jpg", ids({2, 3, 5})},
      {"report.doc", ids({8})},  // whole names only
      {"REPORT.DOC", ids({8})},  // ASCII letters in either case
      {"*report*", ids({8, 9})},
      {"cat.jpg;readme.txt", ids({3, 10})},
      {"cat.jpg, readme.txt", ids({3})},  // the blank belongs to the second pattern
      {"_019", ids({4})},                 // "_" stands for one character
      {"?019", ids({})},                  // "?" only for itself
      {"same.txt,", ids({12, 13})},       // the empty pattern matches empty names only
      {"x' OR 1=1 --", ids({})},          // a pattern is a value, never statement text
  };
  for (const auto& c : cases) EXPECT_EQ(report.Ids({"find", c.patterns}), c.expected) << c.patterns;

  const TProgramRun run = report.Run({"find", "*.jpg"});
  EXPECT_EQ(run.Header(), QStringList({"position", "parent", "id", "type", "deleted", "size", "created", "changed",
                                       "accessed", "tick", "comment", "name"}));
  EXPECT_EQ(run.err, "kestrel-report: Founded: 3  Shown: 1 - 3\n");
  const auto records = run.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(Column(records, kPosition), ids({1, 2, 3}));
  for (const QStringList& record : records)
    if (record[kId] == "5") {
      EXPECT_EQ(record[kParent], "4");
      EXPECT_EQ(record.mid(3), QStringList({"file", "yes", "10485760", "2019-12-31 23:59:59", "2020-01-01 00:00:00",
                                            "2020-01-02 00:00:00", "unchecked", "no", "party.jpg"}));
    }
}

TEST(ProgramSearch, EachCriterionOfTheWindowNarrowsTheMatches) {
  TSearchReport report;
  const struct {
    QStringList args;
    QStringList expected;
  } cases[] = {
      {{}, ids({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})},
      {{"--deleted"}, ids({2, 5, 9})},
      {{"--not-deleted"}, ids({1, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14})},
      {{"--include", "jpg"}, ids({2, 3, 5})},
      {{"--include", "jpg;txt"}, ids({2, 3, 5, 6, 10, 12, 13, 14})},
      {{"--include", "jpg", "--include", "doc"}, ids({2, 3, 5, 7, 8, 9})},  // Documents too
      {{"--include", "jpg", "--exclude", "party"}, ids({2, 3})},
      {{"--exclude", "*.*"}, ids({1, 4, 7, 11})},
      {{"--include", "re*t"}, ids({8, 9, 10})},
      {{"--min-size", "1KB"}, ids({2, 5, 8})},
      {{"--min-size", "2049"}, ids({5, 8})},
      {{"--min-size", "10mb"}, ids({5})},
      {{"--min-size", "1", "--max-size", "1KB"}, ids({3, 6, 9, 10})},
      {{"--max-size", "0GB"}, ids({1, 4, 7, 11, 12, 13, 14})},
      {{"--created", "2019-06-01..2019-06-15"}, ids({2, 3})},
      {{"--created", "2019-12-31..2019-12-31"}, ids({5})},
      {{"--created", "2019-12-31..2019-06-01"}, ids({})},
      {{"--changed", "2019-06-02..2019-07-01"}, ids({2, 3})},
      {{"--accessed", "2020-01-01..2020-01-02"}, ids({2, 5})},
      {{"--created", "2019-01-01..2019-12-31", "--accessed", "2020-01-01..2020-12-31"}, ids({2, 5})},
      {{"--folder", "Photos"}, ids({2, 3, 4})},
      {{"--folder", "Photos", "--subfolders"}, ids({2, 3, 4, 5, 6})},
      {{"--folder-id", "4"}, ids({5, 6})},
      {{"--folder", "/"}, ids({1, 7, 10, 11})},
      {{"--folder", "Documents", "--subfolders"}, ids({8, 9})},
      {{"--deleted", "--include", "*.jpg", "--folder", "Photos", "--subfolders"}, ids({2, 5})},
  };
  for (const auto& c : cases) {
    QStringList args{"search"};
    args += c.args;
    EXPECT_EQ(report.Ids(args), c.expected) << c.args.join(' ').toStdString();
  }
}

TEST(ProgramSearch, NoMatchGivesTheWindowsMessage) {
  TSearchReport report;
  const TProgramRun extended = report.Run({"search", "--include", "nothing like this"});
  EXPECT_EQ(extended.code, 0);
  EXPECT_TRUE(extended.Records().empty());
  EXPECT_EQ(extended.err,
            "kestrel-report: Files with current parameters were not found\n"
            "kestrel-report: Founded: 0  Shown: 0 - 0\n");
  // The quick search says nothing of it.
  EXPECT_EQ(report.Run({"find", "nothing like this"}).err, "kestrel-report: Founded: 0  Shown: 0 - 0\n");
}

// Past the engine's expression depth: the user's words, exit 2, nothing run.
TEST(ProgramSearch, TooManyNamePatternsAreRefusedWithTheLimit) {
  TSearchReport report;
  QStringList patterns;
  for (int i = 0; i < 997; ++i) patterns << QStringLiteral("p%1").arg(i);
  for (const char* option : {"--include", "--exclude"}) {
    EXPECT_EQ(report.Run({"search", option, patterns.join(';')}).code, 0) << option;
    const TProgramRun refused = report.Run({"search", option, patterns.join(';') + ";one more"});
    EXPECT_EQ(refused.code, 2) << option;
    EXPECT_EQ(refused.err, "kestrel-report: Too many name patterns: at most 997\n") << option;
    EXPECT_TRUE(refused.out.isEmpty());
  }
}

// Longer than SQLite's LIKE takes: the user's words, exit 2; just under it
// searches.
TEST(ProgramSearch, ALongerNamePatternThanTheEngineTakesIsRefused) {
  TSearchReport report;
  for (const QStringList& command : {QStringList{"find"}, QStringList{"search", "--include"}}) {
    EXPECT_EQ(report.Run(command + QStringList{QString(49000, QChar('a'))}).code, 0) << command.join(' ').toStdString();
    const TProgramRun refused = report.Run(command + QStringList{QString(50001, QChar('a'))});
    EXPECT_EQ(refused.code, 2);
    EXPECT_EQ(refused.err, "kestrel-report: A name pattern is too long: at most 50000 bytes of text\n");
    EXPECT_TRUE(refused.out.isEmpty());
  }
}

TEST(ProgramSearch, PagesStepThroughTheMatchesInOrder) {
  TSearchReport report;
  const TProgramRun all = report.Run({"find", "*"});
  ASSERT_EQ(all.Records().size(), 14u);
  const QStringList order = Column(all.Records(), kId);

  const struct {
    const char* size;
    const char* page;
    const char* shown;
    int first;  // position of the page's first row, from 1
    int count;
  } cases[] = {
      {"5", "1", "1 - 5", 1, 5}, {"5", "2", "6 - 10", 6, 5},     {"5", "3", "11 - 14", 11, 4},
      {"5", "4", "0 - 0", 0, 0}, {"7", "2", "8 - 14", 8, 7},     {"7", "3", "0 - 0", 0, 0},
      {"0", "1", "0 - 0", 0, 0}, {"1000", "1", "1 - 14", 1, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("size ") + c.size + " page " + c.page);
    const TProgramRun run = report.Run({"find", "*", "--page-size", c.size, "--page", c.page});
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(run.err, QStringLiteral("kestrel-report: Founded: 14  Shown: ") + c.shown + "\n");
    const auto records = run.Records();
    ASSERT_EQ(int(records.size()), c.count);
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(records[size_t(i)][kPosition], QString::number(c.first + i));
      EXPECT_EQ(records[size_t(i)][kId], order[c.first + i - 1]);
    }
  }
  // The default page is the first of 1000.
  EXPECT_EQ(report.Run({"find", "*", "--page", "1"}).out, all.out);
}

TEST(ProgramSearch, SqlPrintsTheStatementAndItsParametersOnly) {
  TSearchReport report;
  const TProgramRun quick = report.Run({"find", "a*;b", "--sql"});
  ASSERT_EQ(quick.code, 0);
  EXPECT_EQ(quick.err, "");
  EXPECT_EQ(
      quick.Lines(),
      QStringList({"item\tvalue",
                   "statement\tSELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, "
                   "F_UPDATE, F_ACCESS, F_FLAGS, F_CHILDREN_SIZE FROM  struct_drive_table as sdt    WHERE "
                   "(sdt.F_NAME   like ? or sdt.F_NAME like ? );           ",
                   "parameter 1\ta%", "parameter 2\tb"}));

  const TProgramRun extended = report.Run({"search", "--deleted", "--include", "x' OR 1=1 --", "--folder", "Photos",
                                           "--subfolders", "--created", "2019-01-01..2019-12-31", "--sql"});
  ASSERT_EQ(extended.code, 0);
  EXPECT_EQ(extended.Lines(),
            QStringList({"item\tvalue",
                         "statement\tSELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, "
                         "F_CREATE, F_UPDATE, F_ACCESS, F_FLAGS, F_CHILDREN_SIZE FROM struct_drive_table WHERE( "
                         "(IS_DELETED = 1) and  (ID_PARENT IN (1, 4 )) and (F_CREATE >= \"2019-01-01 00:00:00\") and "
                         "(F_CREATE <= \"2019-12-31 23:59:59\") and (F_NAME like :0 ) );",
                         "parameter 1\t%x' OR 1=1 --%"}));

  const TProgramRun none = report.Run({"search", "--json", "--sql"});
  ASSERT_EQ(none.Lines().size(), 1);
  EXPECT_EQ(QJsonDocument::fromJson(none.Lines()[0].toUtf8()).object().value("value").toString(),
            "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, "
            "F_FLAGS, F_CHILDREN_SIZE FROM struct_drive_table ;");
}

TEST(ProgramSearch, TickStoresTheStateOnEveryMatchOfEveryPage) {
  TSearchReport report;
  const TProgramRun run = report.Run({"find", "*.jpg;*.txt", "--tick", "checked"});
  ASSERT_EQ(run.code, 0) << run.err.toStdString();
  EXPECT_EQ(run.Header(), QStringList({"id", "path"}));
  const auto records = run.Records();
  ASSERT_EQ(records.size(), 8u);
  EXPECT_EQ(run.err, "kestrel-report: Founded: 8  Ticked: 8\n");
  // Each path list starts with the match itself.
  for (const QStringList& record : records)
    EXPECT_TRUE(record[1].startsWith(record[0] + ",") || record[1] == record[0]);

  // The folders whose contents all match end up ticked as well; Documents
  // and what it holds stay as they were.
  const TProgramRun shown = report.Run({"find", "*"});
  ASSERT_EQ(shown.Records().size(), 14u);
  for (const QStringList& record : shown.Records()) {
    const bool documents = record[kId] == "7" || record[kParent] == "7";
    EXPECT_EQ(record[kTick], documents ? "unchecked" : "checked") << record[kName].toStdString();
  }

  ASSERT_EQ(report.Run({"search", "--folder", "Photos", "--subfolders", "--tick", "unchecked"}).code, 0);
  for (const QStringList& record : report.Run({"find", "*.jpg"}).Records()) EXPECT_EQ(record[kTick], "unchecked");
}
