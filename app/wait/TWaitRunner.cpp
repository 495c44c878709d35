#include "app/wait/TWaitRunner.h"

#include <QScopeGuard>

#include "app/wait/TWaitForm.h"
#include "common/TJobThread.h"
#include "report/TSQLiteDatabase.h"

TWaitRunner::TWaitRunner(QWidget* aOwner) : fShared(TWaitForm::CreateWithLabel(aOwner, QString())) {}

TWaitRunner::~TWaitRunner() {
  fShared->close();
  delete fShared;
}

TWaitForm* TWaitRunner::Prepare(const QString& aText) {
  fShared->PrepareForWork(aText);
  return fShared;
}

void TWaitRunner::Run(TWaitForm* aWait, TWorkerThread& aWorker) {
  const auto closeWait = qScopeGuard([aWait] { aWait->close(); });
  aWorker.RunBehind([aWait] { aWait->ShowModal(); });
}

void TWaitRunner::RunWork(const QString& aText, std::function<void()> aWork, TSQLiteConnection* aLent) {
  TWaitForm* wait = Prepare(aText);
  TJobThread job(wait, std::move(aWork));
  std::optional<TSQLiteConnection::TLend> lend;
  if (aLent) lend.emplace(*aLent, &job);
  Run(wait, job);
}

void TWaitRunner::SetText(const QString& aText) { fShared->SetLabelText(aText); }
