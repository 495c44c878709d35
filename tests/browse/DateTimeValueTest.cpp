#include <gtest/gtest.h>

#include <QByteArray>
#include <QLocale>
#include <cmath>
#include <limits>
#include <random>

#include "browse/DateTimeValue.h"

namespace {

constexpr double kSecond = 1.0 / 86400.0;

double Value(int aYear, int aMonth, int aDay, int aHour = 0, int aMinute = 0, int aSecond = 0) {
  return EncodeDateTimeValue(QDate(aYear, aMonth, aDay), QTime(aHour, aMinute, aSecond));
}

TEST(DateTimeValue, CountsDaysSinceTheLast30December1899) {
  EXPECT_DOUBLE_EQ(Value(1899, 12, 30), 0.0);
  EXPECT_DOUBLE_EQ(Value(1899, 12, 31, 12), 1.5);
  EXPECT_DOUBLE_EQ(Value(1980, 1, 1), 29221.0);
  EXPECT_DOUBLE_EQ(DefaultDateTimeValue, 29221.0);
  EXPECT_DOUBLE_EQ(Value(2015, 5, 12), 42136.0);
  EXPECT_NEAR(Value(2015, 5, 12, 10, 20, 30), 42136.0 + (10 * 3600 + 20 * 60 + 30) * kSecond, 1e-9);
  // Before day zero the whole part counts back and the fraction still counts forward.
  EXPECT_DOUBLE_EQ(Value(1899, 12, 29, 6), -1.25);
  EXPECT_DOUBLE_EQ(Value(1, 1, 1), -693593.0);
  EXPECT_DOUBLE_EQ(Value(9999, 12, 31), 2958465.0);
}

TEST(DateTimeValue, DecodesToTheMillisecondAndRefusesWhatIsNoDate) {
  const struct {
    double value;
    bool ok;
    QDate date;
    QTime time;
  } cases[] = {
      {0.0, true, QDate(1899, 12, 30), QTime(0, 0)},
      {0.5, true, QDate(1899, 12, 30), QTime(12, 0)},
      {-1.25, true, QDate(1899, 12, 29), QTime(6, 0)},
      {42136.0 + 37230 * kSecond, true, QDate(2015, 5, 12), QTime(10, 20, 30)},
      {42136.9999999999, true, QDate(2015, 5, 13), QTime(0, 0)},  // rounds up to the next midnight
      {2958465.5, true, QDate(9999, 12, 31), QTime(12, 0)},
      {-693593.0, true, QDate(1, 1, 1), QTime(0, 0)},
      {2958466.5, false, {}, {}},
      {-693594.5, false, {}, {}},
      {std::numeric_limits<double>::quiet_NaN(), false, {}, {}},
      {std::numeric_limits<double>::infinity(), false, {}, {}},
      {-std::numeric_limits<double>::infinity(), false, {}, {}},
      {1e300, false, {}, {}},
      {-1e300, false, {}, {}},
  };
  for (const auto& c : cases) {
    QDate date;
    QTime time;
    EXPECT_EQ(DecodeDateTimeValue(c.value, date, time), c.ok) << c.value;
    if (c.ok) {
      EXPECT_EQ(date, c.date) << c.value;
      EXPECT_EQ(time, c.time) << c.value;
    }
  }
}

TEST(ReadDateText, ReadsTheStoredFormsAndFallsBackTo1980) {
  const double tenTwentyThirty = (10 * 3600 + 20 * 60 + 30) * kSecond;
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      // the stored form, the day-first form, dates only
      {"2015-05-12 10:20:30", 42136.0 + tenTwentyThirty},
      {"12.05.2015 10:20:30", 42136.0 + tenTwentyThirty},
      {"2015-05-12", 42136.0},
      {"12.05.2015", 42136.0},
      {"2015-05-12 ", 42136.0},
      {"2015-05-12 10:20", 42136.0 + (10 * 3600 + 20 * 60) * kSecond},
      {"1899-12-30 06:00:00", 0.25},
      {"1899-12-29 06:00:00", -1.25},
      {"0001-01-01 00:00:00", -693593.0},
      {"9999-12-31 23:59:59", 2958465.0 + 86399 * kSecond},
      {"2016-02-29 00:00:00", Value(2016, 2, 29)},
      // fields are taken by position: characters after position 18 and the separators are not looked at
      {"2015-05-12 10:20:30.123", 42136.0 + tenTwentyThirty},
      {"2015-05-12T10:20:30", 42136.0 + tenTwentyThirty},
      // a bare time lies on day zero
      {"10:20:30", tenTwentyThirty},
      {"9:05", (9 * 3600 + 5 * 60) * kSecond},
      {"0:00:00", 0.0},
      {"23:59:59", 86399 * kSecond},
      // everything else: 1 January 1980, midnight
      {"", 29221.0},
      {"letters", 29221.0},
      {"2015-13-01 00:00:00", 29221.0},
      {"2015-02-30", 29221.0},
      {"2015-02-29", 29221.0},
      {"31.04.2015", 29221.0},
      {"0000-01-01", 29221.0},
      {"2015-05-12 24:00:00", 29221.0},
      {"2015-05-12 10:60:00", 29221.0},
      {"2015-05-12 10:20:60", 29221.0},
      {"2015-05-12 x", 29221.0},
      {"2015-05-12 10", 29221.0},
      {"2015-5-12", 29221.0},
      {"2015-05-1", 29221.0},
      {"12.05.15 10:20:30", 29221.0},  // the year's field then holds "15 1"
      {"1.5.2015", 29221.0},
      {"+015-05-12", 29221.0},
      {"2015-05-12 -1:20:30", 29221.0},
      {"10:20:30:40", 29221.0},
      {"1:2", 29221.0},
      {"100:20", 29221.0},
      {":", 29221.0},
      {"-", 29221.0},
      {".", 29221.0},
      {" 10:20:30", 29221.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(ReadDateText(c.text), c.expected, 1e-9) << '"' << c.text << '"';
}

// A day-first text with a short year: the year with those last digits that
// lies from 50 years before the current one to 49 after it.
TEST(ReadDateText, ReadsShortYearsWithinFiftyYearsOfNow) {
  const int now = QDate::currentDate().year();
  for (int shortYear : {0, 5, 15, 49, 50, 75, 76, 80, 99}) {
    const QByteArray digits = QByteArray::number(shortYear);
    for (const QByteArray& text : {"12.05." + digits.rightJustified(2, '0'), "12.05." + digits}) {
      const QDate date = QDate(1899, 12, 30).addDays(qint64(ReadDateText(text)));
      EXPECT_EQ(date.year() % 100, shortYear) << text.constData();
      EXPECT_GE(date.year(), now - 50) << text.constData();
      EXPECT_LE(date.year(), now + 49) << text.constData();
      EXPECT_EQ(date.month(), 5);
      EXPECT_EQ(date.day(), 12);
    }
  }
  // Three and four digits are the year itself.
  EXPECT_EQ(ReadDateText("12.05.201"), Value(201, 5, 12));
  EXPECT_EQ(ReadDateText("12.05.1926"), Value(1926, 5, 12));
}

TEST(ReadDateText, TakesAnyBytes) {
  EXPECT_EQ(ReadDateText(QByteArrayView()), 29221.0);
  EXPECT_EQ(ReadDateText(QByteArray("2015-05-12\0 10:20:30", 20)), 29221.0);
  EXPECT_EQ(ReadDateText(QByteArray("\xff\xfe-\x80.\x00", 6)), 29221.0);
  EXPECT_EQ(ReadDateText(QByteArray("\xef\xbc\x92\xef\xbc\x90-05-12")), 29221.0);  // full-width digits are no digits
}

// A small fuzz run: random bytes and mutated dates never crash and always give
// 1980 or a value that decodes to a valid date.
TEST(ReadDateText, RandomInputsGiveAValidDateOr1980) {
  std::mt19937 random(20240612);
  const QByteArray alphabet("0123456789-.: T\x00\xff", 17);
  const QByteArray seeds[] = {"2015-05-12 10:20:30", "12.05.2015 10:20:30", "10:20:30", "2015-05-12"};
  int readable = 0;
  for (int i = 0; i < 200000; ++i) {
    QByteArray text;
    if (i % 2) {
      text = seeds[random() % 4];
      for (int k = int(random() % 4); k >= 0; --k) {
        const int pos = int(random() % (text.size() + 1));
        switch (random() % 3) {
          case 0:
            text.insert(pos, alphabet.at(random() % alphabet.size()));
            break;
          case 1:
            if (pos < text.size()) text.remove(pos, 1);
            break;
          default:
            if (pos < text.size()) text[pos] = alphabet.at(random() % alphabet.size());
        }
      }
    } else {
      const int length = int(random() % 24);
      for (int k = 0; k < length; ++k) text += char(random() % 256);
    }
    const double value = ReadDateText(text);
    ASSERT_TRUE(std::isfinite(value)) << text.toHex().constData();
    if (value != DefaultDateTimeValue) ++readable;
    QDate date;
    QTime time;
    ASSERT_TRUE(DecodeDateTimeValue(value, date, time)) << text.toHex().constData();
  }
  EXPECT_GT(readable, 1000) << "the mutations keep many texts readable";
}

TEST(DateTimeText, DropsTheZoneFromTheLongTimeFormat) {
  const struct {
    const char* format;
    const char* expected;
  } cases[] = {
      {"HH:mm:ss t", "HH:mm:ss"},
      {"h:mm:ss AP t", "h:mm:ss AP"},
      {"HH:mm:ss (t)", "HH:mm:ss"},
      {"APh:mm:ss [t]", "APh:mm:ss"},
      {"h:mm:ss AP, t", "h:mm:ss AP"},
      {"t HH:mm:ss", "HH:mm:ss"},
      {"t APh:mm:ss", "APh:mm:ss"},
      {"HH 'h' mm 'min' ss 's' t", "HH 'h' mm 'min' ss 's'"},
      {"H:mm:ss 'ч'. t", "H:mm:ss 'ч'."},
      {"HH:mm:ss 'at' t", "HH:mm:ss 'at'"},
      {"HH:mm:ss 'it''s' tttt", "HH:mm:ss 'it''s'"},
      {"HH:mm:ss", "HH:mm:ss"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TimeFormatWithoutZone(QString::fromUtf8(c.format)), QString::fromUtf8(c.expected)) << c.format;

  const auto locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
  ASSERT_GT(locales.size(), 100);
  for (const QLocale& locale : locales) {
    const QString format = LongTimeFormatWithoutZone(locale);
    EXPECT_FALSE(format.isEmpty()) << locale.name().toStdString();
    // No unquoted t is left.
    bool quoted = false;
    for (const QChar c : format) {
      if (c == u'\'') quoted = !quoted;
      EXPECT_FALSE(!quoted && c == u't') << locale.name().toStdString() << " " << format.toStdString();
    }
  }
}

TEST(DateTimeText, ShortDateAndLongTimeLeavingOutMidnight) {
  const QLocale german(QLocale::German, QLocale::Germany);
  const QLocale american(QLocale::English, QLocale::UnitedStates);
  const double morning = Value(2015, 5, 12, 10, 20, 30);
  // The regional order, with all four digits of the year.
  EXPECT_EQ(DateTimeValueToText(morning, german), QStringLiteral("12.05.2015 10:20:30"));
  EXPECT_EQ(DateTimeValueToText(Value(2015, 5, 12), german), QStringLiteral("12.05.2015"));
  EXPECT_EQ(DateTimeValueToText(Value(2015, 5, 12, 0, 0, 1), german), QStringLiteral("12.05.2015 00:00:01"));
  EXPECT_EQ(DateTimeValueToText(morning, american), QStringLiteral("5/12/2015 10:20:30 AM"));
  EXPECT_EQ(DateTimeValueToText(std::numeric_limits<double>::quiet_NaN(), german), QString());
  EXPECT_NE(DateTimeValueToText(Value(1926, 3, 1), american), DateTimeValueToText(Value(2026, 3, 1), american));
  EXPECT_EQ(DateTimeValueToText(Value(1926, 3, 1), american), QStringLiteral("3/1/1926"));

  QLocale::setDefault(german);
  EXPECT_EQ(DateTimeValueToText(Value(1980, 1, 1)), QStringLiteral("01.01.1980"));
  QLocale::setDefault(QLocale::c());
}

TEST(DateTimeText, CurrentValueIsNow) {
  const double before = DateTimeValueOf(QDateTime::currentDateTime());
  const double now = CurrentDateTimeValue();
  EXPECT_GE(now, before);
  EXPECT_LT(now - before, 60 * kSecond);
}
}  // namespace
