#include "tests/marks/TickRuleCheck.h"

#include <QStringList>
#include <set>
#include <sstream>

#include "cli/TFolderCheckStates.h"
#include "marks/CheckStore.h"
#include "report/TSQLiteDatabase.h"

namespace {
using S = TCheckState;
constexpr S kUn = S::csUncheckedNormal;
constexpr S kCh = S::csCheckedNormal;
constexpr S kMix = S::csMixedNormal;

struct TRow {
  qint64 checked, checkForFolder;
};

std::map<qint64, TRow> ReadRows(TSQLiteConnection& aDB) {
  std::map<qint64, TRow> rows;
  TSQLiteStatement all = aDB.Prepare("SELECT fileID, checked, checkForFolder FROM check_and_comment_map;");
  while (all.Step()) rows[all.ColumnInt64(0)] = TRow{all.ColumnInt64(1), all.ColumnInt64(2)};
  return rows;
}
}  // namespace

const char* TickName(TCheckState aState) { return aState == kCh ? "checked" : aState == kMix ? "mixed" : "unchecked"; }

TDrive::TDrive(std::vector<TReportRow> aRows) : rows(std::move(aRows)) {
  folders.push_back(-1);
  for (const TReportRow& r : rows) {
    parent[r.id] = r.parent;
    children[r.parent].push_back(r.id);
    items.push_back(r.id);
    if (r.isFolder) folders.push_back(r.id);
  }
}

qint64 TDrive::ParentOf(qint64 aId) const {
  const auto up = parent.find(aId);
  return up == parent.end() ? -1 : up->second;
}

bool TDrive::IsBelow(qint64 aItem, qint64 aAncestor) const {
  std::set<qint64> seen;
  for (qint64 id = aItem; seen.insert(id).second; id = ParentOf(id)) {
    if (id == aAncestor) return true;
    if (id == -1) return false;
  }
  return false;  // a cyclic chain that never meets aAncestor
}

QString TDrive::PathOf(qint64 aId) const {
  QStringList names;
  std::set<qint64> seen;
  for (qint64 id = aId; id != -1 && seen.insert(id).second; id = ParentOf(id))
    for (const TReportRow& r : rows)
      if (r.id == id) names.prepend(r.name);
  return names.join('/');
}

TDrive RandomDrive(std::mt19937& aRandom) {
  const int count = std::uniform_int_distribution<int>(6, 40)(aRandom);
  std::vector<TReportRow> rows;
  std::vector<qint64> folders{-1};
  for (qint64 id = 1; id <= count; ++id) {
    const size_t last = folders.size() - 1;
    const qint64 up = folders[std::uniform_int_distribution<size_t>(last > 3 ? last - 3 : 0, last)(aRandom)];
    const bool isFolder = id == 1 || std::bernoulli_distribution(0.35)(aRandom);
    TReportRow row;
    row.id = id;
    row.parent = up;
    row.isFolder = isFolder;
    row.name = QStringLiteral("n%1").arg(id);
    rows.push_back(row);
    if (isFolder) folders.push_back(id);
  }
  return TDrive(std::move(rows));
}

std::map<qint64, TCheckState> EffectiveTicks(TSQLiteConnection& aDB, const TDrive& aDrive) {
  const std::map<qint64, TRow> rows = ReadRows(aDB);
  auto tickOf = [&](qint64 aId) {
    if (auto own = rows.find(aId); own != rows.end()) return IntToCheckState(own->second.checked);
    // Up to the nearest ancestor with a row; a cyclic chain without one
    // counts as none.
    std::set<qint64> seen{aId};
    for (qint64 id = aDrive.ParentOf(aId); seen.insert(id).second; id = aDrive.ParentOf(id)) {
      if (auto row = rows.find(id); row != rows.end()) return row->second.checkForFolder == 1 ? kCh : kUn;
      if (id == -1) break;
    }
    return kUn;
  };
  std::map<qint64, TCheckState> ticks;
  ticks[-1] = tickOf(-1);
  for (const qint64 id : aDrive.items) ticks[id] = tickOf(id);
  return ticks;
}

std::optional<std::string> TickProblem(TReportSession& aReport, const TDrive& aDrive,
                                       const std::map<qint64, TCheckState>& aTicks) {
  std::ostringstream out;
  const std::map<qint64, TRow> rows = ReadRows(aReport.DB());
  for (const auto& [id, row] : rows) {
    if ((row.checked == 0 || row.checked == 1) && row.checkForFolder != row.checked)
      out << "row " << id << " has checked " << row.checked << " but checkForFolder " << row.checkForFolder;
    else if (id != -1 && aDrive.parent.contains(id) && aDrive.ParentOf(id) != -1 && !rows.contains(aDrive.ParentOf(id)))
      out << "row " << id << " has no row above it";
    if (!out.str().empty()) return out.str();
  }
  for (const qint64 folder : aDrive.folders) {
    const auto children = aDrive.children.find(folder);
    if (children == aDrive.children.end()) continue;
    std::set<S> seen;
    for (const qint64 child : children->second) seen.insert(aTicks.at(child));
    const S tick = aTicks.at(folder);
    const bool differ = seen.size() > 1 || seen.contains(kMix);
    if (tick == kMix ? !differ : (seen.size() != 1 || *seen.begin() != tick)) {
      out << "folder " << folder << " is " << TickName(tick) << " but its children are";
      for (const qint64 child : children->second) out << " " << child << ":" << TickName(aTicks.at(child));
      return out.str();
    }
  }
  // The search pages, the command line's listing and the loaders' display rule.
  TInheritedCheckReader pageReader(aReport);
  for (const auto& [id, tick] : aTicks) {
    S state = kUn, forFolder = kUn;
    const S page = pageReader.Read(state, forFolder, id) ? state : kUn;
    const S search = ReadEffectiveCheck(aReport, id);
    if (page != tick || search != tick) {
      out << "item " << id << " is " << TickName(tick) << " but a search page shows " << TickName(page) << " and "
          << TickName(search);
      return out.str();
    }
  }
  for (const qint64 folder : aDrive.folders) {
    const TFolderCheckStates listing(aReport, folder);
    if (folder != -1 && listing.FolderState() != aTicks.at(folder)) {
      out << "the listing shows folder " << folder << " " << TickName(listing.FolderState());
      return out.str();
    }
    if (auto children = aDrive.children.find(folder); children != aDrive.children.end())
      for (const qint64 child : children->second)
        if (listing.ChildState(child) != aTicks.at(child)) {
          out << "the listing of " << folder << " shows " << child << " " << TickName(listing.ChildState(child))
              << ", not " << TickName(aTicks.at(child));
          return out.str();
        }
  }
  return std::nullopt;
}

std::optional<std::string> TickChangeProblem(const TDrive& aDrive, const std::vector<qint64>& aTicked,
                                             TCheckState aState, const std::map<qint64, TCheckState>& aBefore,
                                             const std::map<qint64, TCheckState>& aAfter) {
  for (const auto& [id, before] : aBefore) {
    bool below = false, above = false;
    for (const qint64 ticked : aTicked) {
      below = below || aDrive.IsBelow(id, ticked);
      above = above || aDrive.IsBelow(ticked, id);
    }
    const TCheckState expected = below ? aState : before;
    const auto after = aAfter.find(id);
    if (after == aAfter.end()) return "item " + std::to_string(id) + " shows nothing";
    if (!above && after->second != expected)
      return "item " + std::to_string(id) + " shows " + TickName(after->second) + ", not " + TickName(expected);
  }
  return std::nullopt;
}
