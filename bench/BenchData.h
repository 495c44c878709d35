#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class TSQLiteConnection;

// The benchmark's own data steps and the statements of the raw-engine
// baselines. Everything here is plain store code: no window.
namespace BenchData {

// Writes a plain report whose top-level folder "big" (ID 1) holds aFiles files
// named with exactly 20 characters ("document_0000001.txt"), beside a few other
// top-level folders, for the memory-per-entry measurement.
void MakeNames20Report(const QString& aPath, qint64 aFiles);

// Writes a plain report whose folders "d1" (ID 1, top level) to "d<aDepth>"
// each hold the next, with one file "bottom.txt" (ID aDepth + 1) at the
// bottom: the deepest chain a damaged drive could leave.
void MakeChainReport(const QString& aPath, qint64 aDepth);

// The statements the viewer runs before the window shows: what browsing
// needs. And every index with the table, in the order the viewer ran them
// before the window when it built them all first (one transaction).
std::vector<const char*> BrowsingStatements();
std::vector<const char*> EveryStatementFirst();

// Prepares aPath (every index and the table) and gives every child of aFolderId a
// ticked row with a comment, and the folder a ticked row of its own, as a user
// who ticked the folder and commented each file leaves them.
void AddMarks(const QString& aPath, qint64 aFolderId);

// The first aCount children of folder aFolder, in the order of the folder's
// index: the page of results a "Select all" ticks.
std::vector<qint64> PageOfChildren(TSQLiteConnection& aDB, qint64 aFolder, qint64 aCount);

// A script for the sqlite3 program that runs the raw-engine equivalent of one
// scenario with ".timer on" around the measured statements only (output of
// rows goes to /dev/null). aArgs are the scenario's arguments after the report.
QString BaselineScript(const QString& aScenario, const QString& aReportPath, const QStringList& aArgs);

// The quoted SQL literal of a text.
QString SqlLiteral(const QString& aText);

}  // namespace BenchData
