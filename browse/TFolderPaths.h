#pragma once

#include <QHash>
#include <QString>

#include "report/TSQLiteDatabase.h"

// The path of names from the top level down to a folder ("pics/2019"), read
// up through the parent links and kept per folder: the results of a search
// share few folders. A damaged report's loop of parent links, or a parent
// without a row, ends the path where it stops. One thread at a time, on the
// connection it was made with.
class TFolderPaths {
public:
  explicit TFolderPaths(TSQLiteConnection& aDB);

  // The path of the folder aId; empty for the top level (-1). Throws
  // ESQLiteError.
  QString Of(qint64 aId);

private:
  TSQLiteStatement fRow;  // the name and the parent of one ID
  QHash<qint64, QString> fKnown;
};
