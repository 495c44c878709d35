/*
 * Runs report preparation over a connection local to Execute, turning each step number into
 * wait-window text and progress.
 */
#include "report/TLoadThread.h"

#include "common/TWaitStatus.h"
#include "report/ReportPreparer.h"
#include "report/TSQLiteDatabase.h"

TLoadThread::TLoadThread(TWaitStatus* aWaitForm, const QString& aDBName) : TWorkerThread(aWaitForm), fDBName(aDBName) {}

void TLoadThread::Execute() {
  if (fDBName.isEmpty()) return;
  TSQLiteConnection db(fDBName);
  ReportPreparer::Prepare(db, [this](int aStep) {
    // Without a wait window, only the reporting is skipped; preparation continues.
    if (!WaitStatus()) return;
    WaitStatus()->SetLabelText(ReportPreparer::StepText(aStep));
    WaitStatus()->SetProgress(aStep, ReportPreparer::kStepCount - 1);
  });
}
