// Display masks of the numeric edits, and the date-time conversions.
#include <gtest/gtest.h>

#include "platform/Ansi.h"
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
  // The last cases: ten zeros before the point pad 1420000000 to "01,420,000,000", and 10368000000
  // needs eleven digits, so it overflows the width without being cut. Germany writes the mask's
  // commas as dots. -0.001 rounds to zero and shows "0.0" with no minus sign.
  for (const Case& c : cases)
    EXPECT_EQ(FormatFloat(c.mask, c.value, c.loc), c.expected) << c.mask << " " << c.value;
}

// The group and decimal separators follow the given locale. A trailing letter, as in "12a", makes
// the parse fail.
TEST(FormatFloat, ParsesTheLocalesNumbers) {
  double v = 0;
  EXPECT_TRUE(ParseLocaleNumber("1,234.5", &v, QLocale(QLocale::English)));
  EXPECT_DOUBLE_EQ(v, 1234.5);
  EXPECT_TRUE(ParseLocaleNumber("1.234,5", &v, QLocale(QLocale::German)));
  EXPECT_DOUBLE_EQ(v, 1234.5);
  EXPECT_FALSE(ParseLocaleNumber("12a", &v, QLocale(QLocale::English)));
}

// Dates count days from 1899-12-30, and the time of day is the fraction. 1900-01-01 12:00 is two
// days plus a half, so 2.5.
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
  // Each case is checked both ways, so the text must come back unchanged from its number. Before
  // day zero the fraction has the day's sign: 1899-12-29 06:00 is -1 day and a quarter, so -1.25,
  // not -0.75. Year 1 maps to kUnassignedDate.
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(SqlTextToDateTime(c.text), c.value) << c.text;
    EXPECT_EQ(DateTimeToSqlText(c.value), c.text);
  }
  // A month of 13 and text that is not a date both raise instead of giving a number.
  EXPECT_THROW(SqlTextToDateTime("2000-13-01 00:00:00"), std::invalid_argument);
  EXPECT_THROW(SqlTextToDateTime("yesterday"), std::invalid_argument);
}

// The date-times the station writes into its 8-bit texts (the station document, the status
// picture) read the same whatever release's locale data made them: every character has its
// Windows-1252 form, and the day period follows a plain space.
TEST(DateTime, LocaleTextsKeepTheirAnsiForm) {
  // 23:59:58 puts the US text into the PM period.
  const QDateTime evening(QDate(2026, 12, 13), QTime(23, 59, 58), Qt::UTC);
  const struct {
    QLocale locale;
    const char* text;  // empty: only that it has its Windows-1252 form
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "12/13/26 11:59:58 PM"},
      {QLocale(QLocale::English, QLocale::Australia), nullptr},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), nullptr},
      {QLocale(QLocale::German, QLocale::Germany), "13.12.26 23:59:58"},
      {QLocale(QLocale::Dutch, QLocale::Netherlands), nullptr},
      {QLocale(QLocale::French, QLocale::France), nullptr},
      {QLocale(QLocale::Spanish, QLocale::Spain), nullptr},
  };
  // The trace shows the locale and the text made, so a failing case names the wording at fault.
  for (const auto& c : cases) {
    const QString text = LocaleDateTimeText(evening, c.locale);
    SCOPED_TRACE(c.locale.name().toStdString() + ": " + text.toStdString());
    EXPECT_EQ(FromAnsi(ToAnsi(text)), text);
    if (c.text) EXPECT_EQ(text, c.text);
  }
}
