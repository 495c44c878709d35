#include "marks/CheckingThread.h"

#include "marks/CheckStore.h"

CheckingThread::CheckingThread(TWaitStatus* aWaitForm, TSQLiteConnection& aDB, std::vector<qint64> aIds,
                               TCheckState aNewState, std::vector<std::vector<qint64>>* aPaths)
    : TWorkerThread(aWaitForm), fDB(aDB), fIds(std::move(aIds)), fNewState(aNewState), fPaths(aPaths) {}

void CheckingThread::Execute() {
  for (const qint64 id : fIds) {
    TPathList path;
    PropagateCheck(fDB, fNewState, path, id);
    if (fPaths) fPaths->push_back(std::move(path));
  }
}
