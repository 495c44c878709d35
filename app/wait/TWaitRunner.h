#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;
class TSQLiteConnection;
class TWaitForm;
class TWorkerThread;

// Runs long work behind the main window's one wait window: the window shows
// (after its delay) while a worker does the work, and the caller's code goes
// on once the worker has ended. Every part of the window that starts long
// work runs it here. UI thread only.
class TWaitRunner {
public:
  // aOwner: the window the wait window covers; it outlives the runner.
  explicit TWaitRunner(QWidget* aOwner);
  ~TWaitRunner();
  TWaitRunner(const TWaitRunner&) = delete;
  TWaitRunner& operator=(const TWaitRunner&) = delete;

  // The wait window, made ready for work described by aText; a worker is
  // given it to report its progress, then run with Run.
  TWaitForm* Prepare(const QString& aText);
  // Runs aWorker behind aWait (shown modally until the worker ends) and
  // closes the window afterwards; the worker's error comes out here.
  void Run(TWaitForm* aWait, TWorkerThread& aWorker);

  // Runs aJob on a worker behind the wait window showing aText and returns
  // its value, or throws its error here. A job opens the connection it
  // needs, or is lent aLent (the window's) while the window waits.
  template <class TJob>
  auto RunJob(const QString& aText, TJob aJob, TSQLiteConnection* aLent = nullptr) -> decltype(aJob()) {
    if constexpr (std::is_void_v<decltype(aJob())>) {
      RunWork(aText, std::move(aJob), aLent);
    } else {
      std::optional<decltype(aJob())> result;
      RunWork(
          aText, [&] { result.emplace(aJob()); }, aLent);
      return std::move(*result);
    }
  }
  void RunWork(const QString& aText, std::function<void()> aWork, TSQLiteConnection* aLent);

  // Replaces the text of the wait window when it is shown (from any thread).
  void SetText(const QString& aText);

private:
  // A child of the owner, made with the runner: other threads may read it.
  TWaitForm* const fShared;
};
