#pragma once

#include <vector>

#include "common/TCheckState.h"
#include "marks/CheckStore.h"
#include "report/TSQLiteDatabase.h"

// The stored ticks and comment flags of all children of one folder, read with
// one joined query instead of a tick lookup and a comment lookup per child.
// Each child gets what the per-item lookups (IsChecked, TCommentReader) would
// answer: the values of its first row by fileID, or nothing without a row.
// The loaders keep one for the folder they load. One thread at a time, like
// the connection.
class TFolderMarks {
public:
  struct TMarks {
    TCheckState chSt = TCheckState::csUncheckedNormal;
    TCheckState chStFF = TCheckState::csUncheckedNormal;
    bool hasComment = false;  // CommentHasText of the row's comment; false unless aWithComments
  };

  // Reads the rows of aFolder's children (the drive-table rows whose
  // ID_PARENT is aFolder); the comments only with aWithComments. Throws
  // ESQLiteError.
  TFolderMarks(TSQLiteConnection& aDB, qint64 aFolder, bool aWithComments = true);

  // The stored marks of the child aId, or nullptr when it has no row.
  const TMarks* Find(qint64 aId) const;
  // The child's tick as ReadStoredCheck gives it (from Find's answer).
  TStoredCheck Stored(qint64 aId) const { return Stored(Find(aId)); }
  static TStoredCheck Stored(const TMarks* aMarks);
  size_t Size() const { return fCount; }

private:
  // An open-addressing table (one probe is usually one cache line): a folder
  // of many children is looked up once per child, in name order.
  struct TSlot {
    qint64 fileID = 0;
    TMarks marks;
    bool used = false;
  };
  size_t SlotOf(qint64 aId) const;
  std::vector<TSlot> fSlots;
  size_t fCount = 0;
  int fShift = 64;
};
