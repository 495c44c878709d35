#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <initializer_list>

// Statement texts of the marks subsystem, quoted exactly.
// Texts with "%d" are formats: their placeholders take integers the program
// computes, written as decimal numbers (FillInts) or, for statements run per
// row, bound as positional parameters (ToPositional).
namespace MarksSql {

// ---- TCheck_Helper ----------------------------------------------
// query_unCh and query_Ch carry "AND fileID <> -1": the
// root's own row takes no part in the recomputation of the root.
inline constexpr const char* query_unCh =
    "SELECT fileID FROM check_and_comment_map WHERE (id_parent = ? AND checked = 0 AND fileID <> -1) LIMIT 1;";
inline constexpr const char* query_Ch =
    "SELECT fileID FROM check_and_comment_map WHERE (id_parent = ? AND checked = 1 AND fileID <> -1) LIMIT 1;";
inline constexpr const char* query_chFF = "SELECT checkForFolder FROM check_and_comment_map WHERE (fileID = ?);";
inline constexpr const char* query_notInTbl =
    "SELECT id_file                                    "
    "FROM struct_drive_table s                         "
    "WHERE (s.ID_PARENT = ? )                            "
    "AND NOT EXISTS (SELECT id_file                                    "
    "FROM check_and_comment_map c                      "
    "WHERE (c.fileID = s.ID_FILE) LIMIT 1) LIMIT 1;";
inline constexpr const char* query_Mix =
    "SELECT fileID FROM check_and_comment_map WHERE (id_parent = ? AND checked = 2 AND fileID <> -1) LIMIT 1;";
inline constexpr const char* query_GetChecks =
    "SELECT checked, checkForFolder FROM check_and_comment_map WHERE (fileID = ?);";
inline constexpr const char* query_Update =
    "UPDATE check_and_comment_map SET checked = ? , checkForFolder = ? WHERE (fileID = ?);";
inline constexpr const char* query_Insert =
    "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent)VALUES (?, ?, ?, ?);";
inline constexpr const char* query_GetParID = "SELECT ID_PARENT FROM struct_drive_table WHERE( ID_FILE = ?);";
inline constexpr const char* qu_GetChildren = "SELECT fileId FROM check_and_comment_map WHERE (id_parent = ?);";

// ---- whole folders at once (the loaders and the cascade) --------------------
// Not in the store's original statement set: they answer, per folder, what
// the per-item statements above answer per item, so that loading or ticking a
// folder of many items runs a few statements instead of a few per item.
// Whether check_and_comment_map has any row at all.
inline constexpr const char* AnyMark = "SELECT 1 FROM check_and_comment_map LIMIT 1;";
// The rows of a folder's children, found by fileID as query_GetChecks and
// CommentRead find them; the rowid tells which row of an item comes first.
inline constexpr const char* FolderChildMarks =
    "SELECT c.fileID, c.id, c.checked, c.checkForFolder, c.comment FROM struct_drive_table s "
    "JOIN check_and_comment_map c ON c.fileID = s.ID_FILE WHERE s.ID_PARENT = ?;";
// The same without the comments, for the file list.
inline constexpr const char* FolderChildTicks =
    "SELECT c.fileID, c.id, c.checked, c.checkForFolder FROM struct_drive_table s "
    "JOIN check_and_comment_map c ON c.fileID = s.ID_FILE WHERE s.ID_PARENT = ?;";
// The rows below a row that have rows below them in turn: the only ones the
// downward cascade has to visit, since CascadeUpdate and qu_GetChildren find
// nothing below the others.
inline constexpr const char* ChildrenWithRows =
    "SELECT c.fileID FROM check_and_comment_map c WHERE (c.id_parent = ?) AND EXISTS (SELECT 1 FROM "
    "check_and_comment_map d WHERE d.id_parent = c.fileID);";
// CascadeUpdate without the rows that hold the value already: the same rows
// end with the same values, but a second cascade over rows ticked a moment
// ago (the root's, after a folder's) rewrites nothing.
inline constexpr const char* CascadeUpdateChanged =
    "UPDATE check_and_comment_map SET checked = ? WHERE (id_parent = ?) AND (checked IS NOT ?);";

// ---- the downward cascade and SaveCheckState --------------------
inline constexpr const char* CascadeUpdate =
    "UPDATE check_and_comment_map  SET checked = %d              WHERE (id_parent = %d);       ";
inline constexpr const char* SaveStateUpdate =
    "UPDATE check_and_comment_map SET checked = %d , checkForFolder = %d WHERE (fileID = %d);";
inline constexpr const char* SaveStateInsert =
    "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent)VALUES (%d, %d, %d, %d);";

// ---- comments -------------------------------------------
inline constexpr const char* CommentRead = "SELECT comment FROM check_and_comment_map WHERE (fileId = %d );";
inline constexpr const char* CommentRowProbe = "SELECT fileID FROM check_and_comment_map WHERE (fileID = %d);";
inline constexpr const char* CommentWrite = "UPDATE check_and_comment_map SET comment = ? WHERE (fileID = ?);";

// The format with each "%d" replaced, in order, by the next value as a decimal
// integer. Values beyond the placeholders are ignored; placeholders beyond the
// values stay as they are.
QByteArray FillInts(const char* aFormat, std::initializer_list<qint64> aValues);

// The format with each "%d" replaced by "?", for a statement prepared once and
// rebound per row.
QByteArray ToPositional(const char* aFormat);

}  // namespace MarksSql
