#pragma once

#include <QtGlobal>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/TCheckState.h"
#include "tools/TReportWriter.h"

class TSQLiteConnection;

// A brute-force reading of the tick rule for tests: every item's effective
// tick from the rows of check_and_comment_map, and the rules the table keeps
// (see marks/CheckStore.h), checked against what every reader shows.

const char* TickName(TCheckState aState);

// A drive and its links.
struct TDrive {
  std::vector<TReportRow> rows;
  std::map<qint64, qint64> parent;
  std::map<qint64, std::vector<qint64>> children;  // -1 for the top level
  std::vector<qint64> items;                       // every item, -1 excluded
  std::vector<qint64> folders;                     // -1 first

  explicit TDrive(std::vector<TReportRow> aRows);
  // Whether aItem is aAncestor or lies below it.
  bool IsBelow(qint64 aItem, qint64 aAncestor) const;
  // The names from the top level down to aId, joined by "/" (empty for -1).
  QString PathOf(qint64 aId) const;
};

// A random drive: items 1..n named "n<id>", each in an earlier folder or at
// the top level; mostly in recent folders, which makes deep chains.
TDrive RandomDrive(std::mt19937& aRandom);

// Every item's effective tick (the root -1 included), read from the rows.
std::map<qint64, TCheckState> EffectiveTicks(TSQLiteConnection& aDB, const TDrive& aDrive);

// The first broken rule of the table or the first reader (search pages, the
// command line's listing) that shows something else than aTicks; none when
// all agree.
std::optional<std::string> TickProblem(TSQLiteConnection& aDB, const TDrive& aDrive,
                                       const std::map<qint64, TCheckState>& aTicks);
