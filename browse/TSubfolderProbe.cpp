#include "browse/TSubfolderProbe.h"

#include "browse/BrowseSql.h"

TSubfolderProbe::TSubfolderProbe(TSQLiteConnection& aDB) : fProbe(aDB, BrowseSql::SubfolderProbe) {}

bool TSubfolderProbe::HasSubfolders(qint64 aFolderId) {
  fProbe.Reset();
  fProbe.BindInt64(1, aFolderId);  // :pid is the statement's only parameter
  const bool found = fProbe.Step();
  fProbe.Reset();
  return found;
}
