#include "report/ReportInflate.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>

namespace {
constexpr qint64 kPiece = qint64{64} * 1024;

struct TInflater {
  z_stream zs{};
  bool initialised = false;
  ~TInflater() {
    if (initialised) inflateEnd(&zs);
  }
};

// The first bytes of every SQLite database.
const char kDatabaseHeader[] = "SQLite format 3";  // and its terminating zero: 16 bytes
constexpr qint64 kHeaderSize = 16;

std::string sizeText(qint64 aBytes) {
  return aBytes >= qint64(1) << 30 ? std::to_string(aBytes >> 30) + " GiB" : std::to_string(aBytes >> 20) + " MiB";
}

// Refuses the next piece where it would pass a limit. The disk's room is
// asked once per kRoomStep written, and must keep the margin free after the
// next kRoomStep as well.
class TWriteBudget {
public:
  explicit TWriteBudget(const TUnpackLimits& aLimits) : fLimits(aLimits) {}

  void Allow(qint64 aWrittenAfter) {
    if (aWrittenAfter > fLimits.hardCap)
      throw EUnpackError("The report file unpacks to more than " + sizeText(fLimits.hardCap) +
                         ", the most this program unpacks");
    if (!fLimits.freeRoom || aWrittenAfter < fNextRoomCheck) return;
    const qint64 room = fLimits.freeRoom();
    if (room - kRoomStep < fLimits.keepFree)
      throw EUnpackNoRoom("The disk is too full to unpack the report: it would keep less than " +
                          sizeText(fLimits.keepFree) + " free (" + sizeText(aWrittenAfter) +
                          " unpacked so far). Free space on the disk and open it again");
    fNextRoomCheck = aWrittenAfter + kRoomStep;
  }

private:
  static constexpr qint64 kRoomStep = 1 << 20;
  const TUnpackLimits& fLimits;
  qint64 fNextRoomCheck = 0;
};
}  // namespace

void InflateReport(QIODevice& aIn, QIODevice& aOut, const std::function<void(qint64)>& aProgress,
                   const TUnpackLimits& aLimits) {
  TInflater inflater;
  if (inflateInit2(&inflater.zs, 15) != Z_OK) throw EUnpackError("The decompressor could not be started");
  inflater.initialised = true;
  z_stream& zs = inflater.zs;

  auto in = std::make_unique<char[]>(kPiece);
  auto out = std::make_unique<char[]>(kPiece);
  TWriteBudget budget(aLimits);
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
      budget.Allow(qint64(zs.total_out));
      if (have > 0 && aOut.write(out.get(), have) != have)
        throw EUnpackError("The unpacked report could not be written");
      // Z_BUF_ERROR only says no progress was possible with this input: read more.
    } while (zs.avail_out == 0 && rc != Z_STREAM_END);
    if (aProgress) aProgress(totalRead);
  }
  if (qint64(zs.total_out) < kHeaderSize) throw EUnpackError("The report file holds no report");
}
