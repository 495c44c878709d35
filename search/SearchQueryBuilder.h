#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "search/TSearchCriteria.h"
#include "search/TSearchStatement.h"

class TSQLiteConnection;

// The extended search: criteria in, statement text and parameters out.
// Everything here but CollectSubfolderIds is pure.
namespace SearchQueryBuilder {

// Cuts a name edit's text at every ";" and "," into list entries, in order
// and unchanged: blanks stay, and empty pieces (between two separators or
// after a trailing one) are entries too. An empty text gives no entry.
QStringList SplitNamePatterns(const QString& aText);

// A list entry as the LIKE pattern it stands for: every "*" becomes "%",
// and the result is wrapped in "%", so the entry matches every name that
// contains it. "%" and "_" stay LIKE wildcards; "?" matches only itself.
QString NamePatternToLike(const QString& aEntry);

// The decimal year without leading zeros, "-", month and day as two digits:
// 2024-01-05. Only digits and "-" come out of it.
QByteArray DateToSearchText(QDate aDate);

// 1024 to the power of the unit's index: 1, 1024, 1048576, 1073741824.
qint64 SizeMultiplier(TSizeUnit aUnit);

// A size bound in bytes: the text read as a decimal 64-bit integer, times
// the unit's multiplier; none when the text is no such integer. A product
// outside the 64-bit range is held at the nearest end of the range, so a
// bound too large for any file matches nothing instead of wrapping round.
std::optional<qint64> SizeBound(const QString& aText, TSizeUnit aUnit);

// Whether the statement of aCriteria needs the folders below the selected one.
bool NeedsSubfolderIds(const TSearchCriteria& aCriteria);

// The statement of aCriteria. aSubfolderIds are the folders below
// aCriteria.folderId as CollectSubfolderIds gives them; they are used only
// for the scope "selected folder and all subfolders". With no condition at
// all the statement has no WHERE. Ticking the name group with both lists
// empty gives an empty pair of parentheses, which SQLite refuses when the
// statement is prepared.
TSearchStatement BuildSearchQuery(const TSearchCriteria& aCriteria, const std::vector<qint64>& aSubfolderIds = {});

// Appends the IDs of all folders below aFolderId to aIds, depth first, a
// folder before the folders inside it, read with one statement that is
// released on every way out.
// Damaged reports may link folders in a cycle: a folder already in aIds, and
// aFolderId itself, is skipped, so the walk always ends. Throws ESQLiteError.
void CollectSubfolderIds(TSQLiteConnection& aDB, std::vector<qint64>& aIds, qint64 aFolderId);

}  // namespace SearchQueryBuilder
