#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "common/TsanAnnotations.h"

// Batches a worker hands to the UI thread without ever waiting for it.
//
// Give (the worker's thread) queues a batch and, unless a call is on its way
// already, posts one call to the UI thread that takes every batch queued by
// then, in order (an event to a taker that lives on the UI thread): while the
// UI thread sits in the wait window's modal loop, rows appear as they are
// read. TakeRest (the UI thread, once the worker's thread has ended) takes
// what no posted call has taken yet, and rethrows the first error a take
// threw (a take never lets one into the event loop). Posted calls still
// queued go with the hand-back.
template <class TBatch>
class THandBack {
public:
  // aTake runs on the UI thread, once per batch, in the order given. Made on
  // the UI thread.
  explicit THandBack(std::function<void(TBatch&)> aTake)
      : fState(std::make_shared<TState>()), fTaker(std::make_unique<TTaker>()) {
    fState->take = std::move(aTake);
  }
  // Posted calls still queued are dropped with the taker.
  ~THandBack() {
    std::lock_guard lock(fState->mutex);
    fState->take = nullptr;
    fState->queued.clear();
  }
  THandBack(const THandBack&) = delete;
  THandBack& operator=(const THandBack&) = delete;

  void Give(TBatch aBatch) {
    bool post = false;
    {
      std::lock_guard lock(fState->mutex);
      fState->queued.push_back(std::move(aBatch));
      post = !std::exchange(fState->posted, true);
    }
    if (post && QCoreApplication::instance()) {
      auto* event = new TTakeEvent(fState);
      TsanRelease(event);  // Qt's event queue orders the hand-over; ThreadSanitizer cannot see it
      QCoreApplication::postEvent(fTaker.get(), event);
    }
  }

  void TakeRest() {
    Take(*fState);
    if (fState->error) std::rethrow_exception(std::exchange(fState->error, nullptr));
  }

private:
  struct TState {
    std::mutex mutex;
    std::vector<TBatch> queued;
    bool posted = false;
    // UI thread only, like the first error of a take.
    std::function<void(TBatch&)> take;
    std::exception_ptr error;
  };

  static QEvent::Type TakeEventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
  }
  struct TTakeEvent : QEvent {
    explicit TTakeEvent(std::shared_ptr<TState> aState) : QEvent(TakeEventType()), state(std::move(aState)) {}
    std::shared_ptr<TState> state;
  };
  // Lives on the UI thread and takes the batches when a posted event arrives.
  struct TTaker : QObject {
    bool event(QEvent* aEvent) override {
      if (aEvent->type() != TakeEventType()) return QObject::event(aEvent);
      TsanAcquire(aEvent);
      Take(*static_cast<TTakeEvent*>(aEvent)->state);
      return true;
    }
  };

  static void Take(TState& aState) {
    std::vector<TBatch> batches;
    {
      std::lock_guard lock(aState.mutex);
      batches.swap(aState.queued);
      aState.posted = false;
    }
    for (TBatch& batch : batches) {
      if (!aState.take) return;
      try {
        aState.take(batch);
      } catch (...) {
        if (!aState.error) aState.error = std::current_exception();
      }
    }
  }

  std::shared_ptr<TState> fState;
  std::unique_ptr<TTaker> fTaker;
};
