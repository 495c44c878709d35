#pragma once

#include <QString>
#include <stdexcept>

#include "cli/TCommandLine.h"
#include "report/TSQLiteDatabase.h"

// An item that a command line names and the report does not hold (or not
// unambiguously, or not as a folder where one is needed); what() says why.
class EItemNotFound : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Finds the item a command line names in the drive table. A path is walked
// from the top level, one name per level, compared exactly (letter case
// counts); every name but the last must be a folder. A name that several
// entries of one folder share is refused, since the program cannot tell which
// one is meant: such an item is named by --id. The connection must outlive
// the locator; one thread at a time.
class TItemLocator {
public:
  explicit TItemLocator(TSQLiteConnection& aDB);

  // The ID of the item; -1 (the root entry) for the top level. With
  // aFolderOnly the item must be a folder or the top level. Throws
  // EItemNotFound, or ESQLiteError.
  qint64 Locate(const TItemName& aName, bool aFolderOnly);

private:
  TSQLiteConnection& fDB;
  TSQLiteStatement fChildrenNamed;
  TSQLiteStatement fEntryById;
};
