// A report is outside input: the store's own actions (a tick, a "Select
// all", a comment, the export) store what the user did and nothing else,
// whatever code the report's schema carries.
#include <gtest/gtest.h>

#include <QStringList>
#include <ostream>

#include "marks/CommentStore.h"
#include "marks/TOpenReport.h"
#include "marks/TTickService.h"
#include "report/ReportExport.h"
#include "report/ReportSchema.h"
#include "tests/support/HostileSchemas.h"
#include "tests/support/TestSupport.h"

// Texts in test messages as text.
static void PrintTo(const QString& aText, std::ostream* aOut) { *aOut << '"' << aText.toStdString() << '"'; }

namespace {
// A small drive: two folders with files, one file at the top level.
void writeDrive(const QString& aPath) {
  WriteReport(aPath, {Folder(1, -1, "Photos"), File(2, 1, "a.jpg", 100), File(3, 1, "b.jpg", 200), Folder(4, 1, "2019"),
                      File(5, 4, "c.jpg", 300), Folder(6, -1, "Documents"), File(7, 6, "d.doc", 400),
                      File(8, -1, "readme.txt", 12)});
}

// What the user does, through the store as the viewer and kestrel-report do
// it, the export last.
void actAsTheUser(const QString& aPath) {
  TOpenReport report(aPath, {}, true);
  TTickService ticks(report);
  ticks.Tick(1, TCheckState::csCheckedNormal);
  ticks.Tick(5, TCheckState::csUncheckedNormal);
  ticks.TickMany({6, 8}, TCheckState::csCheckedNormal);
  ticks.Tick(8, TCheckState::csUncheckedNormal);
  SaveComment(report, QStringLiteral("recover first"), 3);
  SaveComment(report, QStringLiteral("and this"), 7);
  ReportExport::ExportMarks(ReportExport::ExportPathFor(aPath), report.DB());
}

// Everything the user's actions may change, and the drive and information
// tables, which they may not.
struct TStoredState {
  QStringList ticks, drive, information, exportTicks, exportInformation;
  bool operator==(const TStoredState&) const = default;
};

TStoredState storedState(const QString& aPath) {
  const QString exported = ReportExport::ExportPathFor(aPath);
  return {TableDump(aPath, "check_and_comment_map"), TableDump(aPath, "struct_drive_table"),
          TableDump(aPath, "information"), TableDump(exported, "check_and_comment_map"),
          TableDump(exported, "information")};
}

void PrintTo(const TStoredState& aState, std::ostream* aOut) {
  for (const QStringList* part :
       {&aState.ticks, &aState.drive, &aState.information, &aState.exportTicks, &aState.exportInformation})
    *aOut << "[" << part->join(QStringLiteral(" | ")).toStdString() << "]\n";
}
}  // namespace

TEST(UntrustedSchema, TicksCommentsAndTheExportChangeNothingButWhatTheUserDid) {
  // The same actions on the plain drive say what must be stored.
  TTestDir plainDir;
  const QString plain = plainDir.Path("r.orcarep");
  writeDrive(plain);
  ASSERT_NO_THROW(actAsTheUser(plain));
  const TStoredState expected = storedState(plain);
  ASSERT_GE(expected.ticks.size(), 5) << "the ticks and comments were stored";

  for (const auto& c : HostileSchemas::kCases) {
    SCOPED_TRACE(c.name);
    TTestDir dir;
    const QString path = dir.Path("r.orcarep");
    writeDrive(path);
    ExecOn(path, ReportSchema::CreateCheckAndCommentMap);
    ExecOn(path, c.schema);
    const QStringList driveBefore = TableDump(path, "struct_drive_table");

    ASSERT_NO_THROW(actAsTheUser(path));

    const TStoredState stored = storedState(path);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(stored.drive, driveBefore);
  }
}

// Each setting that keeps a report's code from running is on for every
// connection, whatever the mode it is opened in.
TEST(UntrustedSchema, EveryConnectionIsOpenedAsForAnUntrustedFile) {
  const struct {
    const char* name;
    int option;
    int wanted;
  } settings[] = {
      {"defensive", SQLITE_DBCONFIG_DEFENSIVE, 1},
      {"trusted schema", SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
      {"triggers", SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
      {"views", SQLITE_DBCONFIG_ENABLE_VIEW, 0},
      {"extension loading", SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
  };
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  writeDrive(path);
  for (const auto mode : {TSQLiteConnection::TOpenMode::ReadWriteCreate, TSQLiteConnection::TOpenMode::ReadWrite,
                          TSQLiteConnection::TOpenMode::ReadOnly}) {
    TSQLiteConnection db(path, mode);
    for (const auto& s : settings) {
      SCOPED_TRACE(s.name);
      int now = -1;
      ASSERT_EQ(sqlite3_db_config(db.Handle(), s.option, -1, &now), SQLITE_OK);
      EXPECT_EQ(now, s.wanted);
    }
    // The schema cannot be written by hand (defensive mode ignores the pragma).
    if (mode != TSQLiteConnection::TOpenMode::ReadOnly) {
      db.Exec("PRAGMA writable_schema = ON;");
      EXPECT_THROW(db.Exec("UPDATE sqlite_master SET sql = 'x' WHERE name = 'information';"), ESQLiteError);
    }
  }
}
