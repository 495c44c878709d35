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

}  // namespace BenchSearch
