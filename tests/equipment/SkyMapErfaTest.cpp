// The sky map's positions against an independent, precise implementation (ERFA): the star's
// azimuth and elevation, the antenna's right ascension and declination, and the L4 and L5 points
// 60 degrees either side of the Sun. The measured worst errors are printed and recorded.
#include <gtest/gtest.h>

#include <erfa.h>
#include <erfam.h>

#include <QTimeZone>
#include <cmath>
#include <cstdio>

#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "tests/support/ErfaSun.h"
#include "tests/support/Fixtures.h"

using namespace zoki::test;

namespace {

constexpr double kD2R = ERFA_DD2R;

void Report(const char* what, double value, const char* unit) {
  std::printf("[ measured ] %s: %.3g %s\n", what, value, unit);
  ::testing::Test::RecordProperty(what, std::to_string(value));
}

double JulianDateUtc(const QDateTime& t) {
  double djm0 = 0, djm = 0;
  const QDate d = t.date();
  eraCal2jd(d.year(), d.month(), d.day(), &djm0, &djm);
  return djm0 + djm + t.time().msecsSinceStartOfDay() / 86400000.0;
}

double Separation(double lon1Deg, double lat1Deg, double lon2Deg, double lat2Deg) {
  return eraSeps(lon1Deg * kD2R, lat1Deg * kD2R, lon2Deg * kD2R, lat2Deg * kD2R) / kD2R;
}

// Ecliptic longitude and latitude (degrees) of a position on the equator of date.
void ToEcliptic(double raHours, double decDeg, double jd, double& lambda, double& beta) {
  const double eps = eraObl06(jd, 0);
  const double a = raHours * 15 * kD2R, d = decDeg * kD2R;
  lambda = eraAnp(std::atan2(std::sin(a) * std::cos(eps) + std::tan(d) * std::sin(eps), std::cos(a))) / kD2R;
  beta = std::asin(std::sin(d) * std::cos(eps) - std::cos(d) * std::sin(eps) * std::sin(a)) / kD2R;
}

class SkyMapAgainstErfa : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    clock.now = QDateTime(QDate(2026, 9, 3), QTime(21, 14, 37, 500), QTimeZone::utc());
  }
  // Local mean sidereal time at the station, hours.
  double Lst() const {
    return eraAnp(eraGmst82(JulianDateUtc(clock.now), 0) + frmMount->Longitude() * kD2R) / kD2R / 15;
  }
  double Lat() const { return frmMount->Latitude() * kD2R; }
};

TEST_F(SkyMapAgainstErfa, StarAndAntennaPositionsAtAFixedInstant) {
  double worstStar = 0;
  const std::pair<float, float> stars[] = {{0.5f, 60}, {5.9195f, 7.4069f}, {14.26f, 19.18f},
                                           {18.6156f, 38.7836f}, {22.0f, -10.0f}, {10.0f, 75.0f}};
  for (const auto& [ra, dec] : stars) {
    frmSkyMap->setStarRa(ra);
    frmSkyMap->setStarDEC(dec);
    frmSkyMap->DrawSearchArea();
    double az, el;
    eraHd2ae((Lst() - ra) * 15 * kD2R, dec * kD2R, Lat(), &az, &el);
    const double sep = Separation(frmSkyMap->StarAz(), frmSkyMap->StarEl(), az / kD2R, el / kD2R);
    EXPECT_LT(sep, 2e-3) << ra << " " << dec;
    worstStar = std::max(worstStar, sep);
  }
  Report("worst star Az/El error", worstStar, "deg");

  double worstAntenna = 0;
  const std::pair<float, float> pointings[] = {{0.25f, 30}, {90, 10}, {183, 45}, {271.5f, 60}, {359.75f, 85}};
  for (const auto& [az, el] : pointings) {
    frmMount->setAzimuth(az);
    frmMount->setElevation(el);
    frmSkyMap->DrawSearchArea();
    double ha, dec;
    eraAe2hd(az * kD2R, el * kD2R, Lat(), &ha, &dec);
    const double ra = std::fmod(Lst() - ha / kD2R / 15 + 48, 24);
    const float ours = frmSkyMap->AntennaRa();
    EXPECT_TRUE(ours >= 0 && ours < 24) << ours;
    const double sep = Separation(ours * 15.0, frmSkyMap->AntennaDEC(), ra * 15, dec / kD2R);
    EXPECT_LT(sep, 2e-3) << az << " " << el;
    worstAntenna = std::max(worstAntenna, sep);
  }
  Report("worst antenna RA/DEC error", worstAntenna, "deg");
}

TEST_F(SkyMapAgainstErfa, AntennaRaAndDecComeFromOneReadingAtOneInstant) {
  frmMount->setAzimuth(120);
  frmMount->setElevation(35);
  frmSkyMap->DrawSearchArea();
  double ha, dec;
  eraAe2hd(120 * kD2R, 35 * kD2R, Lat(), &ha, &dec);
  const double ra = std::fmod(Lst() - ha / kD2R / 15 + 48, 24);
  // The mount moves and time passes before anyone reads the pair: both still describe the
  // antenna the redraw drew.
  frmMount->setAzimuth(300);
  frmMount->setElevation(70);
  clock.now = clock.now.addSecs(3600);
  EXPECT_LT(Separation(frmSkyMap->AntennaRa() * 15.0, frmSkyMap->AntennaDEC(), ra * 15, dec / kD2R), 2e-3);
}

TEST_F(SkyMapAgainstErfa, LagrangePointsStandSixtyDegreesEitherSideOfTheSun) {
  double worstL4 = 0, worstL5 = 0, worstBeta = 0;
  for (int month = 1; month <= 12; ++month) {
    for (int day : {1, 15}) {
      clock.now = QDateTime(QDate(2026, month, day), QTime(12, 0), QTimeZone::utc());
      frmSkyMap->DrawSearchArea();
      const double jd = JulianDateUtc(clock.now);
      double sunRa, sunDec, sunLambda, sunBeta;
      ErfaSun(jd, sunRa, sunDec);
      ToEcliptic(sunRa, sunDec, jd, sunLambda, sunBeta);
      double l4, b4, l5, b5;
      ToEcliptic(frmSkyMap->L4Ra(), frmSkyMap->L4DEC(), jd, l4, b4);
      ToEcliptic(frmSkyMap->L5Ra(), frmSkyMap->L5DEC(), jd, l5, b5);
      // L4 leads the Earth in its orbit: from the Earth it stands 60 degrees west of the Sun.
      // The chart takes the Sun of a sixth of a year before (after) at 0 h of that date, and the
      // Earth covers 60 degrees in a sixth of a year only on average: near perihelion it covers
      // up to 2.5 degrees more. Labels swapped would be 120 degrees off.
      const double e4 = std::remainder(l4 - (sunLambda - 60), 360.0);
      const double e5 = std::remainder(l5 - (sunLambda + 60), 360.0);
      EXPECT_LT(std::fabs(e4), 3.0) << month << "/" << day;
      EXPECT_LT(std::fabs(e5), 3.0) << month << "/" << day;
      worstL4 = std::max(worstL4, std::fabs(e4));
      worstL5 = std::max(worstL5, std::fabs(e5));
      worstBeta = std::max({worstBeta, std::fabs(b4), std::fabs(b5)});
    }
  }
  Report("worst L4 longitude error", worstL4, "deg");
  Report("worst L5 longitude error", worstL5, "deg");
  Report("worst L4/L5 ecliptic latitude", worstBeta, "deg");
  EXPECT_LT(worstBeta, 0.1);
}

}  // namespace
