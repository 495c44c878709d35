#include "report/TLoadThread.h"

#include "common/TWaitStatus.h"
#include "common/WorkMessages.h"
#include "report/ReportPreparer.h"
#include "report/TSQLiteDatabase.h"

TLoadThread::TLoadThread(TWaitStatus* aWaitForm, QObject* aMainForm, const QString& aDBName, QString* aError)
    : TWorkerThread(aWaitForm), fMainForm(aMainForm), fDBName(aDBName), fError(aError) {
  if (fError) fError->clear();
  NotifyAlso(aMainForm);
}

void TLoadThread::Execute() {
  if (fDBName.isEmpty()) return;
  TSQLiteConnection db(fDBName);
  ReportPreparer::Prepare(db, [this](int aStep) {
    if (!WaitStatus()) return;
    WaitStatus()->SetLabelText(ReportPreparer::StepText(aStep));
    WaitStatus()->SetProgress(aStep, ReportPreparer::kStepCount - 1);
  });
}

void TLoadThread::Finished() {
  if (fError) *fError = ErrorText();
}
