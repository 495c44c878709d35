#include "cli/TItemLocator.h"

#include <QStringList>
#include <vector>

#include "browse/TDirectoryList.h"
#include "cli/CliSql.h"

namespace {
bool IsFolderValue(qint64 aValue) { return static_cast<quint32>(static_cast<quint64>(aValue)) == 1; }

EItemNotFound notFound(const QString& aMessage) { return EItemNotFound(aMessage.toStdString()); }
}  // namespace

TItemLocator::TItemLocator(TSQLiteConnection& aDB)
    : fDB(aDB), fChildrenNamed(aDB, CliSql::ChildrenNamed), fEntryById(aDB, CliSql::EntryById) {}

qint64 TItemLocator::Locate(const TItemName& aName, bool aFolderOnly) {
  // A deep path reads one level at a time: under one lock, not one each.
  const TSQLiteConnection::TReadTransaction reading(fDB);
  if (aName.id) {
    const qint64 id = *aName.id;
    if (id == RootEntryID) return id;
    fEntryById.Reset();
    fEntryById.BindInt64(1, id);
    if (!fEntryById.Step()) throw notFound("the report has no item with the ID " + QString::number(id));
    if (aFolderOnly && !IsFolderValue(fEntryById.ColumnInt64(1)))
      throw notFound("the item with the ID " + QString::number(id) + " is not a folder");
    return id;
  }

  const QStringList names = aName.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  qint64 current = RootEntryID;
  QString walked;
  for (qsizetype level = 0; level < names.size(); ++level) {
    const bool last = level + 1 == names.size();
    const bool folderNeeded = !last || aFolderOnly;
    walked += (walked.isEmpty() ? QString() : QStringLiteral("/")) + names[level];
    fChildrenNamed.Reset();
    fChildrenNamed.BindInt64(1, current);
    fChildrenNamed.BindText(2, names[level]);
    std::vector<qint64> matches;
    bool anyMatch = false;
    while (fChildrenNamed.Step()) {
      anyMatch = true;
      if (!folderNeeded || IsFolderValue(fChildrenNamed.ColumnInt64(1)))
        matches.push_back(fChildrenNamed.ColumnInt64(0));
    }
    if (matches.empty())
      throw notFound(anyMatch ? "\"" + walked + "\" is not a folder" : "the report has no item \"" + walked + "\"");
    if (matches.size() > 1) {
      QStringList ids;
      for (const qint64 id : matches) ids << QString::number(id);
      throw notFound("\"" + walked + "\" names " + QString::number(matches.size()) + " items (IDs " +
                     ids.join(QStringLiteral(", ")) + "); name the one meant with its ID");
    }
    current = matches.front();
  }
  return current;
}
