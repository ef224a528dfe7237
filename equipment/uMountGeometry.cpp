/*
 * Keeps the mount window's arithmetic apart from its widgets: zone edges and membership, clamping
 * of stored settings, beam width and its label, and half-to-even rounding. The functions share no
 * state. InZone and LongitudeInRange both rely on AzimuthDifference to wrap values round the
 * circle.
 */
#include "equipment/uMountGeometry.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace mount {

TZoneEdges ZoneEdges(int centre, int width) {
  const int half = width / 2;
  // Integer halving truncates, so an odd width loses a degree: centre 10 and width 31 give Start
  // 25 and Stop -5, left unfolded across north.
  return {centre + half, centre - half};
}

int ZoneCentreInRange(int centre) {
  if (centre >= 0 && centre <= 360) return centre;
  // The % operator keeps the sign, so adding 360 and taking the modulo again brings negatives into
  // 0..359: -20 gives 340 and 400 gives 40. The test above keeps 360 as it is.
  return (centre % 360 + 360) % 360;
}

int ZoneWidthInRange(int width) { return std::clamp(width, 0, kMaxZoneWidth); }

int ElevationLimitInRange(int limit) { return std::clamp(limit, 0, 90); }

float LatitudeInRange(double latitude) {
  if (!std::isfinite(latitude)) return kDefaultLatitude;
  return static_cast<float>(std::clamp(latitude, -90.0, 90.0));
}

float LongitudeInRange(double longitude) {
  if (!std::isfinite(longitude)) return kDefaultLongitude;
  if (longitude >= -180 && longitude <= 180) return static_cast<float>(longitude);
  // Outside ±180 the longitude wraps as an offset from 0, so 190 becomes -170.
  return static_cast<float>(AzimuthDifference(longitude, 0));
}

double AzimuthDifference(double a, double b) {
  // fmod keeps the sign of a - b, so d lies in (-360, 360), and the two corrections fold it into
  // [-180, 180). For example, 350 - 10 is 340, and subtracting 360 gives -20.
  double d = std::fmod(a - b, 360.0);
  if (d < -180) d += 360;
  if (d >= 180) d -= 360;
  return d;
}

bool InZone(int centre, int width, int testValue, int& Dif) {
  const int half = width / 2;
  // Dif is set before the width tests, so the caller gets it even when the width alone decides the
  // answer.
  Dif = static_cast<int>(AzimuthDifference(testValue, centre));
  if (half < 0) return false;
  if (half >= 180) return true;  // the zone covers the whole circle
  return Dif >= -half && Dif <= half;
}

float BeamWidth(double freqMHz, double dishMetres) {
  const float f = static_cast<float>(freqMHz * 1000000);
  // Light speed over frequency is the wavelength in metres, and dividing by the diameter gives
  // radians, which are then turned into degrees. At 1420 MHz on a 25 m dish this is 0.2111 / 25
  // rad, about 0.484 deg.
  const float hpbw = static_cast<float>(299792458.0 / double(f) / dishMetres * 57.29577951308232);
  // The signs are tested separately because a negative frequency with a negative dish would give a
  // positive, finite width.
  return BeamKnown(hpbw) && f > 0 && dishMetres > 0 ? hpbw : std::nanf("");
}

bool BeamKnown(float hpbw) { return std::isfinite(hpbw) && hpbw > 0; }

QString BeamWidthLabel(float hpbw, const QLocale& locale) {
  if (!BeamKnown(hpbw)) return QStringLiteral("HPBW: unknown");
  return "HPBW: " + FormatGeneralDigits(hpbw, 2, locale) + " deg.";
}

QString FormatGeneralDigits(double value, int digits, const QLocale& locale) {
  if (value == 0) return QStringLiteral("0");
  if (!std::isfinite(value)) return QString::number(value);
  // Round to the significant digits first: the rounded value decides the notation.
  const QString sci = QString::number(std::fabs(value), 'e', digits - 1);  // "d.ddde+XX"
  const qsizetype e = sci.indexOf('e');
  const int exponent = sci.mid(e + 1).toInt();
  QString out;
  // With 2 digits, 123.4 becomes 1.2e+02; its exponent 2 is not below 2, so it prints 1.2E2. By
  // contrast, 0.0456 becomes 4.6e-02 and prints in fixed form as 0.046.
  if (exponent < digits && std::fabs(value) >= 0.00001) {
    out = QString::number(sci.left(e).toDouble() * std::pow(10.0, exponent), 'f',
                          qMax(0, digits - 1 - exponent));
    if (out.contains('.')) {
      while (out.endsWith('0')) out.chop(1);
      if (out.endsWith('.')) out.chop(1);
    }
  } else {
    QString mantissa = sci.left(e);
    if (mantissa.contains('.')) {
      while (mantissa.endsWith('0')) mantissa.chop(1);
      if (mantissa.endsWith('.')) mantissa.chop(1);
    }
    // The exponent has no padding or plus sign, so 0.0000046 prints as 4.6E-6.
    out = mantissa + 'E' + QString::number(exponent);
  }
  out.replace('.', locale.decimalPoint());
  if (value < 0) out.prepend(locale.negativeSign());
  return out;
}

int RoundHalfEven(double value) {
  // The caller's rounding mode is saved and restored. Under FE_TONEAREST, nearbyint sends halves
  // to the even neighbour.
  const int old = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double r = std::nearbyint(value);
  std::fesetround(old);
  // Results beyond the int range saturate at its limits.
  if (!(r > -2147483648.0)) return std::numeric_limits<int>::min();  // NaN too
  if (r > 2147483647.0) return std::numeric_limits<int>::max();
  return static_cast<int>(r);
}

}  // namespace mount
