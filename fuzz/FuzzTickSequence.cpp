// Ticks, comments and folder loads on arbitrary small drives, damaged ones
// with cyclic parent links included: after every step the table keeps the
// tick rules (marks/CheckStore.h) as the brute-force reading of
// tests/marks/TickRuleCheck sees them, a tick changes only what lies below the
// ticked items (and their ancestors, which follow), every other step changes
// no tick, and nothing loops for ever (the fuzzer's timeout).
#include <unistd.h>

#include <QFile>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/TCheckState.h"
#include "fuzz/FuzzSupport.h"
#include "marks/CheckStore.h"
#include "marks/CommentStore.h"
#include "marks/TFolderMarks.h"
#include "report/ReportPreparer.h"
#include "report/TSQLiteDatabase.h"
#include "tests/marks/TickRuleCheck.h"
#include "tools/TReportWriter.h"

namespace {
using S = TCheckState;
constexpr int kMaxItems = 14;
constexpr int kMaxSteps = 16;

const QString& workFile() {
  static const QString path = FuzzWorkFolder() + QStringLiteral("/kestrel-fuzz-report-%1-ticks.db").arg(getpid());
  return path;
}

// The drive: items 1..n, each a folder or a file whose parent is the top
// level or any item (itself included), so chains, cycles and files with
// children all come up.
TDrive readDrive(TFuzzInput& aInput) {
  const int count = int(aInput.InRange(1, kMaxItems));
  std::vector<TReportRow> rows;
  for (qint64 id = 1; id <= count; ++id) {
    TReportRow row;
    row.id = id;
    const uint8_t kind = aInput.Byte();
    row.isFolder = kind % 4 != 0;
    row.isDeleted = kind & 0x10;
    const qint64 up = aInput.InRange(0, count);
    row.parent = up == 0 ? -1 : up;
    row.name = QStringLiteral("n%1").arg(id);
    rows.push_back(row);
  }
  return TDrive(std::move(rows));
}

qint64 readItem(TFuzzInput& aInput, const TDrive& aDrive) {
  const qint64 at = aInput.InRange(0, qint64(aDrive.items.size()));
  return at == 0 ? -1 : aDrive.items[size_t(at - 1)];
}

S readState(TFuzzInput& aInput) { return aInput.Bool() ? S::csCheckedNormal : S::csUncheckedNormal; }

std::string list(const std::vector<qint64>& aIds) {
  std::string text;
  for (const qint64 id : aIds) text += " " + std::to_string(id);
  return text;
}

// A path list: the item, then each next one the parent of the one before;
// no item twice.
std::optional<std::string> pathProblem(const TDrive& aDrive, const TPathList& aPath, qint64 aId) {
  if (aPath.empty() || aPath.front() != aId) return "the path list does not start with the item:" + list(aPath);
  for (size_t i = 1; i < aPath.size(); ++i) {
    if (aPath[i] != aDrive.ParentOf(aPath[i - 1])) return "the path list skips a parent:" + list(aPath);
    for (size_t j = 0; j < i; ++j)
      if (aPath[j] == aPath[i]) return "the path list holds an item twice:" + list(aPath);
  }
  return std::nullopt;
}

// What a folder's load shows for its children (the loaders' display rule
// with the folder's marks read in one query), against the effective ticks.
std::optional<std::string> loadProblem(TReportSession& aReport, const TDrive& aDrive, qint64 aFolder,
                                       const std::map<qint64, S>& aTicks) {
  const TStoredCheck folderRow = ReadStoredCheck(aReport, aFolder);
  const S initial = InitialChildState(aTicks.at(aFolder), folderRow);
  const TFolderMarks marks(aReport.DB(), aFolder, true);
  const auto children = aDrive.children.find(aFolder);
  if (children == aDrive.children.end()) return std::nullopt;
  for (const qint64 child : children->second) {
    const TStoredCheck own = marks.Stored(child);
    const TStoredCheck single = ReadStoredCheck(aReport, child);
    if (own.found != single.found || (own.found && own.chSt != single.chSt))
      return "the load of " + std::to_string(aFolder) + " reads another row for " + std::to_string(child);
    const S shown = ChildStateWithOwnRow(initial, own.found, own.chSt);
    if (shown != aTicks.at(child))
      return "the load of " + std::to_string(aFolder) + " shows " + std::to_string(child) + " " + TickName(shown) +
             ", not " + TickName(aTicks.at(child));
  }
  return std::nullopt;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  TFuzzInput input(aData, aSize);
  const TDrive drive = readDrive(input);
  const QString& path = workFile();
  {
    TReportWriter writer(path);
    for (const TReportRow& row : drive.rows) writer.AddEntry(row);
    writer.Finish();
  }
  QFile::remove(path + "-journal");
  {
    TReportSession report;
    report.DB().Open(path);
    TSQLiteConnection& db = report.DB();
    ReportPreparer::Prepare(db);
    db.Begin();
    // A fresh report needs no mending.
    FUZZ_CHECK(MendStoredChecks(report) == 0, QByteArray("a fresh report was mended"));
    std::map<qint64, S> ticks = EffectiveTicks(db, drive);
    std::string done;
    const int steps = int(input.InRange(1, kMaxSteps));
    for (int step = 0; step < steps; ++step) {
      std::vector<qint64> ticked;
      S state = S::csUncheckedNormal;
      std::optional<std::string> problem;
      switch (input.InRange(0, 5)) {
        case 0: {
          const qint64 id = readItem(input, drive);
          state = readState(input);
          ticked = {id};
          done += "\n  tick " + std::to_string(id) + " " + TickName(state);
          TPathList path;
          const S before = PropagateCheck(report, state, path, id);
          if (before != ticks.at(id)) problem = std::string("the tick gave the state before as ") + TickName(before);
          if (!problem && id != -1) problem = pathProblem(drive, path, id);
          break;
        }
        case 1: {
          const int count = int(input.InRange(1, 6));
          for (int i = 0; i < count; ++i) ticked.push_back(readItem(input, drive));
          state = readState(input);
          done += "\n  select all " + std::string(TickName(state)) + " on" + list(ticked);
          std::vector<TStoredTick> stored;
          PropagateChecks(report, state, ticked, stored);
          if (stored.size() != ticked.size())
            problem = "not every item was ticked";
          else if (stored.front().before != ticks.at(ticked.front()))
            problem = std::string("the first tick gave the state before as ") + TickName(stored.front().before);
          for (size_t i = 0; !problem && i < stored.size(); ++i)
            if (ticked[i] != -1) problem = pathProblem(drive, stored[i].path, ticked[i]);
          break;
        }
        case 2: {
          // A comment belongs to an item; the whole drive has none.
          const qint64 id = drive.items[size_t(input.InRange(0, qint64(drive.items.size()) - 1))];
          const QString text = input.Text(24);
          done += "\n  comment " + std::to_string(id);
          // A text with a lone surrogate (a byte that is no UTF-8) has no
          // UTF-8 form: the store refuses it; any other it keeps as UTF-8.
          QString earlier;
          ReadComment(db, earlier, id);
          bool refused = false;
          try {
            SaveComment(report, text, id);
          } catch (const ESQLiteError& e) {
            if ((e.Code() & 0xff) != SQLITE_MISMATCH) throw;
            refused = true;
          }
          QString back;
          ReadComment(db, back, id);
          const QString stored = refused ? earlier : QString::fromUtf8(text.toUtf8());
          if (refused == text.isValidUtf16()) {
            problem = refused ? "a comment of valid UTF-16 was refused" : "a comment with a lone surrogate was stored";
          } else if (back != stored) {
            problem = "the comment reads back as";
            for (const QChar c : back) *problem += " " + std::to_string(c.unicode());
            *problem += ", not";
            for (const QChar c : stored) *problem += " " + std::to_string(c.unicode());
          }
          break;
        }
        case 3: {
          // The folder tree's load of a folder, or of the top level.
          qint64 folder = readItem(input, drive);
          done += "\n  load " + std::to_string(folder);
          problem = loadProblem(report, drive, folder, ticks);
          break;
        }
        case 4:
          done += "\n  save";
          db.Commit();
          db.Begin();
          break;
        default: {
          done += "\n  close and open again";
          db.Commit();
          db.Close();
          db.Open(path);
          db.Begin();
          const int mended = MendStoredChecks(report);
          if (mended != 0) problem = "opening the report mended " + std::to_string(mended) + " rows it wrote itself";
          break;
        }
      }
      const std::map<qint64, S> after = EffectiveTicks(db, drive);
      if (!problem) problem = TickChangeProblem(drive, ticked, state, ticks, after);
      if (!problem) problem = TickProblem(report, drive, after);
      if (problem) {
        std::string where;
        for (const TReportRow& row : drive.rows)
          where += " " + std::to_string(row.id) + (row.isFolder ? "/" : "") + "<" + std::to_string(row.parent);
        FuzzFail("the tick rules", QByteArray::fromStdString(*problem + "\ndrive:" + where + "\nsteps:" + done));
      }
      ticks = after;
    }
    db.Commit();
  }
  return 0;
}
