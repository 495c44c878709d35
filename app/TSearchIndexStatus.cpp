#include "app/TSearchIndexStatus.h"

#include <QLabel>
#include <QMetaObject>
#include <QWidget>

#include "marks/TReportSession.h"
#include "report/TWriterPriority.h"

TSearchIndexStatus::TSearchIndexStatus(QWidget* aParent) {
  lbl_SearchIndexes = new QLabel(aParent);
  lbl_SearchIndexes->setObjectName(QStringLiteral("lbl_SearchIndexes"));
  lbl_SearchIndexes->setToolTip(
      QStringLiteral("The report's indexes for the extended search are built behind the window. Everything works "
                     "meanwhile; some searches are faster once they are there."));
}

TSearchIndexStatus::~TSearchIndexStatus() {
  fBuilder.reset();
  if (fPriority) fPriority->SetWaitNotice({});
}

void TSearchIndexStatus::ReportOpened(TReportSession& aMain, const QString& aPath,
                                      std::function<void(const QString&)> aWaitText) {
  ReportClosed();
  const quint64 session = ++fSession;
  fPriority = &aMain.WriterPriority();
  fPriority->SetWaitNotice(std::move(aWaitText));
  fBuilder =
      std::make_unique<TIndexBuilder>(aPath, fPriority, [this, session](const TIndexBuilder::TProgress& aProgress) {
        QMetaObject::invokeMethod(
            this,
            [this, session, aProgress] {
              if (session == fSession) Show(aProgress);
            },
            Qt::QueuedConnection);
      });
}

void TSearchIndexStatus::ReportClosed() {
  ++fSession;
  fBuilder.reset();
  if (fPriority) fPriority->SetWaitNotice({});
  fPriority = nullptr;
  lbl_SearchIndexes->clear();
  emit Shown();
}

bool TSearchIndexStatus::Building() const {
  return fBuilder && !fBuilder->Ended() && fBuilder->Progress().phase != TIndexBuilder::TPhase::Waiting;
}

void TSearchIndexStatus::Show(const TIndexBuilder::TProgress& aProgress) {
  using TPhase = TIndexBuilder::TPhase;
  QString text;
  switch (aProgress.phase) {
    case TPhase::Building:
      text = QStringLiteral("Building search indexes: %1 of %2 done").arg(aProgress.built).arg(aProgress.total);
      break;
    case TPhase::Waiting:
      text = QStringLiteral("Search indexes: waiting for another program to let go of the report");
      break;
    case TPhase::Failed:
      text = QStringLiteral("Search indexes could not be built (%1); searches work without them").arg(aProgress.error);
      break;
    case TPhase::Finished:
    case TPhase::Stopped:
      break;
  }
  lbl_SearchIndexes->setText(text);
  emit Shown();
}
