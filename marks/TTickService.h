#pragma once

#include <QtGlobal>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/TCheckState.h"
#include "marks/TFolderMarks.h"

class TReportSession;

// What one tick changed, as the views need it to show the store's ticks
// again without reading every row they hold: each item in `ticked`, and
// everything below it, now shows `state`; each folder in `folders` (the
// ticked items' ancestors, -1 for the whole drive) shows the tick given
// there; nothing else changed.
struct TTickChange {
  TCheckState state = TCheckState::csUncheckedNormal;
  std::unordered_set<qint64> ticked;
  std::unordered_map<qint64, TCheckState> folders;

  // The tick aId shows now when it is one of `folders` or `ticked`, else
  // nothing: an item below a ticked one is known by its ancestors only.
  const TCheckState* Known(qint64 aId) const;
};

// The one place the program ticks: a single item, or many at once ("Select
// all"), stored by the tick rule (marks/CheckStore.h), and answered with what
// changed. The views keep no rule of their own: they show what the store
// says, from their loaders' reads and these answers.
//
// One thread at a time on the report's connection (a worker behind the wait
// window counts as the UI thread's). Database errors are thrown as
// ESQLiteError; a read that fails is never taken for a tick.
class TTickService {
public:
  explicit TTickService(TReportSession& aReport) : fReport(aReport) {}

  // Ticks aId as a click on its box does (checked or unchecked), with what is
  // below it, and answers what changed. Levels written before an error stay
  // written, as PropagateCheck leaves them (a savepoint around a tick of a
  // big folder costs a fifth of its time); after an error the views read the
  // store again.
  TTickChange Tick(qint64 aId, TCheckState aNewState);
  // Ticks every item of aIds, all or nothing (PropagateChecks).
  TTickChange TickMany(const std::vector<qint64>& aIds, TCheckState aNewState);
  // The tick aId shows: its own row's, else the one it inherits.
  TCheckState EffectiveTick(qint64 aId);

  // The ticks of a folder's children, read with one query.
  class TChildTicks {
  public:
    // aFolderTick: the tick the folder shows. Throws ESQLiteError.
    TChildTicks(TReportSession& aReport, qint64 aFolder, TCheckState aFolderTick);
    // The tick the child aId shows: its own row's, else the one the folder
    // passes on to what it holds.
    TCheckState Of(qint64 aId) const;

  private:
    TFolderMarks fRows;
    TCheckState fInherited;
  };
  TChildTicks ChildTicks(qint64 aFolder, TCheckState aFolderTick) { return {fReport, aFolder, aFolderTick}; }

  // EffectiveTick for many items in a row while nothing is stored (a search
  // page's results): each stored row and parent link is read once.
  class TManyReader {
  public:
    explicit TManyReader(TReportSession& aReport) : fReader(aReport) {}
    TCheckState Of(qint64 aId);

  private:
    TInheritedCheckReader fReader;
  };
  TManyReader ManyReader() { return TManyReader(fReport); }

private:
  // Reads the stored tick of every ancestor on aPath (not its first ID, the
  // ticked item) into aChange.folders.
  void ReadFolders(const std::vector<qint64>& aPath, TTickChange& aChange);

  TReportSession& fReport;
};
