#pragma once

#include <unordered_map>
#include <vector>

#include "common/TCheckState.h"
#include "marks/TCheck_Helper.h"
#include "report/TSQLiteDatabase.h"

// The free operations of the check-state store around the one
// process-wide TCheck_Helper. Same thread rule as the helper: one thread at a
// time on the report connection.

// The path list: an item first, then its ancestors, nearest first. Filled by
// PropagateCheck and CollectParentIDs, owned by the caller.
using TPathList = std::vector<qint64>;

// The shared helper, or none before the first operation after a report opened.
TCheck_Helper* CheckHelper();
// The shared helper on aDB: created on first use, and created anew when the
// existing one was made on another connection (or aDB was reopened since).
// Throws ESQLiteError when the statements cannot be prepared.
TCheck_Helper& CheckHelperOn(TSQLiteConnection& aDB);
// Destroys the shared helper; the main window calls it when a report closes,
// before the connection is closed.
void FreeCheckHelper();

// IsChecked through the shared helper; every database error (creating the
// helper included) is answered as for an item without a row: false, both
// states unchecked.
bool ReadCheckState(TSQLiteConnection& aDB, TCheckState& aChSt, TCheckState& aChStFF, qint64 aId);

// Stores one item's state without recomputing its ancestors; a mixed state
// keeps an existing row's checkForFolder (0 on a new row); a definite state
// cascades down. Throws ESQLiteError.
void SaveCheckState(TSQLiteConnection& aDB, TCheckState aChSt, qint64 aId);

// The tick: writes the item, cascades down, recomputes and writes its
// ancestors as far as they change, and appends the path to aPathList (the
// item, its ancestors, then -1 when the root row was written). Stops at an
// ancestor already visited (damaged reports with cyclic parent links).
// Throws ESQLiteError; levels written before the error stay written.
void PropagateCheck(TSQLiteConnection& aDB, TCheckState aNewState, TPathList& aPathList, qint64 aId);

// The item's own state when it has a row (or aId is -1); otherwise the state
// inherited from the nearest ancestor with a row: true and checked when that
// ancestor's checkForFolder is 1, else false (callers then show unchecked).
// A cyclic chain without a row counts as no ancestor with a row.
bool ReadInheritedCheckState(TSQLiteConnection& aDB, TCheckState& aChSt, TCheckState& aChStFF, qint64 aId);

// Appends aId and then each ancestor's ID, nearest first, up to the top-level
// item; -1 is never appended, and an ID already appended by this call ends
// the walk. Throws ESQLiteError.
void CollectParentIDs(TSQLiteConnection& aDB, TPathList& aPathList, qint64 aId);

// The item's ID_PARENT, -1 when it has no entry. Throws ESQLiteError.
qint64 ReadParentID(TSQLiteConnection& aDB, qint64 aId);

// ---- inherited display rule, applied by the folder and file-list loaders --

// A folder's stored tick as ReadCheckState gives it, read once per load.
struct TStoredCheck {
  bool found = false;
  TCheckState chSt = TCheckState::csUncheckedNormal;
  TCheckState chStFF = TCheckState::csUncheckedNormal;
};
TStoredCheck ReadStoredCheck(TSQLiteConnection& aDB, qint64 aId);

// ReadInheritedCheckState for many items in a row while nothing is stored
// (the results of a search page): each stored tick and each parent link is
// read once, as the items share most of their ancestors. A read that fails
// counts as "no row" for the rest of the reader's life. UI-agnostic; one
// thread at a time.
class TInheritedCheckReader {
public:
  explicit TInheritedCheckReader(TSQLiteConnection& aDB) : fDB(aDB) {}
  bool Read(TCheckState& aChSt, TCheckState& aChStFF, qint64 aId);

private:
  TSQLiteConnection& fDB;
  std::unordered_map<qint64, TStoredCheck> fRows;
  std::unordered_map<qint64, qint64> fParents;
};

// The state a child node starts with: checked when the folder's node is
// checked, or when it is mixed and the folder's row says its untouched
// contents count as checked; unchecked otherwise.
TCheckState InitialChildState(TCheckState aParentNodeState, bool aParentFound, TCheckState aParentChStFF);
inline TCheckState InitialChildState(TCheckState aParentNodeState, const TStoredCheck& aParent) {
  return InitialChildState(aParentNodeState, aParent.found, aParent.chStFF);
}

// The child's state after its own row is applied: the stored state when it
// has a row, else aInitial.
constexpr TCheckState ChildStateWithOwnRow(TCheckState aInitial, bool aChildFound, TCheckState aChildChSt) {
  return aChildFound ? aChildChSt : aInitial;
}
