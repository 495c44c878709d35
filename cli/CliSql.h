#pragma once

// Statement texts of the command-line companion. Names typed by the user are
// bound parameters; the only numbers written into texts are constants.
namespace CliSql {

// The children of a folder with a given name, as the path of an item names them.
inline constexpr const char* ChildrenNamed =
    "SELECT ID_FILE, IS_FOLDER FROM struct_drive_table WHERE (ID_PARENT = ?) AND (F_NAME = ?);";
// One entry by its ID.
inline constexpr const char* EntryById = "SELECT ID_FILE, IS_FOLDER FROM struct_drive_table WHERE (ID_FILE = ?);";

// The counts of info. A flag column counts as set when its low 32 bits are 1,
// as the entry model reads it.
inline constexpr const char* EntryCounts =
    "SELECT COUNT(*), SUM((IS_FOLDER & 4294967295) = 1), SUM((IS_DELETED & 4294967295) = 1) FROM struct_drive_table;";
inline constexpr const char* StateCounts =
    "SELECT SUM((checked & 4294967295) = 1), SUM((checked & 4294967295) = 2) FROM check_and_comment_map;";
inline constexpr const char* StoredComments = "SELECT comment FROM check_and_comment_map WHERE comment IS NOT NULL;";

}  // namespace CliSql
