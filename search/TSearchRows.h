#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

class TDirectoryList;
class TSQLiteStatement;

// The rows of a search statement, page after page. Counting the matches
// steps through all of them once; the entries of the first page are kept
// from that pass, so showing the first page does not run the statement a
// second time. Later pages step the statement on from where the kept rows
// end. Used by one thread at a time (the count's job, then the page workers).
class TSearchRows {
public:
  // aStatement (bound, at its start) must outlive the rows.
  explicit TSearchRows(TSQLiteStatement& aStatement);
  ~TSearchRows();

  // Steps through every row and returns how many there are, keeping the
  // entries of the first aKeep rows; the statement is reset afterwards.
  // Throws ESQLiteError on a step error (nothing is kept then).
  qint64 CountKeeping(int aKeep);

  // The next row's entry (comment flag unknown), or none when no row is
  // left. Throws ESQLiteError on a step error.
  std::unique_ptr<TDirectoryList> Next();

private:
  TSQLiteStatement& fStatement;
  std::vector<std::unique_ptr<TDirectoryList>> fKept;
  qint64 fCount = -1;    // rows in all, once counted
  qint64 fPosition = 0;  // rows handed out so far
  qint64 fStepped = 0;   // rows the statement stands after
};

// The rows a page shows, as "Shown:" says them: "1 - 1000", positions
// counted from 1 over the search; "0 - 0" for an empty page.
QString ShownRangeText(qint64 aFirst, qint64 aLast);
