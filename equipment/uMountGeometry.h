#pragma once
// The mount window's arithmetic, apart from its controls: the forbidden azimuth zone, the beam
// width and its label, the rounding of stored limits and the station's default site.
#include <QLocale>
#include <QString>

namespace mount {

// The station's default site: the Dwingeloo radio telescope in the Netherlands (the 25 m dish on
// the heath near Dwingeloo, Drenthe).
inline constexpr float kDefaultLatitude = 52.8124f;
inline constexpr float kDefaultLongitude = 6.3964f;
inline const QString kDefaultGridSquare = QStringLiteral("JO32et");

// The zone's edges from its centre and width: AzStart = centre + width div 2 is the upper edge,
// AzStop = centre - width div 2 the lower one (division truncating toward zero). A zone across
// north keeps its edges unfolded (above 360 or below 0).
struct TZoneEdges {
  int Start = 0;
  int Stop = 0;
};
TZoneEdges ZoneEdges(int centre, int width);

// Whether an azimuth lies in the zone of `centre` and `width`, both edges included, measured
// around the circle: a zone across north holds the azimuths on both sides of it. `Dif` is the
// azimuth's offset from the centre the short way round (negative below the centre, zero or
// positive at or above it): the side from which a target leaves the zone. A zone of negative
// width holds nothing.
bool InZone(int centre, int width, int testValue, int& Dif);

// The widest zone: one that leaves at least one azimuth outside it, where a target in the zone can
// be moved to (a zone of the whole circle would move it from edge to edge for ever).
inline constexpr int kMaxZoneWidth = 359;

// Stored values brought into their ranges before they are used.
// The zone centre 0..360: an azimuth outside goes round the circle (400 is 40, -20 is 340).
int ZoneCentreInRange(int centre);
// The zone width 0..kMaxZoneWidth.
int ZoneWidthInRange(int width);
// An elevation limit 0..90.
int ElevationLimitInRange(int limit);
// The site: latitude -90..90, longitude -180..180 round the circle; a value that is not a
// number takes the default site's.
float LatitudeInRange(double latitude);
float LongitudeInRange(double longitude);

// The signed difference a - b of two azimuths the short way round, in [-180, 180).
double AzimuthDifference(double a, double b);

// Half-power beam width in degrees of a dish of `dishMetres` at `freqMHz`: wavelength over
// diameter, in single precision as the window keeps it. NaN when the numbers give no beam (a dish
// of zero or less, a frequency of zero or less, or a result that is not finite).
float BeamWidth(double freqMHz, double dishMetres);
bool BeamKnown(float hpbw);
// "HPBW: " + the width with 2 significant digits + " deg.", or the text for an unknown width.
QString BeamWidthLabel(float hpbw, const QLocale& locale = QLocale());

// A number in general format with `digits` significant digits: fixed notation while the integer
// part has no more than `digits` digits and the magnitude is at least 0.00001, otherwise
// scientific ("1.2E2"); the locale's decimal separator.
QString FormatGeneralDigits(double value, int digits, const QLocale& locale = QLocale());

// The nearest whole number, halves to the even one (9.5 -> 10, 8.5 -> 8).
int RoundHalfEven(double value);

}  // namespace mount
