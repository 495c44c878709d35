#include "browse/DateTimeValue.h"

#include <cmath>
#include <optional>

namespace {

constexpr qint64 kMsecsPerDay = 86400000;
// 1 January of year 1 and 31 December 9999 as day counts.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;

QDate DayZero() { return QDate(1899, 12, 30); }

// The decimal value of aField when it is exactly aMinDigits to aMaxDigits
// ASCII digits.
std::optional<int> Digits(QByteArrayView aField, qsizetype aMinDigits, qsizetype aMaxDigits) {
  if (aField.size() < aMinDigits || aField.size() > aMaxDigits) return std::nullopt;
  int value = 0;
  for (const char c : aField) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// aText split at ':' into up to three fields, each checked on its own.
// H:MM or H:MM:SS; hours 0..23, minutes and seconds 0..59.
std::optional<QTime> ReadTime(QByteArrayView aText) {
  const qsizetype firstColon = aText.indexOf(':');
  if (firstColon < 0) return std::nullopt;
  const QByteArrayView rest = aText.sliced(firstColon + 1);
  const qsizetype secondColon = rest.indexOf(':');
  const auto hours = Digits(aText.first(firstColon), 1, 2);
  const auto minutes = Digits(secondColon < 0 ? rest : rest.first(secondColon), 2, 2);
  const auto seconds = secondColon < 0 ? std::optional<int>(0) : Digits(rest.sliced(secondColon + 1), 2, 2);
  if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) return std::nullopt;
  return QTime(*hours, *minutes, *seconds);
}

// Characters aFrom .. aFrom + aCount - 1 of aText, as far as the text reaches.
QByteArrayView Part(QByteArrayView aText, qsizetype aFrom, qsizetype aCount) {
  if (aFrom >= aText.size()) return {};
  return aText.sliced(aFrom, std::min(aCount, aText.size() - aFrom));
}

// A year written with one or two digits, read as day.month.year texts are
// read: the year with those last digits that lies within 50 years before the
// current year or 49 after it (in 2026, 76 is 1976 and 75 is 2075).
int YearInWindow(int aShortYear) {
  const int windowStart = QDate::currentDate().year() - 50;
  int year = aShortYear + windowStart / 100 * 100;
  if (year < windowStart) year += 100;
  return year;
}

std::optional<double> ReadDateAndTime(QByteArrayView aDay, QByteArrayView aMonth, QByteArrayView aYear,
                                      QByteArrayView aTime) {
  const auto day = Digits(aDay, 2, 2);
  const auto month = Digits(aMonth, 2, 2);
  auto year = Digits(aYear, 1, 4);
  if (year && aYear.size() <= 2) year = YearInWindow(*year);
  if (!day || !month || !year || *year < 1 || !QDate::isValid(*year, *month, *day)) return std::nullopt;
  QTime time(0, 0);
  if (!aTime.isEmpty()) {
    const auto read = ReadTime(aTime);
    if (!read) return std::nullopt;
    time = *read;
  }
  return EncodeDateTimeValue(QDate(*year, *month, *day), time);
}

}  // namespace

double EncodeDateTimeValue(const QDate& aDate, const QTime& aTime) {
  const double days = double(DayZero().daysTo(aDate));
  const double fraction = double(aTime.isValid() ? aTime.msecsSinceStartOfDay() : 0) / double(kMsecsPerDay);
  return days >= 0 ? days + fraction : days - fraction;
}

double DateTimeValueOf(const QDateTime& aDateTime) { return EncodeDateTimeValue(aDateTime.date(), aDateTime.time()); }

double CurrentDateTimeValue() { return DateTimeValueOf(QDateTime::currentDateTime()); }

bool DecodeDateTimeValue(double aValue, QDate& aDate, QTime& aTime) {
  if (!std::isfinite(aValue) || aValue < kFirstDay - 1 || aValue > kLastDay + 1) return false;
  qint64 days = qint64(std::trunc(aValue));
  qint64 msecs = std::llround(std::fabs(aValue - double(days)) * double(kMsecsPerDay));
  if (msecs >= kMsecsPerDay) {  // rounded up to the next midnight
    msecs -= kMsecsPerDay;
    ++days;
  }
  const QDate date = DayZero().addDays(days);
  if (!date.isValid() || date.year() < 1 || date.year() > 9999) return false;
  aDate = date;
  aTime = QTime::fromMSecsSinceStartOfDay(int(msecs));
  return true;
}

double ReadDateText(QByteArrayView aText) noexcept {
  std::optional<double> value;
  if (aText.contains('-')) {
    value = ReadDateAndTime(Part(aText, 8, 2), Part(aText, 5, 2), Part(aText, 0, 4), Part(aText, 11, 8));
  } else if (aText.contains('.')) {
    value = ReadDateAndTime(Part(aText, 0, 2), Part(aText, 3, 2), Part(aText, 6, 4), Part(aText, 11, 8));
  } else if (const auto time = ReadTime(aText)) {
    value = EncodeDateTimeValue(DayZero(), *time);
  }
  return value.value_or(DefaultDateTimeValue);
}

QString TimeFormatWithoutZone(const QString& aFormat) {
  QString result;
  bool quoted = false;
  for (qsizetype i = 0; i < aFormat.size(); ++i) {
    const QChar c = aFormat.at(i);
    if (c == u'\'') {
      quoted = !quoted;  // a doubled quote toggles twice and stays literal
      result += c;
      continue;
    }
    if (quoted || c != u't') {
      result += c;
      continue;
    }
    // The zone field: any run of t.
    while (i + 1 < aFormat.size() && aFormat.at(i + 1) == u't') ++i;
    // With the brackets around it, as in "(t)" or "[t]".
    const QChar next = i + 1 < aFormat.size() ? aFormat.at(i + 1) : QChar();
    if (!result.isEmpty() && ((result.back() == u'(' && next == u')') || (result.back() == u'[' && next == u']'))) {
      result.chop(1);
      ++i;
    }
    // With the blanks and the comma that set it off from the time before it...
    while (!result.isEmpty() && (result.back().isSpace() || result.back() == u',')) result.chop(1);
    // ...or, at the start, from the time after it.
    if (result.isEmpty())
      while (i + 1 < aFormat.size() && aFormat.at(i + 1).isSpace()) ++i;
  }
  return result.trimmed();
}

QString LongTimeFormatWithoutZone(const QLocale& aLocale) {
  return TimeFormatWithoutZone(aLocale.timeFormat(QLocale::LongFormat));
}

QString DateFormatWithFullYear(const QString& aFormat) {
  QString result;
  bool quoted = false;
  for (qsizetype i = 0; i < aFormat.size(); ++i) {
    const QChar c = aFormat.at(i);
    if (c == u'\'') quoted = !quoted;
    if (quoted || c != u'y') {
      result += c;
      continue;
    }
    while (i + 1 < aFormat.size() && aFormat.at(i + 1) == u'y') ++i;
    result += QLatin1String("yyyy");
  }
  return result;
}

QString ShortDateFormatWithFullYear(const QLocale& aLocale) {
  return DateFormatWithFullYear(aLocale.dateFormat(QLocale::ShortFormat));
}

QString DateTimeValueToText(double aValue, const QLocale& aLocale) {
  QDate date;
  QTime time;
  if (!DecodeDateTimeValue(aValue, date, time)) return {};
  QString text = aLocale.toString(date, ShortDateFormatWithFullYear(aLocale));
  if (time.msecsSinceStartOfDay() != 0) text += u' ' + aLocale.toString(time, LongTimeFormatWithoutZone(aLocale));
  return text;
}
