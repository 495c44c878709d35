#pragma once

#include <QString>
#include <optional>

#include "search/TSearchStatement.h"

// The quick search of the file-list toolbar: a statement over F_NAME alone.
namespace QuickSearch {

// The statement for the text typed into the search box, or none for an
// empty box (the search then does nothing). Every "*" becomes "%"; the text
// is cut at every ";" and "," into patterns, used unchanged (blanks stay,
// empty pieces are patterns too) and not wrapped in "%": a pattern without
// wildcards matches only names equal to it, ASCII letters in any case.
// Pattern k is the k-th parameter; the statement has one "?" per pattern.
std::optional<TSearchStatement> BuildQuickSearch(const QString& aText);

}  // namespace QuickSearch
