#pragma once

#include <vector>

#include "common/TCheckState.h"
#include "common/TWorkerThread.h"
#include "marks/CheckStore.h"

class TReportSession;

// Stores one tick for every item of a result page ("Select all") as a tick
// of each in turn would, all or nothing (PropagateChecks). The views take no
// part: the caller collects the IDs before and refreshes the folder tree
// along the returned paths after.
class CheckingThread : public TWorkerThread {
  Q_OBJECT
public:
  CheckingThread(TWaitStatus* aWaitForm, TReportSession& aReport, std::vector<qint64> aIds, TCheckState aNewState);

  // One entry per stored item, in order; read once the worker has run.
  const std::vector<TStoredTick>& Stored() const { return fStored; }

protected:
  void Execute() override;

private:
  TReportSession& fReport;
  std::vector<qint64> fIds;
  TCheckState fNewState;
  std::vector<TStoredTick> fStored;
};
