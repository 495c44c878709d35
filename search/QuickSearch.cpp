#include "search/QuickSearch.h"

#include "search/SearchQueryBuilder.h"
#include "search/SearchSql.h"

namespace QuickSearch {

std::optional<TSearchStatement> BuildQuickSearch(const QString& aText) {
  if (aText.isEmpty()) return std::nullopt;
  QString patterns = aText;
  patterns.replace(QLatin1Char('*'), QLatin1Char('%'));

  TSearchStatement result;
  // The same cut as the name lists of the extended search.
  result.parameters = SearchQueryBuilder::SplitNamePatterns(patterns);
  // SQLite nests an "or" chain one level per pattern and refuses an
  // expression deeper than 1000 levels: past the first kChainLength patterns,
  // the rest follow in parenthesized chains of at most kChainLength each, so
  // that any number of patterns prepares (up to the engine's limit on
  // parameters).
  constexpr qsizetype kChainLength = 500;
  const qsizetype count = result.parameters.size();
  QByteArray condition;
  for (qsizetype k = 0; k < count; ++k) {
    if (k > 0) condition += k >= kChainLength && k % kChainLength == 0 ? " or (sdt.F_NAME" : SearchSql::QuickSearchOr;
    condition += SearchSql::QuickSearchLike;
    if (k >= kChainLength && (k % kChainLength == kChainLength - 1 || k == count - 1)) condition += ")";
  }
  result.query = QByteArray(SearchSql::QuickSearchTemplate).replace("%s", condition);
  return result;
}

}  // namespace QuickSearch
