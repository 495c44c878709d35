#pragma once

#include <QtGlobal>

class TSQLiteConnection;

// The stored total size of a folder's contents; 0 when the folder has no row
// or the value is NULL (the search entry). The root's is the whole drive's:
// the sum of what the top level holds. Throws ESQLiteError.
qint64 GetChildrenSize(TSQLiteConnection& aDB, qint64 aId);
