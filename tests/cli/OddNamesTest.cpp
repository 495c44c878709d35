// Report names at the edge of what the system allows, and names that hold
// control characters.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "tests/cli/CliTestSupport.h"

// The longest report names that open (the engine's "-journal" must fit
// beside them) export too: the export's temporary file and its journal are
// named so that they fit whenever the export's own name does, up to an
// export name of 255 bytes.
TEST(LongNames, EveryReportThatOpensExports) {
  const struct {
    int stemBytes;
    const char* extension;
  } cases[] = {{230, ".orcarep"}, {235, ".orcarep"}, {239, ".orcarep"}, {244, ".r"}};
  for (const auto& c : cases) {
    // Two-byte letters and an ASCII tail: the limit counts bytes.
    const QString stem = QString(c.stemBytes / 2, QChar(0xE9)) + QString(c.stemBytes % 2, QLatin1Char('x'));
    const QString name = stem + QLatin1String(c.extension);
    SCOPED_TRACE(name.toUtf8().size());
    ASSERT_LE(name.toUtf8().size(), 247);
    ASSERT_LE((stem + QStringLiteral("_Export.roa")).toUtf8().size(), 255);
    TTestDir dir;
    const QString path = dir.Path(name);
    WritePackedSampleReport(path);
    const TProgramRun tick = RunReportProgram({"tick", path, "Photos", "checked"});
    ASSERT_EQ(tick.code, 0) << tick.err.toStdString();
    const TProgramRun run = RunReportProgram({"export", path});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    const QString exported = stem + QStringLiteral("_Export.roa");
    QStringList files = QDir(dir.Root()).entryList(QDir::Files);
    files.sort();
    QStringList expected{exported, name};
    expected.sort();
    EXPECT_EQ(files, expected);
    const char* const ticks = "SELECT fileID, checked FROM check_and_comment_map ORDER BY fileID;";
    EXPECT_EQ(ReadRows(dir.Path(exported), ticks), ReadRows(path, ticks));
  }
}

// Names with control characters never reach the terminal raw: in text output
// they print as the octal values of their bytes, as "ls -b" prints them; in
// JSON as \u escapes, and the line stays valid JSON.
TEST(ControlCharacters, AreEscapedInEveryOutput) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  const QString esc = QString::fromUtf8("\x1b[31mred\x1b[0m.txt");
  const QString del = QString::fromUtf8(
      "bell\x07"
      "del\x7f.txt");
  const QString csi = QString::fromUtf8(
      "c1\xc2\x9b"
      "2J.txt");
  WriteReport(path, {File(1, -1, esc), File(2, -1, del), File(3, -1, csi)});
  const TProgramRun text = RunReportProgram({"ls", path});
  ASSERT_EQ(text.code, 0) << text.err.toStdString();
  EXPECT_EQ(Column(text.Records(), 9),
            QStringList({"\\033[31mred\\033[0m.txt", "bell\\007del\\177.txt", "c1\\302\\2332J.txt"}));
  const TProgramRun json = RunReportProgram({"ls", path, "--json"});
  ASSERT_EQ(json.code, 0) << json.err.toStdString();
  QStringList names;
  for (const QString& line : json.Lines()) {
    QJsonParseError error;
    const QJsonDocument record = QJsonDocument::fromJson(line.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    names << record.object().value("name").toString();
  }
  EXPECT_EQ(names, QStringList({esc, del, csi}));
  for (const TProgramRun* run : {&text, &json}) {
    for (const QChar c : run->out) {
      const char16_t code = c.unicode();
      EXPECT_TRUE(code == '\n' || code == '\t' || (code >= 0x20 && code != 0x7f && (code < 0x80 || code > 0x9f)))
          << "a raw control character " << int(code) << " in " << run->out.toStdString();
    }
  }
}

// What a report holds reaches standard error escaped too: the engine's
// reason for a refused tick quotes the name of a constraint the report
// carries.
TEST(ControlCharacters, AreEscapedInMessages) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WriteSampleReport(path);
  ExecOn(path,
         "CREATE TABLE check_and_comment_map(id INTEGER PRIMARY KEY, comment TEXT, checked INTEGER, fileID INTEGER, "
         "id_parent INTEGER, flag INTEGER, checkForFolder INTEGER, "
         "CONSTRAINT \"\x1b]2;owned\x07\x1b[2J\" CHECK (checked = 0));");
  const TProgramRun run = RunReportProgram({"tick", path, "Photos", "checked"});
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(run.err.contains("CHECK constraint failed: \\033]2;owned\\007\\033[2J")) << run.err.toStdString();
  for (const QChar c : run.err)
    EXPECT_TRUE(c == QLatin1Char('\n') || c.unicode() >= 0x20) << "a raw control character " << int(c.unicode());
}
