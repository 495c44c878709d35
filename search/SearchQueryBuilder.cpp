#include "search/SearchQueryBuilder.h"

#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "report/TSQLiteDatabase.h"
#include "search/SearchSql.h"

namespace SearchQueryBuilder {
namespace {

QByteArray withId(const char* aTemplate, qint64 aId) {
  QByteArray text(aTemplate);
  return text.replace("%d", QByteArray::number(aId));
}

void dropLast(QByteArray& aText, int aCount) { aText.chop(aCount); }

struct TDateOpenings {
  const char* from;
  const char* to;
};

TDateOpenings openingsOf(TDateType aType) {
  switch (aType) {
    case TDateType::dtCreate:
      return {SearchSql::CreateFrom, SearchSql::CreateTo};
    case TDateType::dtUpdate:
      return {SearchSql::UpdateFrom, SearchSql::UpdateTo};
    case TDateType::dtAccess:
      break;
  }
  return {SearchSql::AccessFrom, SearchSql::AccessTo};
}

void appendRange(QByteArray& aQuery, const TStartEndDate& aRange) {
  const TDateOpenings openings = openingsOf(aRange.dateType);
  aQuery += openings.from;
  aQuery += DateToSearchText(aRange.start);
  aQuery += SearchSql::DayStart;
  aQuery += openings.to;
  aQuery += DateToSearchText(aRange.endD);
  aQuery += SearchSql::DayEnd;
}

void appendSizeBound(QByteArray& aQuery, const char* aOpening, const QString& aText, TSizeUnit aUnit) {
  const std::optional<qint64> bytes = SizeBound(aText, aUnit);
  if (!bytes) return;
  aQuery += aOpening;
  aQuery += QByteArray::number(*bytes);
  aQuery += SearchSql::SizeClosing;
}

void appendNameGroup(QByteArray& aQuery, QStringList& aParameters, const TSearchCriteria& aCriteria) {
  const qsizetype includes = aCriteria.includeNames.size();
  const qsizetype excludes = aCriteria.excludeNames.size();
  aParameters.clear();
  aParameters.reserve(includes + excludes);
  aQuery += SearchSql::NameGroupOpening;
  for (qsizetype i = 0; i < includes; ++i) {
    aQuery += SearchSql::NameLike;
    aQuery += QByteArray::number(i);
    aQuery += SearchSql::NameOr;
    aParameters.append(NamePatternToLike(aCriteria.includeNames.at(i)));
  }
  if (includes == 0) {
    if (excludes > 0) aQuery += SearchSql::NotOnly;
  } else {
    dropLast(aQuery, SearchSql::TrailingOrLength);
    if (excludes > 0) aQuery += SearchSql::AndNot;
  }
  // The exclude placeholders go on from the include ones, so that each names its own value.
  for (qsizetype j = 0; j < excludes; ++j) {
    aQuery += SearchSql::NameLike;
    aQuery += QByteArray::number(includes + j);
    aQuery += SearchSql::NameOr;
    aParameters.append(NamePatternToLike(aCriteria.excludeNames.at(j)));
  }
  if (excludes > 0) {
    dropLast(aQuery, SearchSql::TrailingOrLength);
    if (includes == 0) aQuery += SearchSql::NameGroupClosing;
  }
  aQuery += SearchSql::NameGroupClosing;
}

}  // namespace

QStringList SplitNamePatterns(const QString& aText) {
  QStringList entries;
  if (aText.isEmpty()) return entries;
  QString piece;
  for (const QChar c : aText) {
    if (c == QLatin1Char(';') || c == QLatin1Char(',')) {
      entries.append(piece);
      piece.clear();
    } else {
      piece.append(c);
    }
  }
  entries.append(piece);
  return entries;
}

QString NamePatternToLike(const QString& aEntry) {
  QString converted = aEntry;
  converted.replace(QLatin1Char('*'), QLatin1Char('%'));
  return QLatin1Char('%') + converted + QLatin1Char('%');
}

QByteArray DateToSearchText(QDate aDate) {
  auto twoDigits = [](int aValue) {
    QByteArray text = QByteArray::number(aValue);
    return aValue < 10 && aValue >= 0 ? "0" + text : text;
  };
  return QByteArray::number(aDate.year()) + "-" + twoDigits(aDate.month()) + "-" + twoDigits(aDate.day());
}

qint64 SizeMultiplier(TSizeUnit aUnit) {
  switch (aUnit) {
    case TSizeUnit::Byte:
      return 1;
    case TSizeUnit::KB:
      return qint64(1) << 10;
    case TSizeUnit::MB:
      return qint64(1) << 20;
    case TSizeUnit::GB:
      break;
  }
  return qint64(1) << 30;
}

std::optional<qint64> SizeBound(const QString& aText, TSizeUnit aUnit) {
  bool ok = false;
  const qint64 value = aText.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  qint64 bytes = 0;
  if (__builtin_mul_overflow(value, SizeMultiplier(aUnit), &bytes))
    return value < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
  return bytes;
}

bool NeedsSubfolderIds(const TSearchCriteria& aCriteria) {
  return aCriteria.folder == TFolderScope::SelectedFolderAndSubfolders;
}

TSearchStatement BuildSearchQuery(const TSearchCriteria& aCriteria, const std::vector<qint64>& aSubfolderIds) {
  TSearchStatement result;
  QByteArray& query = result.query;
  query = SearchSql::SelectHead;

  switch (aCriteria.deleted) {
    case TDeletedFilter::DeletedFiles:
      query += SearchSql::DeletedOnly;
      break;
    case TDeletedFilter::NotDeletedFiles:
      query += SearchSql::NotDeletedOnly;
      break;
    case TDeletedFilter::AllFiles:
      break;
  }

  switch (aCriteria.folder) {
    case TFolderScope::SelectedFolder:
      query += withId(SearchSql::InFolder, aCriteria.folderId);
      break;
    case TFolderScope::SelectedFolderAndSubfolders:
      query += SearchSql::InFoldersOpening;
      query += QByteArray::number(aCriteria.folderId);
      for (const qint64 id : aSubfolderIds) {
        query += SearchSql::InFoldersSeparator;
        query += QByteArray::number(id);
      }
      query += SearchSql::InFoldersClosing;
      break;
    case TFolderScope::AllFolders:
      break;
  }

  if (aCriteria.useSize) {
    appendSizeBound(query, SearchSql::SizeAtLeast, aCriteria.minSizeText, aCriteria.minSizeUnit);
    appendSizeBound(query, SearchSql::SizeAtMost, aCriteria.maxSizeText, aCriteria.maxSizeUnit);
  }

  if (aCriteria.useDate) {
    if (!aCriteria.dateRanges.empty()) {
      for (const TStartEndDate& range : aCriteria.dateRanges) appendRange(query, range);
    } else if (aCriteria.pickerDateType) {
      appendRange(query, TStartEndDate(aCriteria.pickerStart, aCriteria.pickerFinish, *aCriteria.pickerDateType));
    }
  }

  if (aCriteria.useName) {
    appendNameGroup(query, result.parameters, aCriteria);
  } else if (query.size() > SearchSql::SelectHeadLength) {
    dropLast(query, SearchSql::TrailingAndLength);
  }

  query += SearchSql::StatementEnd;
  if (query.size() == SearchSql::SelectHeadLength + qsizetype(qstrlen(SearchSql::StatementEnd)))
    query = query.left(SearchSql::SelectHeadWithoutWhereLength) + SearchSql::StatementEndWithoutWhere;
  return result;
}

void CollectSubfolderIds(TSQLiteConnection& aDB, std::vector<qint64>& aIds, qint64 aFolderId) {
  // The links come from one statement, level by level; the walk over them is
  // depth first, each folder's subfolders in the order the links statement
  // lists them, with a stack of IDs instead of recursion: a chain of folders as
  // deep as a damaged report may hold costs time and memory in proportion to
  // its folders.
  std::unordered_map<qint64, std::vector<qint64>> subfolders;
  {
    TSQLiteStatement links(aDB, SearchSql::SubfolderLinksBelow);
    links.BindInt64(1, aFolderId);
    while (links.Step()) subfolders[links.ColumnInt64(1)].push_back(links.ColumnInt64(0));
  }
  std::unordered_set<qint64> collected(aIds.begin(), aIds.end());
  collected.insert(aFolderId);
  std::vector<qint64> pending{aFolderId};
  while (!pending.empty()) {
    const qint64 folder = pending.back();
    pending.pop_back();
    if (folder != aFolderId) aIds.push_back(folder);
    const auto found = subfolders.find(folder);
    if (found == subfolders.end()) continue;
    for (auto id = found->second.rbegin(); id != found->second.rend(); ++id)
      if (collected.insert(*id).second) pending.push_back(*id);
  }
}

}  // namespace SearchQueryBuilder
