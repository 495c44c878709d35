#include "report/ReportInflate.h"

#include <zlib.h>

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
      if (have > 0 && aOut.write(out.get(), have) != have) throw EUnpackError("The unpacked report could not be written");
      // Z_BUF_ERROR only says no progress was possible with this input: read more.
    } while (zs.avail_out == 0 && rc != Z_STREAM_END);
    if (aProgress) aProgress(totalRead);
  }
}
