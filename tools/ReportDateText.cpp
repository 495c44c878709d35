#include "tools/ReportDateText.h"

QString ReportDateText(int aYear, int aMonth, int aDay, int aHour, int aMinute, int aSecond) {
  if (aYear < 0 || aYear > 9999) return QStringLiteral("1980-01-01 00:00:00");
  // Written digit by digit: reports of millions of rows format millions of dates.
  QChar text[19];
  const auto put = [&text](int aAt, int aValue, int aDigits) {
    for (int i = aDigits - 1; i >= 0; --i, aValue /= 10) text[aAt + i] = QChar(u'0' + aValue % 10);
  };
  put(0, aYear, 4);
  text[4] = u'-';
  put(5, aMonth, 2);
  text[7] = u'-';
  put(8, aDay, 2);
  text[10] = u' ';
  put(11, aHour, 2);
  text[13] = u':';
  put(14, aMinute, 2);
  text[16] = u':';
  put(17, aSecond, 2);
  return QString(text, 19);
}

QString ReportDateTextFromWallSeconds(qint64 aSeconds) {
  qint64 days = aSeconds / 86400;
  qint64 rest = aSeconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Civil date from a day count (H. Hinnant's algorithm, proleptic Gregorian).
  const qint64 z = days + 719468;
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const qint64 doe = z - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  const int day = int(doy - (153 * mp + 2) / 5 + 1);
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  const int year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return ReportDateText(year, month, day, int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
}

QString ReportDateTextFromLocal(std::time_t aMoment) {
  std::tm parts{};
  if (!localtime_r(&aMoment, &parts)) return QStringLiteral("1980-01-01 00:00:00");
  return ReportDateText(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                        parts.tm_sec);
}
