#include "browse/TFolderPaths.h"

#include <QSet>
#include <utility>
#include <vector>

#include "browse/BrowseSql.h"
#include "browse/TDirectoryList.h"

TFolderPaths::TFolderPaths(TSQLiteConnection& aDB) : fRow(aDB, BrowseSql::EntryNameAndParent) {
  fKnown.insert(RootEntryID, QString());
}

QString TFolderPaths::Of(qint64 aId) {
  if (const auto known = fKnown.constFind(aId); known != fKnown.cend()) return *known;
  // Up to the nearest folder whose path is known (the top level at the
  // latest), then down again, keeping each folder's path on the way.
  std::vector<std::pair<qint64, QString>> unknown;
  QSet<qint64> seen;
  QString above;
  for (qint64 id = aId;;) {
    if (const auto known = fKnown.constFind(id); known != fKnown.cend()) {
      above = *known;
      break;
    }
    if (seen.contains(id)) break;  // a loop: the path starts where it closes
    seen.insert(id);
    fRow.Reset();
    fRow.BindInt64(1, id);
    if (!fRow.Step()) break;  // a parent without a row
    unknown.emplace_back(id, fRow.ColumnText(0));
    id = fRow.ColumnInt64(1);
  }
  fRow.Reset();
  for (auto it = unknown.rbegin(); it != unknown.rend(); ++it) {
    above = above.isEmpty() ? it->second : above + QLatin1Char('/') + it->second;
    fKnown.insert(it->first, above);
  }
  return above;
}
