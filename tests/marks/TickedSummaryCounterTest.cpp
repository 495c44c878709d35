// What will be recovered, counted behind the UI thread on a connection of its
// own: the answers, the restart when the ticks change during a count, and the
// main connection's commit while a count holds its read lock.
#include <gtest/gtest.h>

#include <QThread>
#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "marks/CheckStore.h"
#include "marks/TTickedSummaryCounter.h"
#include "marks/TickedSummary.h"
#include "tests/marks/MarksTestDb.h"

void PrintTo(const TTickedSummary& aSummary, std::ostream* aOut);

namespace {
using S = TCheckState;
using TAnswer = TTickedSummaryCounter::TAnswer;

// The drive: 1 A/ { 10 B/ { 101 (100 bytes), 102 (200, deleted) }, 11 (5) }, 2 C/ { 21 (7) }, 3 (1000)
std::vector<TReportRow> Drive() {
  std::vector<TReportRow> rows{Folder(1, -1, "A"),       Folder(10, 1, "B"),      File(101, 10, "b1", 100),
                               File(102, 10, "b2", 200), File(11, 1, "a1", 5),    Folder(2, -1, "C"),
                               File(21, 2, "c1", 7),     File(3, -1, "top", 1000)};
  rows[3].isDeleted = true;
  return rows;
}

// Waits (without asserting on time) until aDone holds; false after a minute.
bool WaitFor(const std::function<bool()>& aDone) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!aDone()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QThread::msleep(2);
  }
  return true;
}

// The answers a counter delivers, collected from its worker thread.
struct TAnswers {
  std::mutex mutex;
  std::vector<TAnswer> list;
  TTickedSummaryCounter::TDeliver Deliver() {
    return [this](const TAnswer& aAnswer) {
      std::lock_guard lock(mutex);
      list.push_back(aAnswer);
    };
  }
  size_t Size() {
    std::lock_guard lock(mutex);
    return list.size();
  }
  TAnswer Last() {
    std::lock_guard lock(mutex);
    return list.back();
  }
};

struct TCounterFixture : ::testing::Test {
  TMarksTestDb db{Drive()};
  TAnswers answers;

  void Tick(qint64 aId, S aState) {
    TPathList path;
    db.DB().Begin();
    PropagateCheck(db.Session(), aState, path, aId);
    db.DB().Commit();
  }
  TTickedSummary Counted(qint64 aFolder = -1) { return CountTickedFiles(db.DB(), aFolder); }
};

// Counting on a connection of its own sees what the main connection has
// committed, and nothing of its running transaction.
TEST_F(TCounterFixture, CountsOnItsOwnConnectionWhatIsCommitted) {
  Tick(10, S::csCheckedNormal);
  Tick(3, S::csCheckedNormal);
  TSQLiteConnection reader(db.Path(), TSQLiteConnection::TOpenMode::ReadOnly);
  EXPECT_EQ(CountTickedFiles(reader), (TTickedSummary{3, 1300, 1}));
  EXPECT_EQ(CountTickedFiles(reader, 1), (TTickedSummary{2, 300, 1}));
  db.DB().Begin();
  TPathList path;
  PropagateCheck(db.Session(), S::csUncheckedNormal, path, 3);
  EXPECT_EQ(CountTickedFiles(reader), (TTickedSummary{3, 1300, 1})) << "an uncommitted tick is not counted";
  db.DB().Commit();
  EXPECT_EQ(CountTickedFiles(reader), (TTickedSummary{2, 300, 1}));
}

// The whole drive and a folder's subtree as CountTickedFiles gives them, each
// answered once per request; a request without a folder answers the drive only.
TEST_F(TCounterFixture, AnswersTheWholeDriveAndTheFolderAskedFor) {
  Tick(1, S::csCheckedNormal);
  Tick(102, S::csUncheckedNormal);
  TTickedSummaryCounter counter(db.Path(), answers.Deliver());
  counter.Request(true, 10);
  ASSERT_TRUE(WaitFor([&] { return answers.Size() >= 2; }));
  QThread::msleep(20);
  ASSERT_EQ(answers.Size(), 2u);
  for (const TAnswer& answer : answers.list) {
    EXPECT_TRUE(answer.error.isEmpty()) << answer.error.toStdString();
    EXPECT_TRUE(counter.IsCurrent(answer));
    if (answer.whole)
      EXPECT_EQ(answer.summary, Counted());
    else
      EXPECT_EQ(answer.summary, Counted(10));
  }
  EXPECT_EQ(answers.list[0].whole, false) << "the folder comes first";
  EXPECT_EQ(answers.list[0].folder, 10);

  counter.Request(true, std::nullopt);
  ASSERT_TRUE(WaitFor([&] { return answers.Size() >= 3; }));
  EXPECT_TRUE(answers.Last().whole);
  EXPECT_EQ(answers.Last().summary, (TTickedSummary{2, 105, 0}));
}

// Ticks change while a count is under way: it stops, and the answer given is
// the count of the newest ticks. The tick's commit goes through although the
// count holds a read lock on the file: the count gives way.
TEST_F(TCounterFixture, ATickDuringACountRestartsItAndTheLastAnswerWins) {
  Tick(2, S::csCheckedNormal);
  const TTickedSummary before = Counted();
  TTickedSummaryCounter counter(db.Path(), answers.Deliver());
  counter.AttachWriter(db.Session().WriterPriority());
  counter.SetHeld(true);
  counter.Request(true, 1);
  ASSERT_TRUE(WaitFor([&] { return counter.HeldCounts() >= 1; }));

  Tick(1, S::csCheckedNormal);  // commits while the held count reads
  counter.Request(true, 1);
  counter.SetHeld(false);
  ASSERT_TRUE(WaitFor([&] { return answers.Size() >= 2; }));
  QThread::msleep(20);
  EXPECT_GE(counter.StoppedCounts(), 1);
  ASSERT_EQ(answers.Size(), 2u) << "one answer per figure, none for the ticks before";
  for (const TAnswer& answer : answers.list) {
    EXPECT_TRUE(counter.IsCurrent(answer));
    EXPECT_EQ(answer.summary, Counted(answer.whole ? -1 : 1));
  }
  EXPECT_NE(Counted(), before);
  EXPECT_EQ(Counted(), (TTickedSummary{4, 312, 1}));
}

// Only a figure asked for anew is counted anew: another folder asked for
// while the drive is being counted does not stop the drive's count.
TEST_F(TCounterFixture, AnotherFolderLeavesTheDrivesCountRunning) {
  Tick(-1, S::csCheckedNormal);
  TTickedSummaryCounter counter(db.Path(), answers.Deliver());
  counter.SetHeld(true);
  counter.Request(true, std::nullopt);
  ASSERT_TRUE(WaitFor([&] { return counter.HeldCounts() >= 1; }));
  counter.Request(false, 2);
  counter.Request(false, 10);
  counter.SetHeld(false);
  ASSERT_TRUE(WaitFor([&] { return answers.Size() >= 2; }));
  QThread::msleep(20);
  EXPECT_EQ(counter.StoppedCounts(), 0);
  ASSERT_EQ(answers.Size(), 2u);
  const TAnswer whole = answers.list[0].whole ? answers.list[0] : answers.list[1];
  const TAnswer folder = answers.list[0].whole ? answers.list[1] : answers.list[0];
  EXPECT_EQ(whole.summary, (TTickedSummary{5, 1312, 1}));
  EXPECT_EQ(folder.folder, 10);
  EXPECT_EQ(folder.summary, (TTickedSummary{2, 300, 1}));
}

// Without the counter's busy handler the same commit waits for the count's
// read lock and fails; with it, the commit goes through and the count, given
// way, starts again on what was committed.
TEST_F(TCounterFixture, TheMainConnectionCommitsWhileACountReads) {
  TTickedSummaryCounter counter(db.Path(), answers.Deliver());
  counter.AttachWriter(db.Session().WriterPriority());
  counter.SetHeld(true);
  counter.Request(true, std::nullopt);
  ASSERT_TRUE(WaitFor([&] { return counter.HeldCounts() >= 1; }));
  EXPECT_NO_THROW(Tick(3, S::csCheckedNormal));
  ASSERT_TRUE(WaitFor([&] { return counter.HeldCounts() >= 2; })) << "the count started again";
  EXPECT_GE(counter.StoppedCounts(), 1);
  counter.SetHeld(false);
  ASSERT_TRUE(WaitFor([&] { return answers.Size() >= 1; }));
  EXPECT_EQ(answers.Last().summary, (TTickedSummary{1, 1000, 0})) << "what was committed";

  counter.DetachWriter();
  counter.SetHeld(true);
  counter.Request(true, std::nullopt);
  ASSERT_TRUE(WaitFor([&] { return counter.HeldCounts() >= 3; }));
  EXPECT_THROW(Tick(2, S::csCheckedNormal), ESQLiteError) << "the lock is held without the handler";
  if (!sqlite3_get_autocommit(db.DB().Handle())) db.DB().Exec("ROLLBACK;");
  counter.SetHeld(false);
}

// A report that cannot be read gives the reason instead of figures.
TEST(TickedSummaryCounter, SaysWhyWhenTheReportCannotBeRead) {
  TTestDir dir;
  TAnswers answers;
  TTickedSummaryCounter counter(dir.Path(QStringLiteral("missing.orcarep")), answers.Deliver());
  counter.Request(true, std::nullopt);
  ASSERT_TRUE(WaitFor([&] { return answers.Size() >= 1; }));
  EXPECT_FALSE(answers.Last().error.isEmpty());
  EXPECT_EQ(answers.Last().summary, TTickedSummary{});
}
}  // namespace
