#pragma once

// Statement texts of the entry model, quoted exactly.
namespace BrowseSql {

// Whether a folder has subfolders: rowid of its folder rows (at most one is read).
inline constexpr const char* SubfolderProbe =
    "SELECT rowid FROM struct_drive_table WHERE ((id_parent = :pid ) and (is_folder = 1) )";

// The children of a folder, folders first, then by name with a-z folded to
// capitals; the columns are those EntryFromRow reads.
inline constexpr const char* FolderChildren =
    "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, "
    "F_CHILDREN_SIZE FROM struct_drive_table      WHERE (id_parent = :pid) ORDER BY IS_FOLDER DESC, upper(F_NAME)";
// The name and the parent of one entry.
inline constexpr const char* EntryNameAndParent =
    "SELECT F_NAME, ID_PARENT FROM struct_drive_table WHERE ID_FILE = :id";
// How many children a folder has, so its list is sized once.
inline constexpr const char* FolderChildCount = "SELECT COUNT(*) FROM struct_drive_table WHERE (id_parent = :pid)";

// The stored contents size of a folder; the id is written in as a decimal integer.
inline constexpr const char* ChildrenSizeQuery = "SELECT f_children_size FROM struct_drive_table WHERE id_file = ";
// The whole drive's size: what the top level holds, each folder by its stored
// total, each file by its size (summed as a real: a damaged report's sizes
// must not overflow the sum).
inline constexpr const char* DriveSizeQuery =
    "SELECT CAST(TOTAL(CASE WHEN (IS_FOLDER & 4294967295) = 1 THEN F_CHILDREN_SIZE ELSE F_SIZE END) AS INTEGER) "
    "FROM struct_drive_table WHERE ID_PARENT = -1 AND ID_FILE <> -1";

}  // namespace BrowseSql
