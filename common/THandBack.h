#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Batches a worker hands to the UI thread without ever waiting for it.
//
// Give (the worker's thread) queues a batch and, unless a call is on its way
// already, posts one call to the UI thread that takes every batch queued by
// then, in order: while the UI thread sits in the wait window's modal loop,
// rows appear as they are read. TakeRest (the UI thread, once the worker's
// thread has ended) takes what no posted call has taken yet, and rethrows
// the first error a take threw (a take never lets one into the event loop).
// A posted call that arrives after the hand-back is gone does nothing.
template <class TBatch>
class THandBack {
public:
  // aTake runs on the UI thread, once per batch, in the order given.
  explicit THandBack(std::function<void(TBatch&)> aTake) : fState(std::make_shared<TState>()) {
    fState->take = std::move(aTake);
  }
  ~THandBack() {
    QMutexLocker lock(&fState->mutex);
    fState->take = nullptr;
    fState->queued.clear();
  }
  THandBack(const THandBack&) = delete;
  THandBack& operator=(const THandBack&) = delete;

  void Give(TBatch aBatch) {
    bool post = false;
    {
      QMutexLocker lock(&fState->mutex);
      fState->queued.push_back(std::move(aBatch));
      post = !std::exchange(fState->posted, true);
    }
    if (QCoreApplication* app = QCoreApplication::instance(); post && app)
      QMetaObject::invokeMethod(
          app, [state = fState] { Take(*state); }, Qt::QueuedConnection);
  }

  void TakeRest() {
    Take(*fState);
    if (fState->error) std::rethrow_exception(std::exchange(fState->error, nullptr));
  }

private:
  struct TState {
    QMutex mutex;
    std::vector<TBatch> queued;
    bool posted = false;
    // UI thread only, like the first error of a take.
    std::function<void(TBatch&)> take;
    std::exception_ptr error;
  };

  static void Take(TState& aState) {
    std::vector<TBatch> batches;
    {
      QMutexLocker lock(&aState.mutex);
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
};
