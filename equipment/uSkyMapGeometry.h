#pragma once
// The sky map's arithmetic, apart from its window: chart coordinates, the stroke rule of its
// polylines, the beam ellipse across the chart's seam, the lock test, the dates of the L4 and L5
// points, the walk of the search area's lower and upper edges and the read-out texts.
#include <QDateTime>
#include <QLine>
#include <QLocale>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVector>

#include "model/uZOKICommon.h"

namespace skymap {

// The chart: right ascension 24 h at the left edge falling to 0 h at the right, declination +90
// at the top to -90 at the bottom.
inline constexpr int kChartWidth = 942;
inline constexpr int kChartHeight = 485;

struct TChartScale {
  int Width = kChartWidth;
  int Height = kChartHeight;
  double RAPixPerHour = kChartWidth / 24.0;
  double DECPixPerDeg = kChartHeight / 180.0;
  double DECDegPerPix = 180.0 / kChartHeight;
};
TChartScale ScaleFor(int width, int height);

// PixX = W - trunc(RA x RAPixPerHour); PixY = trunc(H div 2 - DEC x DECPixPerDeg). A value that
// is not finite lands far off the chart.
int RAToPix(double RA, const TChartScale& s = {});
int DECToPix(double DEC, const TChartScale& s = {});
// RA = (W - px) / RAPixPerHour; DEC = 90 - py x DECDegPerPix.
void PicCoorToRealCoor(int px, int py, float& RA, float& DEC, const TChartScale& s = {});

// A stroke whose end lies more than this many pixels across from the previous point is a move,
// so curves that cross the chart's right-ascension seam are not joined across the chart.
inline constexpr int kMaxStrokeJump = 100;
bool StrokeJumps(int previousX, int x);
// The lines a polyline through `points` draws: the first point is a move, every later one a line
// from the previous point unless the stroke rule makes it a move.
QVector<QLine> PolylineStrokes(const QVector<QPoint>& points);

// The rectangles of the beam ellipse from its four side points' chart coordinates. Side points on
// both sides of the seam (more than half the chart apart) give the ellipse once on each side of
// the seam, each cut by the chart's edge.
QVector<QRect> BeamEllipseRects(int x1, int x2, int y1, int y2, int chartWidth = kChartWidth);

// An axis is locked when the antenna lies less than `half` from the star; azimuths are compared
// the short way round (359.5 and 0.5 are 1 degree apart). A half width that is not a positive
// number never locks.
bool AxisLocked(double antenna, double star, double half, bool azimuth);

// One sixth of the sidereal year in whole seconds: the Earth's 60 degrees along its orbit.
inline constexpr qint64 kSixthOfYearSeconds = 5259691;
// The dates whose Sun positions mark the Lagrange points. L4 leads the Earth by 60 degrees in its
// orbit, so from the Earth it stands 60 degrees west of the Sun along the ecliptic, where the Sun
// stood one sixth of a year ago; L5 stands where the Sun will be one sixth of a year from now.
TTimeSet L4Date(const QDateTime& nowUtc);
TTimeSet L5Date(const QDateTime& nowUtc);

// A line through points that stand still at the station (the horizon, the search area's edges):
// the right ascension of each point at one sidereal time, and its chart row. As the sky turns
// over the station the points keep their declinations, so their rows, while their right
// ascensions move on with the sidereal time.
struct TStationLine {
  QVector<float> RA;  // hours
  QVector<int> Y;
};
// The line's chart points `hoursSince` hours of sidereal time after its right ascensions were
// taken.
QVector<QPoint> TurnedPoints(const TStationLine& line, double hoursSince, const TChartScale& s = {});

// How many 1-degree steps the search area's lower and upper edges take from AzStop downward
// (through north) to AzStart: the azimuths outside the forbidden zone. A zone of no width leaves
// the whole circle; a zone of the whole circle leaves nothing.
int SearchEdgeSteps(float azStart, float azStop);

// A read-out number: 2 decimals right-aligned in 6 characters, in fixed notation for zero and for
// magnitudes from 0.01 to 999999.99, in scientific notation otherwise.
QString ReadoutNumber(double value, const QLocale& locale = QLocale());

// The mouse read-out's limits on what the pointer's position gives.
inline constexpr float kMouseRALimit = 23.99f;
inline constexpr float kMouseDECLimit = 88.99f;

}  // namespace skymap
