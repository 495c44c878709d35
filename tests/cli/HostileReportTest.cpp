// A report is outside input: code that its schema carries (triggers, views,
// expressions) never changes what kestrel-report stores or exports.
#include <gtest/gtest.h>

#include <QSet>

#include "report/ReportSchema.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/HostileSchemas.h"

namespace {
// What the user does on both reports, the plain sample and the hostile one.
const QStringList kActions[] = {
    {"tick", "Photos/2019", "checked"},
    {"tick", "Photos/2019/notes.txt", "unchecked"},
    {"comment", "readme.txt", "recover first"},
    {"tick", "Dup", "checked"},
    {"export"},
};

const char* const kDriveRows = "SELECT * FROM struct_drive_table ORDER BY rowid;";
const char* const kInformationRows = "SELECT * FROM information ORDER BY rowid;";
const char* const kSchema = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name;";

// The schema objects of aDatabase whose names aKnown does not hold.
TTableRows extraObjects(const QString& aDatabase, const QSet<QString>& aKnown) {
  TTableRows extras;
  for (auto& row : ReadRows(aDatabase, kSchema))
    if (!aKnown.contains(row[1])) extras.push_back(row);
  return extras;
}

QSet<QString> objectNames(const QString& aDatabase) {
  QSet<QString> names;
  for (const auto& row : ReadRows(aDatabase, kSchema)) names.insert(row[1]);
  return names;
}

// Runs kActions on the report at aPath; every one must succeed.
void runActions(const QString& aPath) {
  for (QStringList args : kActions) {
    args.insert(1, aPath);
    const TProgramRun run = RunReportProgram(args);
    ASSERT_EQ(run.code, 0) << args.join(' ').toStdString() << ": " << run.err.toStdString();
  }
}
}  // namespace

TEST(HostileReport, CodeInTheSchemaChangesNothingButWhatTheUserDid) {
  // The plain sample, taken through the same actions, says what must be stored.
  TTestDir plainDir;
  const QString plain = plainDir.Path("r.orcarep");
  WriteSampleReport(plain);
  ASSERT_NO_FATAL_FAILURE(runActions(plain));
  const QSet<QString> ownObjects = objectNames(plain);
  const QString plainExport = plainDir.Path("r_Export.roa");

  for (const auto& c : HostileSchemas::kCases) {
    SCOPED_TRACE(c.name);
    TTestDir dir;
    const QString path = dir.Path("r.orcarep");
    WriteSampleReport(path);
    ExecOn(path, ReportSchema::CreateCheckAndCommentMap);
    ExecOn(path, c.schema);
    const TTableRows extrasBefore = extraObjects(path, ownObjects);
    ASSERT_FALSE(extrasBefore.empty());

    ASSERT_NO_FATAL_FAILURE(runActions(path));

    EXPECT_EQ(MarkRows(path), MarkRows(plain));
    EXPECT_EQ(TableDump(path, "struct_drive_table"), TableDump(plain, "struct_drive_table"));
    EXPECT_EQ(TableDump(path, "information"), TableDump(plain, "information"));
    EXPECT_EQ(extraObjects(path, ownObjects), extrasBefore);
    const QString exported = dir.Path("r_Export.roa");
    EXPECT_EQ(MarkRows(exported), MarkRows(plainExport));
    EXPECT_EQ(ReadRows(exported, kInformationRows), ReadRows(plainExport, kInformationRows));
    EXPECT_EQ(ReadRows(exported, kSchema), ReadRows(plainExport, kSchema));
  }
}

TEST(HostileReport, AViewInPlaceOfATableIsRefusedAndNothingChanges) {
  // A view is never read: where the report has one in place of the tick table,
  // a tick is refused with the engine's reason instead of going elsewhere.
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WriteSampleReport(path);
  ExecOn(path,
         "CREATE TABLE elsewhere (id INTEGER PRIMARY KEY, comment TEXT, checked INTEGER, fileID INTEGER, id_parent "
         "INTEGER, flag INTEGER, checkForFolder INTEGER);"
         "CREATE VIEW check_and_comment_map AS SELECT * FROM elsewhere;");
  const TProgramRun run = RunReportProgram({"tick", path, "Photos", "checked"});
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(run.err.contains("view")) << run.err.toStdString();
  EXPECT_TRUE(ReadRows(path, "SELECT * FROM elsewhere;").empty());
  EXPECT_EQ(ReadRows(path, kDriveRows), [&] {
    TTestDir sampleDir;
    WriteSampleReport(sampleDir.Path("s"));
    return ReadRows(sampleDir.Path("s"), kDriveRows);
  }());
}
