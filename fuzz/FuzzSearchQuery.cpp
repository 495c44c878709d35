// The extended search's query builder on arbitrary criteria: the statement
// prepares and runs, and the name patterns reach it only as parameters (the
// text is the same whatever the patterns say).
#include "fuzz/FuzzStatementCheck.h"
#include "search/SearchQueryBuilder.h"

namespace {
QDate fuzzDate(TFuzzInput& aInput) {
  if (aInput.InRange(0, 9) == 0) return QDate();  // invalid
  return QDate::fromJulianDay(aInput.InRange(-1000000, 6000000));
}

QStringList fuzzNames(TFuzzInput& aInput) {
  QStringList names;
  const int count = aInput.InRange(0, 5);
  for (int i = 0; i < count; ++i) names << aInput.Text(48);
  return names;
}

QString fuzzSizeText(TFuzzInput& aInput) {
  switch (aInput.InRange(0, 2)) {
    case 0:
      return QString::number(aInput.Int64());
    case 1:
      return QString::number(aInput.InRange(-5, 5000));
    default:
      return aInput.Text(24);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  TFuzzInput input(aData, aSize);
  TSearchCriteria c;
  c.useName = input.Bool();
  c.includeNames = fuzzNames(input);
  c.excludeNames = fuzzNames(input);
  c.useDate = input.Bool();
  const int ranges = input.InRange(0, 3);
  for (int i = 0; i < ranges; ++i)
    c.dateRanges.emplace_back(fuzzDate(input), fuzzDate(input), TDateType(input.InRange(0, 2)));
  c.pickerStart = fuzzDate(input);
  c.pickerFinish = fuzzDate(input);
  if (input.Bool()) c.pickerDateType = TDateType(input.InRange(0, 2));
  c.useSize = input.Bool();
  c.minSizeText = fuzzSizeText(input);
  c.minSizeUnit = TSizeUnit(input.InRange(0, 3));
  c.maxSizeText = fuzzSizeText(input);
  c.maxSizeUnit = TSizeUnit(input.InRange(0, 3));
  c.deleted = TDeletedFilter(input.InRange(0, 2));
  c.folder = TFolderScope(input.InRange(0, 2));
  c.folderId = input.Bool() ? input.Int64() : input.InRange(-2, 5);
  std::vector<qint64> subfolders;
  const int subCount = input.InRange(0, 4);
  for (int i = 0; i < subCount; ++i) subfolders.push_back(input.Int64());

  const TSearchStatement built = SearchQueryBuilder::BuildSearchQuery(c, subfolders);

  // The same criteria with other pattern texts give the same statement text.
  TSearchCriteria other = c;
  for (QString& name : other.includeNames) name = QStringLiteral("p");
  for (QString& name : other.excludeNames) name = QStringLiteral("q");
  FUZZ_CHECK(SearchQueryBuilder::BuildSearchQuery(other, subfolders).query == built.query, built.query.left(300));
  FUZZ_CHECK(built.parameters.size() == (c.useName ? c.includeNames.size() + c.excludeNames.size() : 0),
             built.query.left(300));

  // Only the documented case may be refused: the name group ticked with both lists empty.
  const bool emptyNameGroup = c.useName && c.includeNames.isEmpty() && c.excludeNames.isEmpty();
  CheckSearchStatement(built.query, built.parameters, emptyNameGroup);
  return 0;
}
