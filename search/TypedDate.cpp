#include "search/TypedDate.h"

#include <QStringList>

namespace TypedDate {
namespace {

// aFormat as a user types it: the weekday kept or left out, the day and a
// month number in one digit or two, the year in full; quoted text kept.
QString Lenient(const QString& aFormat, bool aWeekday) {
  QString out;
  const qsizetype n = aFormat.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = aFormat[i];
    if (c == QLatin1Char('\'')) {
      qsizetype j = aFormat.indexOf(QLatin1Char('\''), i + 1);
      if (j < 0) j = n - 1;
      out += aFormat.mid(i, j - i + 1);
      i = j + 1;
      continue;
    }
    if (c != QLatin1Char('d') && c != QLatin1Char('M') && c != QLatin1Char('y')) {
      out += c;
      ++i;
      continue;
    }
    qsizetype j = i;
    while (j < n && aFormat[j] == c) ++j;
    const qsizetype length = j - i;
    if (c == QLatin1Char('d') && length >= 3) {
      if (aWeekday)
        out += aFormat.mid(i, length);
      else  // and what separates it from the date
        while (j < n && (aFormat[j] == QLatin1Char(',') || aFormat[j].isSpace())) ++j;
    } else if (c == QLatin1Char('d')) {
      out += QLatin1Char('d');
    } else if (c == QLatin1Char('y')) {
      out += QStringLiteral("yyyy");
    } else {
      out += length <= 2 ? QStringLiteral("M") : QString(length, QLatin1Char('M'));
    }
    i = j;
  }
  while (!out.isEmpty() && (out.back() == QLatin1Char(',') || out.back().isSpace())) out.chop(1);
  return out.trimmed();
}

// The formats to try: the locale's own, then the usual orders with month
// names, then ISO 8601.
QStringList FormatsOf(const QLocale& aLocale) {
  QStringList formats;
  for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat, QLocale::NarrowFormat}) {
    for (const bool weekday : {false, true}) {
      const QString format = Lenient(aLocale.dateFormat(type), weekday);
      if (!formats.contains(format)) formats << format;
    }
  }
  for (const char* generic : {"d MMM yyyy", "d MMMM yyyy", "d. MMM yyyy", "d. MMMM yyyy", "MMM d yyyy", "MMMM d yyyy",
                              "MMM d, yyyy", "MMMM d, yyyy", "yyyy-M-d"}) {
    const QString format = QString::fromLatin1(generic);
    if (!formats.contains(format)) formats << format;
  }
  return formats;
}

// aText read with aFormat, the year with four digits or else two.
std::optional<QDate> ReadWith(const QString& aText, const QString& aFormat, const QLocale& aLocale) {
  QDate date = aLocale.toDate(aText, aFormat);
  if (date.isValid()) return date;
  // Two digits: the year nearest to this one, at most ten years ahead.
  date = aLocale.toDate(aText, QString(aFormat).replace(QStringLiteral("yyyy"), QStringLiteral("yy")));
  if (!date.isValid()) return std::nullopt;
  const int twoDigits = date.year() % 100;
  const int thisYear = QDate::currentDate().year();
  int year = thisYear - thisYear % 100 + twoDigits;
  if (year > thisYear + 10) year -= 100;
  return QDate(year, date.month(), date.day());
}

}  // namespace

std::optional<QDate> Read(const QString& aText, const QLocale& aLocale) {
  const QString text = aText.simplified();
  if (text.isEmpty()) return std::nullopt;
  for (const QLocale& locale : {aLocale, QLocale::c()})
    for (const QString& format : FormatsOf(locale))
      if (const std::optional<QDate> date = ReadWith(text, format, locale)) return date;
  return std::nullopt;
}

}  // namespace TypedDate
