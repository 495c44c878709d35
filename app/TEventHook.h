#pragma once

#include <QObject>
#include <functional>

class QEvent;

// Lets a functor watch the events of one object without subclassing it:
// installed as an event filter on the object, it calls the functor for each
// event before the object sees it. The functor returns true to swallow the
// event. The hook is a child of the watched object and goes with it.
class TEventHook : public QObject {
  Q_OBJECT
public:
  using THandler = std::function<bool(QEvent* aEvent)>;
  // Installs itself on aWatched.
  TEventHook(QObject* aWatched, THandler aHandler);

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  THandler fHandler;
};
