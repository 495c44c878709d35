/*
 * Joins a functor to one object as its child event filter; events of other objects pass it by.
 */
#include "app/TEventHook.h"

TEventHook::TEventHook(QObject* aWatched, THandler aHandler) : QObject(aWatched), fHandler(std::move(aHandler)) {
  aWatched->installEventFilter(this);
}

bool TEventHook::eventFilter(QObject* aWatched, QEvent* aEvent) {
  if (aWatched == parent() && fHandler && fHandler(aEvent)) return true;
  return QObject::eventFilter(aWatched, aEvent);
}
