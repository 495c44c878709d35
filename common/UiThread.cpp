#include "common/UiThread.h"

#include <QCoreApplication>

#include "common/WorkMessages.h"

void WorkMessages::post(QObject* target, int message) {
  if (target) QCoreApplication::postEvent(target, new QEvent(eventType(message)));
}
