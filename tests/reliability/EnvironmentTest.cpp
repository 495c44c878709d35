// A hostile environment around a good report: read-only places, another
// program holding the report, a full disk, each through the real main window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TSearchIndexStatus.h"
#include "browse/TDirectoryList.h"
#include "report/ReportExport.h"
#include "report/ReportPreparer.h"
#include "report/TSQLiteDatabase.h"
#include "tests/reliability/ReliabilityScenario.h"
#include "tests/reliability/ReliabilitySupport.h"
#include "tests/support/OpenedMainForm.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ViewInput.h"
#include "tree/TTreeView.h"

namespace {

const QString kCanNotOpen = QStringLiteral("Can not open report file!");
const QByteArray kPreviousExport = "previous export";

// The drive: "Docs" with aFiles files, "Music" with one, a top-level file.
void writeReport(const QString& aPath, int aFiles, bool aPacked, bool aPrepared) {
  // A packed report is first written as a plain file beside its final path, then packed into place
  // and the plain file removed, so that the folder holds the report alone and a small disk gets
  // the space back.
  const QString plain = aPacked ? aPath + ".plain" : aPath;
  {
    TReportWriter writer(plain);
    writer.AddInformation("version", 1);
    writer.AddEntry(Folder(1, -1, "Docs"));
    // IDs start at 100, clear of 1, 2, 3 and 21: 20 files take 100 to 119, and 20000 take 100 to
    // 20099.
    for (int i = 0; i < aFiles; ++i)
      writer.AddEntry(File(100 + i, 1, QString("document number %1 of a long list.txt").arg(i), i));
    writer.AddEntry(Folder(2, -1, "Music"));
    writer.AddEntry(File(21, 2, "song.mp3"));
    writer.AddEntry(File(3, -1, "top.txt"));
    writer.Finish();
  }
  if (aPrepared) {
    // Preparation happens on the plain database, before any packing, and the connection is closed
    // by the end of the block.
    TSQLiteConnection db(plain);
    ReportPreparer::Prepare(db);
  }
  if (aPacked) {
    PackReportFile(plain, aPath);
    QFile::remove(plain);
  }
}

bool anyMatches(const QStringList& aMessages, const QString& aPattern) {
  // Upper and lower case are treated alike, and the pattern may match anywhere in a message unless
  // it is anchored.
  const QRegularExpression pattern(aPattern, QRegularExpression::CaseInsensitiveOption);
  for (const QString& message : aMessages)
    if (pattern.match(message).hasMatch()) return true;
  return false;
}

TTreeNode* topFolder(TMainForm& aForm, qint64 aId) {
  // Null when the entry is not among the loaded children of the root.
  TDirectoryList* entry = LoadedChild(aForm.RootEntry(), aId);
  return entry ? entry->NodeInFoldTr() : nullptr;
}

// A user tick on a top-level folder; true when the tree shows what is stored.
bool tickFolder(TMainForm& aForm, qint64 aId) {
  TTreeNode* node = topFolder(aForm, aId);
  if (!node) return false;
  // The result of the click is not checked, because a refused tick is a valid outcome for the
  // callers; what counts is that screen and file agree.
  ClickCheckBox(Part<TTreeView>(aForm, "tv_FolderTree"), node);
  const int stored = StoredState(aForm, aId);
  const int shown = CheckStateToInt(node->CheckState());
  // A folder that was never ticked has no stored state, reported as -1, and must look unticked, 0.
  // So an accepted tick gives 1 and 1, a refused first one -1 and 0, and both return true. A
  // caller that needs the tick to have been accepted must check the stored state as well.
  return stored == shown || (stored == -1 && shown == 0);
}

// Checks only that the button could be clicked. Whether the export worked is read from the
// messages afterwards.
void exportNow(TMainForm& aForm) { EXPECT_TRUE(ClickButton(aForm, "tb_ExportBase")); }

QStringList leftOvers(const QString& aFolder) {
  // Takes the folder as an argument because the full-disk tests keep the report on a disk of its
  // own below the test folder.
  return QDir(aFolder).entryList({"tempOrcaBaseFile*", "tempKestrelExport*", "*_Export.roa.*", "*-journal"},
                                 QDir::Files | QDir::Hidden);
}

struct TEnvironmentTest : ::testing::Test {
  TTestDir dir;
  // Outlives the forms the tests create, so messages shown during closing can still be read.
  TMessages messages{TMessages::TMode::Unattended};
  QString joined() { return messages.Log().join(" | "); }
};

// ---- a read-only report --------------------------------------------------------

struct TReadOnlyCase {
  const char* name;
  // This and the next field are passed straight to writeReport; a report that is not prepared has
  // to be written to when it is opened.
  bool packed;
  bool prepared;
  bool opens;
  QStringList messages;  // patterns, each matching a message, in any order
};

// GoogleTest finds this by its name and prints the case name in failures instead of the raw bytes
// of the struct.
void PrintTo(const TReadOnlyCase& aCase, std::ostream* aOut) { *aOut << aCase.name; }

struct TReadOnlyReportTest : TEnvironmentTest, ::testing::WithParamInterface<TReadOnlyCase> {};

TEST_P(TReadOnlyReportTest, IsNeverChangedAndSaysWhatCannotBeDone) {
  const TReadOnlyCase& c = GetParam();
  TWatchdog watchdog(std::string("read-only report ") + c.name, std::chrono::seconds(120));
  TReadOnlyFolder folder(dir.Path("readonly"));
  if (!folder.Usable()) GTEST_SKIP() << folder.Reason().toStdString();
  const QString report = folder.Path("disk.orcarep");
  // The report and the earlier export have to be written before Protect(), after which the folder
  // takes no more changes.
  writeReport(report, 20, c.packed, c.prepared);
  WriteAll(ReportExport::ExportPathFor(report), kPreviousExport);
  const QByteArray before = ReadAll(report);
  ASSERT_TRUE(folder.Protect());

  {
    TOpenedMainForm form(messages, report);
    EXPECT_EQ(form.IsReportOpen(), c.opens) << joined().toStdString();
    if (form.IsReportOpen()) {
      // Row 1 has no stored tick yet, so a refusal must leave the tree showing it unticked.
      EXPECT_TRUE(tickFolder(form, 1)) << "a refused tick is not shown";
      exportNow(form);
    }
    form.close();
  }
  // Each pattern must be found here, while further messages are tolerated, except one that reports
  // a finished export.
  for (const QString& pattern : c.messages)
    EXPECT_TRUE(anyMatches(messages.Log(), pattern)) << pattern.toStdString() << " in " << joined().toStdString();
  EXPECT_FALSE(anyMatches(messages.Log(), "^Report created")) << joined().toStdString();
  EXPECT_EQ(ReadAll(report), before);
  EXPECT_EQ(ReadAll(ReportExport::ExportPathFor(report)), kPreviousExport);
}

// The three flags are packed, prepared and opens, in that order: only the report that is plain and
// already prepared needs no write to open.
INSTANTIATE_TEST_SUITE_P(
    Cases, TReadOnlyReportTest,
    ::testing::Values(
        // The plain database cannot be put in its place: the reason, then the refusal.
        TReadOnlyCase{"Packed", true, false, false, {"^Can not open report file!\r.*(read-only|permission)"}},
        TReadOnlyCase{"NotPrepared", false, false, false, {"readonly database|read-only"}},
        // Prepared once already: it opens for reading; ticks and the export say why they fail.
        TReadOnlyCase{
            "Prepared", false, true, true, {"readonly database|read-only", "^The export file could not be written: "}}),
    [](const auto& aInfo) { return std::string(aInfo.param.name); });

// ---- a report that another program holds ------------------------------------------

// Another process holding the report (the driver's lock mode).
class THolder {
public:
  // Returns only once the driver has reported its lock or has ended, so a test can go on at once
  // without guessing how long the start takes.
  THolder(const QString& aReport, const char* aMode) {
    fProcess.setProgram(QStringLiteral(KESTREL_DRIVER));
    fProcess.setArguments({QStringLiteral("lock"), aReport, QString::fromLatin1(aMode)});
    // The driver's error output appears in the test's own, while its standard output stays
    // readable for the loop below.
    fProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fProcess.start();
    // Ends on the word "locked" or when the process is no longer running, which covers a driver
    // that could not start or gave up. Each wait lasts at most 100 ms, after which both conditions
    // are tried again.
    while (fProcess.state() != QProcess::NotRunning && !fProcess.readAllStandardOutput().contains("locked"))
      fProcess.waitForReadyRead(100);
    // A driver that ended early leaves this false, so tests assert Holding() before relying on the
    // lock.
    fHolding = fProcess.state() == QProcess::Running;
  }
  // Frees the report even when a failed assertion leaves the test early.
  ~THolder() { Release(); }
  bool Holding() const { return fHolding; }
  void Release() {
    // Makes a second call harmless, as when the destructor follows an explicit Release().
    if (fProcess.state() == QProcess::NotRunning) return;
    fProcess.write("\n");
    fProcess.closeWriteChannel();
    // Waits up to 30 seconds for the process to end, because its lock goes with it and callers
    // open or write the report right afterwards.
    fProcess.waitForFinished(30000);
  }

private:
  QProcess fProcess;
  bool fHolding = false;
};

TEST_F(TEnvironmentTest, ReportHeldByAnotherProgramIsRefusedClearlyAndOpensOnceFree) {
  TWatchdog watchdog("locked report", std::chrono::seconds(120));
  const QString report = dir.Path("disk.orcarep");
  writeReport(report, 20, false, true);
  // Dumped before the holder starts: with a rollback journal, SQLite's exclusive lock shuts out
  // readers as well.
  const std::string drive = DumpTable(report, "struct_drive_table");
  THolder holder(report, "EXCLUSIVE");
  ASSERT_TRUE(holder.Holding());
  {
    QElapsedTimer clock;
    clock.start();
    TOpenedMainForm form(messages, report);
    EXPECT_FALSE(form.IsReportOpen());
    // Each connection waits out its short busy timeout once; nothing waits for ever.
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_TRUE(anyMatches(messages.Log(), "locked")) << joined().toStdString();
    EXPECT_EQ(messages.Log().size(), 1) << "one message says it all: " << joined().toStdString();
    EXPECT_TRUE(anyMatches(messages.Log(),
                           "^Can not open report file!\r.*locked\rAnother program is using the "
                           "report: close it and try again\\.$"))
        << "the user learns what to do: " << joined().toStdString();
  }
  // The second opening uses the same file and must succeed without anything being repaired in
  // between.
  holder.Release();
  messages.Log().clear();
  TOpenedMainForm form(messages, report);
  EXPECT_TRUE(form.IsReportOpen()) << joined().toStdString();
  form.close();
  EXPECT_EQ(IntegrityCheck(report), "ok");
  EXPECT_EQ(DumpTable(report, "struct_drive_table"), drive);
}

TEST_F(TEnvironmentTest, WritesWhileAnotherProgramWritesFailVisiblyAndLoseNothing) {
  TWatchdog watchdog("report locked while open", std::chrono::seconds(120));
  const QString report = dir.Path("disk.orcarep");
  const QString exportPath = ReportExport::ExportPathFor(report);
  writeReport(report, 20, false, true);
  TOpenedMainForm form(messages, report);
  ASSERT_TRUE(form.IsReportOpen());
  // This tick is saved before the lock exists, so the export made under the lock has something to
  // show, in contrast to the tick on Docs that is refused.
  ASSERT_TRUE(tickFolder(form, 2));  // Music, before anyone else writes
  EXPECT_TRUE(ClickButton(form, "tb_SaveButton"));
  // While the search indexes are built behind the window the write lock is
  // the build's, which gives way to the window's own writes only: the other
  // program begins once they are there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.SearchIndexes().Building(); }, 60000));

  {
    // IMMEDIATE takes only SQLite's write lock: other connections can still read, which is why the
    // tick fails below and the export succeeds.
    THolder holder(report, "IMMEDIATE");
    ASSERT_TRUE(holder.Holding());
    EXPECT_TRUE(tickFolder(form, 1)) << "a refused tick is not shown";
    EXPECT_TRUE(anyMatches(messages.Log(), "locked\rAnother program is using the report: close it and try again"))
        << joined().toStdString();
    // The export only reads the report: it works meanwhile, with what is saved.
    messages.Log().clear();
    exportNow(form);
    EXPECT_TRUE(anyMatches(messages.Log(), "^Report created")) << joined().toStdString();
    EXPECT_EQ(QueryInt(exportPath, "SELECT checked FROM check_and_comment_map WHERE fileID = 2"), 1);
    // The refused tick must be absent altogether, not merely stored as 0.
    EXPECT_EQ(QueryInt(exportPath, "SELECT COUNT(*) FROM check_and_comment_map WHERE fileID = 1"), 0);
  }
  messages.Log().clear();
  EXPECT_TRUE(tickFolder(form, 1));
  // Needed besides tickFolder, which would also return true for another refusal.
  EXPECT_EQ(StoredState(form, 1), 1);
  exportNow(form);
  EXPECT_TRUE(anyMatches(messages.Log(), "^Report created")) << joined().toStdString();
  form.close();
  EXPECT_EQ(IntegrityCheck(report), "ok");
  // Both ticks are read from the file after closing: the one from before the lock and the one made
  // after it was released.
  EXPECT_EQ(QueryInt(report, "SELECT checked FROM check_and_comment_map WHERE fileID = 2"), 1);
  EXPECT_EQ(QueryInt(report, "SELECT checked FROM check_and_comment_map WHERE fileID = 1"), 1);
  EXPECT_EQ(IntegrityCheck(exportPath), "ok");
  EXPECT_TRUE(leftOvers(dir.Root()).isEmpty()) << leftOvers(dir.Root()).join(" ").toStdString();
}

// ---- a full disk ----------------------------------------------------------------

struct TFullDiskTest : TEnvironmentTest {
  // Declared in the derived fixture, so it is destroyed before the base's test folder, in which
  // the disk lies.
  std::unique_ptr<TSmallDisk> disk;
  QString report;
  void Mount() {
    // 8 MiB, small enough to fill quickly. Mount() does not check for success: each test must look
    // at Mounted() and skip before it writes to the path.
    disk = std::make_unique<TSmallDisk>(dir.Path("disk"), 8 * 1024 * 1024);
    report = disk->Path("disk.orcarep");
  }
};

TEST_F(TFullDiskTest, DuringUnpackTheReasonIsShownAndThePackedReportKept) {
  TWatchdog watchdog("full disk while unpacking", std::chrono::seconds(120));
  Mount();
  if (!disk->Mounted()) GTEST_SKIP() << disk->Reason().toStdString();
  writeReport(report, 20000, true, false);
  const QByteArray before = ReadAll(report);
  // Leaves half the packed size free: a packed report of 200000 bytes leaves 100000, meant to be
  // too little for its unpacked database.
  ASSERT_TRUE(disk->LeaveFree(before.size() / 2));
  {
    TOpenedMainForm form(messages, report);
    EXPECT_FALSE(form.IsReportOpen());
  }
  EXPECT_TRUE(anyMatches(messages.Log(), "^Can not open report file!\r.*space"))
      << "the user must free space: " << joined().toStdString();
  // Byte for byte, since unpacking must not touch the packed file until the plain one is complete.
  EXPECT_EQ(ReadAll(report), before);
  EXPECT_TRUE(leftOvers(dir.Path("disk")).isEmpty()) << leftOvers(dir.Path("disk")).join(" ").toStdString();

  disk->RemoveFiller();
  messages.Log().clear();
  // Opening again with the space back shows that the failed attempt left nothing that stands in
  // the way.
  TOpenedMainForm form(messages, report);
  EXPECT_TRUE(form.IsReportOpen()) << joined().toStdString();
}

TEST_F(TFullDiskTest, DuringPreparationTheReportIsRefusedAndStaysWhole) {
  TWatchdog watchdog("full disk while preparing", std::chrono::seconds(120));
  Mount();
  if (!disk->Mounted()) GTEST_SKIP() << disk->Reason().toStdString();
  writeReport(report, 20000, false, false);
  const std::string drive = DumpTable(report, "struct_drive_table");
  // 16 KiB is meant to be too little for preparing 20000 files; the report itself is already on
  // the disk and readable.
  ASSERT_TRUE(disk->LeaveFree(16 * 1024));
  {
    TOpenedMainForm form(messages, report);
    EXPECT_FALSE(form.IsReportOpen());
  }
  // SQLite's own text for this error says that the database or disk is full.
  EXPECT_TRUE(anyMatches(messages.Log(), "full")) << joined().toStdString();
  // Contents are compared and not bytes, because preparation works inside this very file.
  EXPECT_EQ(IntegrityCheck(report), "ok");
  EXPECT_EQ(DumpTable(report, "struct_drive_table"), drive);
  EXPECT_TRUE(leftOvers(dir.Path("disk")).isEmpty()) << leftOvers(dir.Path("disk")).join(" ").toStdString();

  disk->RemoveFiller();
  messages.Log().clear();
  TOpenedMainForm form(messages, report);
  EXPECT_TRUE(form.IsReportOpen()) << joined().toStdString();
}

TEST_F(TFullDiskTest, DuringExportThePreviousExportStaysAndTheNextOneWorks) {
  TWatchdog watchdog("full disk while exporting", std::chrono::seconds(120));
  Mount();
  if (!disk->Mounted()) GTEST_SKIP() << disk->Reason().toStdString();
  writeReport(report, 2000, false, true);
  const QString exportPath = ReportExport::ExportPathFor(report);
  WriteAll(exportPath, kPreviousExport);
  TOpenedMainForm form(messages, report);
  ASSERT_TRUE(form.IsReportOpen());
  ASSERT_TRUE(tickFolder(form, 1));
  // The tick is saved while there is still room, so that the later export has it to write.
  EXPECT_TRUE(ClickButton(form, "tb_SaveButton"));
  // The search indexes built behind the window write to the report too: the
  // disk fills once they are there, so that what is left over is the export's.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.SearchIndexes().Building(); }, 60000));
  ASSERT_TRUE(disk->LeaveFree(0));

  exportNow(form);
  EXPECT_TRUE(anyMatches(messages.Log(), "^The export file could not be written: .*full")) << joined().toStdString();
  // The new export must be finished before it takes the old one's place; otherwise the old file
  // would be lost or cut short here.
  EXPECT_EQ(ReadAll(exportPath), kPreviousExport);
  EXPECT_TRUE(leftOvers(dir.Path("disk")).isEmpty()) << leftOvers(dir.Path("disk")).join(" ").toStdString();

  disk->RemoveFiller();
  messages.Log().clear();
  // The same window exports again without reopening the report, so the failure must not have left
  // it in a state that blocks the next attempt.
  exportNow(form);
  EXPECT_TRUE(anyMatches(messages.Log(), "^Report created")) << joined().toStdString();
  EXPECT_EQ(QueryInt(exportPath, "SELECT checked FROM check_and_comment_map WHERE fileID = 1"), 1);
  form.close();
  EXPECT_EQ(IntegrityCheck(report), "ok");
}

// ---- a read-only export folder ----------------------------------------------------

TEST_F(TEnvironmentTest, ReadOnlyExportFolderFailsTheExportVisiblyAndKeepsTheTicks) {
  TWatchdog watchdog("read-only export folder", std::chrono::seconds(120));
  // The report is reached through a link in a read-only folder: the export
  // goes beside the link, the report itself stays writable.
  TReadOnlyFolder folder(dir.Path("readonly"));
  if (!folder.Usable()) GTEST_SKIP() << folder.Reason().toStdString();
  const QString real = dir.Path("real.orcarep");
  // Packed on purpose: opening through the link has to put the plain database in the place of the
  // real file, in the writable folder.
  writeReport(real, 20, true, false);
  const QString link = folder.Path("disk.orcarep");
  ASSERT_TRUE(QFile::link(real, link));
  // Derived from the link's path and not from its target, which puts the export into the read-only
  // folder.
  const QString exportPath = ReportExport::ExportPathFor(link);
  WriteAll(exportPath, kPreviousExport);
  // Comes after the link and the earlier export were created, as both lie in this folder.
  ASSERT_TRUE(folder.Protect());

  TOpenedMainForm form(messages, link);
  ASSERT_TRUE(form.IsReportOpen()) << joined().toStdString();
  ASSERT_TRUE(tickFolder(form, 1));
  exportNow(form);
  EXPECT_TRUE(anyMatches(messages.Log(), "^The export file could not be written: ")) << joined().toStdString();
  EXPECT_EQ(ReadAll(exportPath), kPreviousExport);
  form.close();
  // Read through the real path, so it proves that the tick reached the target although the export
  // beside the link failed.
  EXPECT_EQ(QueryInt(real, "SELECT checked FROM check_and_comment_map WHERE fileID = 1"), 1);
  EXPECT_EQ(IntegrityCheck(real), "ok");
  EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays a link";
}

}  // namespace
