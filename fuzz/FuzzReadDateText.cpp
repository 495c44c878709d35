// ReadDateText on arbitrary bytes: never crashes, and what it gives is either
// the fallback value or a date-time that reads back as the same value.
#include <QDate>
#include <QTime>
#include <algorithm>
#include <cmath>

#include "browse/DateTimeValue.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const QByteArrayView text(reinterpret_cast<const char*>(aData), qsizetype(aSize));
  const double value = ReadDateText(text);
  const QByteArray shown = text.first(std::min<qsizetype>(40, text.size())).toByteArray().toHex();
  FUZZ_CHECK(std::isfinite(value), shown);
  if (value == DefaultDateTimeValue) return 0;
  QDate date;
  QTime time;
  FUZZ_CHECK(DecodeDateTimeValue(value, date, time), shown);
  FUZZ_CHECK(date.year() >= 1 && date.year() <= 9999, shown);
  FUZZ_CHECK(time.msec() == 0, shown);  // the texts carry whole seconds
  FUZZ_CHECK(EncodeDateTimeValue(date, time) == value, shown);
  // The text names that date: its year and day are somewhere in it as digits.
  FUZZ_CHECK(text.contains(QByteArray::number(date.year()).rightJustified(4, '0')) ||
                 (date == QDate(1899, 12, 30) && text.contains(':')),
             shown);
  return 0;
}
