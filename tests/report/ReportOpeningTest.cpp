#include <gtest/gtest.h>
#include <zlib.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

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

// Hands out its bytes in reads of at most aReadSize, as a pipe or a slow
// device may.
class TShortReads : public QIODevice {
public:
  TShortReads(QByteArray aData, qint64 aReadSize) : fData(std::move(aData)), fReadSize(aReadSize) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return true; }

protected:
  qint64 readData(char* aTo, qint64 aMax) override {
    const qint64 n = std::min({aMax, fReadSize, qint64(fData.size()) - fAt});
    std::memcpy(aTo, fData.constData() + fAt, size_t(n));
    fAt += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  QByteArray fData;
  qint64 fReadSize;
  qint64 fAt = 0;
};

// Unpacks aPacked with aEngine, read whole pieces at a time or, with
// aReadSize, in reads of at most that many bytes.
QByteArray inflateBytes(const QByteArray& aPacked, TInflateEngine aEngine, qint64 aReadSize = 0) {
  QBuffer whole;
  whole.setData(aPacked);
  whole.open(QIODevice::ReadOnly);
  TShortReads pieces(aPacked, aReadSize);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  InflateReport(aReadSize > 0 ? static_cast<QIODevice&>(pieces) : whole, out, {}, {}, aEngine);
  return out.data();
}

QByteArray sampleDatabase(const TTestDir& aDir) {
  const QString path = aDir.Path("sample.db");
  WriteReport(path, {Folder(1, -1, "Documents"), File(2, 1, "a.txt", 10), File(3, 1, "b.jpg", 2048)});
  return ReadAll(path);
}

// A report of a few hundred KiB: many pieces in and out.
QByteArray biggerDatabase(const TTestDir& aDir) {
  const QString path = aDir.Path("bigger.db");
  std::vector<TReportRow> rows{Folder(1, -1, "Documents")};
  for (int i = 2; i < 3000; ++i)
    rows.push_back(File(i, 1, QString("file %1 of the folder.txt").arg(i), qint64(i) * 37));
  WriteReport(path, rows);
  return ReadAll(path);
}

// aPacked with its two header bytes made aCmf and a flag byte with aFlags
// whose check bits are right (RFC 1950).
QByteArray withHeader(QByteArray aPacked, unsigned char aCmf, unsigned char aFlags) {
  unsigned flg = aFlags & 0xe0u;
  flg += 31 - (unsigned(aCmf) * 256 + flg) % 31;
  aPacked[0] = char(aCmf);
  aPacked[1] = char(flg);
  return aPacked;
}

std::string engineName(const testing::TestParamInfo<TInflateEngine>& aInfo) { return InflateEngineName(aInfo.param); }

}  // namespace

// Test names and messages name the engine.
static void PrintTo(TInflateEngine aEngine, std::ostream* aOut) { *aOut << InflateEngineName(aEngine); }

// The unpack with every inflate engine the build has.
class InflateReportTest : public testing::TestWithParam<TInflateEngine> {};
INSTANTIATE_TEST_SUITE_P(Engines, InflateReportTest, testing::ValuesIn(BuiltInflateEngines()), engineName);

TEST_P(InflateReportTest, AcceptsEveryConformingStream) {
  TTestDir dir;
  const QByteArray plain = sampleDatabase(dir);
  const QByteArray bigger = biggerDatabase(dir);
  ASSERT_GT(bigger.size(), 4 * 64 * 1024);
  struct TCase {
    const char* name;
    QByteArray packed;
    QByteArray plain;
  };
  const TCase cases[] = {
      {"stored blocks", deflateWith(plain, 0), plain},
      {"default level", deflateWith(plain, Z_DEFAULT_COMPRESSION), plain},
      {"maximum compression", deflateWith(plain, 9), plain},
      {"bytes after the end of the stream", deflateWith(plain, 6) + QByteArray("trailing garbage"), plain},
      {"many pieces, stored", deflateWith(bigger, 0), bigger},
      {"many pieces, fastest", deflateWith(bigger, 1), bigger},
      {"many pieces, maximum compression", deflateWith(bigger, 9), bigger},
  };
  for (const qint64 readSize : {qint64(0), qint64(1), qint64(5), qint64(4093)}) {
    for (const TCase& c : cases) {
      EXPECT_EQ(inflateBytes(c.packed, GetParam(), readSize), c.plain) << c.name << ", reads of " << readSize;
    }
  }
}

TEST_P(InflateReportTest, RejectsDamagedInput) {
  TTestDir dir;
  const QByteArray packed = deflateWith(sampleDatabase(dir), 6);
  QByteArray flipped = packed;
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
  QByteArray badChecksum = packed;
  badChecksum[badChecksum.size() - 1] = char(badChecksum[badChecksum.size() - 1] ^ 1);
  QByteArray badHeaderCheck = packed;
  badHeaderCheck[1] = char(badHeaderCheck[1] ^ 1);
  const unsigned char cmf = packed[0];
  QByteArray presetDictionary = withHeader(packed, cmf, 0x20);
  presetDictionary.insert(2, QByteArray(4, '\1'));  // its Adler-32
  const char* const damaged = "The report file is damaged";
  const char* const cutShort = "The report file ends before its data does";
  struct TCase {
    const char* name;
    QByteArray packed;
    const char* reason;
  };
  const TCase cases[] = {
      {"empty", QByteArray(), cutShort},
      {"cut short", packed.left(packed.size() / 2), cutShort},
      {"cut before the checksum", packed.left(packed.size() - 2), cutShort},
      {"damaged data", flipped, damaged},
      {"wrong checksum", badChecksum, damaged},
      {"plain database", sampleDatabase(dir), damaged},
      {"text", QByteArray("just some text, no zlib stream at all"), damaged},
      {"header check bits wrong", badHeaderCheck, damaged},
      {"header: preset dictionary", presetDictionary, damaged},
      {"header: window over 32 KiB", withHeader(packed, (cmf & 0x0f) | 0x80, packed[1]), damaged},
      {"header: no deflate", withHeader(packed, (cmf & 0xf0) | 0x07, packed[1]), damaged},
  };
  for (const qint64 readSize : {qint64(0), qint64(1)}) {
    for (const TCase& c : cases) {
      try {
        inflateBytes(c.packed, GetParam(), readSize);
        ADD_FAILURE() << c.name << ": unpacked";
      } catch (const EUnpackError& e) {
        EXPECT_STREQ(e.what(), c.reason) << c.name << ", reads of " << readSize;
      }
    }
  }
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

// What browsing needs comes before the report opens; the indexes that only
// the searches use are left to the build behind the window.
TEST(ReportPreparer, CreatesWhatBrowsingNeedsOnceAndAnnouncesEveryStep) {
  TTestDir dir;
  const QString path = dir.Path("r.orcarep");
  WriteReport(path, {Folder(1, -1, "A"), File(2, 1, "b")});
  for (int round = 0; round < 2; ++round) {
    TSQLiteConnection db(path);
    QStringList texts;
    ReportPreparer::Prepare(db, [&](int aStep) { texts << ReportPreparer::StepText(aStep); });
    EXPECT_EQ(texts, QStringList({"Preparing report. Please wait. 0%", "Preparing report. Please wait. 50%",
                                  "Preparing report. Please wait. 100%"}));
  }
  TSQLiteConnection db(path);
  TSQLiteStatement indexes =
      db.Prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name;");
  QStringList names;
  while (indexes.Step()) names << indexes.ColumnText(0);
  EXPECT_EQ(names, QStringList({"fileIdInd", "idInd", "id_parAndCheckIndex", "pIDAndIsFoldInd"}));
  EXPECT_EQ(ReportPreparer::MissingSearchIndexes(db),
            QStringList({"delInd", "sizeInd", "updateInd", "createInd", "foldInd", "pidInd"}));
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
