#include "tools/TReportWriter.h"

#include <fcntl.h>
#include <zlib.h>

#include <QFile>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/NativePath.h"

namespace {
constexpr const char* kCreateDriveTable =
    "CREATE TABLE struct_drive_table (ID_FILE INTEGER, ID_PARENT INTEGER, IS_FOLDER INTEGER, IS_DELETED INTEGER, "
    "F_NAME TEXT, F_SIZE INTEGER, F_ATTR INTEGER, F_CREATE TEXT, F_UPDATE TEXT, F_ACCESS TEXT, F_FLAGS INTEGER, "
    "F_CHILDREN_SIZE INTEGER, F_FIRST_CLUSTER INTEGER);";
constexpr const char* kCreateInformation = "CREATE TABLE information (field_Name TEXT, value);";
constexpr const char* kInsertEntry =
    "INSERT INTO struct_drive_table (ID_FILE, ID_PARENT, IS_FOLDER, IS_DELETED, F_NAME, F_SIZE, F_ATTR, F_CREATE, "
    "F_UPDATE, F_ACCESS, F_FLAGS, F_CHILDREN_SIZE, F_FIRST_CLUSTER) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?);";
constexpr const char* kInsertInformation = "INSERT INTO information (field_Name, value) VALUES (?, ?);";

// The journal stays in memory: the pages a rollback would need are only the
// few that existed before the transaction, and no file beside the report
// appears. Neither setting is stored in the database file.
constexpr const char* kFastWriting = "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;";

// Frees the deflate state on every way out.
class TDeflateStream {
public:
  explicit TDeflateStream(int aLevel) {
    if (deflateInit(&fStream, aLevel) != Z_OK) throw std::runtime_error("cannot start zlib compression");
  }
  ~TDeflateStream() { deflateEnd(&fStream); }
  TDeflateStream(const TDeflateStream&) = delete;
  TDeflateStream& operator=(const TDeflateStream&) = delete;
  z_stream* operator->() { return &fStream; }
  z_stream* Get() { return &fStream; }

private:
  z_stream fStream{};
};

void packInPieces(QFile& aIn, QFile& aOut, int aLevel) {
  TDeflateStream zs(aLevel);
  std::vector<char> inBuf(1 << 18), outBuf(1 << 18);
  int flush = Z_NO_FLUSH;
  do {
    const qint64 got = aIn.read(inBuf.data(), qint64(inBuf.size()));
    if (got < 0) throw std::runtime_error("cannot read " + aIn.fileName().toStdString());
    flush = got == 0 || aIn.atEnd() ? Z_FINISH : Z_NO_FLUSH;
    zs->next_in = reinterpret_cast<Bytef*>(inBuf.data());
    zs->avail_in = uInt(got);
    int rc = Z_OK;
    do {
      zs->next_out = reinterpret_cast<Bytef*>(outBuf.data());
      zs->avail_out = uInt(outBuf.size());
      rc = deflate(zs.Get(), flush);
      if (rc == Z_STREAM_ERROR) throw std::runtime_error("zlib compression failed");
      const qint64 have = qint64(outBuf.size()) - zs->avail_out;
      if (aOut.write(outBuf.data(), have) != have)
        throw std::runtime_error("cannot write " + aOut.fileName().toStdString() + ": " +
                                 aOut.errorString().toStdString());
    } while (zs->avail_out == 0);
    if (flush == Z_FINISH && rc != Z_STREAM_END) throw std::runtime_error("zlib compression did not finish");
  } while (flush != Z_FINISH);
  if (!aOut.flush()) throw std::runtime_error("cannot write " + aOut.fileName().toStdString());
}
}  // namespace

TReportWriter::TReportWriter(const QString& aPath, bool aWithInformation) {
  NativePath::Remove(aPath);
  fDB.Open(aPath);
  fDB.Exec(kFastWriting);
  fDB.Exec(kCreateDriveTable);
  if (aWithInformation) {
    fDB.Exec(kCreateInformation);
    fInsertInformation = fDB.Prepare(kInsertInformation);
  }
  fInsertEntry = fDB.Prepare(kInsertEntry);
  fDB.Exec("BEGIN;");
}

TReportWriter::~TReportWriter() = default;

void TReportWriter::AddInformation(const QString& aName, const QString& aValue) {
  fInsertInformation.BindText(1, aName);
  fInsertInformation.BindText(2, aValue);
  fInsertInformation.Run();
  fInsertInformation.Reset();
}

void TReportWriter::AddInformation(const QString& aName, qint64 aValue) {
  fInsertInformation.BindText(1, aName);
  fInsertInformation.BindInt64(2, aValue);
  fInsertInformation.Run();
  fInsertInformation.Reset();
}

void TReportWriter::AddEntry(const TReportRow& r) {
  TSQLiteStatement& s = fInsertEntry;
  s.BindInt64(1, r.id);
  s.BindInt64(2, r.parent);
  s.BindInt64(3, r.isFolder ? 1 : 0);
  s.BindInt64(4, r.isDeleted ? 1 : 0);
  s.BindUtf8(5, NativePath::ToBytes(r.name));  // a name that is not UTF-8 keeps its bytes
  s.BindInt64(6, r.size);
  s.BindInt64(7, r.attr);
  s.BindText(8, r.created);
  s.BindText(9, r.updated);
  s.BindText(10, r.accessed);
  s.BindInt64(11, r.flags);
  if (r.childrenSize)
    s.BindInt64(12, *r.childrenSize);
  else
    s.BindNull(12);
  // A made-up first cluster; it wraps round for IDs near the ends of the range.
  s.BindInt64(13, static_cast<qint64>(static_cast<quint64>(r.id) * 8u));
  s.Run();
  s.Reset();
}

void TReportWriter::Finish() {
  fInsertEntry.Finalize();
  fInsertInformation.Finalize();
  fDB.Exec("COMMIT;");
  fDB.Close();
}

void PackReportFile(const QString& aSource, const QString& aDest, int aLevel) {
  if (aLevel < Z_NO_COMPRESSION || aLevel > Z_BEST_COMPRESSION)
    throw std::runtime_error("zlib level " + std::to_string(aLevel) + " is not between 0 and 9");
  QFile in;
  const int inFd = NativePath::Open(aSource, O_RDONLY);
  if (inFd < 0 || !in.open(inFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    throw std::runtime_error("cannot read " + aSource.toStdString() + ": " + NativePath::SystemError().toStdString());
  QFile out;
  const int outFd = NativePath::Open(aDest, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (outFd < 0 || !out.open(outFd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
    throw std::runtime_error("cannot write " + aDest.toStdString() + ": " + NativePath::SystemError().toStdString());
  try {
    packInPieces(in, out, aLevel);
  } catch (...) {
    out.close();
    NativePath::Remove(aDest);
    throw;
  }
}
