#include "marks/CheckStore.h"

#include <memory>
#include <unordered_set>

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

// Row 1 to 9 of the propagation table: the parent's new state
// after one of its children was written in aChildState. Children without rows
// count as checked when the parent's checkForFolder is 1, else as unchecked.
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
  if (folderChecked) return aHelper.HaveChildrenNotInTbl(aParent) ? mixed : unchecked;  // 7, 8
  return unchecked;                                              // 9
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

void SaveCheckState(TSQLiteConnection& aDB, TCheckState aChSt, qint64 aId) {
  TCheck_Helper& helper = CheckHelperOn(aDB);
  bool hasRow = false;
  qint64 currentForFolder = 0;
  {
    TSQLiteStatement lookup(aDB, MarksSql::query_GetChecks);
    lookup.BindInt64(1, aId);
    if (lookup.Step()) {
      hasRow = true;
      currentForFolder = lookup.ColumnInt64(1);
    }
  }
  const bool mixed = IsMixedState(aChSt);
  const qint64 value = CheckStateToInt(aChSt);
  if (hasRow) {
    aDB.Exec(MarksSql::FillInts(MarksSql::SaveStateUpdate, {value, mixed ? currentForFolder : value, aId}));
  } else {
    const qint64 parent = helper.GetParentID(aId);
    aDB.Exec(MarksSql::FillInts(MarksSql::SaveStateInsert, {aId, value, mixed ? 0 : value, parent}));
  }
  if (!mixed) helper.CheckChildrenAndItself(aId, aChSt);
}

void PropagateCheck(TSQLiteConnection& aDB, TCheckState aNewState, TPathList& aPathList, qint64 aId) {
  TCheck_Helper& helper = CheckHelperOn(aDB);
  // One level per turn, from the item upwards; an ID met before on the way
  // ends the walk, so cyclic parent links cannot loop.
  TVisited visited;
  qint64 id = aId;
  TCheckState newState = aNewState;
  for (;;) {
    visited.insert(id);
    TCheckState oldState = TCheckState::csUncheckedNormal;
    TCheckState oldForFolder = TCheckState::csUncheckedNormal;
    helper.IsChecked(id, oldState, oldForFolder);
    helper.CheckFile(id, newState);
    if (id == -1) {
      aPathList.push_back(-1);
      return;
    }
    if (newState == oldState) {
      // Unchanged: the ancestors above keep their states; the path still
      // lists them all.
      CollectUpwards(helper, aPathList, id, visited);
      return;
    }
    aPathList.push_back(id);
    qint64 parent = -1;
    if (!helper.GetParentID(id, parent)) return;
    if (visited.contains(parent)) return;
    newState = ParentStateAfter(helper, newState, parent);
    id = parent;
  }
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
