#pragma once

#include <QString>
#include <functional>

class TSQLiteConnection;

// The preparation of a report for browsing: the indexes and the viewer's own
// table, in one transaction. Nothing is created twice.
namespace ReportPreparer {

// Number of progress steps; step k (0-based) announces StepText(k) before its statements run.
constexpr int kStepCount = 9;
QString StepText(int aStep);

// Runs every step on aDB in one deferred transaction and commits it; first
// checks that the drive table has every column the viewer reads (an
// ESQLiteError naming the missing table or column otherwise). aOnStep
// is called with the step number before the step's statements run. On error
// the transaction is rolled back and the ESQLiteError is passed on.
void Prepare(TSQLiteConnection& aDB, const std::function<void(int)>& aOnStep = {});

}  // namespace ReportPreparer
