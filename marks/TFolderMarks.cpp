#include "marks/TFolderMarks.h"

#include <algorithm>
#include <bit>

#include "marks/CommentStore.h"
#include "marks/MarksSql.h"

namespace {
// CommentHasText on the stored UTF-8 bytes: a character above U+0020 is
// exactly a byte above 0x20 (multi-byte sequences are made of bytes >= 0x80),
// so the text needs no conversion.
bool Utf8HasText(const unsigned char* aText, int aBytes) {
  if (!aText) return false;
  for (int i = 0; i < aBytes; ++i)
    if (aText[i] > 0x20) return true;
  return false;
}

struct TRow {
  qint64 fileID;
  qint64 rowId;
  TFolderMarks::TMarks marks;
};
}  // namespace

TFolderMarks::TFolderMarks(TSQLiteConnection& aDB, qint64 aFolder, bool aWithComments) {
  {
    // A report nobody has ticked or commented yet: nothing to join.
    TSQLiteStatement any(aDB, MarksSql::AnyMark);
    if (!any.Step()) return;
  }
  std::vector<TRow> rows;
  {
    TSQLiteStatement query(aDB, aWithComments ? MarksSql::FolderChildMarks : MarksSql::FolderChildTicks);
    query.BindInt64(1, aFolder);
    while (query.Step()) {
      TRow r{query.ColumnInt64(0), query.ColumnInt64(1), {}};
      r.marks.chSt = IntToCheckState(query.ColumnInt64(2));
      r.marks.chStFF = IntToCheckState(query.ColumnInt64(3));
      if (aWithComments) {
        sqlite3_stmt* row = query.Handle();
        if (sqlite3_column_type(row, 4) == SQLITE_BLOB)
          r.marks.hasComment = CommentHasText(query.ColumnText(4));  // read as the comment reader reads it
        else
          r.marks.hasComment = Utf8HasText(sqlite3_column_text(row, 4), sqlite3_column_bytes(row, 4));
      }
      rows.push_back(r);
    }
  }
  // The lookup by fileID meets an item's rows in rowid order and takes the first.
  std::sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
    return a.fileID != b.fileID ? a.fileID < b.fileID : a.rowId < b.rowId;
  });
  rows.erase(std::unique(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.fileID == b.fileID; }),
             rows.end());
  if (rows.empty()) return;
  const size_t slotCount = std::bit_ceil(rows.size() * 2);
  fShift = 64 - std::countr_zero(slotCount);
  fSlots.resize(slotCount);
  for (const TRow& r : rows) {
    size_t i = SlotOf(r.fileID);
    while (fSlots[i].used) i = (i + 1) & (slotCount - 1);
    fSlots[i] = {r.fileID, r.marks, true};
  }
  fCount = rows.size();
}

size_t TFolderMarks::SlotOf(qint64 aId) const {
  // Fibonacci hashing: neighbouring IDs land far apart.
  return size_t((quint64(aId) * 0x9E3779B97F4A7C15ull) >> fShift);
}

const TFolderMarks::TMarks* TFolderMarks::Find(qint64 aId) const {
  if (fSlots.empty()) return nullptr;
  const size_t mask = fSlots.size() - 1;
  for (size_t i = SlotOf(aId);; i = (i + 1) & mask) {
    const TSlot& slot = fSlots[i];
    if (!slot.used) return nullptr;
    if (slot.fileID == aId) return &slot.marks;
  }
}

TStoredCheck TFolderMarks::Stored(const TMarks* aMarks) {
  TStoredCheck result;
  if (aMarks) {
    result.found = true;
    result.chSt = aMarks->chSt;
    result.chStFF = aMarks->chStFF;
  }
  return result;
}
