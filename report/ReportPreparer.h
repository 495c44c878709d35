#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TSQLiteConnection;

// The preparation of a report for browsing: the indexes browsing needs and
// the viewer's own table, in one transaction, before the folder tree shows.
// The indexes only the searches use come later, one by one (TIndexBuilder),
// and a report is opened and searched without them. Nothing is created twice.
namespace ReportPreparer {

// Pages of the page cache while indexes are built. The engine sorts an
// index's entries in runs of this size: small runs stay in the processor's
// caches, and building is a fifth to a quarter faster than with the 10 000
// pages the program's connections keep otherwise.
constexpr int kBuildCachePages = 2000;

// Number of progress steps; step k (0-based) announces StepText(k) before its statements run.
constexpr int kStepCount = 3;
QString StepText(int aStep);

// Runs every step on aDB in one deferred transaction and commits it; first
// checks that the drive table has every column the viewer reads (an
// ESQLiteError naming the missing table or column otherwise). aOnStep
// is called with the step number before the step's statements run. On error
// the transaction is rolled back and the ESQLiteError is passed on. aDB
// works with kBuildCachePages meanwhile and has its cache size back after.
void Prepare(TSQLiteConnection& aDB, const std::function<void(int)>& aOnStep = {});

// The names of ReportSchema::SearchIndexes that aDB has no object of, in
// their building order (an object of that name is taken as the index, as
// "CREATE INDEX IF NOT EXISTS" takes it). Throws ESQLiteError.
QStringList MissingSearchIndexes(TSQLiteConnection& aDB);

// The statement that creates the search index named aName; none for a name
// that is none of them.
const char* SearchIndexStatement(const QString& aName);

// Creates every missing search index at once, each in a transaction of its
// own, for tools and benchmarks that want the whole set (the viewer builds
// them behind its window). Throws ESQLiteError; what was committed stays.
void BuildSearchIndexes(TSQLiteConnection& aDB);

}  // namespace ReportPreparer
