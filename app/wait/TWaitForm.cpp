#include "app/wait/TWaitForm.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "app/wait/TBusyPicture.h"
#include "common/WorkMessages.h"

using namespace std::chrono_literals;
using namespace WorkMessages;

namespace {
constexpr int kLabelLeft = 75;
constexpr int kPanelMinWidth = 345;

// Texts break lines at carriage returns; the label shows them as line breaks.
QString displayText(QString aText) { return aText.replace(QChar('\r'), QChar('\n')); }
}  // namespace

TWaitForm::TWaitForm(QWidget* aOwner) : QDialog(aOwner, Qt::Dialog | Qt::FramelessWindowHint) {
  setModal(true);
  fPanel = new QFrame(this);
  static_cast<QFrame*>(fPanel)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  fPicture = new TBusyPicture(fPanel);
  fPicture->move(12, 12);
  StateLabel = new QLabel(fPanel);
  StateLabel->setObjectName("StateLabel");
  fProgressBar = new QProgressBar(fPanel);
  fProgressBar->setTextVisible(false);
  fProgressBar->setRange(0, 0);
}

TWaitForm* TWaitForm::CreateWithLabel(QWidget* aOwner, const QString& aLabelText) {
  auto* form = new TWaitForm(aOwner);
  form->stateText = aLabelText;
  form->UpdateStateLabel();
  form->fCanClose = false;
  return form;
}

void TWaitForm::SetLabelText(const QString& aText) {
  {
    std::unique_lock lock(fMut, std::defer_lock);
    if (!lock.try_lock_for(3000ms)) return;
    stateText = aText;
  }
  RequestRefresh();
}

void TWaitForm::SetProgress(qint64 aValue, qint64 aMaximum) {
  fProgressMaximum = aMaximum;
  fProgressValue = aValue;
  RequestRefresh();
}

void TWaitForm::RequestRefresh() {
  // One pending refresh is enough, however often the worker reports.
  if (!fRefreshPending.exchange(true)) post(this, WM_WAIT_REFRESH);
}

void TWaitForm::PrepareForWork(const QString& aText) {
  fCanClose = false;
  fWorkFinished = false;
  fProgressMaximum = 0;
  fProgressValue = 0;
  SetLabelText(aText);
  UpdateStateLabel();
}

void TWaitForm::ShowModal() {
  // Short work ends before the window would show: wait for it a moment
  // without taking the user's input, and show the window only if it goes on.
  if (!fWorkFinished) {
    QEventLoop early;
    fEarlyLoop = &early;
    QTimer::singleShot(kShowDelayMs, &early, &QEventLoop::quit);
    early.exec(QEventLoop::ExcludeUserInputEvents);
    fEarlyLoop = nullptr;
  }
  if (fWorkFinished) return;
  exec();
}

void TWaitForm::UpdateStateLabel() {
  fRefreshPending = false;
  {
    std::unique_lock lock(fMut, std::defer_lock);
    if (!lock.try_lock_for(3000ms)) return;
    StateLabel->setText(displayText(stateText));
    const auto breaks = stateText.count(QChar('\r'));
    int top = StateLabel->y();
    if (breaks == 0)
      top = 20;
    else if (breaks == 1)
      top = 15;
    else if (breaks == 2)
      top = 8;
    StateLabel->adjustSize();
    StateLabel->move(kLabelLeft, top);
  }
  const qint64 maximum = fProgressMaximum;
  const qint64 value = fProgressValue;
  if (maximum <= 0) {
    fProgressBar->setRange(0, 0);
  } else {
    // Scaled to a per-mille range: byte counts do not fit an int.
    fProgressBar->setRange(0, 1000);
    fProgressBar->setValue(int(std::clamp<qint64>(value * 1000 / maximum, 0, 1000)));
  }
  const int width = qMax(kPanelMinWidth, kLabelLeft + StateLabel->width() + 15);
  const int height = qMax(84, StateLabel->y() + StateLabel->height() + 30);
  fProgressBar->setGeometry(12, height - 20, width - 24, 10);
  fPanel->setGeometry(0, 0, width, height);
  setFixedSize(width, height);
  if (parentWidget() && !isVisible()) {
    const QRect owner = parentWidget()->window()->frameGeometry();
    move(owner.center() - QPoint(width / 2, height / 2));
  }
}

QString TWaitForm::StateText() const { return stateText; }

int TWaitForm::StateLabelTop() const { return StateLabel->y(); }

bool TWaitForm::event(QEvent* aEvent) {
  switch (int(aEvent->type())) {
    case WM_WORK_FINISHED:
      CompletionStep();
      return true;
    case WM_WAIT_REFRESH:
      UpdateStateLabel();
      return true;
    default:
      return QDialog::event(aEvent);
  }
}

void TWaitForm::CompletionStep() {
  std::unique_lock lock(fMut, std::defer_lock);
  lock.try_lock_for(3000ms);
  fCanClose = true;
  fWorkFinished = true;
  if (fEarlyLoop) fEarlyLoop->quit();
  done(QDialog::Accepted);
}

void TWaitForm::closeEvent(QCloseEvent* aEvent) {
  if (fCanClose)
    QDialog::closeEvent(aEvent);
  else
    aEvent->ignore();
}

void TWaitForm::reject() {
  if (fCanClose) QDialog::reject();
}
