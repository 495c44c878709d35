// Damaged reports, each opened through the real main window, plain and
// packed, and taken through the user's round (browse, search, tick, export).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <limits>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "browse/TDirectoryList.h"
#include "report/ReportExport.h"
#include "report/TSQLiteDatabase.h"
#include "tests/reliability/ReliabilityScenario.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "tests/support/OpenedMainForm.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TListView.h"
#include "tree/TTreeView.h"

namespace {

const QString kCanNotOpen = QStringLiteral("Can not open report file!");
const QString kMismatch =
    QStringLiteral("Mismatching between version of program and report. \rCompatibillity problems may occur.");
// The two ends of the signed 64-bit range, 9223372036854775807 and -9223372036854775808, which is
// also the range of an SQLite integer.
constexpr qint64 kMaxId = std::numeric_limits<qint64>::max();
constexpr qint64 kMinId = std::numeric_limits<qint64>::min();
// 2^53 + 1 = 9007199254740993 is the first whole number a double cannot hold: it would turn into
// 9007199254740992. An ID that passes through a floating-point value on its way comes back as a
// different ID.
constexpr qint64 kAbove2To53 = (qint64(1) << 53) + 1;

// The drive every case starts from:
//   1 Docs/ { 11 Sub/ { 111 deep.txt }, 12 a.txt, 13 B.txt }   2 Music/ { 21 song.mp3 }   3 top.txt
void writeBaseRows(TReportWriter& aWriter) {
  // The cases address these rows by number in their SQL, so changing an ID here makes an UPDATE
  // match nothing, or another row, without any error. Parent -1 marks the top level.
  for (const TReportRow& row :
       {Folder(1, -1, "Docs"), Folder(11, 1, "Sub"), File(111, 11, "deep.txt"), File(12, 1, "a.txt", 5),
        File(13, 1, "B.txt", 3000), Folder(2, -1, "Music"), File(21, 2, "song.mp3"), File(3, -1, "top.txt")})
    aWriter.AddEntry(row);
}

// Works on the writer's own connection, so the damage lands on top of the rows added so far.
// Several cases pass many statements in one string and rely on all of them being run.
void exec(TReportWriter& aWriter, const char* aSql) { aWriter.DB().Exec(aSql); }

struct TDamageCase {
  // Becomes part of the test name, so it must be unique in the table and hold only letters, digits
  // and underscores.
  std::string name;
  // Writes the damaged report on top of the base rows (aWriter has the
  // version item and the base rows already).
  std::function<void(TReportWriter&)> damage;
  // Selects which half of the final checks runs, and the exit code wanted from the viewer program:
  // 0 for true, 1 for false.
  bool opens = true;
  // Messages the case may show besides the export's question: each must
  // match one of these patterns. A case that does not open must show one.
  QStringList messages = {};
  // Pattern for the search step of the round. Cases whose rows hang below no reachable folder,
  // such as OrphanParents, set one that matches their names, because browsing cannot get to them.
  QString search = QStringLiteral("*");
  // Further checks on the opened form, after the user's round.
  std::function<void(TMainForm&)> inspect = {};
  // False leaves the drive table in place but empty, unlike NoDriveTable, which drops the table
  // itself.
  bool withBaseRows = true;
  // False writes neither the version nor the source item, and also tells the writer's constructor
  // to do without the information.
  bool withInformation = true;
};

// ---- the cases -------------------------------------------------------------

std::vector<TDamageCase> DamageCases() {
  // Designated initialisers must follow the order in which TDamageCase declares its fields. Fields
  // left out keep their defaults, so a case with no messages tolerates no message besides the
  // export's own, and one without opens is expected to open.
  std::vector<TDamageCase> cases = {
      {.name = "NoDriveTable",
       .damage = [](TReportWriter& w) { exec(w, "DROP TABLE struct_drive_table;"); },
       .opens = false,
       .messages = {"struct_drive_table"}},
      // Packed, it unpacks and then fails the version query with the engine's text.
      {.name = "NoInformation",
       .damage = {},
       .opens = false,
       .messages = {"^Can not open report file!\r(no such table: information|The report file is damaged)$"},
       .withInformation = false},
      {.name = "EmptyDriveTable", .damage = {}, .withBaseRows = false},
      {.name = "TextInIntegerColumns",
       .damage =
           [](TReportWriter& w) {
             // SQLite keeps text that does not look like a number as text even in an integer
             // column, so these updates succeed and the reader meets the wrong type. Row 11 loses
             // its numeric ID, and deep.txt, whose parent stays 11, is left without a parent row.
             exec(
                 w,
                 "UPDATE struct_drive_table SET ID_FILE = 'eleven' WHERE ID_FILE = 11;"
                 "UPDATE struct_drive_table SET ID_PARENT = 'minus one' WHERE ID_FILE = 3;"
                 "UPDATE struct_drive_table SET IS_FOLDER = 'yes' WHERE ID_FILE = 2;"
                 "UPDATE struct_drive_table SET IS_DELETED = 'no', F_SIZE = 'big', F_ATTR = 'rw' WHERE ID_FILE = 12;"
                 "UPDATE struct_drive_table SET F_CHILDREN_SIZE = 'lots', F_FLAGS = 'x' WHERE ID_FILE = 1;"
                 "UPDATE struct_drive_table SET F_CREATE = 17, F_UPDATE = 3.5, F_ACCESS = x'00ff' WHERE ID_FILE = 13;");
           }},
      {.name = "NullInEveryColumn",
       .damage =
           [](TReportWriter& w) {
             // The three inserts go from a row with no values at all to a top-level folder without
             // ID or name; a column that is not given takes its default, which is NULL unless the
             // table declares another. The updates then blank the columns of existing rows,
             // including the parent of 21, which drops out of Music.
             exec(w,
                  "INSERT INTO struct_drive_table DEFAULT VALUES;"
                  "INSERT INTO struct_drive_table (ID_PARENT) VALUES (-1);"
                  "INSERT INTO struct_drive_table (ID_PARENT, IS_FOLDER) VALUES (-1, 1);"
                  "UPDATE struct_drive_table SET F_NAME = NULL, F_SIZE = NULL WHERE ID_FILE = 12;"
                  "UPDATE struct_drive_table SET IS_FOLDER = NULL, IS_DELETED = NULL WHERE ID_FILE = 11;"
                  "UPDATE struct_drive_table SET F_ATTR = NULL, F_CREATE = NULL, F_UPDATE = NULL, F_ACCESS = NULL, "
                  "  F_FLAGS = NULL, F_CHILDREN_SIZE = NULL WHERE ID_FILE = 1;"
                  "UPDATE struct_drive_table SET ID_PARENT = NULL WHERE ID_FILE = 21;"
                  "UPDATE information SET value = NULL WHERE field_Name = 'source';");
           },
       .search = QStringLiteral("%")},
      {.name = "IdsAbove2To53",
       .damage =
           [](TReportWriter& w) {
             // The folder's own ID is above 2^53, so it is tested both as an ID and as the parent
             // value of the two files.
             w.AddEntry(Folder(kAbove2To53, -1, "big ids"));
             // As doubles, 9223372036854775807 and 9223372036854775806 both round to 2^63. Looking
             // for one would then find the other, which is what the inspection rules out.
             w.AddEntry(File(kMaxId, kAbove2To53, "max.txt"));
             w.AddEntry(File(kMaxId - 1, kAbove2To53, "max-1.txt"));
           },
       .inspect =
           [](TMainForm& f) {
             // Each ID survives exactly: neighbours of the largest value are not mixed up.
             TDirectoryList* folder = LoadedChild(f.RootEntry(), kAbove2To53);
             ASSERT_NE(folder, nullptr);
             TDirectoryList* max = LoadedChild(folder, kMaxId);
             ASSERT_NE(max, nullptr);
             ASSERT_NE(LoadedChild(folder, kMaxId - 1), nullptr);
             ShowFolder(f, folder);
             TTreeNode* maxNode = nullptr;
             // The list has its own nodes, so the node to click is found through the entry it
             // shares with the loaded folder; comparing pointers avoids relying on the name or the
             // ID.
             for (TTreeNode* n : f.FilesTree().Root()->Children())
               if (n->Entry() == max) maxNode = n;
             ASSERT_NE(maxNode, nullptr) << ListedNames(f).join(",").toStdString();
             // Read before the click, so that the check afterwards shows whether the tick on the
             // largest ID also reached the ID one below it.
             const int neighbour = StoredState(f, kMaxId - 1);
             ASSERT_TRUE(ClickCheckBox(Part<TListView>(f, "tv_FilesTree"), maxNode));
             EXPECT_EQ(StoredState(f, kMaxId), CheckStateToInt(maxNode->CheckState()));
             EXPECT_EQ(StoredState(f, kMaxId - 1), neighbour) << "its neighbour is another item";
           }},
      {.name = "NegativeIds",
       .damage =
           [](TReportWriter& w) {
             w.AddEntry(Folder(-5, -1, "negative folder"));
             w.AddEntry(File(-6, -5, "negative child.txt"));
             // The smallest ID has no positive counterpart in 64 bits, so code that negates an ID
             // would overflow here. Its parent is -5, next to the special parent value -1 but not
             // equal to it.
             w.AddEntry(File(kMinId, -5, "min.txt"));
           },
       .inspect =
           [](TMainForm& f) {
             TDirectoryList* folder = LoadedChild(f.RootEntry(), -5);
             ASSERT_NE(folder, nullptr);
             ShowFolder(f, folder);
             // The files were added in the opposite order, so the list must have sorted them.
             EXPECT_EQ(ListedNames(f), QStringList({"min.txt", "negative child.txt"}));
             ClickCheckBox(Part<TTreeView>(f, "tv_FolderTree"), folder->NodeInFoldTr());
             EXPECT_EQ(StoredState(f, -5), CheckStateToInt(folder->NodeInFoldTr()->CheckState()));
             EXPECT_NE(StoredState(f, -5), 2);
           }},
      {.name = "RowWithTheRootsId", .damage = [](TReportWriter& w) { w.AddEntry(Folder(-1, -1, "root again")); }},
      {.name = "RowWithTheSelectAllId",
       .damage = [](TReportWriter& w) { w.AddEntry(File(4294963199LL, -1, "select all id.txt")); },
       .search = QStringLiteral("select all id.txt")},
      {.name = "NegativeSizes",
       .damage =
           [](TReportWriter& w) {
             // Adding up the files passes the 64-bit range on the way: -1 + -9223372036854775808
             // is already below the minimum, although the maximum that follows would bring the
             // total back to -2.
             TReportRow folder = Folder(4, -1, "negative sizes");
             folder.childrenSize = -1;
             w.AddEntry(folder);
             w.AddEntry(File(41, 4, "minus one.bin", -1));
             w.AddEntry(File(42, 4, "minimum.bin", kMinId));
             w.AddEntry(File(43, 4, "maximum.bin", kMaxId));
             exec(w, "UPDATE struct_drive_table SET F_CHILDREN_SIZE = -9223372036854775808 WHERE ID_FILE = 1;");
           }},
      {.name = "InvalidUtf8Names",
       .damage =
           [](TReportWriter& w) {
             // A cast from blob to text keeps the bytes unchecked, which is how malformed UTF-8
             // gets into a text value. The last row has no cast, so its name stays a blob and
             // tests a different column type.
             exec(w,
                  "INSERT INTO struct_drive_table (ID_FILE, ID_PARENT, IS_FOLDER, F_NAME) VALUES "
                  "(5, -1, 1, CAST(x'fffec3282e747874' AS TEXT)),"
                  "(51, 5, 0, CAST(x'e2822ec0af' AS TEXT)),"
                  "(52, 5, 0, x'eda0802e646f63');");
           }},
      {.name = "EmbeddedNul",
       .damage =
           [](TReportWriter& w) {
             // The zero bytes lie inside or make up the whole name. A reader that takes the value
             // as a zero-terminated string would cut it short there, and would see the last name
             // as empty.
             exec(w,
                  "INSERT INTO struct_drive_table (ID_FILE, ID_PARENT, IS_FOLDER, F_NAME) VALUES "
                  "(6, -1, 1, CAST(x'6e756c00666f6c646572' AS TEXT)),"
                  "(61, 6, 0, CAST(x'61002e747874' AS TEXT)),"
                  "(62, 6, 0, CAST(x'00' AS TEXT));");
           }},
      {.name = "Newlines",
       .damage =
           [](TReportWriter& w) {
             w.AddEntry(Folder(7, -1, "two\nlines"));
             w.AddEntry(File(71, 7, "carriage\r\nreturn.txt"));
             w.AddEntry(File(72, 7, "\n"));
           }},
      {.name = "TenThousandCharacterNames",
       .damage =
           [](TReportWriter& w) {
             w.AddEntry(Folder(8, -1, QString(10000, QChar('F'))));
             // Each name is 10000 characters: 9996 plus the four of ".txt" here, and "a." plus
             // 9998 in the next, where nearly everything is extension. The last one takes three
             // bytes per character in UTF-8, 30000 in all.
             w.AddEntry(File(81, 8, QString(9996, QChar('n')) + ".txt"));
             w.AddEntry(File(82, 8, "a." + QString(9998, QChar('e'))));
             w.AddEntry(File(83, 8, QString(10000, QChar(0x4E2D))));
           }},
      {.name = "DuplicateIdFile",
       .damage =
           [](TReportWriter& w) {
             // One duplicate of each kind: two files in the same folder, two top-level folders,
             // and a file with the ID of a folder. Children with parent 1 or 2 then have two
             // candidates.
             w.AddEntry(File(12, 1, "second twelve.txt"));
             w.AddEntry(Folder(1, -1, "second Docs"));
             w.AddEntry(File(2, -1, "Music as a file"));
           }},
      {.name = "OrphanParents",
       .damage =
           [](TReportWriter& w) {
             w.AddEntry(File(90, 999, "orphan.txt"));
             w.AddEntry(Folder(91, 998, "orphan folder"));
             // Its parent row exists, but that parent is itself an orphan, so the file is just as
             // unreachable from the top.
             w.AddEntry(File(92, 91, "in orphan folder.txt"));
           },
       .search = QStringLiteral("*orphan*")},
      {.name = "SelfParents",
       .damage =
           [](TReportWriter& w) {
             w.AddEntry(Folder(30, 30, "own parent"));
             w.AddEntry(File(31, 30, "inside own parent.txt"));
             // Reachable from the top level through a duplicate row.
             w.AddEntry(Folder(32, -1, "holds itself"));
             // Going down from the top-level row 32 finds a child 32, whose children are again
             // those of 32, so a descent without a limit would not end.
             w.AddEntry(Folder(32, 32, "holds itself"));
           },
       .search = QStringLiteral("*own parent*")},
      {.name = "ParentCycles",
       .damage =
           [](TReportWriter& w) {
             // 40 -> 41 -> 42 -> 40, unreachable from the top level.
             w.AddEntry(Folder(40, 42, "cycle a"));
             w.AddEntry(Folder(41, 40, "cycle b"));
             w.AddEntry(Folder(42, 41, "cycle c"));
             w.AddEntry(File(43, 41, "in cycle.txt"));
             // 44 at the top and inside its own child 45.
             w.AddEntry(Folder(44, -1, "loop top"));
             w.AddEntry(Folder(45, 44, "loop child"));
             // The second row for 44 closes the loop: from the top the path runs 44, 45, 44, 45
             // and so on. Unlike the first cycle, this one is met by plain browsing.
             w.AddEntry(Folder(44, 45, "loop top"));
           },
       .search = QStringLiteral("*cycle*")},
      {.name = "VersionNotANumber",
       .damage =
           [](TReportWriter& w) { exec(w, "UPDATE information SET value = 'one' WHERE field_Name = 'version';"); },
       .messages = {QRegularExpression::escape(kMismatch)}},
  };
  // Each column the viewer reads, missing in turn.
  for (const char* column : {"ID_FILE", "ID_PARENT", "IS_FOLDER", "IS_DELETED", "F_NAME", "F_SIZE", "F_ATTR",
                             "F_CREATE", "F_UPDATE", "F_ACCESS", "F_FLAGS", "F_CHILDREN_SIZE"}) {
    // Dropping a column leaves the rows and the other columns as they are, so each of the twelve
    // cases fails for one reason, and the message must contain that column's name.
    cases.push_back({.name = std::string("NoColumn_") + column,
                     .damage =
                         [column](TReportWriter& w) {
                           // The lambda runs long after the loop has ended, so it captures the
                           // pointer by value; it points to a string literal, which lives as long
                           // as the program.
                           exec(w, (QByteArray("ALTER TABLE struct_drive_table DROP COLUMN ") + column).constData());
                         },
                     .opens = false,
                     .messages = {QString::fromLatin1(column)}});
  }
  return cases;
}

const std::vector<TDamageCase>& Cases() {
  // Built on the first call and then kept, so the indexes used as test parameters and the
  // references taken by the tests stay valid for the whole run.
  static const std::vector<TDamageCase> cases = DamageCases();
  return cases;
}

// ---- the test ----------------------------------------------------------------

struct TDamagedReportTest : ::testing::TestWithParam<std::tuple<size_t, bool>> {
  TTestDir dir;
  TMessages messages{TMessages::TMode::Unattended};
  QStringList LeftOvers() const {
    // Hidden files count too. The third pattern needs a dot after "_Export.roa", so a finished
    // export whose name ends there is not taken for a leftover; the last one catches SQLite's
    // rollback journals.
    return QDir(dir.Root())
        .entryList({"tempOrcaBaseFile*", "tempKestrelExport*", "*_Export.roa.*", "*-journal"},
                   QDir::Files | QDir::Hidden);
  }
};

QString PrintCase(const ::testing::TestParamInfo<std::tuple<size_t, bool>>& aInfo) {
  // Gives names such as NegativeIds_Packed, which can be used to run a single case.
  return QString::fromStdString(Cases()[std::get<0>(aInfo.param)].name) +
         (std::get<1>(aInfo.param) ? QStringLiteral("_Packed") : QStringLiteral("_Plain"));
}

}  // namespace

TEST_P(TDamagedReportTest, EndsEveryOperationSaysWhatIsWrongAndKeepsTheReport) {
  const TDamageCase& c = Cases()[std::get<0>(GetParam())];
  const bool packed = std::get<1>(GetParam());
  TWatchdog watchdog("damaged report " + c.name, std::chrono::seconds(120));

  // Never opened by the window: it stays as the reference that both the report and the export are
  // compared with.
  const QString plain = dir.Path("original.db");
  {
    // The inner block ends the writer before the file is packed or copied, so that nothing of it
    // is still open or unwritten.
    TReportWriter writer(plain, c.withInformation);
    if (c.withInformation) writer.AddInformation("version", 1);
    if (c.withInformation) writer.AddInformation("source", "test drive");
    if (c.withBaseRows) writeBaseRows(writer);
    // The damage comes last because it changes or drops what was written before. An empty
    // std::function must not be called, as that throws, hence the test for cases without damage.
    if (c.damage) c.damage(writer);
    writer.Finish();
  }
  const QString report = dir.Path("disk.orcarep");
  if (packed)
    PackReportFile(plain, report);
  else
    ASSERT_TRUE(QFile::copy(plain, report));
  const QByteArray original = ReadAll(report);

  // A previous export that a failed export must leave as it is.
  const QString exportPath = ReportExport::ExportPathFor(report);
  // This text is not a database, so an export that touched the file in any way would show up in
  // the comparison.
  WriteAll(exportPath, "previous export");

  TScenarioResult result;
  {
    // The form ends with this block, so the checks below read files that the window no longer
    // holds.
    TOpenedMainForm form(messages, report);
    RunUserRound(form, c.search, result);
    if (result.opened && c.inspect) {
      c.inspect(form);
      // What the inspection did to the ticked folder is what closing must keep.
      if (result.tickedFolderState >= 0) result.tickedFolderState = StoredState(form, result.tickedFolderId);
    }
    form.close();
    EXPECT_FALSE(form.IsReportOpen());
  }
  // Taken only after the window is gone, so that messages shown while closing are judged as well.
  result.messages = messages.Log();

  EXPECT_EQ(result.opened, c.opens) << result.messages.join(" | ").toStdString();
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join("\n").toStdString();
  // Every message is expected: the export's question or one the case names.
  QStringList unexpected;
  for (const QString& message : result.messages) {
    if (message.startsWith(QStringLiteral("Report created. File: "))) continue;
    bool known = false;
    // The pattern may match anywhere in the message unless it is anchored: "F_SIZE" accepts a
    // longer engine text that mentions the column. The patterns say what is allowed; a case that
    // opens does not fail because one of them never appeared.
    for (const QString& pattern : c.messages) known = known || QRegularExpression(pattern).match(message).hasMatch();
    if (!known) unexpected << message;
  }
  EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join(" | ").toStdString();

  if (!c.opens) {
    EXPECT_FALSE(result.messages.isEmpty()) << "a report that does not open says why";
    // Kept byte for byte, or unpacked in place when only the preparation failed.
    const QByteArray now = ReadAll(report);
    // A packed report may have been replaced by its unpacked form before the refusal, so then the
    // bytes of the plain file are accepted too.
    EXPECT_TRUE(now == original || (packed && now == ReadAll(plain))) << "the report file changed";
    EXPECT_EQ(ReadAll(exportPath), QByteArray("previous export"));
  } else {
    EXPECT_EQ(IntegrityCheck(report), "ok");
    // Compared table by table and not by bytes, because an opened report also receives data of the
    // viewer's own, such as the ticks.
    EXPECT_EQ(DumpTable(report, "struct_drive_table"), DumpTable(plain, "struct_drive_table"))
        << "the drive table is only read";
    EXPECT_EQ(DumpTable(report, "information"), DumpTable(plain, "information"));
    // A negative state means there is no ticked folder to look for.
    if (result.tickedFolderState >= 0) {
      EXPECT_EQ(QueryInt(report, QByteArray("SELECT checked FROM check_and_comment_map WHERE fileID = " +
                                            QByteArray::number(result.tickedFolderId))
                                     .constData()),
                result.tickedFolderState)
          << "the tick is on disk once the window closed";
    }
    EXPECT_TRUE(result.exported) << result.messages.join(" | ").toStdString();
    if (result.exported) {
      EXPECT_EQ(IntegrityCheck(exportPath), "ok");
      EXPECT_EQ(DumpQuery(exportPath, kExportedMarks), result.marksAtExport);
      // Fails when the folder was stored as ticked but the export holds no marks; without it, two
      // empty lists would pass the comparison above.
      EXPECT_FALSE(result.marksAtExport.empty() && result.tickedFolderState > 0) << "the tick is exported";
      // The expected items come from the untouched plain file, so the damaged rows must reach the
      // export just as that query describes them.
      EXPECT_EQ(DumpQuery(exportPath, kExportedItems), DumpQuery(plain, kItemsAsExported));
    } else {
      EXPECT_EQ(ReadAll(exportPath), QByteArray("previous export"));
    }
  }
  EXPECT_TRUE(LeftOvers().isEmpty()) << LeftOvers().join(" ").toStdString();
}

// The 31 cases, 19 written out and 12 for missing columns, each run plain and packed, which makes
// 62 tests.
INSTANTIATE_TEST_SUITE_P(Table, TDamagedReportTest,
                         ::testing::Combine(::testing::Range<size_t>(0, Cases().size()), ::testing::Bool()),
                         [](const auto& aInfo) { return PrintCase(aInfo).toStdString(); });

// The viewer program itself on each damaged report, packed: it renders its
// window and exits 0 when the report opened, 1 when it did not, never by a
// signal, and prints what it would have shown.
struct TViewerProgramTest : ::testing::TestWithParam<size_t> {
  TTestDir dir;
};

TEST_P(TViewerProgramTest, EndsWithTheExitCodeOfTheOutcome) {
  const TDamageCase& c = Cases()[GetParam()];
  const QString plain = dir.Path("original.db");
  {
    TReportWriter writer(plain, c.withInformation);
    // Only the version is written here. A case that updates the source item then matches no row,
    // which SQLite does not treat as an error.
    if (c.withInformation) writer.AddInformation("version", 1);
    if (c.withBaseRows) writeBaseRows(writer);
    if (c.damage) c.damage(writer);
    writer.Finish();
  }
  const QString report = dir.Path("disk.orcarep");
  PackReportFile(plain, report);
  QProcess viewer;
  viewer.setProgram(QStringLiteral(KESTREL_VIEWER));
  viewer.setArguments({QStringLiteral("--screenshot"), dir.Path("shot.png"), report});
  // Keeps standard error apart from standard output, since the checks below look for the reason in
  // the error text alone.
  viewer.setProcessChannelMode(QProcess::SeparateChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Added to a copy of the current environment; Qt's offscreen platform lets the program render
  // without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  viewer.setProcessEnvironment(env);
  viewer.start();
  ASSERT_TRUE(viewer.waitForFinished(120000)) << "the viewer did not end";
  const QString errors = QString::fromUtf8(viewer.readAllStandardError());
  // Stops here after a crash, because the exit code means nothing unless the process ended
  // normally.
  ASSERT_EQ(viewer.exitStatus(), QProcess::NormalExit) << errors.toStdString();
  EXPECT_EQ(viewer.exitCode(), c.opens ? 0 : 1) << errors.toStdString();
  if (!c.opens) {
    // Without the multiline option ^ matches only at the start of the text, so the alternative
    // with the line break lets the message begin on a later line too.
    EXPECT_TRUE(errors.contains(QRegularExpression("(^|\n)(error|information): ")))
        << "says why: " << errors.toStdString();
  }
  EXPECT_FALSE(errors.contains("constructor exception") && c.opens) << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, TViewerProgramTest, ::testing::Range<size_t>(0, Cases().size()),
                         [](const auto& aInfo) { return Cases()[aInfo.param].name; });
