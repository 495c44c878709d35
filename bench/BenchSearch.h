#pragma once

#include "search/TSearchCriteria.h"
#include "search/TSearchStatement.h"

class TSearchForm;

// The extended search of the benchmark: names "*photo*", changed in 2010 to
// 2020, more than 100 KB and less than 100 MB, deleted files only, in all
// folders. The same criteria are typed into the search window by the
// scenario and turned into the baseline's count statement.
namespace BenchSearch {

TSearchCriteria ExtendedCriteria();
// The statement the query builder makes of ExtendedCriteria().
TSearchStatement ExtendedStatement();
// Types ExtendedCriteria() into the shown window (the caller presses OK).
void Fill(TSearchForm& aWindow);

// The searches whose time is measured with and without each search index:
// "quick" (the quick search "*photo*"), "extended" (ExtendedCriteria), and
// extended searches with one condition each: "deleted", "not-deleted",
// "size" (100 KB to 100 MB), "huge" (100 MB and more), "changed" (2010 to
// 2020), "changed-day" and "created-day" (one day, 2015-06-15), "folder"
// (the items of folder 1). Throws std::invalid_argument for another kind.
TSearchStatement WorthStatement(const QString& aKind);

}  // namespace BenchSearch
