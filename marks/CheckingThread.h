#pragma once

#include <vector>

#include "common/TCheckState.h"
#include "common/TWorkerThread.h"
#include "marks/CheckStore.h"

class TSQLiteConnection;

// Stores one tick for every item of a result page ("Select all"), one item
// after the other, as a tick of each would. The views take no part: the
// caller collects the IDs before and refreshes the folder tree along the
// returned paths after. An error ends the loop; the items before it stay
// stored.
class CheckingThread : public TWorkerThread {
  Q_OBJECT
public:
  // aStored (owned by the caller) receives one entry per stored item, in order.
  CheckingThread(TWaitStatus* aWaitForm, TSQLiteConnection& aDB, std::vector<qint64> aIds, TCheckState aNewState,
                 std::vector<TStoredTick>* aStored);

protected:
  void Execute() override;

private:
  TSQLiteConnection& fDB;
  std::vector<qint64> fIds;
  TCheckState fNewState;
  std::vector<TStoredTick>* fStored;
};
