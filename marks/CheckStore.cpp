#include "marks/CheckStore.h"

#include <memory>
#include <unordered_set>
#include <utility>

#include "marks/MarksSql.h"

namespace {

std::unique_ptr<TCheck_Helper> gCheckHelper;

using TVisited = std::unordered_set<qint64>;

// Appends aId, then its ancestors up to the top-level item; an ancestor that
// is in aVisited (met earlier on the same way up) ends the walk.
void CollectUpwards(TCheck_Helper& aHelper, TPathList& aPathList, qint64 aId, TVisited& aVisited) {
  qint64 id = aId;
  while (id != -1) {
    aPathList.push_back(id);
    id = aHelper.GetParentID(id);
    if (!aVisited.insert(id).second) break;
  }
}

// Row 1 to 10 of the propagation table: the parent's new state
// after one of its children was written in aChildState. Children without rows
// count as checked when the parent's checkForFolder is 1, else as unchecked.
// Row 10 (only children without rows, counted checked) never follows a tick,
// which leaves a row below the parent; it serves the mending of old rows.
TCheckState ParentStateAfter(TCheck_Helper& aHelper, TCheckState aChildState, qint64 aParent) {
  constexpr TCheckState checked = TCheckState::csCheckedNormal;
  constexpr TCheckState unchecked = TCheckState::csUncheckedNormal;
  constexpr TCheckState mixed = TCheckState::csMixedNormal;
  if (IsMixedState(aChildState)) return mixed;                   // 1
  if (aHelper.HaveMixedChildren(aParent)) return mixed;          // 2
  const bool checkedChildren = aHelper.HaveCheckedChildren(aParent);
  const bool uncheckedChildren = aHelper.HaveUnCheckedChildren(aParent);
  if (checkedChildren && uncheckedChildren) return mixed;        // 3
  const bool folderChecked = aHelper.ParentFolderChecked(aParent);
  if (checkedChildren) {
    if (folderChecked) return checked;                           // 4
    return aHelper.HaveChildrenNotInTbl(aParent) ? mixed : checked;  // 5, 6
  }
  if (folderChecked) {
    if (!aHelper.HaveChildrenNotInTbl(aParent)) return unchecked;  // 8
    return uncheckedChildren ? mixed : checked;                    // 7, 10
  }
  return unchecked;                                              // 9
}

// Gives aId and each ancestor it inherits its tick through a row in the tick
// it shows now (rows created top-down), and returns aId's tick. Nothing
// changes for any item: a new row holds the value its children without rows
// inherited before, from further up.
TCheckState EnsureRows(TCheck_Helper& aHelper, qint64 aId) {
  std::vector<qint64> missing;
  TVisited visited;
  TCheckState inherited = TCheckState::csUncheckedNormal;
  for (qint64 id = aId; visited.insert(id).second; id = aHelper.GetParentID(id)) {
    TCheckState own = TCheckState::csUncheckedNormal;
    TCheckState forFolder = TCheckState::csUncheckedNormal;
    if (aHelper.IsChecked(id, own, forFolder)) {
      if (id == aId) return own;
      if (forFolder == TCheckState::csCheckedNormal) inherited = TCheckState::csCheckedNormal;
      break;
    }
    if (id == -1) break;  // the root without a row: nothing to inherit, and it needs no row
    missing.push_back(id);
  }
  for (auto id = missing.rbegin(); id != missing.rend(); ++id) aHelper.WriteRow(*id, inherited);
  return inherited;
}

}  // namespace

TCheck_Helper* CheckHelper() { return gCheckHelper.get(); }

TCheck_Helper& CheckHelperOn(TSQLiteConnection& aDB) {
  if (gCheckHelper && (&gCheckHelper->DB() != &aDB || gCheckHelper->Handle() != aDB.Handle())) gCheckHelper.reset();
  if (!gCheckHelper) gCheckHelper = std::make_unique<TCheck_Helper>(aDB);
  return *gCheckHelper;
}

void FreeCheckHelper() { gCheckHelper.reset(); }

bool ReadCheckState(TSQLiteConnection& aDB, TCheckState& aChSt, TCheckState& aChStFF, qint64 aId) {
  aChSt = TCheckState::csUncheckedNormal;
  aChStFF = TCheckState::csUncheckedNormal;
  try {
    return CheckHelperOn(aDB).IsChecked(aId, aChSt, aChStFF);
  } catch (const ESQLiteError&) {
    aChSt = TCheckState::csUncheckedNormal;
    aChStFF = TCheckState::csUncheckedNormal;
    return false;
  }
}

namespace {
// Writes aId in aNewState (it had aOldState before) and then each ancestor in
// the state its children now give it, up to the first one that keeps its
// state, appending the path as PropagateCheck describes. Only aId cascades
// with aCascade: an ancestor written definite has every child in that state
// already, and so everything below them. An ID met before on the way ends
// the walk, so cyclic parent links cannot loop.
void WriteUpwards(TCheck_Helper& aHelper, TPathList& aPathList, qint64 aId, TCheckState aNewState,
                  TCheckState aOldState, bool aCascade) {
  TVisited visited;
  qint64 id = aId;
  TCheckState newState = aNewState;
  TCheckState oldState = aOldState;
  bool hasRow = true;  // the item has one by now (EnsureRows), or gets it here
  for (;;) {
    visited.insert(id);
    if (id == aId && aCascade)
      aHelper.CheckFile(id, newState);
    else if (id == aId || newState != oldState || !hasRow)
      aHelper.WriteRow(id, newState);  // an ancestor's row that keeps its state holds it already
    if (id == -1) {
      aPathList.push_back(-1);
      return;
    }
    if (newState == oldState) {
      // Unchanged: the ancestors above keep their states; the path still
      // lists them all.
      CollectUpwards(aHelper, aPathList, id, visited);
      return;
    }
    aPathList.push_back(id);
    qint64 parent = -1;
    if (!aHelper.GetParentID(id, parent)) return;
    if (visited.contains(parent)) return;
    newState = ParentStateAfter(aHelper, newState, parent);
    id = parent;
    TCheckState oldForFolder = TCheckState::csUncheckedNormal;
    hasRow = aHelper.IsChecked(id, oldState, oldForFolder);
  }
}
}  // namespace

TCheckState PropagateCheck(TSQLiteConnection& aDB, TCheckState aNewState, TPathList& aPathList, qint64 aId) {
  TCheck_Helper& helper = CheckHelperOn(aDB);
  // The item's old tick is the one it shows, inherited or its own; from here
  // on it and every ancestor above it has a row.
  const TCheckState oldState = EnsureRows(helper, aId);
  WriteUpwards(helper, aPathList, aId, aNewState, oldState, true);
  return oldState;
}

namespace {
// The inherited-state walk over two lookups: aReadRow(id) gives the stored
// tick as ReadStoredCheck does, aReadParent(id) the parent as ReadParentID.
template <typename TReadRow, typename TReadParent>
bool readInherited(TCheckState& aChSt, TCheckState& aChStFF, qint64 aId, TReadRow&& aReadRow,
                   TReadParent&& aReadParent) {
  TStoredCheck row = aReadRow(aId);
  aChSt = row.chSt;
  aChStFF = row.chStFF;
  if (row.found || aId == -1) return row.found;
  // Up to the nearest ancestor with a row, or -1; a cyclic chain without rows
  // ends where it meets itself, with both states unchecked from the last read.
  TVisited visited{aId};
  qint64 id = aId;
  for (;;) {
    id = aReadParent(id);
    if (!visited.insert(id).second) break;
    row = aReadRow(id);
    aChSt = row.chSt;
    aChStFF = row.chStFF;
    if (row.found || id == -1) break;
  }
  if (aChStFF == TCheckState::csCheckedNormal) {
    aChSt = TCheckState::csCheckedNormal;
    return true;
  }
  return false;
}
}  // namespace

bool ReadInheritedCheckState(TSQLiteConnection& aDB, TCheckState& aChSt, TCheckState& aChStFF, qint64 aId) {
  return readInherited(
      aChSt, aChStFF, aId, [&](qint64 aRowId) { return ReadStoredCheck(aDB, aRowId); },
      [&](qint64 aChildId) { return ReadParentID(aDB, aChildId); });
}

bool TInheritedCheckReader::Read(TCheckState& aChSt, TCheckState& aChStFF, qint64 aId) {
  const auto readRow = [this](qint64 aRowId) {
    auto found = fRows.find(aRowId);
    if (found == fRows.end()) found = fRows.emplace(aRowId, ReadStoredCheck(fDB, aRowId)).first;
    return found->second;
  };
  const auto readParent = [this](qint64 aChildId) {
    auto found = fParents.find(aChildId);
    if (found == fParents.end()) found = fParents.emplace(aChildId, ReadParentID(fDB, aChildId)).first;
    return found->second;
  };
  return readInherited(aChSt, aChStFF, aId, readRow, readParent);
}

void PropagateChecks(TSQLiteConnection& aDB, TCheckState aNewState, const std::vector<qint64>& aIds,
                     std::vector<TStoredTick>& aStored) {
  TCheck_Helper::TBatch batch(CheckHelperOn(aDB));
  for (const qint64 id : aIds) {
    TStoredTick stored;
    stored.before = PropagateCheck(aDB, aNewState, stored.path, id);
    aStored.push_back(std::move(stored));
  }
}

TCheckState EnsureCheckRow(TSQLiteConnection& aDB, qint64 aId) { return EnsureRows(CheckHelperOn(aDB), aId); }

TCheckState ReadEffectiveCheck(TSQLiteConnection& aDB, qint64 aId) {
  TCheckState state = TCheckState::csUncheckedNormal;
  TCheckState forFolder = TCheckState::csUncheckedNormal;
  return ReadInheritedCheckState(aDB, state, forFolder, aId) ? state : TCheckState::csUncheckedNormal;
}

void CollectParentIDs(TSQLiteConnection& aDB, TPathList& aPathList, qint64 aId) {
  TVisited visited{aId};
  CollectUpwards(CheckHelperOn(aDB), aPathList, aId, visited);
}

qint64 ReadParentID(TSQLiteConnection& aDB, qint64 aId) { return CheckHelperOn(aDB).GetParentID(aId); }

TStoredCheck ReadStoredCheck(TSQLiteConnection& aDB, qint64 aId) {
  TStoredCheck result;
  result.found = ReadCheckState(aDB, result.chSt, result.chStFF, aId);
  return result;
}

TCheckState InitialChildState(TCheckState aParentNodeState, bool aParentFound, TCheckState aParentChStFF) {
  // The loaders compare the plain (not pressed) states.
  if (aParentNodeState == TCheckState::csCheckedNormal) return TCheckState::csCheckedNormal;
  if (aParentNodeState == TCheckState::csMixedNormal && aParentFound && aParentChStFF == TCheckState::csCheckedNormal)
    return TCheckState::csCheckedNormal;
  return TCheckState::csUncheckedNormal;
}

namespace {
// Whether the query gives a row.
bool Found(TSQLiteConnection& aDB, const char* aSql) {
  TSQLiteStatement query(aDB, aSql);
  return query.Step();
}
}  // namespace

int MendStoredChecks(TSQLiteConnection& aDB) {
  if (!Found(aDB, MarksSql::AnyMark)) return 0;
  TCheck_Helper& helper = CheckHelperOn(aDB);
  int written = 0;
  // Odd values are written as they read, so that the rules below see 0, 1 or 2.
  std::vector<std::pair<qint64, qint64>> odd;
  {
    TSQLiteStatement rows(aDB, MarksSql::OddCheckedRows);
    while (rows.Step()) odd.emplace_back(rows.ColumnInt64(0), CheckStateToInt(IntToCheckState(rows.ColumnInt64(1))));
  }
  for (const auto& [rowId, value] : odd) {
    TSQLiteStatement update(aDB, MarksSql::SetCheckedOfRow);
    update.BindInt64(1, value);
    update.BindInt64(2, rowId);
    update.Run();
    ++written;
  }
  // Rule 1.
  if (Found(aDB, MarksSql::AnyForFolderMismatch)) {
    aDB.Exec(MarksSql::ForFolderFollowsChecked);
    written += sqlite3_changes(aDB.Handle());
  }
  // Rule 2.
  std::vector<qint64> ids;
  {
    TSQLiteStatement parents(aDB, MarksSql::ParentsWithoutRows);
    while (parents.Step()) ids.push_back(parents.ColumnInt64(0));
  }
  for (const qint64 id : ids) {
    const qint64 before = sqlite3_total_changes64(aDB.Handle());
    EnsureRows(helper, id);
    written += int(sqlite3_total_changes64(aDB.Handle()) - before);
  }
  // A mixed row under a definite one: its untouched children show the
  // parent's tick again.
  if (Found(aDB, MarksSql::AnyMixedUnderDefinite)) {
    aDB.Exec(MarksSql::MixedTakesParentsTick);
    written += sqlite3_changes(aDB.Handle());
  }
  // Rule 3, after the others: each folder takes the state its children give
  // it, and its ancestors follow. Nothing is cascaded, so no file changes;
  // the order does not matter, as a folder mended later carries its change
  // upwards again.
  ids.clear();
  {
    TSQLiteStatement folders(aDB, MarksSql::FoldersAgainstTheirChildren);
    while (folders.Step()) ids.push_back(folders.ColumnInt64(0));
  }
  // The root without a row shows unchecked: its top level must agree.
  TCheckState rootState = TCheckState::csUncheckedNormal;
  TCheckState rootForFolder = TCheckState::csUncheckedNormal;
  if (!helper.IsChecked(-1, rootState, rootForFolder)) ids.push_back(-1);
  for (const qint64 id : ids) {
    TCheckState stored = TCheckState::csUncheckedNormal;
    TCheckState forFolder = TCheckState::csUncheckedNormal;
    helper.IsChecked(id, stored, forFolder);
    const TCheckState fromChildren = ParentStateAfter(helper, TCheckState::csUncheckedNormal, id);
    if (fromChildren == stored) continue;  // mended already by a folder below it
    const qint64 before = sqlite3_total_changes64(aDB.Handle());
    TPathList path;
    WriteUpwards(helper, path, id, fromChildren, stored, false);
    written += int(sqlite3_total_changes64(aDB.Handle()) - before);
  }
  return written;
}
