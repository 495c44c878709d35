#include "report/ReportInflate.h"

#include <zlib.h>

#include <cstring>
#include <memory>

namespace {
constexpr qint64 kPiece = 64 * 1024;

struct TInflater {
  z_stream zs{};
  bool initialised = false;
  ~TInflater() {
    if (initialised) inflateEnd(&zs);
  }
};
}  // namespace

namespace {
// The first bytes of every SQLite database.
const char kDatabaseHeader[] = "SQLite format 3";  // and its terminating zero: 16 bytes
constexpr qint64 kHeaderSize = 16;
// A stream that grows past this size to more than kMaxRatio times what it
// has read is no report: deflate packs a report's pages a few times, a
// stream of nothing but repeats (a "bomb") about a thousand times.
constexpr qint64 kRatioFreeSize = 64 * 1024 * 1024;
constexpr qint64 kMaxRatio = 200;
}  // namespace

void InflateReport(QIODevice& aIn, QIODevice& aOut, const std::function<void(qint64)>& aProgress) {
  TInflater inflater;
  if (inflateInit2(&inflater.zs, 15) != Z_OK) throw EUnpackError("The decompressor could not be started");
  inflater.initialised = true;
  z_stream& zs = inflater.zs;

  auto in = std::make_unique<char[]>(kPiece);
  auto out = std::make_unique<char[]>(kPiece);
  qint64 totalRead = 0;
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const qint64 got = aIn.read(in.get(), kPiece);
    if (got < 0) throw EUnpackError("The report file could not be read");
    if (got == 0) throw EUnpackError("The report file ends before its data does");
    totalRead += got;
    zs.next_in = reinterpret_cast<Bytef*>(in.get());
    zs.avail_in = uInt(got);
    do {
      zs.next_out = reinterpret_cast<Bytef*>(out.get());
      zs.avail_out = uInt(kPiece);
      rc = inflate(&zs, Z_NO_FLUSH);
      if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
        throw EUnpackError("The report file is damaged");
      const qint64 have = kPiece - zs.avail_out;
      // What is no database stops here, before much of it is written.
      const qint64 before = qint64(zs.total_out) - have;
      if (before < kHeaderSize && have > 0 &&
          std::memcmp(out.get(), kDatabaseHeader + before, size_t(qMin(have, kHeaderSize - before))) != 0)
        throw EUnpackError("The report file holds no report");
      if (qint64(zs.total_out) > kRatioFreeSize && qint64(zs.total_out) > kMaxRatio * qint64(zs.total_in))
        throw EUnpackError("The report file unpacks to far more than a report could hold");
      if (have > 0 && aOut.write(out.get(), have) != have)
        throw EUnpackError("The unpacked report could not be written");
      // Z_BUF_ERROR only says no progress was possible with this input: read more.
    } while (zs.avail_out == 0 && rc != Z_STREAM_END);
    if (aProgress) aProgress(totalRead);
  }
  if (qint64(zs.total_out) < kHeaderSize) throw EUnpackError("The report file holds no report");
}
