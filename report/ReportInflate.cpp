#include "report/ReportInflate.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>

#ifdef KESTREL_HAVE_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace {
constexpr qint64 kPiece = qint64{64} * 1024;

const char kDamaged[] = "The report file is damaged";

// zlib's inflate of a zlib stream with a window of up to 32 KiB.
class TZlibInflater {
public:
  TZlibInflater() {
    if (inflateInit2(&fStream, 15) != Z_OK) throw EUnpackError("The decompressor could not be started");
  }
  ~TZlibInflater() { inflateEnd(&fStream); }
  TZlibInflater(const TZlibInflater&) = delete;
  TZlibInflater& operator=(const TZlibInflater&) = delete;

  // The next bytes of the stream; those fed before must be used up.
  void Feed(char* aData, qint64 aSize) {
    fStream.next_in = reinterpret_cast<Bytef*>(aData);
    fStream.avail_in = uInt(aSize);
  }
  // Inflates into aOut and returns how much it wrote: all aSize unless the
  // input is used up or the stream has ended.
  qint64 Next(char* aOut, qint64 aSize) {
    fStream.next_out = reinterpret_cast<Bytef*>(aOut);
    fStream.avail_out = uInt(aSize);
    const int rc = inflate(&fStream, Z_NO_FLUSH);
    // Z_BUF_ERROR only says no progress was possible with this input: read more.
    if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
      throw EUnpackError(kDamaged);
    fEnded = rc == Z_STREAM_END;
    return aSize - fStream.avail_out;
  }
  // The end of the stream and its checksum have been read.
  bool Ended() const { return fEnded; }

private:
  z_stream fStream{};
  bool fEnded = false;
};

#ifdef KESTREL_HAVE_ISAL
// ISA-L's inflate of a zlib stream, checking its header and its Adler-32 as
// zlib does. Its state (85 KiB of tables and buffers) lives on the heap.
class TIsalInflater {
public:
  TIsalInflater() : fState(std::make_unique<inflate_state>()) {
    isal_inflate_init(fState.get());
    fState->crc_flag = ISAL_ZLIB;
  }

  void Feed(char* aData, qint64 aSize) {
    checkHeader(aData, aSize);
    fState->next_in = reinterpret_cast<uint8_t*>(aData);
    fState->avail_in = uint32_t(aSize);
  }
  qint64 Next(char* aOut, qint64 aSize) {
    fState->next_out = reinterpret_cast<uint8_t*>(aOut);
    fState->avail_out = uint32_t(aSize);
    if (isal_inflate(fState.get()) != ISAL_DECOMP_OK) throw EUnpackError(kDamaged);
    return aSize - fState->avail_out;
  }
  // Set once the checksum is read and matches, and all output is handed out.
  bool Ended() const { return fState->block_state == ISAL_BLOCK_FINISH; }

private:
  // The two header bytes (RFC 1950) as zlib takes them: ISA-L takes any
  // window size, and passes over a preset dictionary when the two bytes come
  // in two reads. Deflate, a window of at most 32 KiB, the check bits right,
  // no preset dictionary.
  void checkHeader(const char* aData, qint64 aSize) {
    if (fHeaderSeen == 2) return;
    for (qint64 i = 0; i < aSize && fHeaderSeen < 2; ++i) fHeader[fHeaderSeen++] = static_cast<unsigned char>(aData[i]);
    if (fHeaderSeen < 2) return;
    const unsigned cmf = fHeader[0], flg = fHeader[1];
    if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0)
      throw EUnpackError(kDamaged);
  }

  std::unique_ptr<inflate_state> fState;
  unsigned char fHeader[2] = {};
  int fHeaderSeen = 0;
};
#endif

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

// The unpack with the engine TInflater. The bytes written are counted here:
// ISA-L's own count stops at 4 GiB.
template <class TInflater>
void inflateWith(QIODevice& aIn, QIODevice& aOut, const std::function<void(qint64)>& aProgress,
                 const TUnpackLimits& aLimits) {
  TInflater inflater;
  auto in = std::make_unique<char[]>(kPiece);
  auto out = std::make_unique<char[]>(kPiece);
  TWriteBudget budget(aLimits);
  qint64 totalRead = 0;
  qint64 written = 0;
  while (!inflater.Ended()) {
    const qint64 got = aIn.read(in.get(), kPiece);
    if (got < 0) throw EUnpackError("The report file could not be read");
    if (got == 0) throw EUnpackError("The report file ends before its data does");
    totalRead += got;
    inflater.Feed(in.get(), got);
    qint64 have = 0;
    do {
      have = inflater.Next(out.get(), kPiece);
      // What is no database stops here, before much of it is written.
      if (written < kHeaderSize && have > 0 &&
          std::memcmp(out.get(), kDatabaseHeader + written, size_t(qMin(have, kHeaderSize - written))) != 0)
        throw EUnpackError("The report file holds no report");
      budget.Allow(written + have);
      if (have > 0 && aOut.write(out.get(), have) != have)
        throw EUnpackError("The unpacked report could not be written");
      written += have;
      // A piece left short: the input is used up.
    } while (have == kPiece && !inflater.Ended());
    if (aProgress) aProgress(totalRead);
  }
  if (written < kHeaderSize) throw EUnpackError("The report file holds no report");
}
}  // namespace

TInflateEngine UnpackEngine() {
#ifdef KESTREL_HAVE_ISAL
  return TInflateEngine::Isal;
#else
  return TInflateEngine::Zlib;
#endif
}

std::vector<TInflateEngine> BuiltInflateEngines() {
#ifdef KESTREL_HAVE_ISAL
  return {TInflateEngine::Zlib, TInflateEngine::Isal};
#else
  return {TInflateEngine::Zlib};
#endif
}

const char* InflateEngineName(TInflateEngine aEngine) { return aEngine == TInflateEngine::Isal ? "isal" : "zlib"; }

void InflateReport(QIODevice& aIn, QIODevice& aOut, const std::function<void(qint64)>& aProgress,
                   const TUnpackLimits& aLimits, TInflateEngine aEngine) {
  switch (aEngine) {
    case TInflateEngine::Zlib:
      return inflateWith<TZlibInflater>(aIn, aOut, aProgress, aLimits);
    case TInflateEngine::Isal:
#ifdef KESTREL_HAVE_ISAL
      return inflateWith<TIsalInflater>(aIn, aOut, aProgress, aLimits);
#else
      break;
#endif
  }
  throw EUnpackError(std::string("This program is built without the inflate engine ") + InflateEngineName(aEngine));
}
