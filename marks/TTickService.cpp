#include "marks/TTickService.h"

#include "marks/CheckStore.h"
#include "marks/TReportSession.h"

const TCheckState* TTickChange::Known(qint64 aId) const {
  if (ticked.contains(aId)) return &state;
  const auto folder = folders.find(aId);
  return folder != folders.end() ? &folder->second : nullptr;
}

TTickChange TTickService::Tick(qint64 aId, TCheckState aNewState) {
  TTickChange change;
  change.state = aNewState;
  TPathList path;
  PropagateCheck(fReport, aNewState, path, aId);
  change.ticked.insert(aId);
  ReadFolders(path, change);
  return change;
}

TTickChange TTickService::TickMany(const std::vector<qint64>& aIds, TCheckState aNewState) {
  TTickChange change;
  change.state = aNewState;
  std::vector<TStoredTick> stored;
  PropagateChecks(fReport, aNewState, aIds, stored);
  change.ticked.insert(aIds.begin(), aIds.end());
  for (const TStoredTick& item : stored) ReadFolders(item.path, change);
  // An item of the batch may lie above another: it was ticked, not recomputed.
  for (const qint64 id : aIds) change.folders.erase(id);
  return change;
}

TCheckState TTickService::EffectiveTick(qint64 aId) { return ReadEffectiveCheck(fReport, aId); }

void TTickService::ReadFolders(const std::vector<qint64>& aPath, TTickChange& aChange) {
  TCheck_Helper& rows = fReport.Checks();
  // Every ancestor of a ticked item has a row by now; the drive (-1) may not.
  for (size_t i = 1; i < aPath.size(); ++i) {
    const qint64 id = aPath[i];
    if (aChange.folders.contains(id)) continue;
    TCheckState state = TCheckState::csUncheckedNormal;
    TCheckState forFolder = TCheckState::csUncheckedNormal;
    rows.IsChecked(id, state, forFolder);
    aChange.folders.emplace(id, state);
  }
  // The drive's box follows its top level whether or not the walk got there.
  if (!aChange.folders.contains(-1)) {
    TCheckState state = TCheckState::csUncheckedNormal;
    TCheckState forFolder = TCheckState::csUncheckedNormal;
    rows.IsChecked(-1, state, forFolder);
    aChange.folders.emplace(-1, state);
  }
}

TTickService::TChildTicks::TChildTicks(TReportSession& aReport, qint64 aFolder, TCheckState aFolderTick)
    : fRows(aReport.DB(), aFolder, false) {
  TStoredCheck folder;
  folder.found = aReport.Checks().IsChecked(aFolder, folder.chSt, folder.chStFF);
  fInherited = InitialChildState(aFolderTick, folder);
}

TCheckState TTickService::TChildTicks::Of(qint64 aId) const {
  const TStoredCheck own = fRows.Stored(aId);
  return ChildStateWithOwnRow(fInherited, own.found, own.chSt);
}

TCheckState TTickService::TManyReader::Of(qint64 aId) {
  TCheckState state = TCheckState::csUncheckedNormal;
  TCheckState forFolder = TCheckState::csUncheckedNormal;
  return fReader.Read(state, forFolder, aId) ? state : TCheckState::csUncheckedNormal;
}
