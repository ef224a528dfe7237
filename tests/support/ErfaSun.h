#pragma once
// The Sun as the independent oracle (ERFA) gives it, for the tests of the astronomy. Header-only:
// ERFA links into the tests that include it, never into the program.
#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace zoki::test {

// The Sun's apparent place (true equator and equinox of date, aberration included) at the UT
// Julian date `jdUt`: right ascension in hours, declination in degrees.
inline void ErfaSun(double jdUt, double& raHours, double& decDeg) {
  constexpr double kD2R = ERFA_DD2R;
  // TT - UT stayed within a minute of 69 s over these years; a minute moves the Sun 0.0007 deg.
  const double mjdTt = jdUt - 2400000.5 + 69.184 / 86400;
  double pvh[2][3], pvb[2][3];
  eraEpv00(2400000.5, mjdTt, pvh, pvb);
  double toSun[3], unit[3], dist;
  eraSxp(-1, pvh[0], toSun);
  eraPn(toSun, &dist, unit);
  double v[3];
  eraSxp(ERFA_AULT / ERFA_DAYSEC, pvb[1], v);
  const double bm1 = std::sqrt(1 - eraPdp(v, v));
  double apparent[3], rnpb[3][3], ofDate[3];
  eraAb(unit, v, dist, bm1, apparent);
  eraPnm00b(2400000.5, mjdTt, rnpb);
  eraRxp(rnpb, apparent, ofDate);
  double ra, dec;
  eraC2s(ofDate, &ra, &dec);
  raHours = eraAnp(ra) / kD2R / 15;
  decDeg = dec / kD2R;
}

}  // namespace zoki::test
