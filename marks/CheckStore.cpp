#include "marks/CheckStore.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>

#include "marks/MarksSql.h"

namespace {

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
// aHelper answers the probes: the helper itself, or TFreshFolder.
template <typename TProbes>
TCheckState ParentStateAfter(TProbes& aHelper, TCheckState aChildState, qint64 aParent) {
  constexpr TCheckState checked = TCheckState::csCheckedNormal;
  constexpr TCheckState unchecked = TCheckState::csUncheckedNormal;
  constexpr TCheckState mixed = TCheckState::csMixedNormal;
  if (IsMixedState(aChildState)) return mixed;           // 1
  if (aHelper.HaveMixedChildren(aParent)) return mixed;  // 2
  const bool checkedChildren = aHelper.HaveCheckedChildren(aParent);
  const bool uncheckedChildren = aHelper.HaveUnCheckedChildren(aParent);
  if (checkedChildren && uncheckedChildren) return mixed;  // 3
  const bool folderChecked = aHelper.ParentFolderChecked(aParent);
  if (checkedChildren) {
    if (folderChecked) return checked;                               // 4
    return aHelper.HaveChildrenNotInTbl(aParent) ? mixed : checked;  // 5, 6
  }
  if (folderChecked) {
    if (!aHelper.HaveChildrenNotInTbl(aParent)) return unchecked;  // 8
    return uncheckedChildren ? mixed : checked;                    // 7, 10
  }
  return unchecked;  // 9
}

// The rows EnsureRows created, with each one's parent link and tick.
struct TFreshRow {
  qint64 parent = -1;
  bool inDrive = false;
  TCheckState tick = TCheckState::csUncheckedNormal;
  // Whether the walk up ended without meeting itself: rows on a cycle of
  // parent links lie below one another, which TFreshFolder does not know.
  bool outsideCycles = true;
};
using TFreshRows = std::unordered_map<qint64, TFreshRow>;

// The probes of ParentStateAfter on a folder whose row EnsureRows has just
// created: the only row below it is that of the child on the way up, just
// written in aChild (any other row's parent would have had a row already),
// so only the question about children without rows goes to the table.
struct TFreshFolder {
  TCheck_Helper& helper;
  TCheckState child;
  TCheckState tick;  // the folder's own, inherited
  bool HaveMixedChildren(qint64) const { return IsMixedState(child); }
  bool HaveCheckedChildren(qint64) const { return child == TCheckState::csCheckedNormal; }
  bool HaveUnCheckedChildren(qint64) const { return child == TCheckState::csUncheckedNormal; }
  bool ParentFolderChecked(qint64) const { return tick == TCheckState::csCheckedNormal; }
  bool HaveChildrenNotInTbl(qint64 aId) const { return helper.HaveChildrenNotInTbl(aId); }
};

// Gives aId and each ancestor it inherits its tick through a row in the tick
// it shows now (rows created top-down), and returns aId's tick; adds the rows
// it created to aFresh when there is one. Nothing changes for any item: a new
// row holds the value its children without rows inherited before, from
// further up.
TCheckState EnsureRows(TCheck_Helper& aHelper, qint64 aId, TFreshRows* aFresh = nullptr) {
  std::vector<std::pair<qint64, TFreshRow>> missing;
  TVisited visited;
  TCheckState inherited = TCheckState::csUncheckedNormal;
  bool cycle = true;  // unless the walk ends otherwise
  for (qint64 id = aId; visited.insert(id).second;) {
    TCheckState own = TCheckState::csUncheckedNormal;
    TCheckState forFolder = TCheckState::csUncheckedNormal;
    if (aHelper.IsChecked(id, own, forFolder)) {
      if (id == aId) return own;
      if (forFolder == TCheckState::csCheckedNormal) inherited = TCheckState::csCheckedNormal;
      cycle = false;
      break;
    }
    if (id == -1) {  // the root without a row: nothing to inherit, and it needs no row
      cycle = false;
      break;
    }
    TFreshRow row;
    row.inDrive = aHelper.GetParentID(id, row.parent);
    missing.emplace_back(id, row);
    id = row.parent;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    aHelper.InsertRow(it->first, inherited, it->second.parent);
    it->second.tick = inherited;
    it->second.outsideCycles = !cycle;
    if (aFresh) aFresh->insert_or_assign(it->first, it->second);
  }
  return inherited;
}

}  // namespace

bool ReadCheckState(TReportSession& aReport, TCheckState& aChSt, TCheckState& aChStFF, qint64 aId) {
  aChSt = TCheckState::csUncheckedNormal;
  aChStFF = TCheckState::csUncheckedNormal;
  return aReport.Checks().IsChecked(aId, aChSt, aChStFF);
}

namespace {
// Writes aId in aNewState (it had aOldState before) and then each ancestor in
// the state its children now give it, up to the first one that keeps its
// state, appending the path as PropagateCheck describes. Only aId cascades
// with aCascade: an ancestor written definite has every child in that state
// already, and so everything below them. An ID met before on the way ends
// the walk, so cyclic parent links cannot loop.
void WriteUpwards(TCheck_Helper& aHelper, TPathList& aPathList, qint64 aId, TCheckState aNewState,
                  TCheckState aOldState, bool aCascade, const TFreshRows& aFresh = {}) {
  TVisited visited;
  qint64 id = aId;
  TCheckState newState = aNewState;
  TCheckState oldState = aOldState;
  TCheckState oldForFolder = aOldState;
  bool hasRow = true;  // the item has one by now (EnsureRows), or gets it here
  for (;;) {
    visited.insert(id);
    const auto fresh = aFresh.find(id);
    const bool isFresh = fresh != aFresh.end() && fresh->second.outsideCycles;
    if (id == aId && aCascade)
      aHelper.CheckFile(id, newState);
    else if (id != aId && isFresh && newState != oldState)
      aHelper.UpdateRow(id, newState, oldState, oldForFolder);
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
    if (isFresh) {
      if (!fresh->second.inDrive) return;
      parent = fresh->second.parent;
    } else if (!aHelper.GetParentID(id, parent)) {
      return;
    }
    if (visited.contains(parent)) return;
    if (const auto freshParent = aFresh.find(parent);
        freshParent != aFresh.end() && freshParent->second.outsideCycles) {
      const TCheckState tick = freshParent->second.tick;
      TFreshFolder probes{aHelper, newState, tick};
      newState = ParentStateAfter(probes, newState, parent);
      oldState = oldForFolder = tick;
      hasRow = true;
    } else {
      newState = ParentStateAfter(aHelper, newState, parent);
      hasRow = aHelper.IsChecked(parent, oldState, oldForFolder);
    }
    id = parent;
  }
}
}  // namespace

TCheckState PropagateCheck(TReportSession& aReport, TCheckState aNewState, TPathList& aPathList, qint64 aId) {
  TCheck_Helper& helper = aReport.Checks();
  // The item's old tick is the one it shows, inherited or its own; from here
  // on it and every ancestor above it has a row.
  TReportSession::TTransaction tick(aReport);
  TFreshRows fresh;
  const TCheckState oldState = EnsureRows(helper, aId, &fresh);
  TPathList path;
  WriteUpwards(helper, path, aId, aNewState, oldState, true, fresh);
  tick.Commit();
  aPathList.insert(aPathList.end(), path.begin(), path.end());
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

bool ReadInheritedCheckState(TReportSession& aReport, TCheckState& aChSt, TCheckState& aChStFF, qint64 aId) {
  return readInherited(
      aChSt, aChStFF, aId, [&](qint64 aRowId) { return ReadStoredCheck(aReport, aRowId); },
      [&](qint64 aChildId) { return ReadParentID(aReport, aChildId); });
}

bool TInheritedCheckReader::Read(TCheckState& aChSt, TCheckState& aChStFF, qint64 aId) {
  const auto readRow = [this](qint64 aRowId) {
    auto found = fRows.find(aRowId);
    if (found == fRows.end()) found = fRows.emplace(aRowId, ReadStoredCheck(fReport, aRowId)).first;
    return found->second;
  };
  const auto readParent = [this](qint64 aChildId) {
    auto found = fParents.find(aChildId);
    if (found == fParents.end()) found = fParents.emplace(aChildId, ReadParentID(fReport, aChildId)).first;
    return found->second;
  };
  return readInherited(aChSt, aChStFF, aId, readRow, readParent);
}

namespace {
// IDs as one JSON array: the one parameter of a batch's statements.
QByteArray JsonIds(const std::vector<qint64>& aIds) {
  QByteArray json;
  json.reserve(qsizetype(aIds.size()) * 21 + 2);
  json += '[';
  char digits[24];
  for (size_t i = 0; i < aIds.size(); ++i) {
    if (i != 0) json += ',';
    const auto end = std::to_chars(digits, digits + sizeof digits, aIds[i]).ptr;
    json.append(digits, end - digits);
  }
  json += ']';
  return json;
}

// Parent links and stored ticks, each read once, for a batch's reads; every
// read happens before the batch writes anything.
class TAncestry {
public:
  TAncestry(TCheck_Helper& aHelper, size_t aItems) : fHelper(aHelper) { fParents.reserve(aItems); }

  // What the batch's one statement read about an item.
  void Know(qint64 aId, bool aInDrive, qint64 aParent) { fParents.emplace(aId, TLink{aInDrive, aParent}); }

  // The parent as GetParentID gives it (-1 and false without an entry).
  qint64 Parent(qint64 aId, bool* aInDrive = nullptr) {
    auto found = fParents.find(aId);
    if (found == fParents.end()) {
      TLink link;
      link.inDrive = fHelper.GetParentID(aId, link.parent);
      found = fParents.emplace(aId, link).first;
    }
    if (aInDrive) *aInDrive = found->second.inDrive;
    return found->second.parent;
  }

  // The tick an item without a row below aFolder shows: the checkForFolder of
  // the nearest row from aFolder up (checked when 1), else unchecked; a
  // cyclic chain without a row counts as none.
  TCheckState ShownBelow(qint64 aFolder) {
    std::vector<qint64> chain;
    TVisited onChain;
    TCheckState shown = TCheckState::csUncheckedNormal;
    for (qint64 id = aFolder;; id = Parent(id)) {
      if (auto known = fShownBelow.find(id); known != fShownBelow.end()) {
        shown = known->second;
        break;
      }
      if (!onChain.insert(id).second) break;
      chain.push_back(id);
      TCheckState own = TCheckState::csUncheckedNormal;
      TCheckState forFolder = TCheckState::csUncheckedNormal;
      if (fHelper.IsChecked(id, own, forFolder)) {
        if (forFolder == TCheckState::csCheckedNormal) shown = TCheckState::csCheckedNormal;
        break;
      }
      if (id == -1) break;
    }
    for (const qint64 id : chain) fShownBelow.emplace(id, shown);
    return shown;
  }

private:
  struct TLink {
    bool inDrive = false;
    qint64 parent = -1;
  };
  TCheck_Helper& fHelper;
  std::unordered_map<qint64, TLink> fParents;
  std::unordered_map<qint64, TCheckState> fShownBelow;
};

// Each ancestor of the items whose tick changed, recomputed once, every
// folder after all of its children; an ancestor none of whose children
// changed is left alone, as PropagateCheck leaves it. Returns whether the
// root was among them.
bool RecomputeAncestors(TCheck_Helper& aHelper, TAncestry& aTree, const std::vector<qint64>& aChanged,
                        TCheckState aNewState) {
  // The next step up as WriteUpwards takes it: none from the root or from a
  // folder without an entry.
  const auto next = [&](qint64 aId, qint64& aNext) {
    if (aId == -1) return false;
    bool inDrive = false;
    aNext = aTree.Parent(aId, &inDrive);
    return inDrive;
  };
  // Every ancestor with its height above the top: a folder lies higher than
  // each of its children, so the deepest come first. A cycle gets some order.
  std::unordered_map<qint64, qint64> depth;
  std::vector<qint64> path;
  TVisited onPath;
  for (const qint64 item : aChanged) {
    qint64 id = aTree.Parent(item);
    path.clear();
    onPath.clear();
    qint64 base = 0;
    for (;;) {
      if (auto known = depth.find(id); known != depth.end()) {
        base = known->second + 1;
        break;
      }
      if (!onPath.insert(id).second) break;
      path.push_back(id);
      qint64 up = -1;
      if (!next(id, up)) break;
      id = up;
    }
    for (auto it = path.rbegin(); it != path.rend(); ++it) depth.emplace(*it, base++);
  }
  std::vector<std::pair<qint64, qint64>> order;  // (depth, id), deepest first
  order.reserve(depth.size());
  for (const auto& [id, height] : depth) order.emplace_back(height, id);
  std::sort(order.begin(), order.end(), std::greater<>());

  struct TChildNews {
    bool changed = false;
    bool mixed = false;
  };
  std::unordered_map<qint64, TChildNews> news;
  for (const qint64 item : aChanged) news[aTree.Parent(item)].changed = true;
  bool rootReached = false;
  for (const auto& [height, id] : order) {
    (void)height;
    const TChildNews child = news[id];
    if (!child.changed) continue;
    TCheckState oldState = TCheckState::csUncheckedNormal;
    TCheckState oldForFolder = TCheckState::csUncheckedNormal;
    const bool hasRow = aHelper.IsChecked(id, oldState, oldForFolder);
    const TCheckState newState = ParentStateAfter(aHelper, child.mixed ? TCheckState::csMixedNormal : aNewState, id);
    if (newState != oldState || !hasRow) aHelper.WriteRow(id, newState);
    rootReached = rootReached || id == -1;
    qint64 up = -1;
    if (newState != oldState && next(id, up)) {
      TChildNews& parentNews = news[up];
      parentNews.changed = true;
      parentNews.mixed = parentNews.mixed || IsMixedState(newState);
    }
  }
  return rootReached;
}

}  // namespace

void PropagateChecks(TReportSession& aReport, TCheckState aNewState, const std::vector<qint64>& aIds,
                     std::vector<TStoredTick>& aStored) {
  TCheck_Helper& helper = aReport.Checks();
  if (aIds.empty()) return;
  TSQLiteConnection& db = aReport.DB();
  std::vector<TStoredTick> stored;
  stored.reserve(aIds.size());
  TReportSession::TTransaction batch(aReport);
  if (IsMixedState(aNewState)) {
    // Nothing ticks many items mixed; kept for completeness, one at a time.
    for (const qint64 id : aIds) {
      TStoredTick tick;
      tick.before = PropagateCheck(aReport, aNewState, tick.path, id);
      stored.push_back(std::move(tick));
    }
    batch.Commit();
    aStored.insert(aStored.end(), std::make_move_iterator(stored.begin()), std::make_move_iterator(stored.end()));
    return;
  }

  // The final rows do not depend on the order of the items: every tick only
  // widens what shows aNewState, so each ancestor moves one way, from its
  // tick through mixed to aNewState. So each step is taken for all items at
  // once, with the rows the one-by-one ticks would leave.
  TAncestry tree(helper, aIds.size());
  // 1. What each item shows before (all reads come before the first write).
  struct TBefore {
    bool hasRow = false;
    TCheckState state = TCheckState::csUncheckedNormal;
  };
  std::unordered_map<qint64, TBefore> shownBefore;
  shownBefore.reserve(aIds.size());
  std::vector<qint64> distinct, changed;
  {
    TSQLiteStatement items(db, MarksSql::BatchItems);
    items.BindUtf8(1, JsonIds(aIds));
    while (items.Step()) {
      const qint64 id = items.ColumnInt64(0);
      if (shownBefore.contains(id)) continue;  // a later row of the item, or the item again
      const bool inDrive = !items.ColumnIsNull(1);
      const qint64 parent = inDrive ? items.ColumnInt64(1) : -1;
      tree.Know(id, inDrive, parent);
      TBefore before;
      before.hasRow = items.ColumnInt64(2) != 0;
      before.state = before.hasRow ? IntToCheckState(items.ColumnInt64(3)) : tree.ShownBelow(parent);
      if (before.state != aNewState && inDrive && id != -1) changed.push_back(id);
      shownBefore.emplace(id, before);
      distinct.push_back(id);
    }
  }
  // 2. The rows: the ancestors' first, in the tick they show (an item above
  // another may get its row there), then the items'.
  TVisited parents;
  TFreshRows given;
  for (const qint64 id : distinct) {
    bool inDrive = false;
    const qint64 parent = tree.Parent(id, &inDrive);
    if (inDrive && parent != -1 && parents.insert(parent).second) EnsureRows(helper, parent, &given);
  }
  std::vector<qint64> withRows;
  std::map<qint64, std::vector<qint64>> withoutRows;  // by parent
  for (const qint64 id : distinct) {
    if (shownBefore.at(id).hasRow || given.contains(id))
      withRows.push_back(id);
    else
      withoutRows[tree.Parent(id)].push_back(id);
  }
  if (!withRows.empty()) {
    TSQLiteStatement update(db, MarksSql::BatchUpdate);
    update.BindUtf8(1, JsonIds(withRows));
    update.BindInt64(2, CheckStateToInt(aNewState));
    update.Run();
  }
  if (!withoutRows.empty()) {
    TSQLiteStatement insert(db, MarksSql::BatchInsert);
    for (const auto& [parent, children] : withoutRows) {
      insert.BindUtf8(1, JsonIds(children));
      insert.BindInt64(2, CheckStateToInt(aNewState));
      insert.BindInt64(3, parent);
      insert.Run();
      insert.Reset();
    }
  }
  // 3. Down from the items that have rows below them: only items that had
  // rows can (every row's parent has one), and the root, whose rows need
  // none.
  if (shownBefore.contains(-1) && !shownBefore.at(-1).hasRow && !given.contains(-1)) withRows.push_back(-1);
  if (!withRows.empty()) {
    std::vector<qint64> withRowsBelow;
    TSQLiteStatement below(db, MarksSql::BatchWithRowsBelow);
    below.BindUtf8(1, JsonIds(withRows));
    while (below.Step()) withRowsBelow.push_back(below.ColumnInt64(0));
    for (const qint64 id : withRowsBelow) helper.CheckChildrenAndItself(id, aNewState);
  }
  // 4. Up: the ancestors of the items that changed, also when the root was
  // among the items: folders that parent links keep apart from the top level
  // (a cycle) lie outside its cascade.
  const bool recomputedRoot = RecomputeAncestors(helper, tree, changed, aNewState);
  const bool rootReached = shownBefore.contains(-1) || recomputedRoot;
  batch.Commit();

  // What each item gave: its path (with -1 when the root was ticked or
  // recomputed), and its tick before, which is aNewState when an earlier item
  // of the batch covers it.
  TVisited earlier, longPath;
  earlier.reserve(aIds.size());
  for (const qint64 id : aIds) {
    TStoredTick tick;
    tick.path.reserve(4);
    tick.before = shownBefore.at(id).state;
    bool covered = earlier.contains(id) || earlier.contains(-1);
    bool reachedRoot = id == -1;
    tick.path.push_back(id);
    for (qint64 step = id; step != -1;) {
      bool inDrive = false;
      const qint64 up = tree.Parent(step, &inDrive);
      // No entry, or a cycle: the walk ends. Paths are short; a long one is
      // searched through a set.
      if (!inDrive) break;
      if (tick.path.size() < 64) {
        if (std::find(tick.path.begin(), tick.path.end(), up) != tick.path.end()) break;
      } else {
        if (longPath.empty()) longPath.insert(tick.path.begin(), tick.path.end());
        if (!longPath.insert(up).second) break;
      }
      if (up == -1) {
        reachedRoot = true;
        break;
      }
      covered = covered || earlier.contains(up);
      tick.path.push_back(up);
      step = up;
    }
    longPath.clear();
    if (covered) tick.before = aNewState;
    if (rootReached && reachedRoot && id != -1) tick.path.push_back(-1);
    earlier.insert(id);
    stored.push_back(std::move(tick));
  }
  aStored.insert(aStored.end(), std::make_move_iterator(stored.begin()), std::make_move_iterator(stored.end()));
}

TCheckState EnsureCheckRow(TReportSession& aReport, qint64 aId) { return EnsureRows(aReport.Checks(), aId); }

TCheckState ReadEffectiveCheck(TReportSession& aReport, qint64 aId) {
  TCheckState state = TCheckState::csUncheckedNormal;
  TCheckState forFolder = TCheckState::csUncheckedNormal;
  return ReadInheritedCheckState(aReport, state, forFolder, aId) ? state : TCheckState::csUncheckedNormal;
}

void CollectParentIDs(TReportSession& aReport, TPathList& aPathList, qint64 aId) {
  TVisited visited{aId};
  CollectUpwards(aReport.Checks(), aPathList, aId, visited);
}

qint64 ReadParentID(TReportSession& aReport, qint64 aId) { return aReport.Checks().GetParentID(aId); }

TStoredCheck ReadStoredCheck(TReportSession& aReport, qint64 aId) {
  TStoredCheck result;
  result.found = ReadCheckState(aReport, result.chSt, result.chStFF, aId);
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

int MendStoredChecks(TReportSession& aReport) {
  TSQLiteConnection& db = aReport.DB();
  if (!Found(db, MarksSql::AnyMark)) return 0;
  TCheck_Helper& helper = aReport.Checks();
  // All of the mending or none of it; a report that needs none is not written.
  TReportSession::TTransaction mending(aReport, TReportSession::TTransaction::TLock::Deferred);
  int written = 0;
  // Odd values are written as they read, so that the rules below see 0, 1 or 2.
  std::vector<std::pair<qint64, qint64>> odd;
  {
    TSQLiteStatement rows(db, MarksSql::OddCheckedRows);
    while (rows.Step()) odd.emplace_back(rows.ColumnInt64(0), CheckStateToInt(IntToCheckState(rows.ColumnInt64(1))));
  }
  for (const auto& [rowId, value] : odd) {
    TSQLiteStatement update(db, MarksSql::SetCheckedOfRow);
    update.BindInt64(1, value);
    update.BindInt64(2, rowId);
    update.Run();
    ++written;
  }
  // Rule 1.
  if (Found(db, MarksSql::AnyForFolderMismatch)) {
    db.Exec(MarksSql::ForFolderFollowsChecked);
    written += sqlite3_changes(db.Handle());
  }
  // Rule 2.
  std::vector<qint64> ids;
  {
    TSQLiteStatement parents(db, MarksSql::ParentsWithoutRows);
    while (parents.Step()) ids.push_back(parents.ColumnInt64(0));
  }
  for (const qint64 id : ids) {
    const qint64 before = sqlite3_total_changes64(db.Handle());
    EnsureRows(helper, id);
    written += int(sqlite3_total_changes64(db.Handle()) - before);
  }
  // A mixed row under a definite one: its untouched children show the
  // parent's tick again.
  if (Found(db, MarksSql::AnyMixedUnderDefinite)) {
    db.Exec(MarksSql::MixedTakesParentsTick);
    written += sqlite3_changes(db.Handle());
  }
  // Rule 3, after the others: each folder takes the state its children give
  // it, and its ancestors follow. Nothing is cascaded, so no file changes;
  // the order does not matter, as a folder mended later carries its change
  // upwards again.
  ids.clear();
  {
    TSQLiteStatement folders(db, MarksSql::FoldersAgainstTheirChildren);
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
    const qint64 before = sqlite3_total_changes64(db.Handle());
    TPathList path;
    WriteUpwards(helper, path, id, fromChildren, stored, false);
    written += int(sqlite3_total_changes64(db.Handle()) - before);
  }
  mending.Commit();
  return written;
}
