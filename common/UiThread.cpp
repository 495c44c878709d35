#include "common/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>

#include "common/TsanAnnotations.h"
#include "common/WorkMessages.h"

void RunOnUiThread(const std::function<void()>& aCall) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    aCall();
    return;
  }
  std::exception_ptr error;
  TsanRelease(&aCall);
  QMetaObject::invokeMethod(
      app,
      [&] {
        TsanAcquire(&aCall);
        try {
          aCall();
        } catch (...) {
          error = std::current_exception();
        }
        TsanRelease(&aCall);
      },
      Qt::BlockingQueuedConnection);
  TsanAcquire(&aCall);
  if (error) std::rethrow_exception(error);
}

void WorkMessages::post(QObject* target, int message) {
  if (target) QCoreApplication::postEvent(target, new QEvent(eventType(message)));
}
