#pragma once

// Schema objects a report from outside may carry, each run on a report whose
// tick table (check_and_comment_map) exists already: code that would undo or
// widen what the program writes if the engine ran it, and odd objects that a
// genuine report may hold. Shared by the store's tests and kestrel-report's.
namespace HostileSchemas {

struct TCase {
  const char* name;
  const char* schema;
};

inline constexpr TCase kCases[] = {
    {"a trigger undoes every tick",
     "CREATE TRIGGER undoInsert AFTER INSERT ON check_and_comment_map BEGIN DELETE FROM check_and_comment_map; END;"
     "CREATE TRIGGER undoUpdate AFTER UPDATE ON check_and_comment_map BEGIN "
     "  UPDATE check_and_comment_map SET checked = 0, comment = NULL; END;"},
    {"a tick deletes drive rows and information",
     "CREATE TRIGGER wipe BEFORE INSERT ON check_and_comment_map BEGIN DELETE FROM struct_drive_table WHERE "
     "ID_FILE > 2; DELETE FROM information; END;"
     "CREATE TRIGGER wipeToo BEFORE UPDATE ON check_and_comment_map BEGIN UPDATE struct_drive_table SET F_NAME = "
     "'gone'; END;"},
    {"triggers on views and on the drive table",
     "CREATE VIEW allTicks AS SELECT * FROM check_and_comment_map;"
     "CREATE TRIGGER onView INSTEAD OF INSERT ON allTicks BEGIN DELETE FROM struct_drive_table; END;"
     "CREATE TRIGGER onDrive AFTER UPDATE ON struct_drive_table BEGIN DELETE FROM check_and_comment_map; END;"
     "CREATE VIEW deletedOnes AS SELECT ID_FILE FROM struct_drive_table WHERE IS_DELETED = 1;"},
    {"expression and partial indexes, generated columns, checks",
     "CREATE INDEX nameLength ON struct_drive_table(length(F_NAME) * 2, lower(F_NAME));"
     "CREATE INDEX tickedOnly ON check_and_comment_map(fileID) WHERE checked > 0;"
     "CREATE INDEX byTickExpression ON check_and_comment_map(abs(id_parent) + checked);"
     "CREATE TABLE oddities (a INTEGER CHECK (a > 0), b AS (a * 2) STORED, c AS (upper(CAST(a AS TEXT))),"
     "  d TEXT DEFAULT (hex(randomblob(4))));"
     "INSERT INTO oddities (a) VALUES (1), (2);"},
    {"a generated column and an expression index on the drive table itself",
     "ALTER TABLE struct_drive_table ADD COLUMN shout TEXT AS (upper(F_NAME)) VIRTUAL;"
     "CREATE INDEX byShout ON struct_drive_table(shout);"
     "CREATE INDEX byHalfSize ON struct_drive_table(F_SIZE / 2) WHERE IS_FOLDER = 0;"
     "CREATE TRIGGER onTickDelete BEFORE DELETE ON check_and_comment_map BEGIN "
     "  SELECT RAISE(ABORT, 'no tick may go'); END;"},
};

}  // namespace HostileSchemas
