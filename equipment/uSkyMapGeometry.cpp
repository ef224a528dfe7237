/*
 * Holds the sky map's arithmetic, with no state of its own. Right ascension runs right to left, 0
 * h at the right edge, and declination top to bottom from +90 to -90; far-off and NaN values
 * become large finite pixels. It splits polylines and beam ellipses where they cross the RA seam,
 * tests whether an axis lies within half a beam, and turns station lines on by elapsed sidereal
 * hours, wrapping right ascension into [0, 24). It also gives the L4 and L5 times and formats
 * read-out numbers.
 */
#include "equipment/uSkyMapGeometry.h"

#include <cmath>
#include <cstdlib>

#include "equipment/uMountGeometry.h"

namespace skymap {

namespace {

// Chart pixels are small numbers; anything beyond this (or not a number) is far off the chart
// and stays a valid int.
constexpr double kFarOff = 1000000;

int TruncToPixel(double v) {
  // The negated comparison is also true for NaN, which therefore lands far off to the left or top.
  if (!(v > -kFarOff)) return -int(kFarOff);  // NaN too
  if (v > kFarOff) return int(kFarOff);
  // Truncates toward zero: -0.7 becomes 0, 3.9 becomes 3.
  return static_cast<int>(std::trunc(v));
}

TTimeSet TimeSetOf(const QDateTime& t) {
  const QDateTime u = t.toUTC();
  TTimeSet ts;
  ts.yr = static_cast<std::uint16_t>(u.date().year());
  ts.mo = static_cast<std::uint16_t>(u.date().month());
  ts.dy = static_cast<std::uint16_t>(u.date().day());
  ts.hr = static_cast<std::uint16_t>(u.time().hour());
  ts.mi = static_cast<std::uint16_t>(u.time().minute());
  ts.se = static_cast<std::uint16_t>(u.time().second());
  // Hundredths are set to zero; milliseconds of the time are dropped.
  ts.hu = 0;
  return ts;
}

}  // namespace

TChartScale ScaleFor(int width, int height) {
  TChartScale s;
  s.Width = width;
  s.Height = height;
  // For a 942 x 485 chart: 39.25 pixels per hour of RA and about 2.694 pixels per degree of DEC.
  s.RAPixPerHour = width / 24.0;
  s.DECPixPerDeg = height / 180.0;
  s.DECDegPerPix = 1 / s.DECPixPerDeg;
  return s;
}

// At 39.25 pixels per hour, RA 0 gives x 942 and RA 6 h gives 942 - 235 = 707.
int RAToPix(double RA, const TChartScale& s) { return s.Width - TruncToPixel(RA * s.RAPixPerHour); }

int DECToPix(double DEC, const TChartScale& s) {
  return TruncToPixel(s.Height / 2 - DEC * s.DECPixPerDeg);
}

void PicCoorToRealCoor(int px, int py, float& RA, float& DEC, const TChartScale& s) {
  // Not truncated: px equal to the width gives RA 0, py 0 gives DEC +90.
  RA = static_cast<float>((s.Width - px) / s.RAPixPerHour);
  DEC = static_cast<float>(90 - py * s.DECDegPerPix);
}

bool StrokeJumps(int previousX, int x) { return std::abs(previousX - x) > kMaxStrokeJump; }

QVector<QLine> PolylineStrokes(const QVector<QPoint>& points) {
  QVector<QLine> lines;
  lines.reserve(points.size());
  for (qsizetype i = 1; i < points.size(); ++i) {
    if (!StrokeJumps(points[i - 1].x(), points[i].x())) lines << QLine(points[i - 1], points[i]);
  }
  return lines;
}

// With chart width 942, side points at x 10 and 930 are 920 apart, more than 471, so the ellipse
// spans 930 to 952 and a copy spans -12 to 10.
QVector<QRect> BeamEllipseRects(int x1, int x2, int y1, int y2, int chartWidth) {
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  if (right - left <= chartWidth / 2) return {QRect(QPoint(left, top), QPoint(right, bottom))};
  // The short way between the side points runs across the seam: from the right-hand point on
  // past the right edge, and the same ellipse seen from the left edge.
  const QRect across(QPoint(right, top), QPoint(left + chartWidth, bottom));
  return {across, across.translated(-chartWidth, 0)};
}

bool AxisLocked(double antenna, double star, double half, bool azimuth) {
  // A zero, negative, infinite or NaN half-width locks neither axis; azimuth differences wrap
  // around north, and only a difference strictly below half counts.
  if (!(half > 0) || !std::isfinite(half)) return false;
  const double d = azimuth ? std::fabs(mount::AzimuthDifference(antenna, star)) : std::fabs(antenna - star);
  return d < half;
}

TTimeSet L4Date(const QDateTime& nowUtc) { return TimeSetOf(nowUtc.addSecs(-kSixthOfYearSeconds)); }
TTimeSet L5Date(const QDateTime& nowUtc) { return TimeSetOf(nowUtc.addSecs(kSixthOfYearSeconds)); }

QVector<QPoint> TurnedPoints(const TStationLine& line, double hoursSince, const TChartScale& s) {
  QVector<QPoint> points;
  points.reserve(line.RA.size());
  for (qsizetype i = 0; i < line.RA.size(); ++i) {
    double ra = line.RA[i] + hoursSince;
    // Wraps into [0, 24): 25.5 becomes 1.5 and -0.5 becomes 23.5.
    ra -= 24 * std::floor(ra / 24);
    points << QPoint(RAToPix(ra, s), line.Y[i]);
  }
  return points;
}

int SearchEdgeSteps(float azStart, float azStop) {
  const double zone = double(azStart) - double(azStop);
  if (!std::isfinite(zone)) return 0;
  // AzStart at or below AzStop gives the full 360 steps; a zone of 360 or more gives none.
  if (zone <= 0) return 360;
  if (zone >= 360) return 0;
  return static_cast<int>(std::trunc(360 - zone));
}

QString ReadoutNumber(double value, const QLocale& locale) {
  const double m = std::fabs(value);
  QString text;
  // Zero and magnitudes from 0.01 to 999999.99 get two fixed decimals, others scientific form; 1.5
  // becomes "  1.50".
  if (value == 0 || (m >= 0.01 && m <= 999999.99)) {
    text = QString::number(value, 'f', 2);
  } else {
    text = QString::number(value, 'E', 2);
  }
  text.replace('.', locale.decimalPoint());
  if (text.startsWith('-')) text.replace(0, 1, locale.negativeSign());
  return text.rightJustified(6, ' ');
}

}  // namespace skymap
