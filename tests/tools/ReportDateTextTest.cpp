#include <gtest/gtest.h>

#include <QDateTime>

#include "tools/ReportDateText.h"

TEST(ReportDateText, WallSecondsGiveTheCalendarDate) {
  struct TCase {
    qint64 seconds;
    const char* text;
  };
  const TCase cases[] = {
      {0, "1970-01-01 00:00:00"},          {-1, "1969-12-31 23:59:59"},
      {951782400, "2000-02-29 00:00:00"},                                        // leap day of a century year
      {1431426030, "2015-05-12 10:20:30"}, {4107542399, "2100-02-28 23:59:59"},  // 2100 has no leap day
      {4107542400, "2100-03-01 00:00:00"}, {253402300799, "9999-12-31 23:59:59"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ReportDateTextFromWallSeconds(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST(ReportDateText, AgreesWithQtOverManyDays) {
  // Every 97 hours and a bit across 1900 to 2100, against Qt's own calendar.
  const qint64 step = 97 * 3600 + 1234;
  for (qint64 s = -2208988800LL; s < 4102444800LL; s += step) {
    const QString qt = QDateTime::fromSecsSinceEpoch(s, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_EQ(ReportDateTextFromWallSeconds(s), qt) << s;
  }
}

TEST(ReportDateText, LocalMomentsFollowTheLocalTimeZone) {
  for (const std::time_t t : {std::time_t(0), std::time_t(1431426030), std::time_t(1700000000)}) {
    const QString qt = QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(ReportDateTextFromLocal(t), qt) << t;
  }
}

TEST(ReportDateText, FieldsAreZeroPaddedAndImpossibleYearsFallBack) {
  EXPECT_EQ(ReportDateText(5, 1, 2, 3, 4, 5), QLatin1String("0005-01-02 03:04:05"));
  EXPECT_EQ(ReportDateText(10000, 1, 1, 0, 0, 0), QLatin1String("1980-01-01 00:00:00"));
}
