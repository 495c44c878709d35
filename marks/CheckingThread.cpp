#include "marks/CheckingThread.h"

#include "marks/CheckStore.h"

CheckingThread::CheckingThread(TWaitStatus* aWaitForm, TSQLiteConnection& aDB, std::vector<qint64> aIds,
                               TCheckState aNewState, std::vector<TStored>* aStored)
    : TWorkerThread(aWaitForm), fDB(aDB), fIds(std::move(aIds)), fNewState(aNewState), fStored(aStored) {}

void CheckingThread::Execute() {
  for (const qint64 id : fIds) {
    TStored stored;
    stored.before = PropagateCheck(fDB, fNewState, stored.path, id);
    if (fStored) fStored->push_back(std::move(stored));
  }
}
