#include "cli/TSearchPager.h"

#include <limits>

#include "search/TSearchRows.h"

QString TSearchPager::TShownRange::Text() const { return ShownRangeText(first, last); }

TSearchPager::TSearchPager(TSQLiteConnection& aDB, const TSearchStatement& aSearch) : fStatement(aDB, aSearch.query) {
  for (qsizetype k = 0; k < aSearch.parameters.size(); ++k) fStatement.BindText(int(k) + 1, aSearch.parameters[k]);
  fFound = TSearchRows(fStatement).CountKeeping(0);  // back at the first row, bindings kept
}

TSearchPager::TShownRange TSearchPager::Page(
    qint64 aPage, int aPageSize, const std::function<bool(qint64 aPosition, const TSQLiteStatement& aRow)>& aRow) {
  fStatement.Reset();
  TShownRange range;
  // The pages before: each delivered all its rows, unless the statement ran
  // out, and then no page after it holds any.
  qint64 before = 0;
  if (__builtin_mul_overflow(aPage - 1, qint64(aPageSize), &before)) before = std::numeric_limits<qint64>::max();
  for (qint64 i = 0; i < before; ++i) {
    if (!fStatement.Step()) {
      range.exhausted = true;
      return range;
    }
  }
  // A page size of 0 steps nothing: the viewer then takes the statement as run out.
  range.exhausted = aPageSize == 0;
  qint64 delivered = 0;
  while (aPageSize > delivered) {
    if (!fStatement.Step()) {
      range.exhausted = true;
      break;
    }
    if (!aRow(before + delivered + 1, fStatement)) {
      ++range.leftOut;
      continue;
    }
    ++delivered;
  }
  if (delivered > 0) {
    range.first = before + 1;
    range.last = before + delivered;
  }
  return range;
}

std::vector<qint64> TSearchPager::AllIds() {
  fStatement.Reset();
  std::vector<qint64> ids;
  ids.reserve(size_t(fFound));
  while (fStatement.Step()) ids.push_back(fStatement.ColumnInt64(0));
  return ids;
}
