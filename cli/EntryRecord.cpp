#include "cli/EntryRecord.h"

#include <QDate>
#include <QTime>

#include "browse/DateTimeValue.h"
#include "browse/TDirectoryList.h"

namespace EntryRecord {

QStringList ListColumns() {
  return {"id", "type", "deleted", "size", "created", "changed", "accessed", "tick", "comment", "name"};
}

QStringList SearchColumns() { return QStringList{"position", "parent"} + ListColumns(); }

std::vector<TFieldValue> ListValues(const TDirectoryList& aEntry, TCheckState aTick, bool aHasComment) {
  return {aEntry.id,
          aEntry.isFolder ? QStringLiteral("folder") : QStringLiteral("file"),
          aEntry.isDeleted,
          aEntry.size,
          DateText(aEntry.f_create),
          DateText(aEntry.f_update),
          DateText(aEntry.f_access),
          StateText(aTick),
          aHasComment,
          aEntry.Name()};
}

std::vector<TFieldValue> SearchValues(qint64 aPosition, const TDirectoryList& aEntry, TCheckState aTick,
                                      bool aHasComment) {
  std::vector<TFieldValue> values{aPosition, aEntry.id_parent};
  const std::vector<TFieldValue> rest = ListValues(aEntry, aTick, aHasComment);
  values.insert(values.end(), rest.begin(), rest.end());
  return values;
}

QString DateText(double aValue) {
  QDate date;
  QTime time;
  if (!DecodeDateTimeValue(aValue, date, time)) return {};
  return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

QString StateText(TCheckState aState) {
  switch (CheckStateToInt(aState)) {
    case 1:
      return QStringLiteral("checked");
    case 2:
      return QStringLiteral("mixed");
    default:
      return QStringLiteral("unchecked");
  }
}

}  // namespace EntryRecord
