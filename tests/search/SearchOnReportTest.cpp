// Extended search statements run on a real report: what they find and what
// they leave out, whatever the names hold.
#include <gtest/gtest.h>

#include <functional>

#include "search/SearchQueryBuilder.h"
#include "tests/search/SearchTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace SearchQueryBuilder;

namespace {

TReportRow dated(TReportRow aRow, const QString& aCreated, const QString& aUpdated, const QString& aAccessed) {
  aRow.created = aCreated;
  aRow.updated = aUpdated;
  aRow.accessed = aAccessed;
  return aRow;
}

TReportRow deleted(TReportRow aRow) {
  aRow.isDeleted = true;
  return aRow;
}

class SearchOnReport : public testing::Test {
protected:
  void SetUp() override {
    const QString path = fDir.Path("names.orcarep");
    WriteReport(
        path, {
                  Folder(1, -1, "Docs"),
                  Folder(2, 1, "Sub"),
                  Folder(3, 2, "Deeper"),
                  Folder(4, -1, "Elsewhere"),
                  File(10, 1, "report.doc", 100),
                  File(11, 2, "REPORT.DOC", 2048),
                  File(12, 3, "my report.docx", 10240),
                  File(13, 1, "O'Brien.txt", 10241),
                  File(14, 1, "say \"hi\".txt"),
                  File(15, 1, "100% done.txt"),
                  File(16, 1, "100 done.txt"),
                  File(17, 1, "a_c.txt"),
                  File(18, 1, "abc.txt"),
                  File(19, 4, "x'); DROP TABLE struct_drive_table; --"),
                  File(20, 4, "\" OR 1=1 --"),
                  File(21, 4, "what?.txt"),
                  File(22, 4, "whatX.txt"),
                  deleted(File(23, 2, "gone.jpg", 5000)),
                  dated(File(24, 4, "old.jpg"), "2019-06-01 00:00:00", "2019-08-31 23:59:59", "2020-01-01 12:00:00"),
                  dated(File(25, 4, "older.jpg"), "2019-05-31 23:59:59", "2019-09-01 00:00:00", "2020-01-02 00:00:00"),
              });
    fDB.Open(path);
    fAll = CountEntries(fDB);
  }

  std::vector<qint64> find(const std::function<void(TSearchCriteria&)>& aFill,
                           const std::vector<qint64>& aSubfolders = {}) {
    TSearchCriteria criteria;
    aFill(criteria);
    return RunSearch(fDB, BuildSearchQuery(criteria, aSubfolders));
  }

  TTestDir fDir;
  TSQLiteConnection fDB;
  qint64 fAll = 0;
};

using TIds = std::vector<qint64>;

struct TNameCase {
  QStringList include;
  QStringList exclude;
  TIds found;
};

TEST_F(SearchOnReport, NamesFollowTheLikeRulesAndNeverChangeTheStatement) {
  const std::vector<TNameCase> cases = {
      // ASCII letters in any case; an entry matches names that contain it.
      {{"report.doc"}, {}, {10, 11, 12}},
      {{"*.doc"}, {}, {10, 11, 12}},
      {{"report"}, {"docx"}, {10, 11}},
      // Quotes are ordinary characters.
      {{"O'Brien"}, {}, {13}},
      {{"\"hi\""}, {}, {14}},
      {{"\" OR 1=1 --"}, {}, {20}},
      // SQL in a name is only text to look for.
      {{"'); DROP TABLE"}, {}, {19}},
      {{"drop table"}, {}, {19}},
      // "%" and "_" stay LIKE wildcards, "?" matches only itself.
      {{"100%"}, {}, {15, 16}},
      {{"a_c"}, {}, {17, 18}},
      {{"what?"}, {}, {21}},
      // Exclusion alone: everything but what matches.
      {{}, {"'", "\"", "."}, {1, 2, 3, 4}},
      // An empty exclude entry excludes every name.
      {{}, {""}, {}},
  };
  const QByteArray oneInclude = BuildSearchQuery([] {
                                  TSearchCriteria c;
                                  c.useName = true;
                                  c.includeNames = {"x"};
                                  return c;
                                }())
                                    .query;
  for (const TNameCase& c : cases) {
    TSearchCriteria criteria;
    criteria.useName = true;
    criteria.includeNames = c.include;
    criteria.excludeNames = c.exclude;
    const TSearchStatement built = BuildSearchQuery(criteria);
    EXPECT_EQ(RunSearch(fDB, built), c.found)
        << c.include.join('|').toStdString() << " / " << c.exclude.join('|').toStdString();
    if (c.include.size() == 1 && c.exclude.isEmpty()) {
      EXPECT_EQ(built.query, oneInclude);
    }
  }
  EXPECT_EQ(CountEntries(fDB), fAll);
}

TEST_F(SearchOnReport, EmptyIncludeEntryMatchesEveryName) {
  EXPECT_EQ(find([](TSearchCriteria& c) {
              c.useName = true;
              c.includeNames = {""};
            }).size(),
            size_t(fAll));
}

TEST_F(SearchOnReport, NoCriteriaFindsEveryEntry) {
  EXPECT_EQ(find([](TSearchCriteria&) {}).size(), size_t(fAll));
}

TEST_F(SearchOnReport, EmptyNameGroupIsRefusedWhenPrepared) {
  TSearchCriteria criteria;
  criteria.useName = true;
  EXPECT_THROW(RunSearch(fDB, BuildSearchQuery(criteria)), ESQLiteError);
}

TEST_F(SearchOnReport, DeletedStateSizeAndFolderScope) {
  EXPECT_EQ(find([](TSearchCriteria& c) { c.deleted = TDeletedFilter::DeletedFiles; }), (TIds{23}));
  EXPECT_EQ(find([](TSearchCriteria& c) { c.deleted = TDeletedFilter::NotDeletedFiles; }).size(), size_t(fAll - 1));
  // 10 KB is 10240 bytes; both bounds inclusive.
  EXPECT_EQ(find([](TSearchCriteria& c) {
              c.useSize = true;
              c.minSizeText = "2";
              c.maxSizeText = "10";
            }),
            (TIds{11, 12, 23}));
  EXPECT_EQ(find([](TSearchCriteria& c) {
              c.useSize = true;
              c.minSizeText = "10";
            }),
            (TIds{12, 13}));
  EXPECT_EQ(find([](TSearchCriteria& c) {
              c.folder = TFolderScope::SelectedFolder;
              c.folderId = 2;
            }),
            (TIds{3, 11, 23}));
  std::vector<qint64> below;
  CollectSubfolderIds(fDB, below, 1);
  EXPECT_EQ(find(
                [](TSearchCriteria& c) {
                  c.folder = TFolderScope::SelectedFolderAndSubfolders;
                  c.folderId = 1;
                  c.deleted = TDeletedFilter::NotDeletedFiles;
                  c.useName = true;
                  c.includeNames = {"report"};
                },
                below),
            (TIds{10, 11, 12}));
}

TEST_F(SearchOnReport, DateRangesIncludeTheirFirstAndLastSecond) {
  const auto range = [&](TDateType aType, QDate aFrom, QDate aTo) {
    return find([&](TSearchCriteria& c) {
      c.useDate = true;
      c.dateRanges = {TStartEndDate(aFrom, aTo, aType)};
      c.useName = true;
      c.includeNames = {".jpg"};
    });
  };
  EXPECT_EQ(range(TDateType::dtCreate, QDate(2019, 6, 1), QDate(2019, 6, 1)), (TIds{24}));
  EXPECT_EQ(range(TDateType::dtCreate, QDate(2019, 5, 31), QDate(2019, 6, 1)), (TIds{24, 25}));
  EXPECT_EQ(range(TDateType::dtUpdate, QDate(2019, 8, 31), QDate(2019, 8, 31)), (TIds{24}));
  EXPECT_EQ(range(TDateType::dtAccess, QDate(2020, 1, 2), QDate(2020, 1, 2)), (TIds{25}));
  // The other rows carry 2015 dates; a start after its end matches nothing.
  EXPECT_EQ(range(TDateType::dtUpdate, QDate(2019, 9, 1), QDate(2019, 8, 31)), (TIds{}));
  // Two ranges must both hold.
  EXPECT_EQ(find([](TSearchCriteria& c) {
              c.useDate = true;
              c.dateRanges = {TStartEndDate(QDate(2019, 1, 1), QDate(2019, 12, 31), TDateType::dtCreate),
                              TStartEndDate(QDate(2020, 1, 2), QDate(2020, 1, 2), TDateType::dtAccess)};
            }),
            (TIds{25}));
}

}  // namespace
