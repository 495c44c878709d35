#pragma once

#include <QtGlobal>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/TCheckState.h"
#include "tools/TReportWriter.h"

class TReportSession;
class TSQLiteConnection;

// A brute-force reading of the tick rule for tests and the tick fuzz target:
// every item's effective tick from the rows of check_and_comment_map, and the
// rules the table keeps (see marks/CheckStore.h), checked against what every
// reader shows. Parent links may form cycles, as in damaged reports.

const char* TickName(TCheckState aState);

// A drive and its links.
struct TDrive {
  std::vector<TReportRow> rows;
  std::map<qint64, qint64> parent;
  std::map<qint64, std::vector<qint64>> children;  // -1 for the top level
  std::vector<qint64> items;                       // every item, -1 excluded
  std::vector<qint64> folders;                     // -1 first

  explicit TDrive(std::vector<TReportRow> aRows);
  // The item's parent; -1 for an item the drive does not hold.
  qint64 ParentOf(qint64 aId) const;
  // Whether aItem is aAncestor or lies below it (-1: reaches the top level;
  // an item on a cycle lies below every item of the cycle).
  bool IsBelow(qint64 aItem, qint64 aAncestor) const;
  // The names from the top level down to aId, joined by "/" (empty for -1).
  QString PathOf(qint64 aId) const;
};

// A random drive: items 1..n named "n<id>", each in an earlier folder or at
// the top level; mostly in recent folders, which makes deep chains.
TDrive RandomDrive(std::mt19937& aRandom);

// Every item's effective tick (the root -1 included), read from the rows.
// A cyclic chain without a row counts as no ancestor with a row.
std::map<qint64, TCheckState> EffectiveTicks(TSQLiteConnection& aDB, const TDrive& aDrive);

// The first broken rule of the table or the first reader (search pages, the
// command line's listing) that shows something else than aTicks; none when
// all agree.
std::optional<std::string> TickProblem(TReportSession& aReport, const TDrive& aDrive,
                                       const std::map<qint64, TCheckState>& aTicks);

// What a tick of aTicked (one after the other, each to aState) may change
// between aBefore and aAfter: every item below one of them shows aState, and
// every other item that is not above one of them (the ancestors follow their
// children) shows what it showed before. The first item that does not; none
// when all do.
std::optional<std::string> TickChangeProblem(const TDrive& aDrive, const std::vector<qint64>& aTicked,
                                             TCheckState aState, const std::map<qint64, TCheckState>& aBefore,
                                             const std::map<qint64, TCheckState>& aAfter);
