#include "marks/TCheck_Helper.h"

#include <unordered_set>
#include <vector>

#include "marks/MarksSql.h"

namespace {
// Resets a shared statement when the scope ends, also after an error, so that
// it holds no cursor between calls.
class TResetOnExit {
public:
  explicit TResetOnExit(TSQLiteStatement& aStatement) : fStatement(aStatement) {}
  ~TResetOnExit() { fStatement.Reset(); }
  TResetOnExit(const TResetOnExit&) = delete;
  TResetOnExit& operator=(const TResetOnExit&) = delete;

private:
  TSQLiteStatement& fStatement;
};
}  // namespace

TCheck_Helper::TCheck_Helper(TSQLiteConnection& aDB)
    : fDB(aDB),
      fHandle(aDB.Handle()),
      fRes_GetChecks(aDB, MarksSql::query_GetChecks),
      fRes_unCh(aDB, MarksSql::query_unCh),
      fRes_Ch(aDB, MarksSql::query_Ch),
      fRes_chFF(aDB, MarksSql::query_chFF),
      fRes_notInTbl(aDB, MarksSql::query_notInTbl),
      fRes_Mix(aDB, MarksSql::query_Mix),
      fRes_Update(aDB, MarksSql::query_Update),
      fRes_Insert(aDB, MarksSql::query_Insert),
      fRes_GetParId(aDB, MarksSql::query_GetParID) {}

TCheck_Helper::~TCheck_Helper() = default;

bool TCheck_Helper::LookupOnce(qint64 aId, TCheckState& aChSt, TCheckState& aChStFF) {
  aChSt = TCheckState::csUncheckedNormal;
  aChStFF = TCheckState::csUncheckedNormal;
  TResetOnExit reset(fRes_GetChecks);
  fRes_GetChecks.Reset();
  fRes_GetChecks.BindInt64(1, aId);
  if (!fRes_GetChecks.Step()) return false;
  aChSt = IntToCheckState(fRes_GetChecks.ColumnInt64(0));
  aChStFF = IntToCheckState(fRes_GetChecks.ColumnInt64(1));
  return true;
}

bool TCheck_Helper::IsChecked(qint64 aId, TCheckState& aChSt, TCheckState& aChStFF) {
  for (int attempt = 0;; ++attempt) {
    try {
      return LookupOnce(aId, aChSt, aChStFF);
    } catch (const ESQLiteError&) {
      aChSt = TCheckState::csUncheckedNormal;
      aChStFF = TCheckState::csUncheckedNormal;
      if (attempt >= MaxReadRepeats) throw;
    }
  }
}

void TCheck_Helper::CheckFile(qint64 aId, TCheckState aChecked) {
  WriteRow(aId, aChecked);
  if (!IsMixedState(aChecked)) CheckChildrenAndItself(aId, aChecked);
}

void TCheck_Helper::WriteRow(qint64 aId, TCheckState aChecked) {
  TCheckState found = TCheckState::csUncheckedNormal;
  TCheckState foundForFolder = TCheckState::csUncheckedNormal;
  if (IsChecked(aId, found, foundForFolder)) {
    UpdateRow(aId, aChecked, found, foundForFolder);
  } else {
    qint64 parent = -1;
    GetParentID(aId, parent);
    InsertRow(aId, aChecked, parent);
  }
}

void TCheck_Helper::UpdateRow(qint64 aId, TCheckState aChecked, TCheckState aOld, TCheckState aOldForFolder) {
  // A mixed item remembers how it was ticked as a whole before: its previous
  // definite state, or, when it was mixed already, what it remembered then.
  const int value = CheckStateToInt(aChecked);
  const int previous = CheckStateToInt(aOld);
  const int forFolder = !IsMixedState(aChecked) ? value : (previous == 2 ? CheckStateToInt(aOldForFolder) : previous);
  TResetOnExit reset(fRes_Update);
  fRes_Update.BindInt64(1, value);
  fRes_Update.BindInt64(2, forFolder);
  fRes_Update.BindInt64(3, aId);
  fRes_Update.Run();
}

void TCheck_Helper::InsertRow(qint64 aId, TCheckState aChecked, qint64 aParent) {
  // A new mixed row has no earlier tick to remember: unchecked.
  const int value = CheckStateToInt(aChecked);
  TResetOnExit reset(fRes_Insert);
  fRes_Insert.BindInt64(1, aId);
  fRes_Insert.BindInt64(2, value);
  fRes_Insert.BindInt64(3, IsMixedState(aChecked) ? 0 : value);
  fRes_Insert.BindInt64(4, aParent);
  fRes_Insert.Run();
}

void TCheck_Helper::CheckChildrenAndItself(qint64 aIdParent, TCheckState aChSt) {
  // Iterative, with every row visited once: a damaged report whose rows form
  // a cycle ends, and a deep one cannot overflow the stack. A row without rows
  // below it is not visited at all: its update would change nothing and it
  // has no children to walk, so a folder of many files costs one update and
  // one walk query instead of two statements per file. Rows that hold the
  // value already are not written again.
  if (!fCascadeUpdate) {
    fCascadeUpdate = std::make_unique<TSQLiteStatement>(fDB, MarksSql::CascadeUpdate);
    fCascadeChildren = std::make_unique<TSQLiteStatement>(fDB, MarksSql::ChildrenWithRows);
  }
  TSQLiteStatement& update = *fCascadeUpdate;
  TSQLiteStatement& children = *fCascadeChildren;
  TResetOnExit resetUpdate(update);
  const qint64 value = CheckStateToInt(aChSt);
  std::unordered_set<qint64> visited{aIdParent};
  std::vector<qint64> pending{aIdParent};
  std::vector<qint64> found;
  while (!pending.empty()) {
    const qint64 folder = pending.back();
    pending.pop_back();
    update.BindInt64(1, value);
    update.BindInt64(2, folder);
    update.Run();
    update.Reset();

    // The children are read completely before the next update runs.
    found.clear();
    {
      TResetOnExit reset(children);
      children.BindInt64(1, folder);
      while (children.Step()) found.push_back(children.ColumnInt64(0));
    }
    for (auto it = found.rbegin(); it != found.rend(); ++it)
      if (visited.insert(*it).second) pending.push_back(*it);
  }
}

bool TCheck_Helper::Probe(TSQLiteStatement& aStatement, qint64 aIdParent) {
  TResetOnExit reset(aStatement);
  aStatement.Reset();
  aStatement.BindInt64(1, aIdParent);
  return aStatement.Step();
}

bool TCheck_Helper::HaveCheckedChildren(qint64 aIdParent) { return Probe(fRes_Ch, aIdParent); }

bool TCheck_Helper::HaveUnCheckedChildren(qint64 aIdParent) { return Probe(fRes_unCh, aIdParent); }

bool TCheck_Helper::HaveMixedChildren(qint64 aIdParent) { return Probe(fRes_Mix, aIdParent); }

bool TCheck_Helper::HaveChildrenNotInTbl(qint64 aIdParent) { return Probe(fRes_notInTbl, aIdParent); }

bool TCheck_Helper::ParentFolderChecked(qint64 aIdParent) {
  TResetOnExit reset(fRes_chFF);
  fRes_chFF.Reset();
  fRes_chFF.BindInt64(1, aIdParent);
  return fRes_chFF.Step() && fRes_chFF.ColumnInt64(0) == 1;
}

bool TCheck_Helper::GetParentID(qint64 aId, qint64& aParentID) {
  aParentID = -1;
  TResetOnExit reset(fRes_GetParId);
  fRes_GetParId.Reset();
  fRes_GetParId.BindInt64(1, aId);
  if (!fRes_GetParId.Step()) return false;
  aParentID = fRes_GetParId.ColumnInt64(0);
  return true;
}

qint64 TCheck_Helper::GetParentID(qint64 aId) {
  qint64 parent = -1;
  GetParentID(aId, parent);
  return parent;
}
