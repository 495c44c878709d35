#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "report/TSQLiteDatabase.h"
#include "search/TSearchStatement.h"

// One search run the way the viewer runs it: the statement prepared once,
// its parameters bound as text, the matches counted in one pass, and then
// stepped forward page by page from the first row, never re-run with an
// offset. The connection must outlive the pager; one thread at a time.
class TSearchPager {
public:
  // The rows shown by one page, as positions counted from 1 over the search.
  struct TShownRange {
    qint64 first = 0;  // 0 when the page is empty
    qint64 last = 0;
    // Whether the statement ran out during this page; a page that filled up
    // leaves it open, as the viewer's "More results..." does.
    bool exhausted = false;
    // Rows of the page that could not be read and are left out.
    qint64 leftOut = 0;
    // The viewer's text of the range: "1 - 1000", or "0 - 0" for an empty page.
    QString Text() const;
  };

  // Throws ESQLiteError when SQLite refuses the statement or a step fails.
  TSearchPager(TSQLiteConnection& aDB, const TSearchStatement& aSearch);

  qint64 Found() const { return fFound; }

  // Steps to page aPage (from 1) of aPageSize rows: the rows of the pages
  // before it are stepped over, then each row of the page is handed to aRow
  // with its position. aRow answers false for a row it could not read: that
  // row is left out (counted in leftOut) and takes no position, as the viewer
  // leaves it out of its page. An error aRow throws ends the page.
  TShownRange Page(qint64 aPage, int aPageSize,
                   const std::function<bool(qint64 aPosition, const TSQLiteStatement& aRow)>& aRow);

  // The ID_FILE of every match, in the order of the statement, from the first row.
  std::vector<qint64> AllIds();

private:
  TSQLiteStatement fStatement;
  qint64 fFound = 0;
};
