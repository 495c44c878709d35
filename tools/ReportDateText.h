#pragma once

#include <QString>
#include <ctime>

// Date texts as reports store them: "YYYY-MM-DD HH:MM:SS", 19 characters,
// zero-padded, 24-hour clock. The viewer's searches compare these texts as
// plain text, so no other form may be written.

QString ReportDateText(int aYear, int aMonth, int aDay, int aHour, int aMinute, int aSecond);

// A wall-clock time given as seconds since 1970-01-01 00:00:00 of that same
// clock (no time zone is applied). Used for made-up dates.
QString ReportDateTextFromWallSeconds(qint64 aSeconds);

// A moment of the file system, shown in the local time zone as the recovery
// tool shows file times. Falls back to 1980-01-01 00:00:00 when the moment
// cannot be converted.
QString ReportDateTextFromLocal(std::time_t aMoment);
