#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "report/ReportFiles.h"
#include "report/ReportInflate.h"
#include "report/ReportPreparer.h"
#include "report/ReportProbe.h"
#include "report/TSQLiteDatabase.h"
#include "tests/support/TestSupport.h"

namespace {

QByteArray deflateWith(const QByteArray& aData, int aLevel) {
  uLongf size = compressBound(uLong(aData.size()));
  QByteArray out(int(size), Qt::Uninitialized);
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(aData.constData()),
                      uLong(aData.size()), aLevel),
            Z_OK);
  out.resize(int(size));
  return out;
}

QByteArray inflateBytes(const QByteArray& aPacked) {
  QBuffer in;
  in.setData(aPacked);
  in.open(QIODevice::ReadOnly);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  InflateReport(in, out);
  return out.data();
}

QByteArray sampleDatabase(const TTestDir& aDir) {
  const QString path = aDir.Path("sample.db");
  WriteReport(path, {Folder(1, -1, "Documents"), File(2, 1, "a.txt", 10), File(3, 1, "b.jpg", 2048)});
  return ReadAll(path);
}

}  // namespace

TEST(InflateReport, AcceptsEveryConformingStream) {
  TTestDir dir;
  const QByteArray plain = sampleDatabase(dir);
  struct TCase {
    const char* name;
    QByteArray packed;
  };
  const TCase cases[] = {
      {"stored blocks", deflateWith(plain, 0)},
      {"default level", deflateWith(plain, Z_DEFAULT_COMPRESSION)},
      {"maximum compression", deflateWith(plain, 9)},
      {"bytes after the end of the stream", deflateWith(plain, 6) + QByteArray("trailing garbage")},
  };
  for (const TCase& c : cases) EXPECT_EQ(inflateBytes(c.packed), plain) << c.name;
}

TEST(InflateReport, RejectsDamagedInput) {
  TTestDir dir;
  const QByteArray packed = deflateWith(sampleDatabase(dir), 6);
  QByteArray flipped = packed;
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
  QByteArray badChecksum = packed;
  badChecksum[badChecksum.size() - 1] = char(badChecksum[badChecksum.size() - 1] ^ 1);
  struct TCase {
    const char* name;
    QByteArray packed;
  };
  const TCase cases[] = {
      {"empty", QByteArray()},
      {"cut short", packed.left(packed.size() / 2)},
      {"cut before the checksum", packed.left(packed.size() - 2)},
      {"damaged data", flipped},
      {"wrong checksum", badChecksum},
      {"plain database", sampleDatabase(dir)},
      {"text", QByteArray("just some text, no zlib stream at all")},
  };
  for (const TCase& c : cases) EXPECT_THROW(inflateBytes(c.packed), EUnpackError) << c.name;
}

TEST(ReportProbe, TellsPackedFromUnpackedAndReadsTheVersion) {
  TTestDir dir;
  const QString plain = dir.Path("plain.orcarep");
  WriteReport(plain, {Folder(1, -1, "A")});
  EXPECT_TRUE(ReportProbe::IsUnpackedReport(plain));
  EXPECT_EQ(ReportProbe::ReadReportVersion(plain), 1);

  const QString packed = dir.Path("packed.orcarep");
  PackReportFile(plain, packed);
  EXPECT_FALSE(ReportProbe::IsUnpackedReport(packed));

  const QString noInformation = dir.Path("noinfo.orcarep");
  {
    TReportWriter writer(noInformation, false);
    writer.Finish();
  }
  EXPECT_FALSE(ReportProbe::IsUnpackedReport(noInformation)) << "a database without information counts as packed";

  const QString missing = dir.Path("missing.orcarep");
  EXPECT_FALSE(ReportProbe::IsUnpackedReport(missing));
  EXPECT_FALSE(QFile::exists(missing)) << "probing must not create the file";
}

TEST(ReportProbe, VersionValues) {
  TTestDir dir;
  struct TCase {
    QString stored;  // empty: no version item
    qint64 expected;
  };
  const TCase cases[] = {{"1", 1}, {"2", 2}, {"", 0}, {"one", 0}, {" 1", 1}};
  int n = 0;
  for (const TCase& c : cases) {
    const QString path = dir.Path(QString("v%1.orcarep").arg(n++));
    WriteReport(path, {Folder(1, -1, "A")}, c.stored);
    EXPECT_EQ(ReportProbe::ReadReportVersion(path), c.expected) << c.stored.toStdString();
  }
}

TEST(ReportPreparer, CreatesIndexesAndTableOnceAndAnnouncesEveryStep) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WriteReport(path, {Folder(1, -1, "A"), File(2, 1, "b")});
  for (int round = 0; round < 2; ++round) {
    TSQLiteConnection db(path);
    QStringList texts;
    ReportPreparer::Prepare(db, [&](int aStep) { texts << ReportPreparer::StepText(aStep); });
    EXPECT_EQ(texts, QStringList({"Preparing report. Please wait. 0%", "Preparing report. Please wait. 12%",
                                  "Preparing report. Please wait. 25%", "Preparing report. Please wait. 37%",
                                  "Preparing report. Please wait. 50%", "Preparing report. Please wait. 63%",
                                  "Preparing report. Please wait. 75%", "Preparing report. Please wait. 88%",
                                  "Preparing report. Please wait. 100%"}));
  }
  TSQLiteConnection db(path);
  TSQLiteStatement indexes =
      db.Prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name;");
  QStringList names;
  while (indexes.Step()) names << indexes.ColumnText(0);
  EXPECT_EQ(names, QStringList({"createInd", "delInd", "fileIdInd", "foldInd", "idInd", "id_parAndCheckIndex",
                                "pIDAndIsFoldInd", "pidInd", "sizeInd", "updateInd"}));
  TSQLiteStatement tables =
      db.Prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'check_and_comment_map';");
  ASSERT_TRUE(tables.Step());
  EXPECT_EQ(tables.ColumnInt64(0), 1);
}

TEST(ReportPreparer, FailureLeavesTheReportAsItWas) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  {
    TReportWriter writer(path);
    writer.AddInformation("version", "1");
    writer.Finish();
  }
  {
    TSQLiteConnection db(path);
    db.Exec("DROP TABLE struct_drive_table;");
  }
  const QByteArray before = ReadAll(path);
  TSQLiteConnection db(path);
  EXPECT_THROW(ReportPreparer::Prepare(db), ESQLiteError);
  EXPECT_TRUE(sqlite3_get_autocommit(db.Handle())) << "no transaction may stay open";
  db.Close();
  EXPECT_EQ(ReadAll(path), before);
}

TEST(ReportFiles, ReplacesTheReportAtomicallyAndKeepsItOnFailure) {
  TTestDir dir;
  const QString report = dir.Path("r.orcarep");
  WriteAll(report, "packed");
  QFile::setPermissions(report, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  const QFile::Permissions permissions = QFile::permissions(report);
  QString error;
  const ReportFiles::TLockedTempFile tempFile(dir.Root(), ReportFiles::UnpackTempPrefix());
  const QString temp = tempFile.Path();
  ASSERT_FALSE(temp.isEmpty()) << tempFile.Error().toStdString();
  EXPECT_TRUE(QFileInfo(temp).fileName().startsWith("tempOrcaBaseFile"));
  EXPECT_EQ(QFileInfo(temp).absolutePath(), QFileInfo(report).absolutePath());
  WriteAll(temp, "unpacked");
  ASSERT_TRUE(ReportFiles::ReplaceFileAtomically(temp, report, error)) << error.toStdString();
  EXPECT_EQ(ReadAll(report), "unpacked");
  EXPECT_FALSE(QFile::exists(temp));
  EXPECT_EQ(QFile::permissions(report), permissions);

  // A temporary file that is gone cannot replace anything.
  EXPECT_FALSE(ReportFiles::ReplaceFileAtomically(dir.Path("tempOrcaBaseFile.gone"), report, error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(ReadAll(report), "unpacked");
}
