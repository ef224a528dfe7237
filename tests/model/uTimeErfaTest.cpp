// The astronomy routines against an independent, precise implementation (ERFA). The measured
// worst errors are printed and recorded as test properties.
#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>

#include <QTimeZone>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "model/uTime.h"
#include "tests/support/ErfaSun.h"
#include "tests/support/Fixtures.h"

namespace {

using zoki::test::ErfaSun;
using zoki::test::StationTest;

constexpr double kPi = std::numbers::pi;
constexpr double kD2R = kPi / 180;

double JulianDate(int y, int m, int d) {
  double djm0 = 0, djm = 0;
  EXPECT_EQ(eraCal2jd(y, m, d, &djm0, &djm), 0);
  return djm0 + djm;
}

// Angle between two directions on the sphere, degrees.
double Separation(double lon1Deg, double lat1Deg, double lon2Deg, double lat2Deg) {
  return eraSeps(lon1Deg * kD2R, lat1Deg * kD2R, lon2Deg * kD2R, lat2Deg * kD2R) / kD2R;
}

void Report(const char* what, double value, const char* unit) {
  std::printf("[ measured ] %s: %.3g %s\n", what, value, unit);
  ::testing::Test::RecordProperty(what, std::to_string(value));
}

TEST(TimeAgainstErfa, CalendarRoutinesMatchTheGregorianCalendar) {
  for (int y = 1583; y <= 2400; ++y) {
    ASSERT_EQ(Julian_Date_of_Year(y), JulianDate(y, 1, 1) - 1) << y;
  }
  for (int y : {1900, 1999, 2000, 2023, 2024, 2100}) {
    const double jan1 = JulianDate(y, 1, 1);
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= 31; ++d) {
        double djm0, djm;
        if (eraCal2jd(y, m, d, &djm0, &djm) != 0) continue;  // no such day
        ASSERT_EQ(DOY(y, m, d), djm0 + djm - jan1 + 1) << y << "-" << m << "-" << d;
      }
    }
  }
}

TEST(TimeAgainstErfa, SiderealAngleMatchesTheIau1982Gmst) {
  double worstSeconds = 0;
  const double first = JulianDate(1950, 1, 1), last = JulianDate(2050, 12, 31);
  // A step that is no whole number of days, so every time of day is visited.
  for (double jd = first; jd < last; jd += 3.1415926) {
    const double ours = ThetaG_JD(jd);
    ASSERT_GE(ours, 0.0);
    ASSERT_LT(ours, 2 * kPi);
    const double diff = std::remainder(ours - eraGmst82(jd, 0), 2 * kPi);
    worstSeconds = std::max(worstSeconds, std::fabs(diff) * 86400 / (2 * kPi));
  }
  Report("worst GMST error", worstSeconds, "s");
  EXPECT_LT(worstSeconds, 1e-4);
}

class HorizontalAgainstErfa : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    clock.now = QDateTime(QDate(2026, 9, 3), QTime(21, 14, 37, 500), QTimeZone::utc());
  }

  struct Point {
    float lat, lon, lst, a, b;
  };
  // Visits every site and every (a, b) of the grid; `separation` compares one point with ERFA
  // (degrees). Returns the worst separation; fails at the first point beyond single precision.
  template <class Separation>
  double worstOverGrid(float aFirst, float aLast, float aStep, float bLast, float bStep,
                       Separation separation) {
    const float lats[] = {-89.0f, -60.0f, -33.9f, 0.0f, 18.3f, 45.0f, 52.5f, 70.0f, 89.0f};
    const float lons[] = {-179.5f, -75.0f, 10.2f, 151.2f};
    double worst = 0;
    for (float lat : lats) {
      for (float lon : lons) {
        const float lst = GetLSiderealTime(lon);
        for (float a = aFirst; a <= aLast; a += aStep) {
          for (float b = 0; b < bLast; b += bStep) {
            const double sep = separation(Point{lat, lon, lst, a, b});
            worst = std::max(worst, sep);
            if (sep >= 2e-4) {
              ADD_FAILURE() << sep << " deg at lat " << lat << " lon " << lon << " (" << a << ", "
                            << b << ")";
              return worst;
            }
          }
        }
      }
    }
    return worst;
  }
};

TEST_F(HorizontalAgainstErfa, RaDecToAzElMatchesHourAngleToAzimuthElevation) {
  // a = declination, b = hour angle.
  const double worst = worstOverGrid(-89, 89, 4.45f, 24, 0.375f, [](const Point& p) {
    const float ra = static_cast<float>(std::fmod(p.lst - p.b + 48.0, 24.0));
    float az, el;
    RaDecToAzEl(ra, p.a, p.lat, p.lon, az, el);
    EXPECT_TRUE(az >= 0.0f && az < 360.0f) << az;
    EXPECT_TRUE(el >= -90.0f && el <= 90.0f) << el;
    double eaz, eel;
    eraHd2ae(p.b * 15 * kD2R, p.a * kD2R, p.lat * kD2R, &eaz, &eel);
    return Separation(az, el, eaz / kD2R, eel / kD2R);
  });
  Report("worst RaDecToAzEl error", worst, "deg");
}

TEST_F(HorizontalAgainstErfa, AzElToRaDecMatchesAzimuthElevationToHourAngle) {
  // a = elevation, b = azimuth.
  const double worst = worstOverGrid(-85, 89, 4.35f, 360, 7.5f, [](const Point& p) {
    float ra, dec;
    AzElToRaDec(p.b, p.a, p.lat, p.lon, ra, dec);
    EXPECT_TRUE(ra >= 0.0f && ra < 24.0f) << ra;
    double eha, edec;
    eraAe2hd(p.b * kD2R, p.a * kD2R, p.lat * kD2R, &eha, &edec);
    const double ha = std::fmod(double(p.lst) - ra + 48.0, 24.0);
    return Separation(ha * 15, dec, eha / kD2R, edec / kD2R);
  });
  Report("worst AzElToRaDec error", worst, "deg");
}

TEST(TimeAgainstErfa, SunStaysNearItsPreciseApparentPlace1950To2050) {
  double worstSep = 0, worstRaHours = 0, worstDec = 0;
  QDate worstDate;
  // Every third day: the error changes smoothly with the season, and ERFA's Earth ephemeris is
  // too slow to evaluate every day of a century inside a unit test.
  for (QDate d(1950, 1, 1); d <= QDate(2050, 12, 31); d = d.addDays(3)) {
    TTimeSet t;
    t.yr = std::uint16_t(d.year());
    t.mo = std::uint16_t(d.month());
    t.dy = std::uint16_t(d.day());
    const TEquatorialStarLoc sun = getSunPosition(t);
    double ra, dec;
    ErfaSun(JulianDate(d.year(), d.month(), d.day()), ra, dec);
    const double sep = Separation(sun.RA * 15.0, sun.DEC, ra * 15, dec);
    if (sep > worstSep) {
      worstSep = sep;
      worstDate = d;
    }
    worstRaHours = std::max(worstRaHours, std::fabs(std::remainder(sun.RA - ra, 24.0)));
    worstDec = std::max(worstDec, std::fabs(sun.DEC - dec));
  }
  std::printf("[ measured ] worst Sun error on %s\n", qPrintable(worstDate.toString(Qt::ISODate)));
  Report("worst Sun separation", worstSep, "deg");
  Report("worst Sun RA error", worstRaHours, "h");
  Report("worst Sun DEC error", worstDec, "deg");
  // The mean orbit lacks the second-order equation of the centre, the perigee's drift, nutation
  // and aberration: a few hundredths of a degree.
  EXPECT_LT(worstSep, 0.06);
}

}  // namespace
