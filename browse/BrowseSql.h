#pragma once

// Statement texts of the entry model, quoted exactly.
namespace BrowseSql {

// Whether a folder has subfolders: rowid of its folder rows (at most one is read).
inline constexpr const char* SubfolderProbe =
    "SELECT rowid FROM struct_drive_table WHERE ((id_parent = :pid ) and (is_folder = 1) )";

}  // namespace BrowseSql
