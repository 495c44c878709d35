#pragma once

#include <QAnyStringView>
#include <QHash>
#include <QString>
#include <optional>

class TDirectoryList;

// What the two views show for an entry and how the file list orders entries.
// Pure functions of the entry; the desktop's type descriptions come from the
// MIME database.
namespace EntryPresentation {

// Columns of the file list. The folder of each result shows beside search
// results only; the window gives its text.
enum TFilesColumn { colName = 0, colSize, colCreate, colUpdate, colAccess, colType, colFolder, FilesColumnCount };
QString ColumnTitle(int aColumn);

// A whole number with its digits grouped by three with blanks: "12 408".
QString GroupedNumberText(qint64 aValue);
// Size in whole KB, any remainder counting as one more, digits grouped by
// three with blanks: 1048576 bytes give "1 024".
QString SizeInKBText(qint64 aBytes);
// The size display rule of the information tab: "1.00 KB", "1.00 MB (1024 KB)",
// with the locale's decimal separator.
QString SizeDisplayText(qint64 aBytes);
// The same size in the same unit without the KB count: "1.46 GB".
QString SizeUnitText(qint64 aBytes);

// The desktop's type description of a file named like aKey (an extension key
// or a whole name), at most 80 characters; empty when there is none.
QString ShellTypeName(const QString& aKey);

// ShellTypeName, asked once per key (without regard to case) and kept: a
// list shows and sorts many files of few types. One per window or report;
// one thread at a time. Of returns a copy (shared, so cheap): a reference
// into the table would not survive the next key's insertion.
class TTypeNames {
public:
  QString Of(const QString& aKey);

private:
  QHash<QString, QString> fNames;
};

// The text of one cell of the file list; "Error" when it cannot be made.
// Type names come from aTypes; the form without asks for them anew.
QString FilesCellText(const TDirectoryList& aEntry, int aColumn, TTypeNames& aTypes);
QString FilesCellText(const TDirectoryList& aEntry, int aColumn);

// Names compare ignoring the case of a-z only; other characters by their
// UTF-16 code; a name that begins the other comes first.
int CompareNames(QAnyStringView aLeft, QAnyStringView aRight);
// Ascending order of two entries by a column: negative puts aLeft first. By
// type, folders come after files (+/-1000); unknown columns compare equal.
int CompareEntries(const TDirectoryList& aLeft, const TDirectoryList& aRight, int aColumn, TTypeNames& aTypes);
int CompareEntries(const TDirectoryList& aLeft, const TDirectoryList& aRight, int aColumn);
// A number whose order is CompareEntries' order in the size and date columns
// (equal numbers where it compares equal); none for the other columns.
std::optional<qint64> NumericSortKey(const TDirectoryList& aEntry, int aColumn);

}  // namespace EntryPresentation
