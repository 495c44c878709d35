#pragma once

#include <array>

// Statement texts of the report database that the opening pipeline runs.
namespace ReportSchema {

// Reads the report version; "version" is a double-quoted token that names no
// column, so SQLite takes it as a text literal.
inline constexpr const char* ReportVersionQuery = "SELECT value FROM information WHERE field_Name  = \"version\";";

// Prepared, never run, before the preparation: a drive table that lacks a
// column the viewer's queries read fails here with the engine's "no such
// column" (or "no such table") text, so such a report is refused at once
// instead of opening with empty folders and failing searches.
inline constexpr const char* DriveTableColumnsProbe =
    "SELECT ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, F_UPDATE, F_ACCESS, F_FLAGS, "
    "F_CHILDREN_SIZE FROM struct_drive_table LIMIT 0;";

inline constexpr const char* CreateCheckAndCommentMap =
    "CREATE TABLE IF NOT EXISTS check_and_comment_map(id               INTEGER PRIMARY KEY, comment          TEXT,    "
    "checked          INTEGER, fileID           INTEGER, id_parent        INTEGER, flag             INTEGER, "
    "checkForFolder   INTEGER);";

inline constexpr const char* CreateIdInd = "CREATE INDEX IF NOT EXISTS idInd ON struct_drive_table(ID_FILE);";
inline constexpr const char* CreatePidInd = "CREATE INDEX IF NOT EXISTS pidInd ON struct_drive_table(ID_PARENT);";
inline constexpr const char* CreateDelInd = "CREATE INDEX IF NOT EXISTS delInd ON struct_drive_table(IS_DELETED);";
inline constexpr const char* CreateFoldInd = "CREATE INDEX IF NOT EXISTS foldInd ON struct_drive_table(IS_FOLDER);";
inline constexpr const char* CreateSizeInd = "CREATE INDEX IF NOT EXISTS sizeInd ON struct_drive_table(F_SIZE);";
inline constexpr const char* CreateCreateInd = "CREATE INDEX IF NOT EXISTS createInd ON struct_drive_table(F_CREATE);";
inline constexpr const char* CreateUpdateInd = "CREATE INDEX IF NOT EXISTS updateInd ON struct_drive_table(F_UPDATE);";
inline constexpr const char* CreatePIDAndIsFoldInd =
    "CREATE INDEX IF NOT EXISTS pIDAndIsFoldInd ON struct_drive_table (ID_PARENT, IS_FOLDER DESC);";
inline constexpr const char* CreateIdParAndCheckIndex =
    "CREATE INDEX IF NOT EXISTS id_parAndCheckIndex ON check_and_comment_map ( id_parent, checked);";
// Every tick and comment lookup goes by fileID; without this index each one
// scans the whole table.
inline constexpr const char* CreateFileIdIndex =
    "CREATE INDEX IF NOT EXISTS fileIdInd ON check_and_comment_map (fileID);";

// One index of the drive table: its name and the statement that creates it
// when it is missing.
struct TDriveIndex {
  const char* name;
  const char* statement;
};

// What browsing needs, made before the folder tree shows: the item IDs (every
// lookup of an item and of its parent) and the parent links with the folder
// flag (a folder's children, folders first, and whether it has subfolders;
// every lookup by parent uses this one, pidInd included).
inline constexpr std::array<TDriveIndex, 2> BrowsingIndexes{{
    {"idInd", CreateIdInd},
    {"pIDAndIsFoldInd", CreatePIDAndIsFoldInd},
}};

// What only the searches use, built behind the window once the folder tree
// is usable, one index per transaction, in this order: the deleted flag, the
// size and the two dates (the extended search's conditions), the folder flag,
// and the parent alone, which pIDAndIsFoldInd serves already.
inline constexpr std::array<TDriveIndex, 6> SearchIndexes{{
    {"delInd", CreateDelInd},
    {"sizeInd", CreateSizeInd},
    {"updateInd", CreateUpdateInd},
    {"createInd", CreateCreateInd},
    {"foldInd", CreateFoldInd},
    {"pidInd", CreatePidInd},
}};

// The report's own information items (source drive, case, date made,
// version...), in their order.
inline constexpr const char* InformationItems = "SELECT field_Name, value FROM information;";

}  // namespace ReportSchema
