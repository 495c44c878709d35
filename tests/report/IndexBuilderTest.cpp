// The search indexes built behind the window: every missing one ends up in
// the report, a stop half way keeps what was committed, the main
// connection's writes get in while an index is built, and readers are not
// held off by a commit that has to wait for them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QSet>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "report/ReportPreparer.h"
#include "report/ReportSchema.h"
#include "report/TIndexBuilder.h"
#include "report/TSQLiteDatabase.h"
#include "report/TWriterPriority.h"
#include "tests/support/TestSupport.h"

namespace {
using TPhase = TIndexBuilder::TPhase;

// Enough rows that building an index takes many steps of the engine, where
// a held build stops.
constexpr int kFiles = 3000;

// Waits (without asserting on time) until aDone holds; false after a minute.
bool WaitFor(const std::function<bool()>& aDone) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!aDone()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QThread::msleep(2);
  }
  return true;
}

QSet<QString> AllIndexes() {
  QSet<QString> names;
  for (const auto& index : ReportSchema::BrowsingIndexes) names << QString::fromLatin1(index.name);
  for (const auto& index : ReportSchema::SearchIndexes) names << QString::fromLatin1(index.name);
  return names << "id_parAndCheckIndex"
               << "fileIdInd";
}

// What the builder told, collected from its thread.
struct TNews {
  std::mutex mutex;
  std::vector<TIndexBuilder::TProgress> list;
  TIndexBuilder::TNotify Notify() {
    return [this](const TIndexBuilder::TProgress& aProgress) {
      std::lock_guard lock(mutex);
      list.push_back(aProgress);
    };
  }
  // The indexes announced as being built, in order, each once.
  QStringList Started() {
    std::lock_guard lock(mutex);
    QStringList names;
    for (const auto& news : list)
      if (news.phase == TPhase::Building && !names.contains(news.index)) names << news.index;
    return names;
  }
};

struct TIndexBuilderTest : ::testing::Test {
  TTestDir dir;
  QString path = dir.Path("r.orcarep");

  void SetUp() override {
    std::vector<TReportRow> rows{Folder(1, -1, "A")};
    for (int i = 0; i < kFiles; ++i) {
      TReportRow file = File(100 + i, 1, QString("file %1.txt").arg(i), i * 7);
      file.isDeleted = i % 5 == 0;
      file.updated = QString("20%1-01-02 03:04:05").arg(10 + i % 15);
      rows.push_back(file);
    }
    WriteReport(path, rows);
    TSQLiteConnection db(path);
    ReportPreparer::Prepare(db);
  }

  QSet<QString> Indexes() {
    TSQLiteConnection db(path, TSQLiteConnection::TOpenMode::ReadOnly);
    TSQLiteStatement names(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL;");
    QSet<QString> found;
    while (names.Step()) found << names.ColumnText(0);
    return found;
  }
  std::string IntegrityCheck() {
    TSQLiteConnection db(path, TSQLiteConnection::TOpenMode::ReadOnly);
    TSQLiteStatement check(db, "PRAGMA integrity_check;");
    return check.Step() ? check.ColumnText(0).toStdString() : std::string();
  }
};

// Whatever is missing when the builder begins is built, in the order of
// ReportSchema::SearchIndexes, and the report has every index at the end; a
// name already taken (here by a table) is left alone, as "IF NOT EXISTS"
// leaves it. With nothing missing the builder writes nothing.
TEST_F(TIndexBuilderTest, BuildsWhatIsMissingAndTheReportEndsUpWithEveryIndex) {
  struct TCase {
    const char* before;  // run on the prepared report first
    QStringList built;
  };
  const TCase cases[] = {
      {"", {"delInd", "sizeInd", "updateInd", "createInd", "foldInd", "pidInd"}},
      {"CREATE INDEX sizeInd ON struct_drive_table(F_SIZE); CREATE INDEX pidInd ON struct_drive_table(ID_PARENT);",
       {"delInd", "updateInd", "createInd", "foldInd"}},
      {"CREATE TABLE createind (x);", {"delInd", "sizeInd", "updateInd", "foldInd", "pidInd"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.before);
    SetUp();
    { TSQLiteConnection(path).Exec(c.before); }
    TNews news;
    TIndexBuilder builder(path, nullptr, news.Notify());
    ASSERT_TRUE(WaitFor([&] { return builder.Ended(); }));
    EXPECT_EQ(builder.Progress().phase, TPhase::Finished) << builder.Progress().error.toStdString();
    EXPECT_EQ(builder.Progress().built, c.built.size());
    EXPECT_EQ(builder.Progress().total, c.built.size());
    EXPECT_EQ(news.Started(), c.built);
    QSet<QString> expected = AllIndexes();
    if (QString(c.before).contains("TABLE")) expected.remove("createInd");
    EXPECT_EQ(Indexes(), expected);
    EXPECT_EQ(IntegrityCheck(), "ok");
  }

  const QByteArray before = ReadAll(path);
  TIndexBuilder again(path, nullptr, {});
  ASSERT_TRUE(WaitFor([&] { return again.Ended(); }));
  EXPECT_EQ(again.Progress().phase, TPhase::Finished);
  EXPECT_EQ(again.Progress().total, 0);
  EXPECT_EQ(ReadAll(path), before);
}

// Stopped inside the third index (after two commits): that index is rolled
// back, the two before it stay, nothing is left half done, no error is told;
// the next builder builds the rest.
TEST_F(TIndexBuilderTest, AStopHalfWayKeepsWhatWasCommittedAndTheNextBuildAddsTheRest) {
  std::atomic<TIndexBuilder*> running{nullptr};
  TIndexBuilder::HoldNewBuilders(true);
  auto builder = std::make_unique<TIndexBuilder>(path, nullptr, [&running](const TIndexBuilder::TProgress& aNews) {
    if (aNews.phase == TPhase::Building && aNews.built == 2) running.load()->SetHeld(true);
  });
  TIndexBuilder::HoldNewBuilders(false);
  running = builder.get();
  ASSERT_TRUE(WaitFor([&] { return builder->HeldBuilds() >= 1; }));
  builder->SetHeld(false);
  ASSERT_TRUE(WaitFor([&] { return builder->HeldBuilds() >= 2 || builder->Ended(); }));
  ASSERT_FALSE(builder->Ended());
  EXPECT_EQ(builder->Progress().built, 2);
  EXPECT_EQ(builder->Progress().index, "updateInd");
  builder->Stop();
  EXPECT_EQ(builder->Progress().phase, TPhase::Stopped);
  EXPECT_TRUE(builder->Progress().error.isEmpty());
  builder.reset();

  QSet<QString> expected = AllIndexes();
  for (const char* later : {"updateInd", "createInd", "foldInd", "pidInd"}) expected.remove(later);
  EXPECT_EQ(Indexes(), expected);
  EXPECT_EQ(IntegrityCheck(), "ok");
  EXPECT_FALSE(QFile::exists(path + "-journal"));

  TIndexBuilder next(path, nullptr, {});
  ASSERT_TRUE(WaitFor([&] { return next.Ended(); }));
  EXPECT_EQ(next.Progress().phase, TPhase::Finished);
  EXPECT_EQ(next.Progress().total, 4);
  EXPECT_EQ(Indexes(), AllIndexes());
}

// A write of the main connection (BEGIN IMMEDIATE, as every user action)
// while an index is being built: the build gives way at once and starts
// that index again afterwards. Without giving way the write waits for the
// build and is refused when the busy timeout is over.
TEST_F(TIndexBuilderTest, TheMainConnectionWritesWhileAnIndexIsBuilt) {
  for (const bool givesWay : {true, false}) {
    SCOPED_TRACE(givesWay ? "registered" : "not registered");
    SetUp();
    TSQLiteConnection main(path);
    TWriterPriority priority;
    priority.Attach(main.Handle());
    TIndexBuilder builder(path, givesWay ? &priority : nullptr, {});
    builder.SetHeld(true);
    ASSERT_TRUE(WaitFor([&] { return builder.HeldBuilds() >= 1; }));
    const auto write = [&main] {
      main.Exec("BEGIN IMMEDIATE TRANSACTION;");
      main.Exec("INSERT INTO check_and_comment_map (fileID, checked, id_parent) VALUES (100, 1, 1);");
      main.Exec("COMMIT;");
    };
    if (givesWay) {
      EXPECT_NO_THROW(write());
      EXPECT_GE(builder.GaveWay(), 1);
      ASSERT_TRUE(WaitFor([&] { return builder.HeldBuilds() >= 2; })) << "the same index is built again";
      EXPECT_EQ(builder.Progress().index, "delInd");
    } else {
      EXPECT_THROW(write(), ESQLiteError);
      if (!sqlite3_get_autocommit(main.Handle())) main.Exec("ROLLBACK;");
      EXPECT_EQ(builder.GaveWay(), 0);
    }
    builder.SetHeld(false);
    ASSERT_TRUE(WaitFor([&] { return builder.Ended(); }));
    EXPECT_EQ(builder.Progress().phase, TPhase::Finished);
    EXPECT_EQ(Indexes(), AllIndexes());
    TSQLiteStatement stored(main, "SELECT COUNT(*) FROM check_and_comment_map WHERE fileID = 100;");
    ASSERT_TRUE(stored.Step());
    EXPECT_EQ(stored.ColumnInt64(0), givesWay ? 1 : 0);
  }
}

// An index given up twice for the main connection's writes is finished
// before the next write that may wait (one behind the wait window): that
// write waits for it, told what it waits for, and goes through after the
// commit; a user who keeps writing does not keep the index from being built.
TEST_F(TIndexBuilderTest, AnIndexGivenUpTwiceIsFinishedBeforeTheNextWrite) {
  TSQLiteConnection main(path);
  TWriterPriority priority;
  priority.Attach(main.Handle());
  std::mutex noticeMutex;
  QStringList notices;
  priority.SetWaitNotice([&](const QString& aText) {
    std::lock_guard lock(noticeMutex);
    notices << aText;
  });
  TIndexBuilder builder(path, &priority, {});
  builder.SetHeld(true);
  int fileId = 100;
  const auto write = [&main, &fileId] {
    main.Exec("BEGIN IMMEDIATE TRANSACTION;");
    main.Exec(QByteArray("INSERT INTO check_and_comment_map (fileID, checked, id_parent) VALUES (") +
              QByteArray::number(fileId++) + ", 1, 1);");
    main.Exec("COMMIT;");
  };
  for (int round = 1; round <= 2; ++round) {
    ASSERT_TRUE(WaitFor([&] { return builder.HeldBuilds() >= round; }));
    write();
    EXPECT_EQ(builder.GaveWay(), round);
  }
  ASSERT_TRUE(WaitFor([&] { return builder.HeldBuilds() >= 3; }));

  std::atomic<bool> written{false};
  std::thread writer([&] {
    write();
    written = true;
  });
  ASSERT_TRUE(WaitFor([&] { return builder.HeldOn() >= 1; }));
  EXPECT_FALSE(written) << "the third write waits for the held index";
  EXPECT_EQ(builder.GaveWay(), 2);
  builder.SetHeld(false);
  writer.join();
  EXPECT_TRUE(written);
  {
    std::lock_guard lock(noticeMutex);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains("delInd")) << notices[0].toStdString();
  }
  EXPECT_TRUE(Indexes().contains("delInd")) << "committed before the third write went in";
  // (The write may have met the next index, which gave way to it again.)
  ASSERT_TRUE(WaitFor([&] { return builder.Ended(); }));
  EXPECT_EQ(builder.Progress().phase, TPhase::Finished);
  EXPECT_EQ(Indexes(), AllIndexes());
  TSQLiteStatement stored(main, "SELECT COUNT(*) FROM check_and_comment_map;");
  ASSERT_TRUE(stored.Step());
  EXPECT_EQ(stored.ColumnInt64(0), 3);
}

// A reader that keeps its read lock (a search page left open) holds the
// commit off: the build lets go instead of keeping new readers out, and
// commits once the file is quiet.
TEST_F(TIndexBuilderTest, AReaderThatStaysDoesNotLockOthersOutAndTheBuildEndsAfterIt) {
  TIndexBuilder builder(path, nullptr, {});
  builder.SetHeld(true);
  ASSERT_TRUE(WaitFor([&] { return builder.HeldBuilds() >= 1; }));
  TSQLiteConnection reader(path, TSQLiteConnection::TOpenMode::ReadOnly);
  reader.Exec("BEGIN;");
  TSQLiteStatement(reader, "SELECT COUNT(*) FROM struct_drive_table;").Step();
  builder.SetHeld(false);
  ASSERT_TRUE(WaitFor([&] { return builder.CommitsPutOff() >= 1; }));

  // A new reader is let in at once (no busy wait allowed), and sees no
  // index that the build could not commit.
  TSQLiteConnection later(path, TSQLiteConnection::TOpenMode::ReadOnly);
  sqlite3_busy_timeout(later.Handle(), 0);
  TSQLiteStatement count(later, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'delInd';");
  ASSERT_TRUE(count.Step());
  EXPECT_EQ(count.ColumnInt64(0), 0);
  count.Finalize();
  EXPECT_FALSE(builder.Ended());

  reader.Exec("COMMIT;");
  ASSERT_TRUE(WaitFor([&] { return builder.Ended(); }));
  EXPECT_EQ(builder.Progress().phase, TPhase::Finished);
  EXPECT_EQ(Indexes(), AllIndexes());
}

// Another program holding the report is waited for, and said so; an index
// that cannot be built ends the build with the engine's reason.
TEST_F(TIndexBuilderTest, AnotherProgramsLockIsWaitedForAndAFailureSaysWhy) {
  TSQLiteConnection holder(path);
  holder.Exec("BEGIN EXCLUSIVE TRANSACTION;");
  TIndexBuilder builder(path, nullptr, {});
  ASSERT_TRUE(WaitFor([&] { return builder.Progress().phase == TPhase::Waiting; }))
      << "another program holds the report: the builder waits and says so";
  holder.Exec("COMMIT;");
  ASSERT_TRUE(WaitFor([&] { return builder.Ended(); }));
  EXPECT_EQ(builder.Progress().phase, TPhase::Finished);

  SetUp();
  { TSQLiteConnection(path).Exec("DROP TABLE struct_drive_table;"); }
  TIndexBuilder failing(path, nullptr, {});
  ASSERT_TRUE(WaitFor([&] { return failing.Ended(); }));
  EXPECT_EQ(failing.Progress().phase, TPhase::Failed);
  EXPECT_TRUE(failing.Progress().error.contains("struct_drive_table")) << failing.Progress().error.toStdString();
}

}  // namespace
