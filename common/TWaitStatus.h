#pragma once

#include <QObject>
#include <QString>

// What a worker may tell the wait window that covers its work. Every method is
// safe to call from the worker's own thread; the window repaints on the UI thread.
class TWaitStatus {
public:
  virtual ~TWaitStatus() = default;

  // Replaces the status text (lines separated by a carriage return).
  virtual void SetLabelText(const QString& aText) = 0;
  // Progress of the work: aMaximum 0 shows a busy indicator.
  virtual void SetProgress(qint64 aValue, qint64 aMaximum) = 0;
  // The object the work-finished message goes to.
  virtual QObject* EventTarget() = 0;
};
