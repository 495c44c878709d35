// The quick search statement: its text and what it finds on a real report.
#include <gtest/gtest.h>

#include "search/QuickSearch.h"
#include "tests/search/SearchTestSupport.h"
#include "tests/support/TestSupport.h"

using QuickSearch::BuildQuickSearch;

namespace {

// Written out here: runs of two, four and two blanks, eleven after the ";".
QByteArray statementWith(const QByteArray& aCondition) {
  return "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, "
         "F_FLAGS, F_CHILDREN_SIZE FROM  struct_drive_table as sdt    WHERE (sdt.F_NAME  " +
         aCondition + " );           ";
}

TEST(QuickSearchStatement, OnePlaceholderPerPattern) {
  struct TCase {
    QString text;
    QByteArray condition;
    QStringList parameters;
  };
  const std::vector<TCase> cases = {
      {"report.doc", " like ?", {"report.doc"}},
      {"*.doc", " like ?", {"%.doc"}},
      {"a;b", " like ? or sdt.F_NAME like ?", {"a", "b"}},
      {"a, b", " like ? or sdt.F_NAME like ?", {"a", " b"}},
      {"*x*,y;", " like ? or sdt.F_NAME like ? or sdt.F_NAME like ?", {"%x%", "y", ""}},
      {"' OR 1=1; --", " like ? or sdt.F_NAME like ?", {"' OR 1=1", " --"}},
  };
  for (const TCase& c : cases) {
    const std::optional<TSearchStatement> built = BuildQuickSearch(c.text);
    ASSERT_TRUE(built.has_value()) << c.text.toStdString();
    EXPECT_EQ(built->query, statementWith(c.condition)) << c.text.toStdString();
    EXPECT_EQ(built->parameters, c.parameters) << c.text.toStdString();
  }
}

// SQLite nests an "or" chain one level per pattern and refuses more than 1000
// levels: the patterns past the 500th go in parenthesized chains of 500.
TEST(QuickSearchStatement, PatternsPastFiveHundredGoInChainsOfTheirOwn) {
  QStringList patterns;
  for (int k = 0; k < 1001; ++k) patterns << QStringLiteral("p%1").arg(k);
  QByteArray condition = " like ?";
  for (int k = 1; k < 500; ++k) condition += " or sdt.F_NAME like ?";
  QByteArray second = " or (sdt.F_NAME like ?";
  for (int k = 1; k < 500; ++k) second += " or sdt.F_NAME like ?";
  const struct {
    int count;
    QByteArray condition;
  } cases[] = {{500, condition},
               {501, condition + " or (sdt.F_NAME like ?)"},
               {1000, condition + second + ")"},
               {1001, condition + second + ") or (sdt.F_NAME like ?)"}};
  for (const auto& c : cases) {
    const std::optional<TSearchStatement> built = BuildQuickSearch(patterns.mid(0, c.count).join(';'));
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->query, statementWith(c.condition)) << c.count;
    EXPECT_EQ(built->parameters, patterns.mid(0, c.count)) << c.count;
  }
}

TEST(QuickSearchStatement, EmptyBoxSearchesNothing) { EXPECT_FALSE(BuildQuickSearch(QString()).has_value()); }

class QuickSearchOnReport : public testing::Test {
protected:
  void SetUp() override {
    const QString path = fDir.Path("quick.orcarep");
    WriteReport(path, {Folder(1, -1, "Docs"), File(10, 1, "report.doc"), File(11, 1, "REPORT.DOC"),
                       File(12, 1, "my report.docx"), File(13, 1, "old report.doc"), File(14, 1, "b"),
                       File(15, 1, " b"), File(16, 1, ""), File(17, 1, "a_c"), File(18, 1, "abc"), File(19, 1, "a?c"),
                       File(20, 1, "x'); DROP TABLE struct_drive_table; --"), File(21, 1, "100%")});
    fDB.Open(path);
  }

  std::vector<qint64> find(const QString& aText) { return RunSearch(fDB, *BuildQuickSearch(aText)); }

  TTestDir fDir;
  TSQLiteConnection fDB;
};

TEST_F(QuickSearchOnReport, PatternsMatchWholeNamesByTheLikeRules) {
  using TIds = std::vector<qint64>;
  const std::vector<std::pair<QString, TIds>> cases = {
      {"report.doc", {10, 11}},  // whole names only, letters in any case
      {"*.doc", {10, 11, 13}},
      {"*report*", {10, 11, 12, 13}},
      {"report.doc;b", {10, 11, 14}},
      {"report.doc,b", {10, 11, 14}},
      {"report.doc, b", {10, 11, 15}},  // the blank belongs to the pattern
      {"b;", {14, 16}},                 // a trailing separator adds the empty name
      {"a_c", {17, 18, 19}},            // "_" is any one character
      {"a?c", {19}},                    // "?" only itself
      {"100%", {21}},
      {"x')*", {20}},
      {"*drop table*", {20}},
      {"' OR '1'='1", {}},
      // ";" separates patterns even here: neither half is a whole name.
      {"x'); DROP TABLE struct_drive_table; --", {}},
      {"nothing like it", {}},
  };
  for (const auto& [text, ids] : cases) EXPECT_EQ(find(text), ids) << text.toStdString();
  EXPECT_EQ(CountEntries(fDB), 13);
}

// A thousand patterns and more: the statement prepares and finds what any
// of its patterns finds, first, in the middle or last.
TEST_F(QuickSearchOnReport, AThousandPatternsAndMoreStillSearch) {
  for (const int count : {999, 1000, 1001, 1500, 5000}) {
    QStringList patterns;
    for (int k = 0; k < count; ++k) patterns << QStringLiteral("none%1").arg(k);
    patterns.first() = "100%";
    patterns[count / 2 + 1] = "abc";
    patterns.last() = "b";
    EXPECT_EQ(find(patterns.join(';')), (std::vector<qint64>{14, 18, 21})) << count;
  }
}

}  // namespace
