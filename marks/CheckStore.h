#pragma once

#include <unordered_map>
#include <vector>

#include "common/TCheckState.h"
#include "marks/TCheck_Helper.h"
#include "marks/TReportSession.h"
#include "report/TSQLiteDatabase.h"

// The free operations of the check-state store, on a report session and its
// TCheck_Helper. Same thread rule as the helper: one thread at a time on the
// report connection.
//
// What a tick means. Every item has one effective tick: its own row's
// `checked` (0 unchecked, 1 checked, 2 mixed); without a row, the
// `checkForFolder` of its nearest ancestor that has a row (1 checked, else
// unchecked); without any, unchecked. The operations below keep three rules
// over the table, so that every view, the command line and the export's
// reader agree on it:
//   1. a row whose `checked` is 0 or 1 has `checkForFolder` equal to it;
//   2. a row's parent (other than the virtual root -1) has a row too, so the
//      downward cascade, which walks rows, reaches every row below a folder;
//   3. a folder whose tick is definite has every child effectively the same,
//      and a mixed folder has children that differ.
// A tick on an item gives it and everything below it the new tick and changes
// nothing else but its ancestors; no other operation changes a tick.
// MendStoredChecks brings rows that earlier versions wrote back to these
// rules.

// The path list: an item first, then its ancestors, nearest first. Filled by
// PropagateCheck and CollectParentIDs, owned by the caller.
using TPathList = std::vector<qint64>;

// IsChecked through the session's helper. Throws ESQLiteError (preparing the
// helper included): a read that fails is never answered as a tick.
bool ReadCheckState(TReportSession& aReport, TCheckState& aChSt, TCheckState& aChStFF, qint64 aId);

// The tick: gives the item (and the ancestors it inherits through) a row,
// writes it, cascades down, recomputes and writes its ancestors as far as
// they change, and appends the path to aPathList (the item, its ancestors,
// then -1 when the walk recomputed the root). Stops at an ancestor already
// visited (damaged reports with cyclic parent links). Returns the item's
// tick before. All or nothing, as one action (TReportSession::TTransaction):
// throws ESQLiteError with nothing written and aPathList as it was.
TCheckState PropagateCheck(TReportSession& aReport, TCheckState aNewState, TPathList& aPathList, qint64 aId);

// What ticking one item of many gave: its path list as PropagateCheck gives
// it, with -1 at the end when the batch ticked or recomputed the root; and its tick
// before: aNewState when an earlier item of the batch is the item or lies
// above it, else the tick it had before the batch.
struct TStoredTick {
  TPathList path;
  TCheckState before = TCheckState::csUncheckedNormal;
};

// Ticks aIds ("Select all", a tick of every match) and leaves the rows that
// ticking each with PropagateCheck in turn leaves, all or nothing: an error
// undoes the batch's writes and is thrown, and aStored then gets nothing.
// Otherwise appends what each item gave, in aIds' order. A definite tick
// runs a few statements for the whole batch, not a few per item, so it is
// linear in the rows it touches.
void PropagateChecks(TReportSession& aReport, TCheckState aNewState, const std::vector<qint64>& aIds,
                     std::vector<TStoredTick>& aStored);

// Gives aId a row in the tick it has now, and each ancestor it inherits that
// tick through one too (rule 2); changes no effective tick. Returns aId's
// tick. The comment store calls it before it writes a comment. Throws
// ESQLiteError; a row that cannot be read ends it before anything is written.
TCheckState EnsureCheckRow(TReportSession& aReport, qint64 aId);

// Brings the rows of a report written by an earlier version back to the
// three rules above, in the caller's transaction; the openers run it once the
// main connection's transaction has begun. A row whose two columns differ
// keeps its `checked` (what the folder tree showed), so its children without
// rows now inherit that; a row whose folder has none gives the folder a row
// in the tick it showed; a mixed row under a definite one lets its children
// without rows inherit the parent's tick again (a folder's load stored such
// rows with checkForFolder 0, which unticked its untouched files); a folder
// that its children contradict takes the state they give it, and its
// ancestors follow. No file's tick changes but those without rows under rows
// of the first and third kind. Reads only, when nothing needs it.
// Returns how many rows were written or added. Throws ESQLiteError.
int MendStoredChecks(TReportSession& aReport);

// The effective tick of aId (see the top of this file). Throws ESQLiteError.
TCheckState ReadEffectiveCheck(TReportSession& aReport, qint64 aId);

// The item's own state when it has a row (or aId is -1); otherwise the state
// inherited from the nearest ancestor with a row: true and checked when that
// ancestor's checkForFolder is 1, else false (callers then show unchecked).
// A cyclic chain without a row counts as no ancestor with a row. Throws
// ESQLiteError.
bool ReadInheritedCheckState(TReportSession& aReport, TCheckState& aChSt, TCheckState& aChStFF, qint64 aId);

// Appends aId and then each ancestor's ID, nearest first, up to the top-level
// item; -1 is never appended, and an ID already appended by this call ends
// the walk. Throws ESQLiteError.
void CollectParentIDs(TReportSession& aReport, TPathList& aPathList, qint64 aId);

// The item's ID_PARENT, -1 when it has no entry. Throws ESQLiteError.
qint64 ReadParentID(TReportSession& aReport, qint64 aId);

// ---- inherited display rule, applied by the folder and file-list loaders --

// A folder's stored tick as ReadCheckState gives it, read once per load.
// Throws ESQLiteError.
struct TStoredCheck {
  bool found = false;
  TCheckState chSt = TCheckState::csUncheckedNormal;
  TCheckState chStFF = TCheckState::csUncheckedNormal;
};
TStoredCheck ReadStoredCheck(TReportSession& aReport, qint64 aId);

// ReadInheritedCheckState for many items in a row while nothing is stored
// (the results of a search page): each stored tick and each parent link is
// read once, as the items share most of their ancestors. A read that fails
// is thrown as ESQLiteError and kept nowhere: the next Read asks the store
// again. UI-agnostic; one thread at a time.
class TInheritedCheckReader {
public:
  explicit TInheritedCheckReader(TReportSession& aReport) : fReport(aReport) {}
  bool Read(TCheckState& aChSt, TCheckState& aChStFF, qint64 aId);

private:
  TReportSession& fReport;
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
