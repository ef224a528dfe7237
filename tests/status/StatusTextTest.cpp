// The status report's number, frequency, state, mode and date texts and its picture, as plain
// functions against tables of cases.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetrics>
#include <cmath>
#include <limits>

#include "status/StatusText.h"
#include "tests/support/Fixtures.h"

using namespace zoki;

namespace {

// Holds one value with its expected text from G4 and from G4_4.
struct NumberCase {
  double value;
  const char* g4;
  const char* g4_4;
};

}  // namespace

// G4 and G4_4 differ only in the exponent width, three digits against four. 123456 becomes
// "1.235E005" / "1.235E0005". Values from 0.0001 up to 9999.x print fixed; 9999.5 rounds to 10000
// and goes scientific as "1E004", with the trailing zeros dropped.
TEST(StatusText, G4AndG4Of4) {
  // A fixed locale keeps the separators the same on any machine.
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const std::vector<NumberCase> cases = {
      {123.456, "123.5", "123.5"},
      {0.25, "0.25", "0.25"},
      {45, "45", "45"},
      {123456, "1.235E005", "1.235E0005"},
      {0, "0", "0"},
      {-123.456, "-123.5", "-123.5"},
      {-123456, "-1.235E005", "-1.235E0005"},
      {9999, "9999", "9999"},
      {9999.5, "1E004", "1E0004"},  // rounds to five integer digits
      {12345, "1.235E004", "1.235E0004"},  // a tie rounds away from zero
      {45.125, "45.13", "45.13"},
      {1420, "1420", "1420"},
      {12, "12", "12"},
      {1.3458251953125, "1.346", "1.346"},
      {0.0001, "0.0001", "0.0001"},
      {0.000123456, "0.0001235", "0.0001235"},
      {0.00009999, "9.999E-005", "9.999E-0005"},
      {0.00001234, "1.234E-005", "1.234E-0005"},
      {1e-10, "1E-010", "1E-0010"},
      {1.5e300, "1.5E300", "1.5E0300"},
      {-0.5, "-0.5", "-0.5"},
      {52.8118, "52.81", "52.81"},
      {6.3961, "6.396", "6.396"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
      {std::numeric_limits<double>::infinity(), "INF", "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(G4(c.value, us), c.g4);
    EXPECT_EQ(G4_4(c.value, us), c.g4_4);
  }
  // The locale's decimal separator.
  const QLocale de(QLocale::German, QLocale::Germany);
  // Only the separator follows the locale; the exponent form stays the same.
  EXPECT_EQ(G4(0.25, de), "0,25");
  EXPECT_EQ(G4(123456, de), "1,235E005");
  EXPECT_EQ(G4_4(-0.00001234, de), "-1,234E-0005");
}

// The last three digits and the three before them get commas; anything above is left ungrouped.
// Short numbers still get both commas, so 123 becomes ",,123".
TEST(StatusText, FrequencyCommas) {
  const std::vector<std::pair<std::int64_t, const char*>> cases = {
      {1420000000, "1420,000,000"},  // 10 digits
      {9999999999, "9999,999,999"},
      {1234567, "1,234,567"},        // 7 digits
      {123456, ",123,456"},          // 6 digits: the second comma goes in front
      {12345, ",12,345"},
      {123, ",,123"},
      {24000000000, "24000,000,000"},  // no further grouping
  };
  for (const auto& [hz, text] : cases) {
    SCOPED_TRACE(hz);
    EXPECT_EQ(FrequencyWithCommas(hz), text);
  }
}

// Enter and Process states share one text and Exit states give an empty string. The frequency and
// bin appear only in the hit text.
TEST(StatusText, StateAndModeTexts) {
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const std::vector<std::pair<TState, const char*>> states = {
      {EnterOff, "Search is OFF"},
      {ProcessOff, "Search is OFF"},
      {ExitOff, ""},
      {EnterSetup, "Setting up for next run"},
      {ProcessSetup, "Setting up for next run"},
      {ExitSetup, ""},
      {EnterScan, "Scaning."},
      {ProcessScan, "Scaning."},
      {ExitScan, ""},
      {EnterHit, "Alarm At:1420000000 Hz Bin:312"},
      {ProcessHit, "Alarm At:1420000000 Hz Bin:312"},
      {ExitHit, ""},
  };
  for (const auto& [state, text] : states) {
    SCOPED_TRACE(ToString(state).toStdString());
    EXPECT_EQ(StatusStateText(state, 1420000000, 312, us), text);
  }
  // Plain digits up to 15 significant digits, scientific beyond.
  EXPECT_EQ(StatusStateText(ProcessHit, 123456789012345, 7, us), "Alarm At:123456789012345 Hz Bin:7");
  // At 16 digits the frequency switches to scientific form with 15 significant digits, rounded:
  // 1234567890123456 becomes 1.23456789012346E15.
  EXPECT_EQ(StatusStateText(ProcessHit, 1234567890123456, 7, us),
            "Alarm At:1.23456789012346E15 Hz Bin:7");

  const std::vector<std::pair<TOperatingMode, const char*>> modes = {
      {Normal, "Normal"},    {AutoScan, "Auto Scan"}, {AutoStare, "Auto Stare"},
      {DriveBy, "Drive By"}, {BirdHunt, "Bird Hunt"}, {Stare, "Stare"},
      {ReTest, "Retest"},
  };
  for (const auto& [mode, text] : modes) EXPECT_EQ(StatusModeText(mode), text);
}

// The time is left out only at exactly 00:00:00.000; one millisecond later it appears as "12:00:00
// AM".
TEST(StatusText, DateTimesLeaveOutTheTimeOnlyAtExactlyMidnight) {
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const QDate day(2026, 6, 21);
  EXPECT_EQ(StatusDateTimeText(QDateTime(day, QTime(0, 0), Qt::UTC), us), "6/21/26");
  EXPECT_EQ(StatusDateTimeText(QDateTime(day, QTime(12, 0), Qt::UTC), us), "6/21/26 12:00:00 PM");
  EXPECT_EQ(StatusDateTimeText(QDateTime(day, QTime(0, 0, 0, 1), Qt::UTC), us),
            "6/21/26 12:00:00 AM");
  const QLocale de(QLocale::German, QLocale::Germany);
  // The German locale gives a 24-hour time and a dotted day-first date.
  EXPECT_EQ(StatusDateTimeText(QDateTime(day, QTime(23, 59, 58), Qt::UTC), de), "21.06.26 23:59:58");
  EXPECT_EQ(StatusDateTimeText(QDateTime(day, QTime(0, 0), Qt::UTC), de), "21.06.26");
}

TEST(StatusText, TheBitmapIsOneBitWithALineEveryTextHeight) {
  QStringList lines;
  for (int i = 0; i < 30; ++i) lines << QString("Line %1\twith a tab").arg(i);
  lines[3] = QString();
  const QFont font;
  const int h = QFontMetrics(font).height();
  const QImage image = RenderStatusBitmap(lines, 340, font);
  // The image is 10 pixels wider than asked and has 40 pixels beyond the text height; with h = 15
  // it would be 350 by 490. Text starts 5 pixels down, which the band checks rely on.
  EXPECT_EQ(image.size(), QSize(350, h * 30 + 40));
  EXPECT_EQ(image.depth(), 1);

  // Black text on white: the empty line 3 and the margin below the text are white, each other
  // line has black pixels within its own band.
  auto blackInBand = [&](int top, int bottom) {
    // A pixel counts as black when its gray level is under 128.
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
  };
  EXPECT_TRUE(blackInBand(5, 5 + h));
  EXPECT_FALSE(blackInBand(5 + 3 * h, 5 + 4 * h));
  EXPECT_TRUE(blackInBand(5 + 29 * h, 5 + 30 * h));
  // The 2 extra pixels allow for glyph parts that reach just below the last band.
  EXPECT_FALSE(blackInBand(5 + 30 * h + 2, image.height()));
  EXPECT_FALSE(blackInBand(0, 3));

  // Saved as BMP it stays 1 bit per pixel.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
  ASSERT_TRUE(image.save(&buffer, "BMP"));
  ASSERT_GT(bytes.size(), 30);
  EXPECT_EQ(bytes.left(2), "BM");
  // In a BMP the signature "BM" comes first, and offset 28 of the info header holds the bits per
  // pixel.
  EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(bytes[28])), 1);
}
