#include <gtest/gtest.h>

#include <QFile>
#include <stdexcept>

#include "tests/support/TestSupport.h"
#include "tests/tools/ReportFileReading.h"
#include "tools/TReportGenerator.h"
#include "tools/TReportWriter.h"

TEST(TReportWriter, RowsAndInformationReadBackAsWritten) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  TReportRow folder = Folder(1, -1, QString::fromUtf8("Fotos \xC3\xBC 'x' \"y\""));
  folder.childrenSize = 12345678901LL;
  TReportRow file = File(2, 1, QStringLiteral("a.txt"), 5000000000LL);
  file.isDeleted = true;
  file.attr = 0x21;
  file.created = QStringLiteral("2001-02-03 04:05:06");
  file.updated = QStringLiteral("2002-03-04 05:06:07");
  file.accessed = QStringLiteral("2003-04-05 06:07:08");
  file.flags = 7;
  {
    TReportWriter writer(path);
    writer.AddInformation(QStringLiteral("version"), 1);
    writer.AddInformation(QStringLiteral("source"), QStringLiteral("drive C:"));
    writer.AddEntry(folder);
    writer.AddEntry(file);
    writer.Finish();
  }
  const std::vector<TReportRow> rows = ReadRows(path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], folder);
  EXPECT_EQ(rows[1], file);
  const QMap<QString, QVariant> info = ReadInformation(path);
  EXPECT_EQ(info.value(QStringLiteral("version")), QVariant(qint64(1))) << "numbers are stored as integers";
  EXPECT_EQ(info.value(QStringLiteral("source")), QVariant(QStringLiteral("drive C:")));
}

TEST(TReportWriter, ReplacesAnOldFileAndKeepsNoJournalBesideIt) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WriteAll(path, QByteArray("not a database"));
  TReportWriter writer(path);
  writer.AddInformation(QStringLiteral("version"), QStringLiteral("1"));
  writer.AddEntry(Folder(1, -1, QStringLiteral("a")));
  writer.AddEntry(File(2, 1, QStringLiteral("b")));
  // A journal on disk would exist now, in the middle of the transaction.
  EXPECT_FALSE(QFile::exists(path + "-journal"));
  EXPECT_FALSE(QFile::exists(path + "-wal"));
  writer.Finish();
  EXPECT_EQ(ReadRows(path).size(), 2u);
  EXPECT_EQ(ReadInformation(path).value(QStringLiteral("version")), QVariant(QStringLiteral("1")));
}

TEST(TReportWriter, RowsOfAnUnfinishedWriterAreDiscarded) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  {
    TReportWriter writer(path);
    writer.AddEntry(File(1, -1, QStringLiteral("lost.txt")));
  }
  EXPECT_TRUE(ReadRows(path).empty());
}

// ---- packing ----------------------------------------------------------------

namespace {
// A report of a few hundred kilobytes: more than one piece of the packer.
QString writeSampleReport(const TTestDir& aDir) {
  const QString path = aDir.Path("plain.orcarep");
  TReportGeneratorOptions options;
  options.entries = 6000;
  TReportGenerator(options).WriteReport(path);
  return path;
}
}  // namespace

class TPackLevel : public ::testing::TestWithParam<int> {};

TEST_P(TPackLevel, PackedFileInflatesToTheDatabaseByteForByte) {
  TTestDir dir;
  const QString plain = writeSampleReport(dir);
  const QString packed = dir.Path("packed.orcarep");
  PackReportFile(plain, packed, GetParam());
  const QByteArray original = ReadAll(plain);
  const QByteArray stream = ReadAll(packed);
  ASSERT_GT(original.size(), 1 << 18);
  ASSERT_GE(stream.size(), 2);
  EXPECT_EQ(quint8(stream[0]), 0x78) << "deflate with a 32 KiB window (RFC 1950 header)";
  EXPECT_EQ(((quint8(stream[0]) << 8) | quint8(stream[1])) % 31, 0) << "header check bits";
  EXPECT_TRUE(Inflate(stream) == original);
  if (GetParam() == 0) {
    EXPECT_GT(stream.size(), original.size()) << "level 0 stores the bytes as they are";
  } else {
    EXPECT_LT(stream.size(), original.size() * 3 / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, TPackLevel, ::testing::Values(0, 1, 6, 9));

TEST(PackReportFile, HigherLevelPacksTighter) {
  TTestDir dir;
  const QString plain = writeSampleReport(dir);
  PackReportFile(plain, dir.Path("1"), 1);
  PackReportFile(plain, dir.Path("9"), 9);
  EXPECT_LT(ReadAll(dir.Path("9")).size(), ReadAll(dir.Path("1")).size());
}

TEST(PackReportFile, EmptyFileGivesAValidStream) {
  TTestDir dir;
  WriteAll(dir.Path("empty"), QByteArray());
  PackReportFile(dir.Path("empty"), dir.Path("packed"));
  const QByteArray stream = ReadAll(dir.Path("packed"));
  EXPECT_FALSE(stream.isEmpty());
  EXPECT_TRUE(Inflate(stream).isEmpty());
}

TEST(PackReportFile, RefusesBadLevelsAndMissingSourcesWithoutLeavingAFile) {
  TTestDir dir;
  WriteAll(dir.Path("source"), QByteArray("data"));
  struct TCase {
    const char* source;
    int level;
  };
  for (const TCase& c : {TCase{"source", -2}, TCase{"source", 10}, TCase{"missing", 6}}) {
    const QString dest = dir.Path("dest");
    EXPECT_THROW(PackReportFile(dir.Path(c.source), dest, c.level), std::runtime_error) << c.source << " " << c.level;
    EXPECT_FALSE(QFile::exists(dest)) << c.source << " " << c.level;
  }
}
