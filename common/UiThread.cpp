#include "common/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>

#include "common/WorkMessages.h"

void RunOnUiThread(const std::function<void()>& aCall) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    aCall();
    return;
  }
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      app,
      [&] {
        try {
          aCall();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

void WorkMessages::post(QObject* target, int message) {
  if (target) QCoreApplication::postEvent(target, new QEvent(eventType(message)));
}
