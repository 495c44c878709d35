#include "tests/marks/TickRuleCheck.h"

#include <set>
#include <sstream>

#include "cli/TFolderCheckStates.h"
#include "marks/CheckStore.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/TestSupport.h"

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

const char* TickName(TCheckState aState) {
  return aState == kCh ? "checked" : aState == kMix ? "mixed" : "unchecked";
}

TDrive::TDrive(std::vector<TReportRow> aRows) : rows(std::move(aRows)) {
  folders.push_back(-1);
  for (const TReportRow& r : rows) {
    parent[r.id] = r.parent;
    children[r.parent].push_back(r.id);
    items.push_back(r.id);
    if (r.isFolder) folders.push_back(r.id);
  }
}

bool TDrive::IsBelow(qint64 aItem, qint64 aAncestor) const {
  for (qint64 id = aItem;; id = parent.at(id)) {
    if (id == aAncestor) return true;
    if (id == -1) return false;
  }
}

QString TDrive::PathOf(qint64 aId) const {
  QStringList names;
  for (qint64 id = aId; id != -1; id = parent.at(id))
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
    const QString name = QStringLiteral("n%1").arg(id);
    rows.push_back(isFolder ? Folder(id, up, name) : File(id, up, name));
    if (isFolder) folders.push_back(id);
  }
  return TDrive(std::move(rows));
}

std::map<qint64, TCheckState> EffectiveTicks(TSQLiteConnection& aDB, const TDrive& aDrive) {
  const std::map<qint64, TRow> rows = ReadRows(aDB);
  auto tickOf = [&](qint64 aId) {
    if (auto own = rows.find(aId); own != rows.end()) return IntToCheckState(own->second.checked);
    for (qint64 id = aId; id != -1;) {
      id = aDrive.parent.at(id);
      if (auto row = rows.find(id); row != rows.end()) return row->second.checkForFolder == 1 ? kCh : kUn;
    }
    return kUn;
  };
  std::map<qint64, TCheckState> ticks;
  ticks[-1] = tickOf(-1);
  for (const qint64 id : aDrive.items) ticks[id] = tickOf(id);
  return ticks;
}

std::optional<std::string> TickProblem(TSQLiteConnection& aDB, const TDrive& aDrive,
                                       const std::map<qint64, TCheckState>& aTicks) {
  std::ostringstream out;
  const std::map<qint64, TRow> rows = ReadRows(aDB);
  for (const auto& [id, row] : rows) {
    if ((row.checked == 0 || row.checked == 1) && row.checkForFolder != row.checked)
      out << "row " << id << " has checked " << row.checked << " but checkForFolder " << row.checkForFolder;
    else if (id != -1 && aDrive.parent.contains(id) && aDrive.parent.at(id) != -1 &&
             !rows.contains(aDrive.parent.at(id)))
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
  TInheritedCheckReader pageReader(aDB);
  for (const auto& [id, tick] : aTicks) {
    S state = kUn, forFolder = kUn;
    const S page = pageReader.Read(state, forFolder, id) ? state : kUn;
    const S search = ReadEffectiveCheck(aDB, id);
    if (page != tick || search != tick) {
      out << "item " << id << " is " << TickName(tick) << " but a search page shows " << TickName(page) << " and "
          << TickName(search);
      return out.str();
    }
  }
  for (const qint64 folder : aDrive.folders) {
    const TFolderCheckStates listing(aDB, folder);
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
