/*
 * Runs the batch tick on a worker that owns its ID list but only references the report, which must
 * outlive it.
 */
#include "marks/CheckingThread.h"

#include "marks/CheckStore.h"

CheckingThread::CheckingThread(TWaitStatus* aWaitForm, TReportSession& aReport, std::vector<qint64> aIds,
                               TCheckState aNewState)
    : TWorkerThread(aWaitForm), fReport(aReport), fIds(std::move(aIds)), fNewState(aNewState) {}

void CheckingThread::Execute() { PropagateChecks(fReport, fNewState, fIds, fStored); }
