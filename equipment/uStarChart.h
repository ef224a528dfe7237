#pragma once
// The sky map's clean chart, drawn from real data: the stars of the Bright Star Catalogue and the
// constellation figures as the catalogue package ships them in text files, the Milky Way as the
// band of galactic latitude within 10 degrees of the galactic equator, a grid every 2 h of right
// ascension and every 30 degrees of declination, and the celestial equator dashed. The projection
// is the sky map's (uSkyMapGeometry.h).
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

namespace skymap {

// One star of the catalogue: declination (degrees), right ascension (hours), visual magnitude
// and the constellation of its catalogue name ("UMi"), empty when it has none.
struct TCatalogueStar {
  float DEC = 0;
  float RA = 0;
  float Mag = 0;
  QString Constellation;
};

// One line of a constellation figure, from (DEC1, RA1) to (DEC2, RA2), and the constellation it
// belongs to (an IAU abbreviation, empty when the file does not tell).
struct TFigureSegment {
  float DEC1 = 0, RA1 = 0, DEC2 = 0, RA2 = 0;
  QString Constellation;
};

// The catalogue file: lines of declination, right ascension and magnitude, then the quoted name;
// '#' starts a comment line. Lines that do not hold three numbers in range are skipped. False when
// the file cannot be read.
bool ReadBrightStars(const QString& path, QVector<TCatalogueStar>& stars);
// The figures file: lines of two points (declination in degrees, right ascension in hours),
// then '#' and the names of the two stars, which carry the constellation's abbreviation. A
// segment whose names carry none takes the constellation of the catalogue star at its first end.
bool ReadConstellationFigures(const QString& path, const QVector<TCatalogueStar>& stars,
                              QVector<TFigureSegment>& segments);
// The same from the files' bytes.
QVector<TCatalogueStar> BrightStarsFromText(const QByteArray& text);
QVector<TFigureSegment> ConstellationFiguresFromText(const QByteArray& text,
                                                     const QVector<TCatalogueStar>& stars);

// Whether a text is one of the 88 constellation abbreviations ("UMa", "CVn").
bool IsConstellationAbbreviation(const QString& text);

// The file names inside the chart data folder.
inline const QString kStarsFile = QStringLiteral("stars/BSC");
inline const QString kFiguresFile = QStringLiteral("arcs/constellations");

struct TChartData {
  QVector<TCatalogueStar> Stars;
  QVector<TFigureSegment> Segments;
  // The files that could not be read, as full paths.
  QStringList Missing;
};
TChartData LoadChartData(const QString& folder);

// Galactic latitude (degrees) of an equatorial position, from the galactic pole of 1958
// (RA 12 h 51.4 m, Dec +27.13 degrees).
double GalacticLatitude(double raHours, double decDeg);
// Radius in pixels of a star's dot: brighter stars (smaller magnitudes) get bigger dots.
double StarDotRadius(float mag);

// The chart's colours. None of them is pure white: what the sky map draws over the chart is.
inline const QColor kSkyColor(0x0B, 0x12, 0x2B);
inline const QColor kStarColor(0xE6, 0xEA, 0xF5);
inline const QColor kMilkyWayColor(0x3C, 0x4A, 0x74);

// A label with the position it was drawn at (the figure's centre), for checking the layout.
struct TChartLabel {
  QString Text;
  float RA = 0, DEC = 0;
};
// The label positions: one per figure of a constellation (a constellation drawn in parts, like
// Serpens, gets one label per larger part), at the figure's centre.
QVector<TChartLabel> ConstellationLabels(const QVector<TFigureSegment>& segments);

// Draws the clean chart of the given size (RGB32).
QImage DrawCleanChart(const TChartData& data, int width, int height);

}  // namespace skymap
