#include "app/TTickedSummaryPanel.h"

#include <QLabel>
#include <QMetaObject>
#include <QWidget>

#include "browse/EntryPresentation.h"
#include "marks/TReportSession.h"
#include "report/TSQLiteDatabase.h"

namespace {
const QString kCounting = QStringLiteral("counting\u2026");

QString filesText(qint64 aFiles) {
  return EntryPresentation::GroupedNumberText(aFiles) +
         (aFiles == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}
}  // namespace

TTickedSummaryPanel::TTickedSummaryPanel(QWidget* aPage) {
  lbl_Ticked = new QLabel(aPage);
  lbl_Ticked->setObjectName(QStringLiteral("lbl_Ticked"));
  lbl_Ticked->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lbl_TickedHere = new QLabel(aPage);
  lbl_TickedHere->setObjectName(QStringLiteral("lbl_TickedHere"));
  ShowWhole();
  ShowHere();
}

TTickedSummaryPanel::~TTickedSummaryPanel() { fCounter.reset(); }

QString TTickedSummaryPanel::WholeText(const TTickedSummary& aSummary) {
  return QStringLiteral("Ticked: %1, %2 (%3 deleted)")
      .arg(filesText(aSummary.files), EntryPresentation::SizeUnitText(aSummary.bytes),
           EntryPresentation::GroupedNumberText(aSummary.deleted));
}

QString TTickedSummaryPanel::HereText(const TTickedSummary& aSummary) {
  return QStringLiteral(" \u2014 ticked here: %1, %2")
      .arg(filesText(aSummary.files), EntryPresentation::SizeUnitText(aSummary.bytes));
}

void TTickedSummaryPanel::ReportOpened(TReportSession& aMain, const QString& aPath) {
  ReportClosed();
  const quint64 session = ++fSession;
  fCounter =
      std::make_unique<TTickedSummaryCounter>(aPath, [this, session](const TTickedSummaryCounter::TAnswer& aAnswer) {
        QMetaObject::invokeMethod(
            this,
            [this, session, aAnswer] {
              if (session == fSession) Take(aAnswer);
            },
            Qt::QueuedConnection);
      });
  fCounter->AttachWriter(aMain.WriterPriority());
  TicksChanged();
}

void TTickedSummaryPanel::ReportClosed() {
  ++fSession;
  fCounter.reset();
  fWhole.reset();
  fWholeError.clear();
  fHere.reset();
  fHereError.clear();
  fHereFolder.reset();
  ShowWhole();
  ShowHere();
}

void TTickedSummaryPanel::TicksChanged() {
  if (!fCounter) return;
  fWhole.reset();
  fWholeError.clear();
  fHere.reset();
  fHereError.clear();
  fCounter->Request(true, fHereFolder);
  ShowWhole();
  ShowHere();
}

void TTickedSummaryPanel::EntryShown(qint64 aId, bool aIsFolder) {
  if (!fCounter) return;
  const std::optional<qint64> folder = aIsFolder ? std::optional<qint64>(aId) : std::nullopt;
  if (folder == fHereFolder) return;  // shown, or being counted
  fHereFolder = folder;
  fHere.reset();
  fHereError.clear();
  fCounter->Request(false, fHereFolder);
  ShowHere();
}

bool TTickedSummaryPanel::IsCurrent() const {
  if (!fCounter) return true;
  const bool wholeShown = fWhole || !fWholeError.isEmpty();
  const bool hereShown = !fHereFolder || fHere || !fHereError.isEmpty();
  return wholeShown && hereShown;
}

void TTickedSummaryPanel::Take(const TTickedSummaryCounter::TAnswer& aAnswer) {
  if (!fCounter || !fCounter->IsCurrent(aAnswer)) return;
  if (aAnswer.whole) {
    fWholeError = aAnswer.error;
    if (aAnswer.error.isEmpty()) fWhole = aAnswer.summary;
    ShowWhole();
  } else if (fHereFolder == aAnswer.folder) {
    fHereError = aAnswer.error;
    if (aAnswer.error.isEmpty()) fHere = aAnswer.summary;
    ShowHere();
  }
}

void TTickedSummaryPanel::ShowWhole() {
  QString text;
  if (!fCounter)
    text.clear();
  else if (!fWholeError.isEmpty())
    text = QStringLiteral("Ticked: could not be counted (") + fWholeError + QStringLiteral(")");
  else if (fWhole)
    text = WholeText(*fWhole);
  else
    text = QStringLiteral("Ticked: ") + kCounting;
  lbl_Ticked->setText(text);
  emit Shown();
}

void TTickedSummaryPanel::ShowHere() {
  QString text;
  if (!fCounter || !fHereFolder)
    text.clear();
  else if (!fHereError.isEmpty())
    text = QStringLiteral(" \u2014 ticked here: could not be counted");
  else if (fHere)
    text = HereText(*fHere);
  else
    text = QStringLiteral(" \u2014 ticked here: ") + kCounting;
  lbl_TickedHere->setText(text);
  emit Shown();
}
