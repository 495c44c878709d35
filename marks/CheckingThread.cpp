#include "marks/CheckingThread.h"

#include "marks/CheckStore.h"

CheckingThread::CheckingThread(TWaitStatus* aWaitForm, TReportSession& aReport, std::vector<qint64> aIds,
                               TCheckState aNewState, std::vector<TStoredTick>* aStored)
    : TWorkerThread(aWaitForm), fReport(aReport), fIds(std::move(aIds)), fNewState(aNewState), fStored(aStored) {}

void CheckingThread::Execute() {
  std::vector<TStoredTick> local;
  PropagateChecks(fReport, fNewState, fIds, fStored ? *fStored : local);
}
