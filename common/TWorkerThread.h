#pragma once

#include <QThread>
#include <functional>

class TWaitStatus;

// Base of every background worker. Execute() does the job on the worker
// thread; whatever happens in it (normal end or exception), the worker posts
// WM_WORK_FINISHED to its wait window exactly once, as its very last act.
// Created by the UI thread, started with Start(); the object deletes itself
// (on the thread that created it) once the thread has finished.
class TWorkerThread : public QThread {
  Q_OBJECT
public:
  explicit TWorkerThread(TWaitStatus* aWaitStatus);

  // Starts the worker; from here on it owns itself.
  void Start();

  // Starts aWorker, runs aShowModal (the wait window's modal loop, which ends
  // on the worker's completion message) and returns only once the worker's
  // thread has ended, so that every message it posts is queued by then.
  static void RunBehind(TWorkerThread* aWorker, const std::function<void()>& aShowModal);

  // The message of the exception that ended Execute, empty when none did.
  // Readable by subclasses only while they run, e.g. in Finished().
  const QString& ErrorText() const { return fErrorText; }

protected:
  virtual void Execute() = 0;
  // Runs on the worker thread after Execute, before the completion message;
  // for result messages that must precede it.
  virtual void Finished() {}

  TWaitStatus* WaitStatus() const { return fWaitStatus; }
  // A second object that gets WM_WORK_FINISHED, right after the wait window.
  void NotifyAlso(QObject* aTarget) { fAlsoNotify = aTarget; }

private:
  void run() final;

  TWaitStatus* fWaitStatus;
  QObject* fAlsoNotify = nullptr;
  QString fErrorText;
};
