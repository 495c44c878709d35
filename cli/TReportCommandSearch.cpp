// find and search: the two searches, their pages, --sql and --tick.
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "browse/RowsLeftOut.h"
#include "browse/TDirectoryList.h"
#include "cli/EntryRecord.h"
#include "cli/TItemLocator.h"
#include "cli/TRecordWriter.h"
#include "cli/TReportCommand.h"
#include "cli/TSearchPager.h"
#include "marks/CheckStore.h"
#include "marks/TCommentReader.h"
#include "marks/TOpenReport.h"
#include "search/NamePatternLimit.h"
#include "search/QuickSearch.h"
#include "search/SearchQueryBuilder.h"
#include "search/SearchSql.h"

void TReportCommand::Find(TOpenReport& aReport) {
  const std::optional<TSearchStatement> search = QuickSearch::BuildQuickSearch(fLine.text);
  if (!search) throw std::runtime_error("find needs at least one pattern");
  RunSearch(aReport, *search, false);
}

void TReportCommand::Search(TOpenReport& aReport) {
  TSQLiteConnection& db = aReport.DB();
  TSearchCriteria criteria = fLine.criteria;
  // Told in the user's words, not as the engine's "Expression tree is too large".
  if (criteria.useName &&
      (TooManyNamePatterns(criteria.includeNames.size()) || TooManyNamePatterns(criteria.excludeNames.size())))
    throw std::runtime_error(TooManyNamePatternsText().toStdString());
  if (fLine.searchFolder) criteria.folderId = TItemLocator(db).Locate(*fLine.searchFolder, true);
  std::vector<qint64> subfolders;
  if (SearchQueryBuilder::NeedsSubfolderIds(criteria))
    SearchQueryBuilder::CollectSubfolderIds(db, subfolders, criteria.folderId);
  RunSearch(aReport, SearchQueryBuilder::BuildSearchQuery(criteria, subfolders), true);
}

void TReportCommand::RunSearch(TOpenReport& aReport, const TSearchStatement& aSearch, bool aExtended) {
  if (NamePatternTooLong(aSearch.parameters)) throw std::runtime_error(NamePatternTooLongText().toStdString());
  if (fLine.sqlOnly) {
    TRecordWriter out(fOut, fLine.format, {"item", "value"});
    out.Write({QStringLiteral("statement"), QString::fromLatin1(aSearch.query)});
    for (qsizetype k = 0; k < aSearch.parameters.size(); ++k)
      out.Write({QStringLiteral("parameter ") + QString::number(k + 1), aSearch.parameters[k]});
    return;
  }

  TSQLiteConnection& db = aReport.DB();
  TSearchPager pager(db, aSearch);
  if (aExtended && pager.Found() == 0) Message(QStringLiteral("Files with current parameters were not found"));

  if (fLine.tickMatches) {
    // Every match, page after page, as "Select all" stores each of them:
    // one tick per item, in the order of the statement.
    const std::vector<qint64> ids = pager.AllIds();
    std::vector<TStoredTick> stored;
    stored.reserve(ids.size());
    PropagateChecks(aReport, fLine.state, ids, stored);
    TRecordWriter out(fOut, fLine.format, {"id", "path"});
    for (size_t i = 0; i < ids.size(); ++i) {
      QStringList steps;
      for (const qint64 step : stored[i].path) steps << QString::number(step);
      out.Write({ids[i], steps.join(QLatin1Char(','))});
    }
    Message(QStringLiteral("Founded: ") + QString::number(pager.Found()) + QStringLiteral("  Ticked: ") +
            QString::number(qint64(ids.size())));
    return;
  }

  TCommentReader comments(db);
  TRecordWriter out(fOut, fLine.format, EntryRecord::SearchColumns());
  const TSearchPager::TShownRange range =
      pager.Page(fLine.page, fLine.pageSize, [&](qint64 aPosition, const TSQLiteStatement& aRow) {
        std::unique_ptr<TDirectoryList> entry;
        try {
          entry = EntryFromRow(aRow, &comments, SearchSql::ChildrenSizeColumn);
        } catch (const ESQLiteError&) {
          return false;  // left out as on the viewer's page, and counted by the pager
        }
        // A tick that cannot be read ends the command with the engine's error.
        TCheckState state = TCheckState::csUncheckedNormal, forFolder = TCheckState::csUncheckedNormal;
        if (!ReadInheritedCheckState(aReport, state, forFolder, entry->id)) state = TCheckState::csUncheckedNormal;
        out.Write(EntryRecord::SearchValues(aPosition, *entry, state, entry->HasCommentCached()));
        return true;
      });
  if (range.leftOut > 0) Message(RowsLeftOutText(range.leftOut));
  Message(QStringLiteral("Founded: ") + QString::number(pager.Found()) + QStringLiteral("  Shown: ") + range.Text());
}
