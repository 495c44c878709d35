#include "browse/Statistics.h"

#include <QByteArray>

#include "browse/BrowseSql.h"
#include "browse/TDirectoryList.h"
#include "report/TSQLiteDatabase.h"

qint64 GetChildrenSize(TSQLiteConnection& aDB, qint64 aId) {
  TSQLiteStatement query(aDB, aId == RootEntryID ? QByteArray(BrowseSql::DriveSizeQuery)
                                                 : QByteArray(BrowseSql::ChildrenSizeQuery) + QByteArray::number(aId));
  return query.Step() ? query.ColumnInt64(0) : 0;
}
