#pragma once

#include <QIODevice>
#include <functional>
#include <stdexcept>
#include <vector>

// Why an unpack failed; what() is a short English reason.
class EUnpackError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The unpack stopped at the margin it keeps free on the disk: no fault of
// the report, something the user can mend by freeing space.
class EUnpackNoRoom : public EUnpackError {
public:
  using EUnpackError::EUnpackError;
};

// What an unpack may write. A report packs better the more of it is empty
// (zeroed free pages pack hundreds of times over), so no ratio tells a
// genuine report from a stream of repeats (a "bomb"): the unpack is bounded
// by a hard cap and by the room on the disk it writes to.
struct TUnpackLimits {
  // The most an unpacked report may hold: far above any report a drive gives.
  static constexpr qint64 kHardCap = qint64(64) << 30;  // 64 GiB
  qint64 hardCap = kHardCap;
  // Bytes still free for this process on the disk written to; empty when the
  // output is no file (only the cap holds then). Asked as the unpack writes.
  std::function<qint64()> freeRoom;
  // What the unpack leaves free on that disk, for the preparation and for
  // everything else on it.
  qint64 keepFree = 0;
};

// What inflates the stream: zlib, in every build, or Intel's ISA-L, which
// reads the same streams two to three times faster on the same core, where
// it was found at build time. Both refuse the same headers, damaged data and
// checksums; ISA-L also takes a block whose Huffman code is incomplete,
// which zlib refuses (what it unpacks to must still match the checksum).
enum class TInflateEngine { Zlib, Isal };

// The engine of an unpack: ISA-L where this build has it, zlib otherwise.
TInflateEngine UnpackEngine();
// Every engine this build has, zlib first.
std::vector<TInflateEngine> BuiltInflateEngines();
// "zlib" or "isal".
const char* InflateEngineName(TInflateEngine aEngine);

// Inflates one zlib stream (RFC 1950, 15-bit window) from aIn into aOut, in
// pieces, so memory does not grow with the report. Bytes after the end of the
// stream are ignored. aProgress (optional) gets the number of input bytes read
// so far. Throws EUnpackError on a damaged or cut-short stream, on one that
// is no database (it must begin as every SQLite database does, checked before
// more than a piece is written), on reaching a limit of aLimits (the reason
// says which; EUnpackNoRoom for the disk's margin), on a read or write that
// fails, and when aEngine is not built in.
void InflateReport(QIODevice& aIn, QIODevice& aOut, const std::function<void(qint64)>& aProgress = {},
                   const TUnpackLimits& aLimits = {}, TInflateEngine aEngine = UnpackEngine());
