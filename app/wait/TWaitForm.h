#pragma once

#include <QDialog>
#include <atomic>
#include <mutex>

#include "common/TWaitStatus.h"

class QEventLoop;
class QLabel;
class QProgressBar;
class TBusyPicture;

// The small modal window shown while a worker runs. The worker may change its
// status text and progress from its own thread; the window closes only on the
// worker's WM_WORK_FINISHED (the completion step), never by the user.
//
// Use (UI thread): PrepareForWork(text), start the worker, ShowModal(). A
// completion that arrives before ShowModal is not lost: ShowModal then
// returns at once.
class TWaitForm : public QDialog, public TWaitStatus {
  Q_OBJECT
public:
  static TWaitForm* CreateWithLabel(QWidget* aOwner, const QString& aLabelText);

  // TWaitStatus; any thread.
  void SetLabelText(const QString& aText) override;
  void SetProgress(qint64 aValue, qint64 aMaximum) override;
  QObject* EventTarget() override { return this; }

  // Arms the close guard, sets the text and resets the progress to a busy
  // indicator.
  void PrepareForWork(const QString& aText);
  // Waits until the completion step has run: quietly for the first
  // kShowDelayMs (user input waits meanwhile), then with the window shown modally.
  void ShowModal();
  static constexpr int kShowDelayMs = 150;

  // Copies the status text and progress to the widgets; UI thread.
  void UpdateStateLabel();

  // What the window shows now (for checks and tests).
  QString StateText() const;
  int StateLabelTop() const;
  bool CanClose() const { return fCanClose; }

protected:
  bool event(QEvent* aEvent) override;
  void closeEvent(QCloseEvent* aEvent) override;
  void reject() override;

private:
  explicit TWaitForm(QWidget* aOwner);
  void CompletionStep();
  void RequestRefresh();

  bool fCanClose = false;
  QString stateText;
  std::recursive_timed_mutex fMut;
  bool fWorkFinished = false;
  QEventLoop* fEarlyLoop = nullptr;  // the wait before the window shows
  std::atomic<qint64> fProgressValue{0};
  std::atomic<qint64> fProgressMaximum{0};
  std::atomic<bool> fRefreshPending{false};

  QWidget* fPanel = nullptr;
  TBusyPicture* fPicture = nullptr;
  QLabel* StateLabel = nullptr;
  QProgressBar* fProgressBar = nullptr;
};
