// The extended search statement, built from criteria values alone.
#include <gtest/gtest.h>

#include <functional>

#include "search/SearchQueryBuilder.h"
#include "tests/search/SearchTestSupport.h"

using namespace SearchQueryBuilder;

namespace {

// Written out here rather than taken from the program's constants, so that a
// slip in a constant shows.
const QByteArray kHead =
    "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, "
    "F_FLAGS, F_CHILDREN_SIZE FROM struct_drive_table WHERE( ";
const QByteArray kWithoutWhere =
    "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, "
    "F_FLAGS, F_CHILDREN_SIZE FROM struct_drive_table ;";

TSearchCriteria with(const std::function<void(TSearchCriteria&)>& aFill) {
  TSearchCriteria criteria;
  aFill(criteria);
  return criteria;
}

struct TShapeCase {
  const char* name;
  TSearchCriteria criteria;
  std::vector<qint64> subfolders;
  const char* afterWhere;  // the statement after "WHERE( "
  QStringList parameters;
};

std::string caseName(const testing::TestParamInfo<TShapeCase>& aInfo) { return aInfo.param.name; }

class SearchQueryShapes : public testing::TestWithParam<TShapeCase> {};

TEST_P(SearchQueryShapes, BuildsTheStatementCharacterForCharacter) {
  const TShapeCase& c = GetParam();
  const TSearchStatement built = BuildSearchQuery(c.criteria, c.subfolders);
  EXPECT_EQ(built.query, kHead + c.afterWhere);
  EXPECT_EQ(built.parameters, c.parameters);
}

const TStartEndDate kJanuary(QDate(2024, 1, 5), QDate(2024, 2, 3), TDateType::dtUpdate);
const TStartEndDate kSummer(QDate(2019, 6, 1), QDate(2019, 8, 31), TDateType::dtCreate);

INSTANTIATE_TEST_SUITE_P(
    Criteria, SearchQueryShapes,
    testing::Values(TShapeCase{"DeletedFilesOfAtLeast10KB",
                               with([](TSearchCriteria& c) {
                                 c.deleted = TDeletedFilter::DeletedFiles;
                                 c.useSize = true;
                                 c.minSizeText = "10";
                               }),
                               {},
                               "(IS_DELETED = 1) and (F_SIZE >= 10240) );",
                               {}},
                    TShapeCase{"IncludeAAndB",
                               with([](TSearchCriteria& c) {
                                 c.useName = true;
                                 c.includeNames = {"a", "b"};
                               }),
                               {},
                               "(F_NAME like :0 or F_NAME like :1 ) );",
                               {"%a%", "%b%"}},
                    TShapeCase{"IncludeAExcludeB",
                               with([](TSearchCriteria& c) {
                                 c.useName = true;
                                 c.includeNames = {"a"};
                                 c.excludeNames = {"b"};
                               }),
                               {},
                               "(F_NAME like :0 ) and not ( F_NAME like :1 ) );",
                               {"%a%", "%b%"}},
                    TShapeCase{"ExcludeBOnly",
                               with([](TSearchCriteria& c) {
                                 c.useName = true;
                                 c.excludeNames = {"b"};
                               }),
                               {},
                               "( not ( F_NAME like :0 )) );",
                               {"%b%"}},
                    TShapeCase{"InSelectedFolder42WithIncludeA",
                               with([](TSearchCriteria& c) {
                                 c.folder = TFolderScope::SelectedFolder;
                                 c.folderId = 42;
                                 c.useName = true;
                                 c.includeNames = {"a"};
                               }),
                               {},
                               "(ID_PARENT = 42) and (F_NAME like :0 ) );",
                               {"%a%"}},
                    // The exclude placeholders go on from the include ones.
                    TShapeCase{"TwoIncludesTwoExcludesNumberedOnwards",
                               with([](TSearchCriteria& c) {
                                 c.useName = true;
                                 c.includeNames = {"a", "b"};
                                 c.excludeNames = {"c", "d"};
                               }),
                               {},
                               "(F_NAME like :0 or F_NAME like :1 ) and not ( F_NAME like :2 or F_NAME like :3 ) );",
                               {"%a%", "%b%", "%c%", "%d%"}},
                    TShapeCase{"NotDeletedOnly",
                               with([](TSearchCriteria& c) { c.deleted = TDeletedFilter::NotDeletedFiles; }),
                               {},
                               "(IS_DELETED = 0) );",
                               {}},
                    TShapeCase{"SelectedFolderWithNoFolderFocused",
                               with([](TSearchCriteria& c) { c.folder = TFolderScope::SelectedFolder; }),
                               {},
                               "(ID_PARENT = -1) );",
                               {}},
                    TShapeCase{"SubfoldersOfAFolderWithoutSubfolders",
                               with([](TSearchCriteria& c) {
                                 c.folder = TFolderScope::SelectedFolderAndSubfolders;
                                 c.folderId = 7;
                               }),
                               {},
                               " (ID_PARENT IN (7 )) );",
                               {}},
                    TShapeCase{"SubfoldersListedInTheirOrder",
                               with([](TSearchCriteria& c) {
                                 c.folder = TFolderScope::SelectedFolderAndSubfolders;
                                 c.folderId = 7;
                                 c.deleted = TDeletedFilter::DeletedFiles;
                               }),
                               {12, 8, 9},
                               "(IS_DELETED = 1) and  (ID_PARENT IN (7, 12, 8, 9 )) );",
                               {}},
                    // The subfolder IDs only count for their own scope.
                    TShapeCase{"SubfolderIdsIgnoredForTheSelectedFolderAlone",
                               with([](TSearchCriteria& c) {
                                 c.folder = TFolderScope::SelectedFolder;
                                 c.folderId = 7;
                               }),
                               {8, 9},
                               "(ID_PARENT = 7) );",
                               {}},
                    TShapeCase{"BothSizeBoundsWithUnits",
                               with([](TSearchCriteria& c) {
                                 c.useSize = true;
                                 c.minSizeText = "1";
                                 c.minSizeUnit = TSizeUnit::MB;
                                 c.maxSizeText = "2";
                                 c.maxSizeUnit = TSizeUnit::GB;
                               }),
                               {},
                               "(F_SIZE >= 1048576) and (F_SIZE <= 2147483648) );",
                               {}},
                    TShapeCase{"SizeInBytes",
                               with([](TSearchCriteria& c) {
                                 c.useSize = true;
                                 c.maxSizeText = "0";
                                 c.maxSizeUnit = TSizeUnit::Byte;
                               }),
                               {},
                               "(F_SIZE <= 0) );",
                               {}},
                    TShapeCase{"InvalidSizeTextAddsNoBound",
                               with([](TSearchCriteria& c) {
                                 c.useSize = true;
                                 c.minSizeText = "12abc";
                                 c.maxSizeText = "5";
                                 c.deleted = TDeletedFilter::DeletedFiles;
                               }),
                               {},
                               "(IS_DELETED = 1) and (F_SIZE <= 5120) );",
                               {}},
                    // A product past the 64-bit range must not wrap round into a small or
                    // negative bound that would match nearly everything.
                    TShapeCase{"HugeSizeHeldAtTheLargestValue",
                               with([](TSearchCriteria& c) {
                                 c.useSize = true;
                                 c.minSizeText = "9223372036854775807";
                                 c.minSizeUnit = TSizeUnit::KB;
                               }),
                               {},
                               "(F_SIZE >= 9223372036854775807) );",
                               {}},
                    TShapeCase{"HugeNegativeSizeHeldAtTheSmallestValue",
                               with([](TSearchCriteria& c) {
                                 c.useSize = true;
                                 c.maxSizeText = "-9000000000000000000";
                                 c.maxSizeUnit = TSizeUnit::GB;
                               }),
                               {},
                               "(F_SIZE <= -9223372036854775808) );",
                               {}},
                    TShapeCase{"DateRangesInListOrder",
                               with([](TSearchCriteria& c) {
                                 c.useDate = true;
                                 c.dateRanges = {kJanuary, kSummer};
                                 c.pickerDateType = TDateType::dtAccess;
                               }),
                               {},
                               "(F_UPDATE >= \"2024-01-05 00:00:00\") and (F_UPDATE <= \"2024-02-03 23:59:59\") and "
                               "(F_CREATE >= \"2019-06-01 00:00:00\") and (F_CREATE <= \"2019-08-31 23:59:59\") );",
                               {}},
                    TShapeCase{"NoRangeListedUsesThePickers",
                               with([](TSearchCriteria& c) {
                                 c.useDate = true;
                                 c.pickerStart = QDate(2020, 2, 29);
                                 c.pickerFinish = QDate(2020, 3, 1);
                                 c.pickerDateType = TDateType::dtAccess;
                               }),
                               {},
                               "(F_ACCESS >= \"2020-02-29 00:00:00\") and (F_ACCESS <= \"2020-03-01 23:59:59\") );",
                               {}},
                    TShapeCase{"ListedRangesMakeThePickersIgnored",
                               with([](TSearchCriteria& c) {
                                 c.useDate = true;
                                 c.dateRanges = {kSummer};
                                 c.pickerStart = QDate(2001, 1, 1);
                                 c.pickerFinish = QDate(2001, 1, 2);
                                 c.pickerDateType = TDateType::dtUpdate;
                               }),
                               {},
                               "(F_CREATE >= \"2019-06-01 00:00:00\") and (F_CREATE <= \"2019-08-31 23:59:59\") );",
                               {}},
                    TShapeCase{"StartAfterEndIsKept",
                               with([](TSearchCriteria& c) {
                                 c.useDate = true;
                                 c.dateRanges = {
                                     TStartEndDate(QDate(2024, 3, 1), QDate(2024, 2, 1), TDateType::dtUpdate)};
                               }),
                               {},
                               "(F_UPDATE >= \"2024-03-01 00:00:00\") and (F_UPDATE <= \"2024-02-01 23:59:59\") );",
                               {}},
                    // Ticked by hand with nothing listed: SQLite refuses the statement
                    // when it is prepared (SearchOnReportTest shows that).
                    TShapeCase{"EmptyNameGroup", with([](TSearchCriteria& c) { c.useName = true; }), {}, "() );", {}},
                    TShapeCase{"EveryConditionInItsPlace",
                               with([](TSearchCriteria& c) {
                                 c.deleted = TDeletedFilter::NotDeletedFiles;
                                 c.folder = TFolderScope::SelectedFolder;
                                 c.folderId = 3;
                                 c.useSize = true;
                                 c.minSizeText = "1";
                                 c.maxSizeText = "2";
                                 c.maxSizeUnit = TSizeUnit::Byte;
                                 c.useDate = true;
                                 c.dateRanges = {kJanuary};
                                 c.useName = true;
                                 c.includeNames = {"*.doc"};
                                 c.excludeNames = {""};
                               }),
                               {},
                               "(IS_DELETED = 0) and (ID_PARENT = 3) and (F_SIZE >= 1024) and (F_SIZE <= 2) and "
                               "(F_UPDATE >= \"2024-01-05 00:00:00\") and (F_UPDATE <= \"2024-02-03 23:59:59\") and "
                               "(F_NAME like :0 ) and not ( F_NAME like :1 ) );",
                               {"%%.doc%", "%%"}}),
    caseName);

struct TNoConditionCase {
  const char* name;
  TSearchCriteria criteria;
};

class SearchQueryWithoutCondition : public testing::TestWithParam<TNoConditionCase> {};

TEST_P(SearchQueryWithoutCondition, GivesTheStatementWithoutWhere) {
  const TSearchStatement built = BuildSearchQuery(GetParam().criteria);
  EXPECT_EQ(built.query, kWithoutWhere);
  EXPECT_TRUE(built.parameters.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Criteria, SearchQueryWithoutCondition,
    testing::Values(TNoConditionCase{"Nothing", {}},
                    TNoConditionCase{"SizeTickedWithEmptyFields", with([](TSearchCriteria& c) { c.useSize = true; })},
                    TNoConditionCase{"SizeUnticked", with([](TSearchCriteria& c) {
                                       c.minSizeText = "10";
                                       c.maxSizeText = "20";
                                     })},
                    TNoConditionCase{"DateUntickedWithRanges", with([](TSearchCriteria& c) {
                                       c.dateRanges = {kJanuary};
                                       c.pickerDateType = TDateType::dtUpdate;
                                     })},
                    TNoConditionCase{"DateTickedWithoutRangeOrColumn",
                                     with([](TSearchCriteria& c) { c.useDate = true; })},
                    // Names listed but the group unticked carry no parameters.
                    TNoConditionCase{"NamesUnticked", with([](TSearchCriteria& c) {
                                       c.includeNames = {"a"};
                                       c.excludeNames = {"b"};
                                     })}),
    [](const testing::TestParamInfo<TNoConditionCase>& aInfo) { return std::string(aInfo.param.name); });

TEST(SearchQueryBuilder, HeadIs160Characters) {
  EXPECT_EQ(kHead.size(), 160);
  // The statement without condition is the head up to "struct_drive_table ".
  EXPECT_EQ(kWithoutWhere, kHead.left(153) + ";");
}

TEST(SearchQueryBuilder, NamePatternsTravelOnlyAsParameters) {
  const QStringList awkward = {"x'); DROP TABLE struct_drive_table; --", "\" OR 1=1 --", "%_?*", ":1", "\\"};
  const TSearchStatement plain = BuildSearchQuery(with([](TSearchCriteria& c) {
    c.useName = true;
    c.includeNames = {"a", "b", "c"};
    c.excludeNames = {"d", "e"};
  }));
  const TSearchStatement odd = BuildSearchQuery(with([&](TSearchCriteria& c) {
    c.useName = true;
    c.includeNames = awkward.mid(0, 3);
    c.excludeNames = awkward.mid(3);
  }));
  EXPECT_EQ(odd.query, plain.query);
  EXPECT_EQ(odd.parameters,
            (QStringList{"%x'); DROP TABLE struct_drive_table; --%", "%\" OR 1=1 --%", "%%_?%%", "%:1%", "%\\%"}));
  for (const char c : odd.query) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(SearchQueryBuilder, SplitsAtSemicolonsAndCommasKeepingEveryPiece) {
  const std::vector<std::pair<QString, QStringList>> cases = {
      {"a;;b,", {"a", "", "b", ""}},
      {"a,b; c", {"a", "b", " c"}},
      {" a", {" a"}},
      {";", {"", ""}},
      {"*.doc", {"*.doc"}},
      {"", {}},
  };
  for (const auto& [text, entries] : cases) EXPECT_EQ(SplitNamePatterns(text), entries) << text.toStdString();
}

TEST(SearchQueryBuilder, ConvertsEntriesToContainsPatterns) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"*.doc", "%%.doc%"}, {"", "%%"}, {" a", "% a%"}, {"a*b*c", "%a%b%c%"}, {"50%_?", "%50%_?%"},
  };
  for (const auto& [entry, pattern] : cases) EXPECT_EQ(NamePatternToLike(entry), pattern) << entry.toStdString();
}

TEST(SearchQueryBuilder, WritesDatesWithTwoDigitMonthAndDay) {
  EXPECT_EQ(DateToSearchText(QDate(2024, 1, 5)), "2024-01-05");
  EXPECT_EQ(DateToSearchText(QDate(2024, 12, 31)), "2024-12-31");
  EXPECT_EQ(DateToSearchText(QDate(987, 3, 4)), "987-03-04");
}

TEST(SearchQueryBuilder, SizeUnitsArePowersOf1024) {
  EXPECT_EQ(SizeMultiplier(TSizeUnit::Byte), 1);
  EXPECT_EQ(SizeMultiplier(TSizeUnit::KB), 1024);
  EXPECT_EQ(SizeMultiplier(TSizeUnit::MB), 1048576);
  EXPECT_EQ(SizeMultiplier(TSizeUnit::GB), 1073741824);
  EXPECT_EQ(SizeBound("3", TSizeUnit::GB), 3221225472LL);
  EXPECT_EQ(SizeBound("", TSizeUnit::KB), std::nullopt);
  EXPECT_EQ(SizeBound("1.5", TSizeUnit::KB), std::nullopt);
  EXPECT_EQ(SizeBound("0x10", TSizeUnit::Byte), std::nullopt);
}

}  // namespace
