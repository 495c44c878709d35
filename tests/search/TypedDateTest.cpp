#include <gtest/gtest.h>

#include <QLocale>
#include <optional>

#include "search/TypedDate.h"

namespace {

struct TCase {
  QLocale::Language language;
  QLocale::Territory territory;
  const char* typed;
  std::optional<QDate> read;
};

}  // namespace

// Each way a locale writes a date, typed as a user would: short and long,
// one digit or two, month names in either order and any case, the weekday
// left out or typed, two-digit years, ISO 8601; and what is no whole date.
TEST(TypedDateTest, ReadsTheWaysTheLocaleWritesDates) {
  const int century = QDate::currentDate().year() / 100 * 100;
  const TCase cases[] = {
      {QLocale::English, QLocale::UnitedStates, "1/5/2019", QDate(2019, 1, 5)},
      {QLocale::English, QLocale::UnitedStates, "01/05/2019", QDate(2019, 1, 5)},
      {QLocale::English, QLocale::UnitedStates, "12/31/2019", QDate(2019, 12, 31)},
      {QLocale::English, QLocale::UnitedStates, "1/5/19", QDate(century + 19, 1, 5)},
      {QLocale::English, QLocale::UnitedStates, "1 Jan 2019", QDate(2019, 1, 1)},
      {QLocale::English, QLocale::UnitedStates, "  1  jan 2019 ", QDate(2019, 1, 1)},
      {QLocale::English, QLocale::UnitedStates, "January 16, 2019", QDate(2019, 1, 16)},
      {QLocale::English, QLocale::UnitedStates, "Jan 16 2019", QDate(2019, 1, 16)},
      {QLocale::English, QLocale::UnitedStates, "Wednesday, January 16, 2019", QDate(2019, 1, 16)},
      {QLocale::English, QLocale::UnitedStates, "2019-01-31", QDate(2019, 1, 31)},
      {QLocale::English, QLocale::UnitedKingdom, "1/5/2019", QDate(2019, 5, 1)},
      {QLocale::English, QLocale::UnitedKingdom, "1 Jan 2019", QDate(2019, 1, 1)},
      {QLocale::English, QLocale::UnitedKingdom, "16 January 2019", QDate(2019, 1, 16)},
      {QLocale::German, QLocale::Germany, "1.5.2019", QDate(2019, 5, 1)},
      {QLocale::German, QLocale::Germany, "01.05.19", QDate(century + 19, 5, 1)},
      {QLocale::German, QLocale::Germany, "1. Januar 2019", QDate(2019, 1, 1)},
      {QLocale::German, QLocale::Germany, "1 Jan 2019", QDate(2019, 1, 1)},
      {QLocale::French, QLocale::France, "1/5/2019", QDate(2019, 5, 1)},
      {QLocale::French, QLocale::France, "1 janvier 2019", QDate(2019, 1, 1)},
      {QLocale::English, QLocale::UnitedStates, "", std::nullopt},
      {QLocale::English, QLocale::UnitedStates, "1 Jan", std::nullopt},
      {QLocale::English, QLocale::UnitedStates, "2/30/2019", std::nullopt},
      {QLocale::English, QLocale::UnitedStates, "13/45/2019", std::nullopt},
      {QLocale::English, QLocale::UnitedStates, "photo", std::nullopt},
      {QLocale::English, QLocale::UnitedStates, "1/5/2019x", std::nullopt},
  };
  for (const TCase& c : cases) {
    const QLocale locale(c.language, c.territory);
    EXPECT_EQ(TypedDate::Read(QString::fromUtf8(c.typed), locale), c.read)
        << locale.name().toStdString() << " \"" << c.typed << "\"";
  }
}

// A two-digit year is the nearest such year, at most ten years ahead.
TEST(TypedDateTest, ATwoDigitYearIsTheNearestOne) {
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const int year = QDate::currentDate().year();
  const int soon = (year + 10) % 100, later = (year + 11) % 100;
  EXPECT_EQ(TypedDate::Read(QStringLiteral("1/1/%1").arg(soon, 2, 10, QChar('0')), us)->year(), year + 10);
  EXPECT_EQ(TypedDate::Read(QStringLiteral("1/1/%1").arg(later, 2, 10, QChar('0')), us)->year(), year + 11 - 100);
}
