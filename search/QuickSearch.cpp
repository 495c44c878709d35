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
  QByteArray condition;
  for (qsizetype k = 0; k < result.parameters.size(); ++k) {
    condition += SearchSql::QuickSearchLike;
    condition += SearchSql::QuickSearchOr;
  }
  condition.chop(qsizetype(qstrlen(SearchSql::QuickSearchOr)));
  result.query = QByteArray(SearchSql::QuickSearchTemplate).replace("%s", condition);
  return result;
}

}  // namespace QuickSearch
