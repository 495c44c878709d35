#pragma once

#include <QIODevice>
#include <functional>
#include <stdexcept>

// Why an unpack failed; what() is a short English reason.
class EUnpackError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Inflates one zlib stream (RFC 1950, 15-bit window) from aIn into aOut, in
// pieces, so memory does not grow with the report. Bytes after the end of the
// stream are ignored. aProgress (optional) gets the number of input bytes read
// so far. Throws EUnpackError on a damaged or cut-short stream, on one that
// is no database (it must begin as every SQLite database does) or that
// unpacks to far more than any report (a "bomb"), and on a read or write
// that fails.
void InflateReport(QIODevice& aIn, QIODevice& aOut, const std::function<void(qint64)>& aProgress = {});
