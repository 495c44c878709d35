// The unpacker on arbitrary bytes, read in pieces of arbitrary sizes: it
// never crashes, and it succeeds exactly when zlib inflates the whole input
// as one stream that begins as a database does, with the same bytes out.
#include <zlib.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QIODevice>
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "report/ReportInflate.h"

namespace {
constexpr qint64 kMaxOutput = 32 * 1024 * 1024;

// Hands the input out in short reads of the sizes the fuzzer chose.
class TChoppyReader : public QIODevice {
public:
  TChoppyReader(QByteArray aData, std::vector<qint64> aPieces) : fData(std::move(aData)), fPieces(std::move(aPieces)) {
    open(QIODevice::ReadOnly);
  }

protected:
  qint64 readData(char* aTo, qint64 aMax) override {
    if (fAt >= fData.size()) return 0;
    qint64 n = fPieces.empty() ? aMax : fPieces[fTurn++ % fPieces.size()];
    n = std::min({n, aMax, qint64(fData.size()) - fAt});
    std::memcpy(aTo, fData.constData() + fAt, size_t(n));
    fAt += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }
  bool isSequential() const override { return true; }

private:
  QByteArray fData;
  std::vector<qint64> fPieces;
  qint64 fAt = 0;
  size_t fTurn = 0;
};

// Hashes what is written; refuses to grow past kMaxOutput (a zip bomb is
// then reported as a failed write, which the unpacker must survive too).
class THashingWriter : public QIODevice {
public:
  THashingWriter() : fHash(QCryptographicHash::Sha1) { open(QIODevice::WriteOnly); }
  qint64 Written() const { return fWritten; }
  QByteArray Hash() const { return fHash.result(); }

protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* aFrom, qint64 aSize) override {
    if (fWritten + aSize > kMaxOutput) return -1;
    fHash.addData(QByteArrayView(aFrom, aSize));
    fWritten += aSize;
    return aSize;
  }

private:
  QCryptographicHash fHash;
  qint64 fWritten = 0;
};

// zlib in one go: whether the input starts with a complete stream, its
// output's hash and size; none when the output would pass kMaxOutput.
struct TReference {
  bool complete = false;
  bool tooBig = false;
  QByteArray hash;
  QByteArray head;  // the first 16 bytes out
  qint64 size = 0;
};

TReference inflateAtOnce(const QByteArray& aData) {
  TReference ref;
  z_stream zs{};
  if (inflateInit2(&zs, 15) != Z_OK) return ref;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(aData.constData()));
  zs.avail_in = uInt(aData.size());
  QCryptographicHash hash(QCryptographicHash::Sha1);
  std::vector<char> out(1 << 16);
  int rc = Z_OK;
  do {
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    const qint64 have = qint64(out.size()) - zs.avail_out;
    hash.addData(QByteArrayView(out.data(), have));
    if (ref.head.size() < 16) ref.head += QByteArray(out.data(), int(std::min<qint64>(have, 16 - ref.head.size())));
    ref.size += have;
    if (ref.size > kMaxOutput) {
      ref.tooBig = true;
      break;
    }
  } while (rc == Z_OK);
  ref.complete = rc == Z_STREAM_END;
  ref.hash = hash.result();
  inflateEnd(&zs);
  return ref;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  TFuzzInput input(aData, aSize);
  std::vector<qint64> pieces;
  const int pieceCount = int(input.InRange(0, 4));
  for (int i = 0; i < pieceCount; ++i) pieces.push_back(input.InRange(1, 70000));
  const QByteArray stream = input.Rest();

  TChoppyReader reader(stream, pieces);
  THashingWriter writer;
  bool unpacked = false;
  try {
    InflateReport(reader, writer);
    unpacked = true;
  } catch (const EUnpackError&) {
    // Refused: compared with the reference below.
  }

  const TReference ref = inflateAtOnce(stream);
  if (ref.tooBig) return 0;
  const bool database = ref.head == QByteArray("SQLite format 3\0", 16);
  FUZZ_CHECK(unpacked == (ref.complete && database), QByteArray::number(ref.size));
  if (unpacked) {
    FUZZ_CHECK(writer.Written() == ref.size, QByteArray::number(writer.Written()));
    FUZZ_CHECK(writer.Hash() == ref.hash, QByteArray());
  }
  return 0;
}
