#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <stdexcept>

#include "app/wait/TWaitForm.h"
#include "common/THandBack.h"
#include "common/TWorkerThread.h"
#include "common/WorkMessages.h"

namespace {

// A worker that runs the given job.
class TScriptedWorker : public TWorkerThread {
public:
  TScriptedWorker(TWaitStatus* aWait, std::function<void(TScriptedWorker&)> aJob)
      : TWorkerThread(aWait), fJob(std::move(aJob)) {}
  TWaitStatus* Status() const { return WaitStatus(); }

protected:
  void Execute() override { fJob(*this); }

private:
  std::function<void(TScriptedWorker&)> fJob;
};

// Counts the completion messages a window receives.
class TCompletionCounter : public QObject {
public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* aEvent) override {
    if (int(aEvent->type()) == WorkMessages::WM_WORK_FINISHED) ++count;
    return false;
  }
};

struct TWaitFixture : ::testing::Test {
  std::unique_ptr<TWaitForm> form{TWaitForm::CreateWithLabel(nullptr, "Working")};
  TCompletionCounter counter;
  void SetUp() override { form->installEventFilter(&counter); }

  // Runs one operation as the main window does: prepare, run the worker
  // behind the window shown modally, close it; the worker's error comes out.
  void Run(std::function<void(TScriptedWorker&)> aJob, const QString& aText = "Working") {
    form->PrepareForWork(aText);
    const auto closeWait = qScopeGuard([this] { form->close(); });
    TScriptedWorker worker(form.get(), std::move(aJob));
    worker.RunBehind([this] { form->ShowModal(); });
  }
};

}  // namespace

TEST_F(TWaitFixture, WorkerThatEndsBeforeTheModalLoopStillClosesTheWindow) {
  form->PrepareForWork("Working");
  TScriptedWorker worker(form.get(), [](TScriptedWorker&) {});
  worker.RunBehind([&] {
    worker.wait();  // the completion is queued before the loop runs
    form->ShowModal();
  });
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(counter.count, 1);
}

TEST_F(TWaitFixture, WorkerThatThrowsAtOnceClosesTheWindowOnceAndItsErrorComesBack) {
  try {
    Run([](TScriptedWorker&) { throw std::runtime_error("broken"); });
    ADD_FAILURE() << "the worker's error leaves RunBehind";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "broken");
  }
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(counter.count, 1);
  EXPECT_TRUE(form->CanClose());
}

// The modal loop itself fails: its error comes out, but only once the worker
// has ended, so that nothing it uses is gone while it runs.
TEST_F(TWaitFixture, AnErrorOfTheModalLoopWaitsForTheWorker) {
  form->PrepareForWork("Working");
  std::atomic<bool> done = false;
  TScriptedWorker worker(form.get(), [&](TScriptedWorker&) {
    QThread::msleep(100);
    done = true;
  });
  EXPECT_THROW(worker.RunBehind([] { throw std::logic_error("loop"); }), std::logic_error);
  EXPECT_TRUE(done);
  EXPECT_TRUE(worker.isFinished());
  // The completion message still reaches the window, which is then free again.
  QCoreApplication::sendPostedEvents(form.get(), WorkMessages::WM_WORK_FINISHED);
  EXPECT_EQ(counter.count, 1);
  EXPECT_TRUE(form->CanClose());
}

TEST_F(TWaitFixture, SecondOperationRefusesTheUserUntilItsWorkerEnds) {
  Run([](TScriptedWorker&) {});
  ASSERT_EQ(counter.count, 1);

  QSemaphore release;
  bool visibleAfterUserClose = false;
  QTimer::singleShot(TWaitForm::kShowDelayMs + 100, [&] {
    form->close();  // the user's attempt
    QTest::keyClick(form.get(), Qt::Key_Escape);
    visibleAfterUserClose = form->isVisible();
    release.release();
  });
  Run([&](TScriptedWorker&) { release.acquire(); });
  EXPECT_TRUE(visibleAfterUserClose);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(counter.count, 2);
}

TEST_F(TWaitFixture, WorkerTextsAndProgressReachTheWindow) {
  QStringList seen;
  THandBack<int> handBack([&](int&) {
    form->UpdateStateLabel();
    seen << form->StateText();
  });
  Run([&](TScriptedWorker& aSelf) {
    aSelf.Status()->SetLabelText("Preparing report. Please wait. 50%");
    aSelf.Status()->SetProgress(4, 8);
    handBack.Give(0);
  });
  handBack.TakeRest();
  EXPECT_EQ(seen, QStringList{"Preparing report. Please wait. 50%"});
}

// A worker hands batches back without waiting: the UI thread takes them in
// the wait window's loop while the worker goes on, in the order given; what
// is left when the worker ends is taken afterwards, and the first error of a
// take comes out there.
TEST_F(TWaitFixture, BatchesReachTheUiThreadWhileTheWorkerGoesOn) {
  std::vector<int> taken;
  QSemaphore firstTaken;
  THandBack<int> handBack([&](int& aBatch) {
    taken.push_back(aBatch);
    if (aBatch == 1) firstTaken.release();
    if (aBatch == 4) throw std::runtime_error("cannot show 4");
  });
  bool tookFirstWhileRunning = false;
  Run([&](TScriptedWorker&) {
    handBack.Give(1);
    // The UI thread takes it now, in its loop, and the worker does not wait for that.
    tookFirstWhileRunning = firstTaken.tryAcquire(1, 10000);
    for (int batch = 2; batch <= 5; ++batch) handBack.Give(batch);
  });
  EXPECT_TRUE(tookFirstWhileRunning);
  try {
    handBack.TakeRest();
    ADD_FAILURE() << "the take's error did not come out";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "cannot show 4");
  }
  EXPECT_EQ(taken, (std::vector<int>{1, 2, 3, 4, 5})) << "a take's error stops none of the others";
  handBack.TakeRest();  // nothing left, no error twice
}

TEST_F(TWaitFixture, LabelTopFollowsTheNumberOfLineBreaks) {
  struct TCase {
    QString text;
    int top;
  };
  const TCase cases[] = {
      {"Search", 20}, {"Adding files. Please wiat, it can take some time.\rRemain: 500", 15}, {"a\rb\rc", 8}};
  for (const TCase& c : cases) {
    form->PrepareForWork(c.text);
    EXPECT_EQ(form->StateLabelTop(), c.top) << c.text.toStdString();
  }
  form->PrepareForWork("a\rb\rc\rd");
  EXPECT_EQ(form->StateLabelTop(), 8) << "three or more breaks leave the label where it is";
  // Balance the busy lock taken by each preparation.
  for (int i = 0; i < 4; ++i) {
    QEvent finished(WorkMessages::eventType(WorkMessages::WM_WORK_FINISHED));
    QCoreApplication::sendEvent(form.get(), &finished);
  }
}

TEST_F(TWaitFixture, ShortWorkNeverShowsTheWindow) {
  struct TShowCounter : QObject {
    int shows = 0;
    bool eventFilter(QObject*, QEvent* aEvent) override {
      if (aEvent->type() == QEvent::Show) ++shows;
      return false;
    }
  } showCounter;
  form->installEventFilter(&showCounter);
  Run([](TScriptedWorker&) {});
  EXPECT_EQ(showCounter.shows, 0);
  Run([](TScriptedWorker&) { QThread::msleep(TWaitForm::kShowDelayMs * 3); });
  EXPECT_EQ(showCounter.shows, 1) << "longer work shows the window";
  EXPECT_EQ(counter.count, 2);
}
