#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

// Reading a date as a user types it: in any of the ways aLocale writes dates
// (short, long, narrow), with the day and month in one digit or two, a year
// of two digits taken as the nearest one (19 gives 2019, 85 gives 1985), the
// weekday left out, month names (aLocale's or English, any case) in either
// order, or as ISO 8601 (2019-01-31). Where the locale's own order and
// another could both read the text, the locale's wins. None when the text is
// no whole date.
namespace TypedDate {

std::optional<QDate> Read(const QString& aText, const QLocale& aLocale = QLocale());

}  // namespace TypedDate
