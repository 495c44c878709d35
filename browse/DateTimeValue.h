#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

// Date-time values of the report: a double counting days since
// 30 December 1899, 00:00, whose fraction is the time of day. Before that day
// the whole part counts back and the fraction still counts forward within the
// day (-1.25 is 29 December 1899, 06:00), as on the platform the reports come from.

// 1 January 1980, midnight: the value of every date text that cannot be read.
inline constexpr double DefaultDateTimeValue = 29221.0;

double EncodeDateTimeValue(const QDate& aDate, const QTime& aTime = QTime(0, 0));
double DateTimeValueOf(const QDateTime& aDateTime);
// Now, in local time (the root entry's dates).
double CurrentDateTimeValue();
// The date and time of a value, to the millisecond; false for a value that is
// not finite or lies outside the years 1 to 9999.
bool DecodeDateTimeValue(double aValue, QDate& aDate, QTime& aTime);

// Reads a stored date text: YYYY-MM-DD HH:MM:SS or
// DD.MM.YYYY HH:MM:SS, the time optional (midnight), or a bare time H:MM or
// H:MM:SS on day zero. Fields are taken by position (the
// separators between them are not looked at, nor anything after position 18);
// every field must be all digits and valid. A day-first text may end in a
// year of one or two digits ("12.05.15"): the year with those last digits
// within 50 years before and 49 after the current one. Anything else gives
// DefaultDateTimeValue. Safe for any bytes: never throws.
double ReadDateText(QByteArrayView aText) noexcept;

// A QLocale time format without its time-zone field ("t"), the brackets
// around it and the blanks or comma that set it off.
QString TimeFormatWithoutZone(const QString& aFormat);
// The locale's long time format without its time-zone part.
QString LongTimeFormatWithoutZone(const QLocale& aLocale);
// A QLocale date format whose year field, however long, shows all four
// digits ("M/d/yy" gives "M/d/yyyy"); quoted text stays as it is.
QString DateFormatWithFullYear(const QString& aFormat);
// The locale's short date format, in its own order, with the full year.
QString ShortDateFormatWithFullYear(const QLocale& aLocale);
// The value as the locale's short date (with the full year: 1926 and 2026
// must not look the same) and long time (without the time
// zone); the time is left out when it is exactly midnight. Empty text for a
// value DecodeDateTimeValue refuses.
QString DateTimeValueToText(double aValue, const QLocale& aLocale = QLocale());
