/*
 * Opens report files through the real main window and checks which are taken, which are refused
 * with what message, and what the file on disk holds afterwards. The usual path is to write a
 * plain, packed or spoilt file into the test's folder, hand its path to a window, then compare the
 * open state, the message log and the file itself. Stored work is read back through a second
 * connection, which sees committed rows alone. The log is shared by the windows of a test and
 * keeps growing, so loops that compare it whole clear it first. Further tests cover the order of
 * command-line words, the window title, the open dialog's folder and the Information tab.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zlib.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include "app/TMainForm.h"
#include "app/TMessages.h"
#include "app/TSearchIndexStatus.h"
#include "app/ViewerArguments.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/MainWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/TReportWriter.h"

namespace {

const QString kCanNotOpen = "Can not open report file!";
// The log is compared with these texts whole, so wording, spelling and the "\r" line break all
// have to match what the program shows.
const QString kMismatch = "Mismatching between version of program and report. \rCompatibillity problems may occur.";
const QString kAlreadyRunning = "Selected report file is already running.";

// Opens reports in windows of its own (several per test): only the base's
// set-up and folder are used.
struct TOpenFixture : TMainWindowFixture {
  // The ids matter to the tests below: 2 is a file inside folder 1, 3 a file at the top level, and
  // marks are inserted for them by number. A name with a folder in it needs that folder to exist
  // already.
  QString PlainReport(const QString& aName, const QString& aVersion = "1") {
    const QString path = dir.Path(aName);
    WriteReport(path, {Folder(1, -1, "Documents"), File(2, 1, "letter.docx", 2000), File(3, -1, "a.txt", 5)}, aVersion);
    return path;
  }
  // The plain database is written beside the target, as "disk.orcarep.db" for "disk.orcarep",
  // packed from there and removed, so that the packed file alone is left for the window to find.
  QString PackedReport(const QString& aName, int aLevel = 6) {
    const QString plain = PlainReport(aName + ".db");
    const QString packed = dir.Path(aName);
    PackReportFile(plain, packed, aLevel);
    QFile::remove(plain);
    return packed;
  }
  // Looks in the test folder itself, not below it, and includes hidden files, so a leftover of
  // unpacking shows up under either kind of name.
  QStringList TempFiles() const {
    return QDir(dir.Root()).entryList({"tempOrcaBaseFile*"}, QDir::Files | QDir::Hidden);
  }
};

bool isPreparedAndIntact(const QString& aPath) {
  // Read-only, so that the check itself can't add what it is looking for.
  TSQLiteConnection db(aPath, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement check = db.Prepare("PRAGMA integrity_check;");
  if (!check.Step() || check.ColumnText(0) != "ok") return false;
  // One table and nine indexes are named, which makes the ten expected below. A single missing
  // index gives 9 and fails the check; a new name in the list needs the number raised with it.
  TSQLiteStatement objects = db.Prepare(
      "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('check_and_comment_map', 'idInd', 'pidInd', 'delInd', "
      "'foldInd', 'sizeInd', 'createInd', 'updateInd', 'pIDAndIsFoldInd', 'id_parAndCheckIndex');");
  return objects.Step() && objects.ColumnInt64(0) == 10;
}

}  // namespace

TEST_F(TOpenFixture, PackedReportIsUnpackedInPlacePreparedAndOpened) {
  const QString path = PackedReport("disk.orcarep");
  {
    TOpenedMainForm form(messages, path);
    EXPECT_TRUE(form.IsReportOpen());
    EXPECT_EQ(form.CurrentReportPath(), path);
    // SQLite reports autocommit as on when no transaction is open.
    EXPECT_TRUE(sqlite3_get_autocommit(form.Report()->DB().Handle())) << "the mending is stored, nothing waits";
    EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join("|").toStdString();

    form.OpenReport(path);
    EXPECT_EQ(messages.Log(), QStringList{kAlreadyRunning});
    EXPECT_TRUE(form.IsReportOpen()) << "the open report stays open";
    // The indexes only the searches use come behind the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.SearchIndexes().Building(); }, 60000));
  }
  // This relies on the wait above: delInd is among the indexes built behind the window, and
  // closing the window stops a running build, so without the wait the count could stay below ten.
  EXPECT_TRUE(isPreparedAndIntact(path));
  EXPECT_TRUE(TempFiles().isEmpty());

  // Opened again: already unpacked, loads a second time without creating anything new.
  messages.Log().clear();
  TOpenedMainForm again(messages, path);
  EXPECT_TRUE(again.IsReportOpen());
  EXPECT_TRUE(messages.Log().isEmpty());
}

TEST_F(TOpenFixture, FilesThatAreNoReportAreRefusedAndKeptByteForByte) {
  const QByteArray packed = ReadAll(PackedReport("good.orcarep"));
  QByteArray damaged = packed;
  // XOR with a non-zero value changes the byte whatever it was, and the length stays the same, so
  // this case differs from the truncated one by content alone.
  damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5A);
  const QString noInformation = dir.Path("noinfo.db");
  {
    TReportWriter writer(noInformation, false);
    writer.AddEntry(Folder(1, -1, "A"));
    writer.Finish();
  }
  struct TCase {
    const char* name;
    QByteArray bytes;
    const char* reason;  // the line below "Can not open report file!"
  };
  // An empty file counts as one that ends too early, while the 21 bytes of text count as damaged:
  // the reason depends on what the bytes are, not just on how few there are. The last case is a
  // sound database, refused for what it lacks.
  const TCase cases[] = {
      {"truncated", packed.left(packed.size() / 3), "The report file ends before its data does"},
      {"damaged", damaged, "The report file is damaged"},
      {"empty", QByteArray(), "The report file ends before its data does"},
      {"text", QByteArray("this is not a report\n"), "The report file is damaged"},
      {"database without information", ReadAll(noInformation), "The report file is damaged"},
  };
  for (const TCase& c : cases) {
    messages.Log().clear();
    const QString path = dir.Path(QString("case %1.orcarep").arg(c.name));
    WriteAll(path, c.bytes);
    TOpenedMainForm form(messages, path);
    EXPECT_FALSE(form.IsReportOpen()) << c.name;
    // One message: the system's text, and the reason on a line below it.
    EXPECT_EQ(messages.Log(), QStringList{kCanNotOpen + "\r" + c.reason}) << c.name;
    // An accepted packed report is replaced in place, so a refusal that came too late could leave
    // a half-written file; comparing all the bytes would show it.
    EXPECT_EQ(ReadAll(path), c.bytes) << c.name;
    EXPECT_TRUE(TempFiles().isEmpty()) << c.name;
  }
}

// A path that leads nowhere is refused with its own reason, and nothing is
// made there.
TEST_F(TOpenFixture, MissingPathIsRefusedAndNotCreated) {
  const QString loop = dir.Path("loop.orcarep");
  ASSERT_TRUE(QFile::link(loop, loop));  // a link to itself
  // The last name has 5008 characters, which is beyond both limits its message speaks of.
  const struct {
    QString path;
    const char* reason;
  } cases[] = {
      {dir.Path("no such report.orcarep"), "The file does not exist."},
      {loop, "Its path runs into a loop of symbolic links (or a chain of more than 40 of them)."},
      {dir.Path(QString(5000, QLatin1Char('d')) + ".orcarep"),
       "Its path is too long: more than 4096 bytes, or a name of more than 255."},
  };
  for (const auto& c : cases) {
    messages.Log().clear();
    TOpenedMainForm form(messages, c.path);
    EXPECT_FALSE(form.IsReportOpen());
    EXPECT_EQ(messages.Log(), QStringList{kCanNotOpen + "\r" + c.reason});
    // QFileInfo follows links, so the link to itself is no file either, though the link is still
    // there.
    EXPECT_FALSE(QFileInfo(c.path).isFile());
  }
  EXPECT_TRUE(TempFiles().isEmpty());
}

TEST_F(TOpenFixture, VersionMismatchWarnsAndOpens) {
  // An empty version is a mismatch just as "2" is. The files become "v2.orcarep" and "v.orcarep",
  // so the two rounds don't share one.
  for (const QString& version : {QString("2"), QString()}) {
    messages.Log().clear();
    const QString path = PlainReport(QString("v%1.orcarep").arg(version), version);
    TOpenedMainForm form(messages, path);
    EXPECT_TRUE(form.IsReportOpen()) << version.toStdString();
    EXPECT_EQ(messages.Log(), QStringList{kMismatch}) << version.toStdString();
  }
}

TEST_F(TOpenFixture, SecondReportReplacesTheFirstOnlyWhenItPasses) {
  const QString first = PlainReport("first.orcarep");
  const QString second = PackedReport("second.orcarep");
  const QString broken = dir.Path("broken.orcarep");
  WriteAll(broken, "xx");
  TOpenedMainForm form(messages, first);
  ASSERT_TRUE(form.IsReportOpen());
  form.Report()->DB().Exec("INSERT INTO check_and_comment_map (fileID, checked) VALUES (2, 1);");

  form.OpenReport(broken);
  EXPECT_EQ(messages.Log(), QStringList{kCanNotOpen + "\rThe report file is damaged"});
  EXPECT_EQ(form.CurrentReportPath(), first) << "a refused file leaves the open report open";
  EXPECT_TRUE(form.IsReportOpen());

  form.OpenReport(second);
  EXPECT_EQ(form.CurrentReportPath(), second);
  EXPECT_TRUE(form.IsReportOpen());
  // The first report was committed when it was closed.
  TSQLiteConnection db(first, TSQLiteConnection::TOpenMode::ReadOnly);
  // The window is still alive here with the second report open, so the row has to be in the first
  // file without the window having been closed.
  TSQLiteStatement rows = db.Prepare("SELECT COUNT(*) FROM check_and_comment_map WHERE fileID = 2;");
  ASSERT_TRUE(rows.Step());
  EXPECT_EQ(rows.ColumnInt64(0), 1);
}

TEST_F(TOpenFixture, ClosingTheWindowCommitsUnsavedWork) {
  const QString path = PlainReport("r.orcarep");
  {
    TOpenedMainForm form(messages, path);
    ASSERT_TRUE(form.IsReportOpen());
    form.Report()->DB().Exec("INSERT INTO check_and_comment_map (fileID, checked, comment) VALUES (3, 1, 'keep');");
    form.close();
  }
  TSQLiteConnection db(path, TSQLiteConnection::TOpenMode::ReadOnly);
  TSQLiteStatement rows = db.Prepare("SELECT comment FROM check_and_comment_map WHERE fileID = 3;");
  ASSERT_TRUE(rows.Step());
  EXPECT_EQ(rows.ColumnText(0), "keep");
}

TEST_F(TOpenFixture, ReportThatCannotBePreparedIsNotOpenedAndSaysWhy) {
  const QString path = PlainReport("r.orcarep");
  {
    TSQLiteConnection db(path);
    db.Exec("DROP TABLE struct_drive_table;");
  }
  // Taken after the table is dropped and that connection is closed, so the comparison at the end
  // is with the file exactly as the window received it.
  const QByteArray before = ReadAll(path);
  TOpenedMainForm form(messages, path);
  EXPECT_FALSE(form.IsReportOpen());
  ASSERT_EQ(messages.Log().size(), 1);
  // The message has to name the missing table, not merely say that opening failed.
  EXPECT_NE(messages.Log().first().indexOf("struct_drive_table"), -1) << messages.Log().first().toStdString();
  EXPECT_EQ(ReadAll(path), before);
}

// The command line: options first, then "--" and the report, whose name may
// begin with "-" when such a file exists.
TEST(ViewerArguments, AReportNamedWithADashIsAReport) {
  TTestDir dir;
  const QString dash = dir.Path("-dash.orcarep");
  // The file has to exist: a word that begins with "-" is taken as a report only when there is
  // such a file.
  WriteAll(dash, "x");
  const QString cwdDash = QStringLiteral("-dash.orcarep");
  const QString before = QDir::currentPath();
  // The cases give bare file names, which are looked up in the current folder.
  ASSERT_TRUE(QDir::setCurrent(dir.Root()));
  // Options keep their order and the report moves behind "--": "--focus=a/b r.orcarep --screenshot
  // o.png" becomes "--focus=a/b --screenshot o.png -- r.orcarep". The word after "--screenshot"
  // belongs to it, so "-out.png" stays there. "-nosuchfile.orcarep" names no file and is left
  // among the options. After a given "--" even "--focus" is a report. The separator is added even
  // when no report follows.
  const struct {
    QStringList given;
    QStringList ordered;
  } cases[] = {
      {{"v", cwdDash}, {"v", "--", cwdDash}},
      {{"v", "--", cwdDash}, {"v", "--", cwdDash}},
      {{"v", "--screenshot", "-out.png", cwdDash}, {"v", "--screenshot", "-out.png", "--", cwdDash}},
      {{"v", "--focus=a/b", "r.orcarep", "--screenshot", "o.png"},
       {"v", "--focus=a/b", "--screenshot", "o.png", "--", "r.orcarep"}},
      {{"v", "-nosuchfile.orcarep"}, {"v", "-nosuchfile.orcarep", "--"}},
      {{"v", "--help"}, {"v", "--help", "--"}},
      {{"v", "--", "--focus"}, {"v", "--", "--focus"}},
      {{"v"}, {"v", "--"}},
  };
  for (const auto& c : cases) EXPECT_EQ(OrderViewerArguments(c.given), c.ordered) << c.given.join(' ').toStdString();
  // The current folder belongs to the whole process, so it is put back for later tests, and before
  // dir goes out of scope.
  QDir::setCurrent(before);
}

namespace {
// The folder the open dialog shows when the user clicks Open; the dialog is
// then cancelled.
QString openDialogFolder(TMainForm& aForm) {
  QString folder;
  // The click below doesn't return until the dialog is closed, so the dialog has to be read and
  // cancelled from inside its own event loop, which a timer can do. It polls because the dialog
  // doesn't exist yet when the timer starts.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // Ticks before the dialog is up, or after it has gone, find nothing and do nothing.
    if (!dialog) return;
    folder = dialog->directory().absolutePath();
    dialog->reject();
  });
  poll.start();
  EXPECT_TRUE(ClickButton(aForm, "tb_OpenBase"));
  // Empty if no file dialog came up, which fails the callers' comparison with a real folder.
  return folder;
}
}  // namespace

// The title names the open report, the program alone without one; the open
// dialog starts in the folder of the last report opened, else at home.
TEST_F(TOpenFixture, TheTitleNamesTheReportAndTheOpenDialogStartsInItsFolder) {
  // The two reports lie in different folders, so the dialog's folder must change with the second
  // one and can't pass by keeping the first.
  ASSERT_TRUE(QDir().mkpath(dir.Path("reports")));
  const QString first = PlainReport("reports/disk.orcarep");
  const QString second = PlainReport("other.orcarep");
  TOpenedMainForm form(messages);
  EXPECT_EQ(form.windowTitle(), "Kestrel Viewer");
  EXPECT_EQ(openDialogFolder(form), QDir::homePath());

  form.OpenReport(first);
  ASSERT_TRUE(form.IsReportOpen());
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("disk.orcarep — Kestrel Viewer"));
  EXPECT_EQ(openDialogFolder(form), QDir(dir.Path("reports")).absolutePath());

  form.OpenReport(second);
  ASSERT_TRUE(form.IsReportOpen());
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("other.orcarep — Kestrel Viewer"));
  EXPECT_EQ(openDialogFolder(form), QDir(dir.Root()).absolutePath());
  EXPECT_TRUE(messages.Log().isEmpty()) << messages.Log().join(" | ").toStdString();
}

// The Information tab shows the report's own items: as they are written
// (no markup is taken as such), a long one cut short, and nothing of them
// once the report is closed.
TEST_F(TOpenFixture, TheInformationTabShowsTheReportsOwnItems) {
  const QString path = dir.Path("disk.orcarep");
  {
    TReportWriter writer(path);
    writer.AddInformation("version", "1");
    writer.AddInformation("source", "<b>Disk</b> A");
    // Longer by itself than the 400 characters allowed for the whole label below, so the label can
    // pass only if this value is cut.
    writer.AddInformation("case", QString(500, QLatin1Char('x')));
    writer.AddEntry(File(1, -1, "a.txt"));
    writer.Finish();
  }
  TOpenedMainForm form(messages, path);
  ASSERT_TRUE(form.IsReportOpen());
  auto* info = Part<QLabel>(form, "lbl_ReportInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->text().contains("version: 1")) << info->text().toStdString();
  // text() gives back the string as it was set, so the tags have to be in it unescaped.
  EXPECT_TRUE(info->text().contains("source: <b>Disk</b> A")) << info->text().toStdString();
  EXPECT_TRUE(info->text().contains("case: xxx")) << info->text().toStdString();
  EXPECT_LT(info->text().size(), 400) << "a long item is cut short";
  form.FinishWork();
  EXPECT_TRUE(info->text().isEmpty());
}
