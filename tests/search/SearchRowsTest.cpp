// Search pages read from the count's kept rows, then from the statement.
#include <gtest/gtest.h>

#include <tuple>

#include "browse/TDirectoryList.h"
#include "search/QuickSearch.h"
#include "search/TSearchRows.h"
#include "tests/search/SearchTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
using TRow = std::tuple<qint64, QString, qint64, bool>;

TRow rowOf(const TDirectoryList& aEntry) { return {aEntry.id, aEntry.Name(), aEntry.size, aEntry.isFolder}; }

class SearchRows : public testing::Test {
protected:
  void SetUp() override {
    const QString path = fDir.Path("rows.orcarep");
    std::vector<TReportRow> rows = {Folder(1, -1, "Docs"), Folder(2, 1, "old.txt")};
    for (qint64 id = 10; id < 16; ++id) rows.push_back(File(id, id % 2 ? 1 : 2, QString("f%1.txt").arg(id), id * 100));
    rows.push_back(File(30, 1, "other.doc"));
    WriteReport(path, rows);
    fDB.Open(path);
    fSearch = *QuickSearch::BuildQuickSearch("*.txt");
  }
  std::unique_ptr<TSQLiteStatement> Statement() {
    auto statement = std::make_unique<TSQLiteStatement>(fDB, fSearch.query);
    for (int k = 0; k < fSearch.parameters.size(); ++k) statement->BindText(k + 1, fSearch.parameters[k]);
    return statement;
  }
  // Every row as the statement gives it, stepped plainly.
  std::vector<TRow> Plain() {
    std::vector<TRow> rows;
    auto statement = Statement();
    while (statement->Step()) rows.push_back(rowOf(*EntryFromRow(*statement, nullptr, 11)));
    return rows;
  }

  TTestDir fDir;
  TSQLiteConnection fDB;
  TSearchStatement fSearch;
};
}  // namespace

TEST_F(SearchRows, EveryRowComesOnceInTheStatementsOrderWhateverWasKept) {
  const std::vector<TRow> plain = Plain();
  ASSERT_EQ(plain.size(), 7u);
  for (const int keep : {-1, 0, 1, 3, 6, 7, 8, 1000}) {
    SCOPED_TRACE(keep);
    auto statement = Statement();
    TSearchRows rows(*statement);
    EXPECT_EQ(rows.CountKeeping(keep), 7);
    std::vector<TRow> paged;
    while (auto entry = rows.Next()) paged.push_back(rowOf(*entry));
    EXPECT_EQ(paged, plain);
    EXPECT_EQ(rows.Next(), nullptr) << "no row after the last";
  }
}

TEST_F(SearchRows, WithoutACountTheStatementIsSteppedAlone) {
  auto statement = Statement();
  TSearchRows rows(*statement);
  std::vector<TRow> paged;
  while (auto entry = rows.Next()) paged.push_back(rowOf(*entry));
  EXPECT_EQ(paged, Plain());
}

TEST_F(SearchRows, CountingAgainStartsOver) {
  auto statement = Statement();
  TSearchRows rows(*statement);
  rows.CountKeeping(2);
  for (int i = 0; i < 4; ++i) rows.Next();
  EXPECT_EQ(rows.CountKeeping(3), 7);
  std::vector<TRow> paged;
  while (auto entry = rows.Next()) paged.push_back(rowOf(*entry));
  EXPECT_EQ(paged, Plain());
}
