#include "marks/CheckingThread.h"

#include "marks/CheckStore.h"

CheckingThread::CheckingThread(TWaitStatus* aWaitForm, TSQLiteConnection& aDB, std::vector<qint64> aIds,
                               TCheckState aNewState, std::vector<TStoredTick>* aStored)
    : TWorkerThread(aWaitForm), fDB(aDB), fIds(std::move(aIds)), fNewState(aNewState), fStored(aStored) {}

void CheckingThread::Execute() {
  std::vector<TStoredTick> local;
  PropagateChecks(fDB, fNewState, fIds, fStored ? *fStored : local);
}
