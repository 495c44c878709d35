#include "marks/TickedSummary.h"

#include <unordered_set>

#include "common/TCheckState.h"
#include "marks/MarksSql.h"

namespace {
// Whether the untouched contents of aFolder count as checked: the
// checkForFolder of the nearest row on the way up from the folder itself, as
// the inherited-state rule reads it (an item without an entry inherits from
// the root; a cyclic chain without rows inherits nothing). Reads through
// statements of its own rather than the process-wide tick helper, which
// belongs to the main connection and its thread.
bool ContentsChecked(TSQLiteConnection& aDB, qint64 aFolder) {
  TSQLiteStatement row(aDB, MarksSql::query_GetChecks);
  TSQLiteStatement parent(aDB, MarksSql::query_GetParID);
  std::unordered_set<qint64> visited{aFolder};
  qint64 id = aFolder;
  for (;;) {
    row.Reset();
    row.BindInt64(1, id);
    if (row.Step()) return IntToCheckState(row.ColumnInt64(1)) == TCheckState::csCheckedNormal;
    if (id == -1) return false;
    parent.Reset();
    parent.BindInt64(1, id);
    id = parent.Step() ? parent.ColumnInt64(0) : -1;
    if (!visited.insert(id).second) return false;
  }
}
}  // namespace

TTickedSummary CountTickedFiles(TSQLiteConnection& aDB, qint64 aFolder) {
  const bool contentsChecked = ContentsChecked(aDB, aFolder);
  TSQLiteStatement count(aDB, MarksSql::TickedFilesBelow);
  count.BindInt64(1, aFolder);
  count.BindInt64(2, contentsChecked ? 1 : 0);
  TTickedSummary summary;
  if (count.Step()) {
    summary.files = count.ColumnInt64(0);
    summary.bytes = count.ColumnInt64(1);
    summary.deleted = count.ColumnInt64(2);
  }
  return summary;
}
