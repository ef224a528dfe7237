// The time and astronomy routines against their own worked cases, the clock-driven routines at
// fixed instants, and Delay against a tick source it cannot outrun.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimeZone>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "model/uTime.h"
#include "tests/support/Fixtures.h"

namespace {

using zoki::test::ManualClock;
using zoki::test::StationTest;

// Double-precision π, used to turn ThetaG_JD's radians into hours (×12/π) and as the exact ArcSin
// limits.
constexpr double kPi = std::numbers::pi;

// Sets only the calendar fields that getSunPosition is fed in these tests; the uint16_t casts wrap
// any value outside 0..65535.
TTimeSet Date(int yr, int mo, int dy) {
  TTimeSet t;
  t.yr = std::uint16_t(yr);
  t.mo = std::uint16_t(mo);
  t.dy = std::uint16_t(dy);
  return t;
}

// `actual` is deferred so that each routine runs inside its own SCOPED_TRACE; a `tolerance` of 0
// asks for exact equality.
struct NumberCase {
  const char* what;
  std::function<double()> actual;
  double expected;
  double tolerance;
};

TEST(TimeRoutines, WorkedCases) {
  // Worked example: DOY(2000,3,1) = 31 + 29 + 1 = 61 because 2000 is a leap year, while 1900 is
  // not, giving 31 + 28 + 1 = 60. Julian_Date_of_Year(2000) = 2451543.5 is the Julian date of 0 h
  // on the day before 1 January, so JD(1 Jan) − 1.
  const NumberCase cases[] = {
      {"DOY(2000,3,1)", [] { return DOY(2000, 3, 1); }, 61, 0},
      {"DOY(1900,3,1)", [] { return DOY(1900, 3, 1); }, 60, 0},
      {"DOY(2024,12,31)", [] { return DOY(2024, 12, 31); }, 366, 0},
      {"DOY(2021,12,31)", [] { return DOY(2021, 12, 31); }, 365, 0},
      {"DOY(2021,1,1)", [] { return DOY(2021, 1, 1); }, 1, 0},
      {"DOY(2024,2,29)", [] { return DOY(2024, 2, 29); }, 60, 0},
      // Months outside the table count no month beyond it.
      {"DOY(2021,0,5)", [] { return DOY(2021, 0, 5); }, 5, 0},
      {"DOY(2021,13,1)", [] { return DOY(2021, 13, 1); }, 366, 0},
      {"DOY(2024,13,1)", [] { return DOY(2024, 13, 1); }, 367, 0},
      {"DOY(2021,65535,1)", [] { return DOY(2021, 65535, 1); }, 366, 0},
      {"Fraction_of_Day(12,0,0,0)", [] { return Fraction_of_Day(12, 0, 0, 0); }, 0.5, 0},
      {"Fraction_of_Day(6,30,0,0)", [] { return Fraction_of_Day(6, 30, 0, 0); }, 6.5 / 24, 1e-15},
      {"Fraction_of_Day(0,0,0,99)", [] { return Fraction_of_Day(0, 0, 0, 99); }, 0.99 / 86400,
       1e-18},
      {"Julian_Date_of_Year(2000)", [] { return Julian_Date_of_Year(2000); }, 2451545.0 - 1.5, 0},
      {"Julian_Date_of_Year(1990)", [] { return Julian_Date_of_Year(1990); }, 2447891.5, 0},
      {"ThetaG_JD(2451545.0) rad", [] { return ThetaG_JD(2451545.0); }, 4.894961, 1e-6},
      {"ThetaG_JD(2451545.0) h", [] { return ThetaG_JD(2451545.0) * 12 / kPi; }, 18.697375, 1e-6},
      {"Modulus(5,3)", [] { return Modulus(5, 3); }, 2, 0},
      {"Modulus(-1,24)", [] { return Modulus(-1, 24); }, 23, 0},
      {"Modulus(-48,24)", [] { return Modulus(-48, 24); }, 0, 0},
      {"Modulus(86401,86400)", [] { return Modulus(86401, 86400); }, 1, 0},
      {"Sign(2)", [] { return Sign(2); }, 1, 0},
      {"Sign(-0.5)", [] { return Sign(-0.5); }, -1, 0},
      {"Sign(0)", [] { return Sign(0); }, 0, 0},
      {"ArcSin(1.0000001)", [] { return ArcSin(1.0000001); }, kPi / 2, 0},
      {"ArcSin(-2)", [] { return ArcSin(-2); }, -kPi / 2, 0},
      {"ArcSin(1)", [] { return ArcSin(1); }, kPi / 2, 0},
      {"ArcSin(0.5)", [] { return ArcSin(0.5); }, kPi / 6, 1e-15},
      {"ArcSin(-0.5)", [] { return ArcSin(-0.5); }, -kPi / 6, 1e-15},
      {"DegToHrs(90)", [] { return DegToHrs(90); }, 6, 0},
      {"HrsToDeg(6)", [] { return HrsToDeg(6); }, 90, 0},
      {"Ecliptic(0,0).DEC", [] { return EclipticToRaDEC(0, 0).DEC; }, 0, 1e-6},
      {"Ecliptic(0,0).RA", [] { return EclipticToRaDEC(0, 0).RA; }, 0, 1e-6},
      {"Ecliptic(90,0).DEC", [] { return EclipticToRaDEC(90, 0).DEC; }, 23.441884, 1e-5},
      {"Ecliptic(90,0).RA", [] { return EclipticToRaDEC(90, 0).RA; }, 6, 1e-6},
      {"Ecliptic(180,0).DEC", [] { return EclipticToRaDEC(180, 0).DEC; }, 0, 1e-6},
      {"Ecliptic(180,0).RA", [] { return EclipticToRaDEC(180, 0).RA; }, 12, 1e-6},
      {"Ecliptic(270,0).DEC", [] { return EclipticToRaDEC(270, 0).DEC; }, -23.441884, 1e-5},
      {"Ecliptic(270,0).RA", [] { return EclipticToRaDEC(270, 0).RA; }, 18, 1e-6},
      {"Sun 1988-07-27 DEC", [] { return getSunPosition(Date(1988, 7, 27)).DEC; }, 19.22, 0.005},
      {"Sun 1988-07-27 RA", [] { return getSunPosition(Date(1988, 7, 27)).RA; }, 8.43, 0.005},
      {"Sun 2021-05-01 DEC", [] { return getSunPosition(Date(2021, 5, 1)).DEC; }, 15.09, 0.005},
      {"Sun 2021-05-01 RA", [] { return getSunPosition(Date(2021, 5, 1)).RA; }, 2.563, 0.0005},
      {"Sun 1990-01-01 DEC", [] { return getSunPosition(Date(1990, 1, 1)).DEC; }, -23.04, 0.005},
      {"Sun 1990-01-01 RA", [] { return getSunPosition(Date(1990, 1, 1)).RA; }, 18.75, 0.005},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Exact cases must match bit for bit, for example Modulus(-1,24) = 23 and ArcSin(1.0000001)
    // clamped to exactly π/2.
    if (c.tolerance == 0) {
      EXPECT_EQ(c.actual(), c.expected);
    } else {
      EXPECT_NEAR(c.actual(), c.expected, c.tolerance);
    }
  }

  // Worked example: DegsToSex(-12.345) gives 0.345 × 60 = 20.7 minutes, and 0.7 × 60 = 42 seconds.
  // For 1/1024 degree, 3600/1024 = 3.515625 seconds, which is cut to 3.51.
  const struct {
    QString actual;
    const char* expected;
  } texts[] = {
      {HrsToSex(1.5f), "01:30:00.00"},
      {HrsToSex(-0.25f), "-00:15:00.00"},
      {DegsToSex(245.5f), "245:30:00.00"},
      {HrsToSex(0.0f), "00:00:00.00"},
      {DegsToSex(-12.345f), "-12:20:42.00"},
      {HrsToSex(23.999999f), "23:59:59.99"},  // truncated, never rounded up to 24
      {DegsToSex(1.0f / 1024), "00:00:03.51"},
  };
  // Both sides are QStrings, so the Latin-1 literal is converted first and the comparison is
  // exact.
  for (const auto& t : texts) EXPECT_EQ(t.actual, QString::fromLatin1(t.expected));
}

TEST(TimeRoutines, EveryRangedResultStaysInsideItsRangeAfterNarrowing) {
  // Results that land a hair below a whole turn in double must not round up to it as floats.
  const float justBelow360 = std::nextafter(360.0f, 0.0f);
  // At zero latitude the RA follows the longitude, so a longitude a hair below 0 gives an RA a
  // hair below 24 h. As a float that RA must not become 24.
  const TEquatorialStarLoc loc = EclipticToRaDEC(std::nextafter(0.0f, -1.0f), 0);
  EXPECT_GE(loc.RA, 0.0f);
  EXPECT_LT(loc.RA, 24.0f);
  const TEquatorialStarLoc loc2 = EclipticToRaDEC(justBelow360, 0);
  EXPECT_GE(loc2.RA, 0.0f);
  EXPECT_LT(loc2.RA, 24.0f);
  // Every day of a century of Sun positions.
  for (int yr = 1950; yr < 2050; ++yr) {
    // Only days 1..365 are visited, so 31 December of leap years is skipped. addDays turns each
    // count into a calendar date.
    for (int doy = 1; doy <= 365; ++doy) {
      const QDate d = QDate(yr, 1, 1).addDays(doy - 1);
      const TEquatorialStarLoc sun = getSunPosition(Date(d.year(), d.month(), d.day()));
      ASSERT_GE(sun.RA, 0.0f);
      ASSERT_LT(sun.RA, 24.0f);
      // 23.45° bounds the Sun's declination by the obliquity (about 23.44°) with a small margin.
      ASSERT_LE(std::fabs(sun.DEC), 23.45f);
    }
  }
}

class ClockTimeTest : public StationTest {
 protected:
  // The fixture's manual clock is set in UTC, so no local offset enters the Julian date or the
  // sidereal time. Milliseconds default to 0.
  void at(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    clock.now = QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
  }
};

TEST_F(ClockTimeTest, StationTimeAndJulianDateComeFromTheClock) {
  at(2024, 2, 29, 23, 59, 58, 999);
  SYSTEMTIME st;
  getStationTime(st);
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 29);
  EXPECT_EQ(st.wDayOfWeek, 4);  // Thursday
  EXPECT_EQ(st.wHour, 23);
  EXPECT_EQ(st.wMinute, 59);
  EXPECT_EQ(st.wSecond, 58);
  EXPECT_EQ(st.wMilliseconds, 999);
  // GetCurrentUTC is expected to equal the clock's instant converted by zoki::ToDateTime, so both
  // read the same clock.
  EXPECT_DOUBLE_EQ(GetCurrentUTC(), zoki::ToDateTime(clock.now));

  // 00:00:00.999 counts 0.99 s into the day, not more.
  at(2000, 1, 1, 0, 0, 0, 999);
  // 2451544.5 is the Julian date of 2000-01-01 at 0 h.
  EXPECT_DOUBLE_EQ(getCurrentJulian(), 2451544.5 + 0.99 / 86400);
  at(2000, 1, 1, 12, 0, 0);
  // Noon on that day is 2451545.0. The GMST expected there is the 18.697375 h of the ThetaG_JD
  // worked case.
  EXPECT_DOUBLE_EQ(getCurrentJulian(), 2451545.0);
  EXPECT_NEAR(GetGSidereal(), 18.697375, 2e-6);
}

TEST_F(ClockTimeTest, LocalSiderealTimeWrapsIntoTheDay) {
  // LST = GST + lon/15, folded into [0, 24). With GST ≈ 23.5 h and lon 15°, the sum is 24.5, which
  // folds to 0.5. With lon −352.5°, the sum is ≈ −0.0001, which folds up by 24.
  at(2000, 1, 1, 16, 47, 22);  // Greenwich sidereal time 23.4999 h
  const double gst = GetGSidereal();
  ASSERT_NEAR(gst, 23.5, 1e-3);
  EXPECT_NEAR(GetLSiderealTime(15), gst + 1 - 24, 1e-5);
  EXPECT_NEAR(GetLSiderealTime(15), 0.5, 1e-3);
  // −360° is exactly −24 h, so the fold must give the same float as longitude 0.
  EXPECT_EQ(GetLSiderealTime(-360), GetLSiderealTime(0));
  EXPECT_NEAR(GetLSiderealTime(-15), gst - 1, 1e-5);
  EXPECT_NEAR(GetLSiderealTime(-352.5f), gst - 23.5 + 24, 1e-5);  // just below 0, folded

  // A longitude whose hours bring the sum a hair below 24 h: as a float it rounds to 24 and must
  // fold to 0.
  const float g = static_cast<float>(gst);
  // The search starts at the longitude that makes the sum exactly 24 h. It moves down one float
  // step at a time until the double sum is below 24 but rounds to 24.0f, giving up after 2000
  // steps.
  float lon = (24.0f - g) * 15.0f;
  bool found = false;
  for (int i = 0; i < 2000 && !found; ++i) {
    const double sum = double(g) + double(static_cast<float>(lon / 15.0));
    if (sum < 24.0 && static_cast<float>(sum) == 24.0f) {
      found = true;
    } else {
      lon = std::nextafter(lon, 0.0f);
    }
  }
  ASSERT_TRUE(found);
  const float lst = GetLSiderealTime(lon);
  EXPECT_GE(lst, 0.0f);
  EXPECT_LT(lst, 24.0f);
}

// The pairs checked imply HA = LST − RA and RA = LST − HA. The inputs include 30 and −7, outside
// the day, and values one float step either side of the LST, where the difference is a hair from
// zero.
TEST_F(ClockTimeTest, HourAngleAndRightAscensionNeverLeaveTheDay) {
  at(2026, 3, 14, 3, 21, 9);
  for (float lon : {-180.0f, -71.3f, 0.0f, 17.9f, 151.2f, 180.0f}) {
    const float lst = GetLSiderealTime(lon);
    // A star 1 h east of the meridian has hour angle 23, not -1.
    EXPECT_NEAR(RAToHa(std::fmod(lst + 1.0f, 24.0f), lon), 23.0f, 1e-5);
    EXPECT_NEAR(HaToRA(23.0f, lon), std::fmod(lst + 1.0f, 24.0f), 1e-5);
    for (float x = 0; x < 24; x += 0.25f) {
      for (float v : {x, std::nextafter(lst, 25.0f), std::nextafter(lst, -1.0f), 30.0f, -7.0f}) {
        const float ha = RAToHa(v, lon);
        const float ra = HaToRA(v, lon);
        ASSERT_TRUE(ha >= 0.0f && ha < 24.0f) << v << " at " << lon << " gave " << ha;
        ASSERT_TRUE(ra >= 0.0f && ra < 24.0f) << v << " at " << lon << " gave " << ra;
      }
    }
  }
}

TEST_F(ClockTimeTest, HorizontalCoordinatesOfTheWorkedPositions) {
  at(2026, 3, 14, 3, 21, 9);
  const float lat = 45.0f, lon = 8.5f;
  const float lst = GetLSiderealTime(lon);
  float az = -1, el = -1;

  // At declination 90° the altitude equals the latitude at any RA. Azimuth 0 may come back as a
  // hair below 360, so the distance is taken to whichever end is nearer.
  RaDecToAzEl(5.0f, 90.0f, lat, lon, az, el);  // the pole: El = Lat, Az north
  EXPECT_NEAR(el, lat, 1e-4);
  EXPECT_GE(az, 0.0f);
  EXPECT_LT(az, 360.0f);
  EXPECT_LT(std::min(az, 360.0f - az), 1e-3);

  // On the meridian, el = 90 − (lat − dec) = 90 − (45 − 20) = 65°, with the object due south.
  RaDecToAzEl(lst, 20.0f, lat, lon, az, el);  // on the meridian, south of the zenith
  EXPECT_NEAR(az, 180.0f, 1e-3);
  EXPECT_NEAR(el, 65.0f, 1e-4);

  RaDecToAzEl(std::fmod(lst + 0.01f, 24.0f), 20.0f, lat, lon, az, el);  // just east of it
  EXPECT_NEAR(RAToHa(std::fmod(lst + 0.01f, 24.0f), lon), 23.99f, 1e-4);
  EXPECT_LT(az, 180.0f);
  EXPECT_GT(az, 170.0f);

  // RA = LST + 6 h means HA = −6 h, or 18 h folded. With declination 0, that point is on the
  // horizon due east at any latitude.
  RaDecToAzEl(std::fmod(lst + 6.0f, 24.0f), 0.0f, lat, lon, az, el);  // rising due east
  EXPECT_NEAR(az, 90.0f, 1e-3);
  EXPECT_NEAR(el, 0.0f, 1e-3);
}

TEST_F(ClockTimeTest, AzElToRaDecUndoesRaDecToAzEl) {
  at(2031, 11, 2, 19, 5, 44, 250);
  double worst = 0;
  for (float lat : {-60.0f, -12.5f, 0.0f, 38.0f, 52.2f, 78.0f}) {
    for (float lon : {-122.4f, 0.0f, 34.8f}) {
      for (float dec = -85; dec <= 85; dec += 8.5f) {
        for (float ra = 0; ra < 24; ra += 0.7f) {
          float az, el, ra2, dec2;
          RaDecToAzEl(ra, dec, lat, lon, az, el);
          AzElToRaDec(az, el, lat, lon, ra2, dec2);
          // Compare as an angle on the sky, so that no coordinate singularity inflates it.
          const double d2r = kPi / 180;
          // The spherical law of cosines gives the angle between the two positions. min(1, c)
          // keeps rounding above 1 from making acos return NaN.
          const double c = std::sin(dec * d2r) * std::sin(dec2 * d2r) +
                           std::cos(dec * d2r) * std::cos(dec2 * d2r) *
                               std::cos((ra2 - ra) * 15 * d2r);
          const double sep = std::acos(std::min(1.0, c)) / d2r;
          worst = std::max(worst, sep);
          ASSERT_LT(sep, 2e-3) << "ra " << ra << " dec " << dec << " lat " << lat;
          ASSERT_TRUE(ra2 >= 0.0f && ra2 < 24.0f);
        }
      }
    }
  }
  RecordProperty("worst_round_trip_deg", std::to_string(worst));
}

// --- Delay ---------------------------------------------------------------------------------

// A tick source that moves on by `step` at every reading, and counts the readings.
class SteppingClock : public ManualClock {
 public:
  std::uint32_t step = 1;
  int reads = 0;
  // Each reading returns the tick before the step, so the first reading is the start value and the
  // n-th is start + (n−1)·step.
  std::uint32_t TickCount() override {
    ++reads;
    const std::uint32_t t = ticks;
    ticks += step;
    // A Delay that never processes messages would wait for ever on a clock that stands still;
    // end the wait so the test fails instead of hanging.
    if (reads > 1000000) ticks += 0x40000000u;
    return t;
  }
};

class DelayTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    // The clock is set after StationTest::SetUp, so the stepping clock is the one Delay reads.
    zoki::SetClock(&stepping);
  }
  void TearDown() override {
    QCoreApplication::processEvents();  // leave no posted call behind for the next test
    StationTest::TearDown();
  }
  void post(std::function<void()> fn) {
    // The call is queued on the application object, so it runs only when events are processed, for
    // example by Delay's own pump.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
  }
  SteppingClock stepping;
};

TEST_F(DelayTest, ZeroAndNegativeWaitsProcessTheMessagesOnce) {
  for (const std::int32_t ms : {0, -5, std::numeric_limits<std::int32_t>::min()}) {
    SCOPED_TRACE(ms);
    int ran = 0;
    post([&] { ++ran; });
    stepping.reads = 0;
    Delay(ms);
    EXPECT_EQ(ran, 1);
    // INT32_MIN is included so that negating or adding to the wait cannot turn it into a long one.
    EXPECT_EQ(stepping.reads, 2);  // the start and one reading after the pass
  }
}

TEST_F(DelayTest, WaitsTheFullTimeAcrossTheWrapOfTheTick) {
  const struct {
    std::uint32_t start;
    std::int32_t ms;
    std::uint32_t step;
    int reads;
  } cases[] = {
      {0, 100, 1, 101},
      {0xFFFFFFF0u, 100, 1, 101},  // wraps after 16 ms
      {0xFFFFFFFFu, 1, 1, 2},
      {0x7FFFFFF0u, 100, 1, 101},  // crosses the sign bit
      {0xFFFFFFF0u, 100, 7, 16},
      {0xFFFFFF00u, 0x7FFFFFFF, 0x10000000u, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " + " << c.ms << " by " << c.step);
    stepping.ticks = c.start;
    stepping.step = c.step;
    stepping.reads = 0;
    Delay(c.ms);
    EXPECT_EQ(stepping.reads, c.reads);
  }
}

TEST_F(DelayTest, WindowMessagesRunWhileItWaits) {
  // The tick stands still until a posted event moves it: only a Delay that pumps messages ends.
  stepping.step = 0;
  stepping.ticks = 0xFFFFFF00u;
  post([&] { stepping.ticks += 500; });
  Delay(500);
  EXPECT_LT(stepping.reads, 1000);
  EXPECT_EQ(stepping.ticks, 0xFFFFFF00u + 500u);
}

}  // namespace
