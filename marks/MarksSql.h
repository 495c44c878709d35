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
// downward cascade has to visit, since CascadeUpdate finds nothing below the
// others.
inline constexpr const char* ChildrenWithRows =
    "SELECT c.fileID FROM check_and_comment_map c WHERE (c.id_parent = ?) AND EXISTS (SELECT 1 FROM "
    "check_and_comment_map d WHERE d.id_parent = c.fileID);";
// The downward cascade, one level: the rows below a folder take the folder's
// definite state in both columns, so that what their own children without
// rows inherit agrees with them. Rows that hold it already are not written
// again (a second cascade over rows ticked a moment ago rewrites nothing).
// ?1 the state (0 or 1), ?2 the folder.
inline constexpr const char* CascadeUpdate =
    "UPDATE check_and_comment_map SET checked = ?1, checkForFolder = ?1 WHERE (id_parent = ?2) "
    "AND (checked IS NOT ?1 OR checkForFolder IS NOT ?1);";

// ---- ticking many items at once (PropagateChecks) ---------------------------
// ?1 is a JSON array: one parameter however many items there are.
// Each item of the ID array ?1: its parent as query_GetParID finds it (NULL
// without an entry), whether it has a row, and that row's two columns; an
// item with several rows comes once per row, its first as query_GetChecks
// finds it.
inline constexpr const char* BatchItems =
    "SELECT j.value, (SELECT s.ID_PARENT FROM struct_drive_table s WHERE s.ID_FILE = j.value), "
    "c.fileID IS NOT NULL, c.checked, c.checkForFolder FROM json_each(?1) j "
    "LEFT JOIN check_and_comment_map c ON c.fileID = j.value;";
// The rows of the items in the ID array ?1 take the tick ?2 (0 or 1) in both
// columns, as query_Update writes them; rows that hold it already are left
// alone.
inline constexpr const char* BatchUpdate =
    "UPDATE check_and_comment_map SET checked = ?2, checkForFolder = ?2 WHERE fileID IN (SELECT value FROM "
    "json_each(?1)) AND (checked IS NOT ?2 OR checkForFolder IS NOT ?2);";
// A row in the tick ?2 for each item of the ID array ?1, all children of
// ?3, as query_Insert writes one.
inline constexpr const char* BatchInsert =
    "INSERT INTO check_and_comment_map (fileID, checked, checkForFolder, id_parent) "
    "SELECT value, ?2, ?2, ?3 FROM json_each(?1);";
// The items of the ID array ?1 that have rows below them: the only ones the
// cascade has to visit.
inline constexpr const char* BatchWithRowsBelow =
    "SELECT DISTINCT j.value FROM json_each(?1) j WHERE EXISTS (SELECT 1 FROM check_and_comment_map c "
    "WHERE c.id_parent = j.value);";

// ---- what will be recovered (CountTickedFiles) -------------------------------
// The files below folder ?1 whose tick is checked, their bytes (NULL and
// negative sizes as 0) and the deleted among them; ?2 is 1 when ?1's
// untouched contents count as checked. walk(id, down): a folder and whether
// its children without rows count as checked; it goes into a subfolder only
// when that is so or the subfolder has a row. UNION keeps each pair once, so
// cyclic links end. Flags count as set when their low 32 bits are 1.
inline constexpr const char* TickedFilesBelow =
    "WITH RECURSIVE walk(id, down) AS (SELECT ?1, ?2 UNION "
    "SELECT s.ID_FILE, COALESCE((SELECT IFNULL(c.checkForFolder, 0) = 1 FROM check_and_comment_map c "
    "WHERE c.fileID = s.ID_FILE), w.down) FROM walk w JOIN struct_drive_table s ON s.ID_PARENT = w.id "
    "WHERE (s.IS_FOLDER & 4294967295) = 1 AND (w.down OR EXISTS (SELECT 1 FROM check_and_comment_map c "
    "WHERE c.fileID = s.ID_FILE))) "
    "SELECT COUNT(*), IFNULL(SUM(CASE WHEN f.F_SIZE > 0 THEN f.F_SIZE ELSE 0 END), 0), "
    "IFNULL(SUM((f.IS_DELETED & 4294967295) = 1), 0) FROM walk w JOIN struct_drive_table f ON f.ID_PARENT = w.id "
    "WHERE (f.IS_FOLDER & 4294967295) <> 1 AND COALESCE((SELECT IFNULL(c.checked, 0) FROM check_and_comment_map c "
    "WHERE c.fileID = f.ID_FILE), w.down) = 1;";

// ---- mending rows written by earlier versions (MendStoredChecks) ------------
// Rows whose `checked` is none of 0, 1, 2: they read as IntToCheckState says.
inline constexpr const char* OddCheckedRows =
    "SELECT id, checked FROM check_and_comment_map WHERE checked IS NULL OR checked NOT IN (0, 1, 2);";
inline constexpr const char* SetCheckedOfRow = "UPDATE check_and_comment_map SET checked = ? WHERE id = ?;";
// Definite rows whose checkForFolder says otherwise (the cascade of earlier
// versions wrote `checked` only).
inline constexpr const char* AnyForFolderMismatch =
    "SELECT 1 FROM check_and_comment_map WHERE checked IN (0, 1) AND checkForFolder IS NOT checked LIMIT 1;";
inline constexpr const char* ForFolderFollowsChecked =
    "UPDATE check_and_comment_map SET checkForFolder = checked WHERE checked IN (0, 1) "
    "AND checkForFolder IS NOT checked;";
// Folders of the drive table without a row that have a child with one (a
// comment of an earlier version made such rows).
inline constexpr const char* ParentsWithoutRows =
    "SELECT DISTINCT c.id_parent FROM check_and_comment_map c WHERE c.fileID <> -1 AND c.id_parent <> -1 "
    "AND NOT EXISTS (SELECT 1 FROM check_and_comment_map p WHERE p.fileID = c.id_parent) "
    "AND EXISTS (SELECT 1 FROM struct_drive_table s WHERE s.ID_FILE = c.id_parent);";
// Mixed rows under a definite row: an earlier version stored a folder that
// way when loading it made its box mixed, with checkForFolder 0 although its
// untouched files showed the parent's tick until then. They take that tick
// back.
inline constexpr const char* AnyMixedUnderDefinite =
    "SELECT 1 FROM check_and_comment_map c WHERE c.checked = 2 AND c.fileID <> -1 AND EXISTS (SELECT 1 FROM "
    "check_and_comment_map p WHERE p.fileID = c.id_parent AND p.checked IN (0, 1) "
    "AND p.checked IS NOT c.checkForFolder) LIMIT 1;";
inline constexpr const char* MixedTakesParentsTick =
    "UPDATE check_and_comment_map SET checkForFolder = (SELECT p.checked FROM check_and_comment_map p "
    "WHERE p.fileID = check_and_comment_map.id_parent AND p.checked IN (0, 1)) "
    "WHERE checked = 2 AND fileID <> -1 AND EXISTS (SELECT 1 FROM check_and_comment_map p "
    "WHERE p.fileID = check_and_comment_map.id_parent AND p.checked IN (0, 1) "
    "AND p.checked IS NOT check_and_comment_map.checkForFolder);";
// Folders whose stored state their children contradict: a definite folder
// with a child row in another state, or a mixed folder whose children all
// count the same (children without rows count as the folder's checkForFolder
// says).
inline constexpr const char* FoldersAgainstTheirChildren =
    "SELECT p.fileID FROM check_and_comment_map p WHERE "
    "(p.checked IN (0, 1) AND EXISTS (SELECT 1 FROM check_and_comment_map c WHERE c.id_parent = p.fileID "
    "AND c.fileID <> p.fileID AND c.checked IS NOT p.checked)) "
    "OR (p.checked = 2 AND NOT ("
    "EXISTS (SELECT 1 FROM check_and_comment_map c WHERE c.id_parent = p.fileID AND c.fileID <> p.fileID "
    "AND c.checked = 2) "
    "OR (EXISTS (SELECT 1 FROM check_and_comment_map c WHERE c.id_parent = p.fileID AND c.fileID <> p.fileID "
    "AND c.checked = 1) AND EXISTS (SELECT 1 FROM check_and_comment_map c WHERE c.id_parent = p.fileID "
    "AND c.fileID <> p.fileID AND c.checked = 0)) "
    "OR (EXISTS (SELECT 1 FROM check_and_comment_map c WHERE c.id_parent = p.fileID AND c.fileID <> p.fileID "
    "AND c.checked = (p.checkForFolder IS NOT 1)) AND EXISTS (SELECT 1 FROM struct_drive_table s "
    "WHERE s.ID_PARENT = p.fileID AND NOT EXISTS (SELECT 1 FROM check_and_comment_map m "
    "WHERE m.fileID = s.ID_FILE)))));";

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
