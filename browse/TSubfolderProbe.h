#pragma once

#include "report/TSQLiteDatabase.h"

// The subfolder probe of AddChild, prepared once per folder load
// and reused for every child folder, instead of a statement per entry: an
// entry holds no statement, so a loaded folder keeps none alive. Owned by the
// loader for one run; the connection must outlive it; one thread at a time.
class TSubfolderProbe {
public:
  // Throws ESQLiteError.
  explicit TSubfolderProbe(TSQLiteConnection& aDB);

  // Whether the folder aFolderId has at least one subfolder row (reads at
  // most one row). Throws ESQLiteError.
  bool HasSubfolders(qint64 aFolderId);

private:
  TSQLiteStatement fProbe;
};
