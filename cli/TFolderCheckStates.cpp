#include "cli/TFolderCheckStates.h"

#include "browse/TDirectoryList.h"
#include "marks/CheckStore.h"

TFolderCheckStates::TFolderCheckStates(TReportSession& aReport, qint64 aFolderId) : fReport(aReport) {
  // The path from the folder up to its top-level ancestor, then walked down.
  TPathList path;
  CollectParentIDs(fReport, path, aFolderId);
  // A cyclic chain (a damaged report) never reaches the top level: the root's
  // row is not above it, and the walk starts with no row above.
  const bool reachesTop = path.empty() || ReadParentID(fReport, path.back()) == RootEntryID;
  TStoredCheck parentRow = reachesTop ? ReadStoredCheck(fReport, RootEntryID) : TStoredCheck{};
  TCheckState state = parentRow.found ? parentRow.chSt : TCheckState::csUncheckedNormal;
  for (auto id = path.rbegin(); id != path.rend(); ++id) {
    const TStoredCheck own = ReadStoredCheck(fReport, *id);
    state = ChildStateWithOwnRow(InitialChildState(state, parentRow), own.found, own.chSt);
    parentRow = own;
  }
  fFolderState = state;
  fInitialChildState = InitialChildState(state, parentRow);
}

TCheckState TFolderCheckStates::ChildState(qint64 aChildId) const {
  const TStoredCheck own = ReadStoredCheck(fReport, aChildId);
  return ChildStateWithOwnRow(fInitialChildState, own.found, own.chSt);
}
