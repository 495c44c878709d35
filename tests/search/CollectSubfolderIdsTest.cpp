// The walk over the folders below a folder, on small reports.
#include <gtest/gtest.h>

#include "report/TSQLiteDatabase.h"
#include "search/SearchQueryBuilder.h"
#include "tests/search/SearchTestSupport.h"
#include "tests/support/TestSupport.h"

using SearchQueryBuilder::CollectSubfolderIds;

namespace {

std::vector<qint64> collect(TSQLiteConnection& aDB, qint64 aFolder) {
  std::vector<qint64> ids;
  CollectSubfolderIds(aDB, ids, aFolder);
  return ids;
}

int openStatements(sqlite3* aDB) {
  int count = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(aDB, nullptr); s; s = sqlite3_next_stmt(aDB, s)) ++count;
  return count;
}

TEST(CollectSubfolderIds, WalksDepthFirstFolderBeforeItsContents) {
  TTestDir dir;
  const QString path = dir.Path("tree.orcarep");
  WriteReport(path, {Folder(1, -1, "A"), Folder(2, 1, "B"), Folder(3, 1, "C"), File(5, 2, "f.txt", 1),
                     Folder(4, 2, "D"), Folder(6, 3, "E"), Folder(7, 4, "F"), Folder(8, -1, "Other")});
  TSQLiteConnection db(path);
  EXPECT_EQ(collect(db, 1), (std::vector<qint64>{2, 4, 7, 3, 6}));
  EXPECT_EQ(collect(db, 3), (std::vector<qint64>{6}));
  EXPECT_EQ(collect(db, 7), (std::vector<qint64>{}));
  EXPECT_EQ(collect(db, -1), (std::vector<qint64>{1, 2, 4, 7, 3, 6, 8}));
  EXPECT_EQ(openStatements(db.Handle()), 0);
}

TEST(CollectSubfolderIds, AppendsToWhatTheListHolds) {
  TTestDir dir;
  const QString path = dir.Path("tree.orcarep");
  WriteReport(path, {Folder(1, -1, "A"), Folder(2, 1, "B")});
  TSQLiteConnection db(path);
  std::vector<qint64> ids{99};
  CollectSubfolderIds(db, ids, 1);
  EXPECT_EQ(ids, (std::vector<qint64>{99, 2}));
}

TEST(CollectSubfolderIds, EndsOnAFolderThatIsItsOwnParent) {
  TTestDir dir;
  const QString path = dir.Path("self.orcarep");
  WriteReport(path, {Folder(1, -1, "A"), Folder(5, 5, "Loop"), Folder(6, 5, "Inside")});
  TSQLiteConnection db(path);
  EXPECT_EQ(collect(db, 5), (std::vector<qint64>{6}));
  EXPECT_EQ(collect(db, 1), (std::vector<qint64>{}));
}

TEST(CollectSubfolderIds, EndsOnTwoFoldersLinkedInACycle) {
  TTestDir dir;
  const QString path = dir.Path("cycle.orcarep");
  WriteReport(path, {Folder(10, 11, "Ten"), Folder(11, 10, "Eleven"), Folder(12, 11, "Twelve")});
  TSQLiteConnection db(path);
  EXPECT_EQ(collect(db, 10), (std::vector<qint64>{11, 12}));
  EXPECT_EQ(collect(db, 11), (std::vector<qint64>{10, 12}));
}

// A damaged report with the same ID twice: the cycle 2 -> 3 -> 2 does not
// pass through the folder the walk started from.
TEST(CollectSubfolderIds, EndsOnACycleBelowTheStartingFolder) {
  TTestDir dir;
  const QString path = dir.Path("dup.orcarep");
  {
    TReportWriter writer(path);
    writer.AddEntry(Folder(1, -1, "A"));
    writer.AddEntry(Folder(2, 1, "B"));
    writer.AddEntry(Folder(3, 2, "C"));
    writer.AddEntry(Folder(2, 3, "B again"));
    writer.Finish();
  }
  TSQLiteConnection db(path);
  EXPECT_EQ(collect(db, 1), (std::vector<qint64>{2, 3}));
}

TEST(CollectSubfolderIds, ErrorWithoutTheTableLeavesNothingOpen) {
  TTestDir dir;
  TSQLiteConnection db(dir.Path("empty.db"));
  std::vector<qint64> ids;
  EXPECT_THROW(CollectSubfolderIds(db, ids, 1), ESQLiteError);
  EXPECT_TRUE(ids.empty());
  EXPECT_EQ(openStatements(db.Handle()), 0);
}

// Counts the engine's progress calls; interrupts once the count reaches the
// limit (never with a limit of 0).
struct TInterrupter {
  int calls = 0;
  int limit = 0;
};
int interruptAfter(void* aState) {
  auto* state = static_cast<TInterrupter*>(aState);
  return ++state->calls == state->limit ? 1 : 0;
}

TEST(CollectSubfolderIds, ErrorDeepInTheWalkReleasesEveryStatement) {
  TTestDir dir;
  const QString path = dir.Path("chain.orcarep");
  {
    TReportWriter writer(path);
    for (qint64 id = 1; id <= 20; ++id) writer.AddEntry(Folder(id, id - 1 == 0 ? -1 : id - 1, "F"));
    writer.Finish();
  }
  TSQLiteConnection db(path);
  TInterrupter counter;
  sqlite3_progress_handler(db.Handle(), 1, interruptAfter, &counter);
  EXPECT_EQ(collect(db, 1).size(), 19u);

  TInterrupter halfway{0, counter.calls / 2};
  sqlite3_progress_handler(db.Handle(), 1, interruptAfter, &halfway);
  std::vector<qint64> ids;
  EXPECT_THROW(CollectSubfolderIds(db, ids, 1), ESQLiteError);
  sqlite3_progress_handler(db.Handle(), 0, nullptr, nullptr);
  EXPECT_TRUE(ids.empty()) << "an error halfway appends nothing";
  EXPECT_EQ(openStatements(db.Handle()), 0);
}

}  // namespace
