// Display masks of the numeric edits, and the date-time conversions.
#include <gtest/gtest.h>

#include "platform/DateTime.h"
#include "platform/FormatFloat.h"

using namespace zoki;

TEST(FormatFloat, Masks) {
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const QLocale de(QLocale::German, QLocale::Germany);
  struct Case {
    const char* mask;
    double value;
    const QLocale& loc;
    const char* expected;
  } cases[] = {
      {"#0.0#", 0, us, "0.0"},
      {"#0.0#", 1.5, us, "1.5"},
      {"#0.0#", 1.256, us, "1.26"},
      {"#0.0#", -12.3, us, "-12.3"},
      {"#0.00#", 1, us, "1.00"},
      {"#0.00#", 2.0005, us, "2.001"},
      {"#0.00#", 2.5, de, "2,50"},
      {"#0000,000,000#", 1420000000, us, "01,420,000,000"},
      {"#0000,000,000#", 10368000000.0, us, "10,368,000,000"},
      {"#0000,000,000#", 144000000, de, "00.144.000.000"},
      {"#0.0#", -0.001, us, "0.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloat(c.mask, c.value, c.loc), c.expected) << c.mask << " " << c.value;
}

TEST(FormatFloat, ParsesTheLocalesNumbers) {
  double v = 0;
  EXPECT_TRUE(ParseLocaleNumber("1,234.5", &v, QLocale(QLocale::English)));
  EXPECT_DOUBLE_EQ(v, 1234.5);
  EXPECT_TRUE(ParseLocaleNumber("1.234,5", &v, QLocale(QLocale::German)));
  EXPECT_DOUBLE_EQ(v, 1234.5);
  EXPECT_FALSE(ParseLocaleNumber("12a", &v, QLocale(QLocale::English)));
}

TEST(DateTime, DaysSince1899) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"1899-12-30 00:00:00", 0.0},
      {"1900-01-01 12:00:00", 2.5},
      {"2000-01-01 00:00:00", 36526.0},
      {"0001-01-01 00:00:00", kUnassignedDate},
      {"1899-12-29 06:00:00", -1.25},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(SqlTextToDateTime(c.text), c.value) << c.text;
    EXPECT_EQ(DateTimeToSqlText(c.value), c.text);
  }
  EXPECT_THROW(SqlTextToDateTime("2000-13-01 00:00:00"), std::invalid_argument);
  EXPECT_THROW(SqlTextToDateTime("yesterday"), std::invalid_argument);
}
