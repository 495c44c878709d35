/*
 * Builds SQL text from templates in one left-to-right pass, so inserted text is never scanned
 * again; FillInts writes integers in, while ToPositional leaves parameters to bind.
 */
#include "marks/MarksSql.h"

#include <cstring>

namespace MarksSql {

namespace {
// Copies aFormat, replacing every "%d" by what aNext returns for it.
template <typename TNext>
QByteArray ReplacePlaceholders(const char* aFormat, TNext aNext) {
  QByteArray result;
  const qsizetype length = qsizetype(std::strlen(aFormat));
  result.reserve(length + 32);
  for (qsizetype i = 0; i < length; ++i) {
    if (aFormat[i] == '%' && i + 1 < length && aFormat[i + 1] == 'd') {
      result += aNext();
      ++i;
    } else {
      result += aFormat[i];
    }
  }
  return result;
}
}  // namespace

QByteArray FillInts(const char* aFormat, std::initializer_list<qint64> aValues) {
  auto next = aValues.begin();
  return ReplacePlaceholders(aFormat, [&]() -> QByteArray {
    // Placeholders beyond the last value stay as they are: "a=%d b=%d" with {7} gives "a=7 b=%d".
    // Surplus values are ignored.
    if (next == aValues.end()) return QByteArrayLiteral("%d");
    return QByteArray::number(*next++);
  });
}

QByteArray ToPositional(const char* aFormat) {
  return ReplacePlaceholders(aFormat, [] { return QByteArrayLiteral("?"); });
}

}  // namespace MarksSql
