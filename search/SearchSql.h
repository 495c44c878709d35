#pragma once

// Statement texts and fixed fragments of the two searches, quoted exactly.
// Only fixed text, integers the program computes and dates it formats are
// ever added to them; every name pattern the user types is a bound parameter.
namespace SearchSql {

// ---- extended search ---------------------------------------------------------

// The head of every extended search statement; its length is kSelectHeadLength.
// The twelve result columns are read by position by the page worker.
inline constexpr const char* SelectHead =
    "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, "
    "F_FLAGS, F_CHILDREN_SIZE FROM struct_drive_table WHERE( ";
inline constexpr int SelectHeadLength = 160;
// Where a search row carries F_CHILDREN_SIZE (EntryFromRow's last column).
inline constexpr int ChildrenSizeColumn = 11;
// The statement without any condition: the head up to "struct_drive_table "
// (its last seven characters, "WHERE( ", dropped) and ";".
inline constexpr int SelectHeadWithoutWhereLength = SelectHeadLength - 7;

inline constexpr const char* DeletedOnly = "(IS_DELETED = 1) and ";
inline constexpr const char* NotDeletedOnly = "(IS_DELETED = 0) and ";

// "%d" stands for the folder's ID in decimal.
inline constexpr const char* InFolder = "(ID_PARENT = %d) and ";
inline constexpr const char* InFoldersOpening = " (ID_PARENT IN (";
inline constexpr const char* InFoldersSeparator = ", ";
inline constexpr const char* InFoldersClosing = " )) and ";

inline constexpr const char* SizeAtLeast = "(F_SIZE >= ";
inline constexpr const char* SizeAtMost = "(F_SIZE <= ";
inline constexpr const char* SizeClosing = ") and ";

inline constexpr const char* CreateFrom = "(F_CREATE >= \"";
inline constexpr const char* CreateTo = "(F_CREATE <= \"";
inline constexpr const char* UpdateFrom = "(F_UPDATE >= \"";
inline constexpr const char* UpdateTo = "(F_UPDATE <= \"";
inline constexpr const char* AccessFrom = "(F_ACCESS >= \"";
inline constexpr const char* AccessTo = "(F_ACCESS <= \"";
// Both ends of a range are inclusive: the first and the last second of the day.
inline constexpr const char* DayStart = " 00:00:00\") and ";
inline constexpr const char* DayEnd = " 23:59:59\") and ";

inline constexpr const char* NameGroupOpening = "(";
inline constexpr const char* NameLike = "F_NAME like :";
inline constexpr const char* NameOr = " or ";
inline constexpr const char* NotOnly = " not ( ";
inline constexpr const char* AndNot = ") and not ( ";
inline constexpr const char* NameGroupClosing = ")";
// Dropped from the end when no name group follows the other conditions.
inline constexpr int TrailingAndLength = 5;  // " and "
// Dropped from the end of a run of name conditions.
inline constexpr int TrailingOrLength = 3;  // "or "

inline constexpr const char* StatementEnd = " );";
inline constexpr const char* StatementEndWithoutWhere = ";";

// Every folder below folder ?1 with its parent, in one statement: each
// folder's subfolders come in the order of the index on the parent, level
// by level. UNION keeps each link once, so folders linked in a
// cycle end the walk.
inline constexpr const char* SubfolderLinksBelow =
    "WITH RECURSIVE below(id, parent) AS (SELECT ?1, NULL UNION SELECT s.ID_FILE, s.ID_PARENT FROM "
    "struct_drive_table s JOIN below b ON s.ID_PARENT = b.id WHERE s.IS_FOLDER = 1) "
    "SELECT id, parent FROM below WHERE parent IS NOT NULL;";

// ---- quick search --------------------------------------------------------------

// "%s" stands for the condition built from the typed patterns.
inline constexpr const char* QuickSearchTemplate =
    "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, "
    "F_FLAGS, F_CHILDREN_SIZE FROM  struct_drive_table as sdt    WHERE (sdt.F_NAME  %s );           ";
inline constexpr const char* QuickSearchLike = " like ?";
inline constexpr const char* QuickSearchOr = " or sdt.F_NAME";

}  // namespace SearchSql
