/*
 * Reads the bright star catalogue and the constellation figures from text into star and segment
 * lists, then paints them onto an RGB32 image in the sky map's projection. Parsing trims each
 * line, skips comment lines and takes the leading numbers only after checking their ranges. A
 * segment with no abbreviation in its comment borrows one from the catalogue star at its first
 * end, so the stars must be loaded before the figures. Drawing goes in layers: sky fill, Milky Way
 * pixels, grid and figures, faint star pixels, then bright dots and labels, each layer covering
 * the ones before it.
 */
#include "equipment/uStarChart.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "equipment/uSkyMapGeometry.h"

namespace skymap {

namespace {

// Degrees to radians; divide by it to go back.
constexpr double kRad = std::numbers::pi / 180;

// The galactic north pole of 1958 in equatorial coordinates.
constexpr double kPoleRADeg = (12 + 51.4 / 60) * 15;
constexpr double kPoleDECDeg = 27.13;
constexpr double kMilkyWayHalfWidth = 10;  // degrees of galactic latitude

// Built once, on the first call, as a function-local static; the lookup is case-sensitive, so
// "uma" does not match.
const QSet<QString>& Abbreviations() {
  static const QSet<QString> set = [] {
    const char* const names[] = {
        "And", "Ant", "Aps", "Aql", "Aqr", "Ara", "Ari", "Aur", "Boo", "Cae", "Cam", "Cap",
        "Car", "Cas", "Cen", "Cep", "Cet", "Cha", "Cir", "CMa", "CMi", "Cnc", "Col", "Com",
        "CrA", "CrB", "Crt", "Cru", "Crv", "CVn", "Cyg", "Del", "Dor", "Dra", "Equ", "Eri",
        "For", "Gem", "Gru", "Her", "Hor", "Hya", "Hyi", "Ind", "Lac", "Leo", "Lep", "Lib",
        "LMi", "Lup", "Lyn", "Lyr", "Men", "Mic", "Mon", "Mus", "Nor", "Oct", "Oph", "Ori",
        "Pav", "Peg", "Per", "Phe", "Pic", "PsA", "Psc", "Pup", "Pyx", "Ret", "Scl", "Sco",
        "Sct", "Ser", "Sex", "Sge", "Sgr", "Tau", "Tel", "TrA", "Tri", "Tuc", "UMa", "UMi",
        "Vel", "Vir", "Vol", "Vul"};
    QSet<QString> s;
    for (const char* n : names) s.insert(QString::fromLatin1(n));
    return s;
  }();
  return set;
}

// Only a failed open reports false; an empty file gives empty bytes and so an empty list rather
// than a missing-file entry.
bool ReadWhole(const QString& path, QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  bytes = f.readAll();
  return true;
}

// The first `n` whitespace-separated numbers of `text`; false when there are fewer or one of
// them is not a finite number.
bool LeadingNumbers(const QByteArray& text, int n, double* out) {
  // simplified() collapses whitespace runs to single spaces, so each part is one token; parts
  // beyond `n`, such as a fourth column, are ignored.
  const QList<QByteArray> parts = text.simplified().split(' ');
  if (parts.size() < n) return false;
  for (int i = 0; i < n; ++i) {
    bool ok = false;
    out[i] = parts[i].toDouble(&ok);
    if (!ok || !std::isfinite(out[i])) return false;
  }
  return true;
}

// Declination comes first; both bounds are inclusive, so RA 24 passes alongside RA 0.
bool ValidPosition(double dec, double ra) { return std::fabs(dec) <= 90 && ra >= 0 && ra <= 24; }

// Angular distance in degrees, good enough to find the star at a figure's end.
double Distance(double dec1, double ra1, double dec2, double ra2) {
  // remainder folds the RA gap into [-180, 180] degrees, and the cosine shrinks it towards the
  // poles: RA 23.9 h against 0.1 h gives 357 to -3 degrees, which at declination 60 becomes -1.5,
  // so with equal declinations the distance is 1.5.
  const double dRA = std::remainder((ra1 - ra2) * 15, 360.0) * std::cos((dec1 + dec2) / 2 * kRad);
  return std::hypot(dec1 - dec2, dRA);
}

QString ConstellationOfStarAt(const QVector<TCatalogueStar>& stars, double dec, double ra) {
  const TCatalogueStar* best = nullptr;
  // Only constellation-tagged stars within a quarter degree qualify; since the distance is never
  // below the declination gap, a larger gap skips the full computation; on a tie the earlier star
  // stays.
  double bestDistance = 0.25;  // degrees: the figures' points are the catalogue's stars
  for (const TCatalogueStar& s : stars) {
    if (s.Constellation.isEmpty() || std::fabs(s.DEC - dec) > bestDistance) continue;
    const double d = Distance(s.DEC, s.RA, dec, ra);
    if (d < bestDistance) {
      best = &s;
      bestDistance = d;
    }
  }
  return best ? best->Constellation : QString();
}

// Chart position of a sky position, continuous (the pixel arithmetic without truncation).
QPointF ChartPoint(double raHours, double decDeg, const TChartScale& s) {
  // Height / 2 is integer division (485 gives 242), as in DECToPix; RA 24 lands on x 0 and RA 0 on
  // x Width.
  return {s.Width - raHours * s.RAPixPerHour, s.Height / 2 - decDeg * s.DECPixPerDeg};
}

QRgb Blend(QRgb under, const QColor& over, double alpha) {
  // Linear blend rounded to the nearest level: alpha 0 keeps `under`, alpha 1 gives `over`.
  auto mix = [alpha](int a, int b) { return int(std::lround(a + (b - a) * alpha)); };
  return qRgb(mix(qRed(under), over.red()), mix(qGreen(under), over.green()),
              mix(qBlue(under), over.blue()));
}

// Writes straight into the pixels, so it must run before any painter draws the layers meant to lie
// above it.
void DrawMilkyWay(QImage& img, const TChartScale& s) {
  const double sinPole = std::sin(kPoleDECDeg * kRad), cosPole = std::cos(kPoleDECDeg * kRad);
  const double edge = std::sin(kMilkyWayHalfWidth * kRad);
  // sin b = sin d sin dG + cos d cos dG cos(a - aG): one factor per row, one per column.
  QVector<double> cosColumn(s.Width);
  for (int x = 0; x < s.Width; ++x) {
    // Column x is sampled at its pixel centre, x + 0.5, turned back into degrees of right
    // ascension.
    const double raDeg = (s.Width - x - 0.5) / s.RAPixPerHour * 15;
    cosColumn[x] = std::cos((raDeg - kPoleRADeg) * kRad);
  }
  for (int y = 0; y < s.Height; ++y) {
    const double dec = (s.Height / 2 - y - 0.5) * s.DECDegPerPix;
    const double a = std::sin(dec * kRad) * sinPole, b = std::cos(dec * kRad) * cosPole;
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < s.Width; ++x) {
      const double sinB = a + b * cosColumn[x];
      if (std::fabs(sinB) >= edge) continue;
      // t falls from 1 on the galactic equator to 0 at the band's edge; the 0.7 power lifts the
      // middle, so latitude 5 gives t 0.5 and alpha about 0.62.
      const double t = 1 - std::fabs(std::asin(sinB)) / (kMilkyWayHalfWidth * kRad);
      line[x] = Blend(line[x], kMilkyWayColor, std::pow(t, 0.7));
    }
  }
}

void DrawGrid(QPainter& p, const TChartScale& s) {
  const QColor grid(0x2E, 0x4A, 0x78), text(0x7F, 0x9C, 0xC8);
  // Without antialiasing the 1-pixel lines fall on whole pixels instead of smearing across two.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(grid, 1));
  // Only 2 h to 22 h: the 0 h and 24 h lines would lie on the chart's edges.
  for (int h = 2; h < 24; h += 2) {
    const int x = RAToPix(h, s);
    p.drawLine(x, 0, x, s.Height - 1);
  }
  // Rows at -60, -30, +30 and +60; the equator is drawn separately, dashed.
  for (int d = -60; d <= 60; d += 30) {
    if (d == 0) continue;
    const int y = DECToPix(d, s);
    p.drawLine(0, y, s.Width - 1, y);
  }
  QPen equator(QColor(0x5A, 0x86, 0xC0), 1, Qt::DashLine);
  p.setPen(equator);
  p.drawLine(0, DECToPix(0, s), s.Width - 1, DECToPix(0, s));

  QFont f = p.font();
  f.setPointSizeF(6.5);
  p.setFont(f);
  p.setPen(text);
  const QFontMetrics fm(f);
  // Each label ends 2 pixels left of its line along the bottom edge; 0h sits at x = Width, just
  // inside the right edge.
  for (int h = 0; h < 24; h += 2) {
    const QString label = QString::number(h) + 'h';
    const int x = RAToPix(h, s);
    p.drawText(x - fm.horizontalAdvance(label) - 2, s.Height - fm.descent() - 2, label);
  }
  for (int d = -60; d <= 60; d += 30) {
    // Unlike the grid loop this one keeps 0, so "0°" labels the dashed equator.
    const QString label = (d > 0 ? "+" : "") + QString::number(d) + QChar(0x00B0);
    p.drawText(3, DECToPix(d, s) - fm.descent() - 1, label);
  }
}

void DrawFigures(QPainter& p, const QVector<TFigureSegment>& segments, const TChartScale& s) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(0x3E, 0x7E, 0x62), 1));
  for (const TFigureSegment& seg : segments) {
    const QPointF a = ChartPoint(seg.RA1, seg.DEC1, s);
    QPointF b = ChartPoint(seg.RA2, seg.DEC2, s);
    // Ends up to 12 h apart are joined directly; a wider gap means the shorter arc crosses the
    // seam.
    if (std::fabs(seg.RA1 - seg.RA2) <= 12) {
      p.drawLine(a, b);
      continue;
    }
    // The short way between the ends crosses the 0 h seam: draw it on both sides of the chart.
    const double shift = seg.RA1 > seg.RA2 ? -s.Width : s.Width;
    b += QPointF(shift, 0);
    p.drawLine(a, b);
    p.drawLine(a - QPointF(shift, 0), b - QPointF(shift, 0));
  }
}

// Faint stars: one pixel each, as bright as the star.
void DrawFaintStars(QImage& img, const QVector<TCatalogueStar>& stars, const TChartScale& s) {
  for (const TCatalogueStar& star : stars) {
    const double r = StarDotRadius(star.Mag);
    // Dots under 0.9 pixels, that is magnitudes above 4.8, are drawn here; DrawBrightStars takes
    // the rest, so each star is drawn once.
    if (r >= 0.9) continue;
    const QPointF c = ChartPoint(star.RA, star.DEC, s);
    const int x = int(std::floor(c.x())), y = int(std::floor(c.y()));
    // Positions off the image are skipped; RA 0 maps to x = Width exactly and is skipped too.
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    // Radii run from 0.5, the clamp floor, to under 0.9, so alpha runs from 0.35 to just under 1.
    line[x] = Blend(line[x], kStarColor, 0.35 + 0.65 * (r - 0.5) / 0.4);
  }
}

void DrawBrightStars(QPainter& p, const QVector<TCatalogueStar>& stars, const TChartScale& s) {
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  p.setBrush(kStarColor);
  for (const TCatalogueStar& star : stars) {
    const double r = StarDotRadius(star.Mag);
    if (r >= 0.9) p.drawEllipse(ChartPoint(star.RA, star.DEC, s), r, r);
  }
}

void DrawLabels(QPainter& p, const QVector<TFigureSegment>& segments, const TChartScale& s) {
  QFont f = p.font();
  f.setPointSizeF(6.5);
  p.setFont(f);
  p.setPen(QColor(0x74, 0xB4, 0x94));
  const QFontMetrics fm(f);
  for (const TChartLabel& l : ConstellationLabels(segments)) {
    const QPointF c = ChartPoint(l.RA, l.DEC, s);
    const int w = fm.horizontalAdvance(l.Text);
    // The label is centred on the figure and set ascent + 3 below it, then held inside the chart
    // on both axes.
    p.drawText(QPointF(qBound(1.0, c.x() - w / 2.0, double(s.Width - w - 1)),
                       qBound(double(fm.ascent()), c.y() + fm.ascent() + 3, double(s.Height - 2))),
               l.Text);
  }
}

}  // namespace

bool IsConstellationAbbreviation(const QString& text) { return Abbreviations().contains(text); }

// `stars` is left unchanged when the file cannot be opened.
bool ReadBrightStars(const QString& path, QVector<TCatalogueStar>& stars) {
  QByteArray text;
  if (!ReadWhole(path, text)) return false;
  stars = BrightStarsFromText(text);
  return true;
}

QVector<TCatalogueStar> BrightStarsFromText(const QByteArray& text) {
  // Lines ending in "\r\n" lose the '\r' to trimmed() below.
  const QList<QByteArray> lines = text.split('\n');
  QVector<TCatalogueStar> stars;
  stars.reserve(lines.size());
  for (const QByteArray& raw : lines) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // Numbers are read only before the first quote, so digits inside a star's name are never taken
    // as values.
    const qsizetype quote = line.indexOf('"');
    double v[3];
    if (!LeadingNumbers(quote < 0 ? line : line.left(quote), 3, v)) continue;
    // Besides the position check, a magnitude beyond ±30 drops the line.
    if (!ValidPosition(v[0], v[1]) || std::fabs(v[2]) > 30) continue;
    TCatalogueStar s;
    s.DEC = float(v[0]);
    s.RA = float(v[1]);
    s.Mag = float(v[2]);
    if (quote >= 0) {
      const qsizetype close = line.indexOf('"', quote + 1);
      // A name with no closing quote runs to the end of the line.
      const QString name = QString::fromLatin1(line.mid(quote + 1, close < 0 ? -1 : close - quote - 1));
      // The abbreviation is the name's last three characters, so "alpha UMi" gives "UMi"; anything
      // else leaves Constellation empty.
      const QString abbrev = name.right(3).trimmed();
      if (IsConstellationAbbreviation(abbrev)) s.Constellation = abbrev;
    }
    stars << s;
  }
  return stars;
}

bool ReadConstellationFigures(const QString& path, const QVector<TCatalogueStar>& stars,
                              QVector<TFigureSegment>& segments) {
  QByteArray text;
  if (!ReadWhole(path, text)) return false;
  segments = ConstellationFiguresFromText(text, stars);
  return true;
}

QVector<TFigureSegment> ConstellationFiguresFromText(const QByteArray& text,
                                                     const QVector<TCatalogueStar>& stars) {
  QVector<TFigureSegment> segments;
  // Compiled once; tokens split on whitespace and commas, so "Ori,Tau" gives two tokens.
  static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
  for (const QByteArray& raw : text.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const qsizetype hash = line.indexOf('#');
    double v[4];
    if (!LeadingNumbers(hash < 0 ? line : line.left(hash), 4, v)) continue;
    if (!ValidPosition(v[0], v[1]) || !ValidPosition(v[2], v[3])) continue;
    TFigureSegment seg;
    seg.DEC1 = float(v[0]);
    seg.RA1 = float(v[1]);
    seg.DEC2 = float(v[2]);
    seg.RA2 = float(v[3]);
    if (hash >= 0) {
      const QString comment = QString::fromLatin1(line.mid(hash + 1));
      // The first token that is an abbreviation wins; later ones are ignored.
      for (const QString& token : comment.split(separators, Qt::SkipEmptyParts)) {
        if (IsConstellationAbbreviation(token)) {
          seg.Constellation = token;
          break;
        }
      }
    }
    // This fallback needs `stars` already loaded; with an empty list the segment stays without a
    // constellation and gets no label.
    if (seg.Constellation.isEmpty()) seg.Constellation = ConstellationOfStarAt(stars, seg.DEC1, seg.RA1);
    segments << seg;
  }
  return segments;
}

TChartData LoadChartData(const QString& folder) {
  TChartData data;
  const QString starsPath = QDir(folder).filePath(kStarsFile);
  const QString figuresPath = QDir(folder).filePath(kFiguresFile);
  if (!ReadBrightStars(starsPath, data.Stars)) data.Missing << starsPath;
  // data.Stars is filled by the line above, so the figures' fallback sees the stars just read.
  if (!ReadConstellationFigures(figuresPath, data.Stars, data.Segments)) data.Missing << figuresPath;
  return data;
}

double GalacticLatitude(double raHours, double decDeg) {
  const double sinB = std::sin(decDeg * kRad) * std::sin(kPoleDECDeg * kRad) +
                      std::cos(decDeg * kRad) * std::cos(kPoleDECDeg * kRad) *
                          std::cos((raHours * 15 - kPoleRADeg) * kRad);
  // The clamp keeps rounding just past ±1 from making asin return NaN.
  return std::asin(std::clamp(sinB, -1.0, 1.0)) / kRad;
}

// Magnitude 0 gives 3.06 pixels, magnitude 4.8 gives 0.9, and magnitude 6 (0.36) and -1.5 (3.735)
// are clamped to 0.5 and 3.6.
double StarDotRadius(float mag) { return std::clamp(0.45 * (6.8 - mag), 0.5, 3.6); }

QVector<TChartLabel> ConstellationLabels(const QVector<TFigureSegment>& segments) {
  // The figures of one constellation: its segments joined where they share an end.
  QHash<QString, QVector<int>> byName;
  // Constellations keep the order of their first segment, so labels come out in file order.
  QStringList order;
  for (int i = 0; i < segments.size(); ++i) {
    const QString& c = segments[i].Constellation;
    if (c.isEmpty()) continue;
    if (!byName.contains(c)) order << c;
    byName[c] << i;
  }
  auto key = [](float dec, float ra) {
    // Ends match after rounding declination to 0.01 degrees and right ascension to 0.001 h, so
    // tiny float differences still join.
    return QString::number(std::lround(dec * 100)) + ':' + QString::number(std::lround(ra * 1000));
  };
  QVector<TChartLabel> labels;
  for (const QString& name : order) {
    const QVector<int>& idx = byName[name];
    QVector<int> parent(idx.size());
    for (int i = 0; i < idx.size(); ++i) parent[i] = i;
    // A loop, not a recursion: a figures file can chain its segments deeper than the stack.
    auto root = [&](int i) {
      while (parent[i] != i) i = parent[i] = parent[parent[i]];
      return i;
    };
    QHash<QString, int> endOwner;
    for (int i = 0; i < idx.size(); ++i) {
      const TFigureSegment& s = segments[idx[i]];
      for (const QString& k : {key(s.DEC1, s.RA1), key(s.DEC2, s.RA2)}) {
        if (endOwner.contains(k)) {
          // A shared end joins the two segments' groups; the first segment to reach an end is
          // recorded as its owner.
          parent[root(i)] = root(endOwner[k]);
        } else {
          endOwner[k] = i;
        }
      }
    }
    QMap<int, QVector<int>> parts;  // ordered, so the labels come out the same every time
    for (int i = 0; i < idx.size(); ++i) parts[root(i)] << idx[i];
    qsizetype largest = 0;
    for (const QVector<int>& part : parts) largest = std::max(largest, part.size());
    // The main figure always; a separate part only when it is a figure of its own.
    bool mainDone = false;
    for (const QVector<int>& part : parts) {
      const bool isMain = part.size() == largest && !mainDone;
      // Among the largest parts only the first, by smallest root index, counts as main; any other
      // part needs at least 3 segments to get a label.
      if (!isMain && part.size() < 3) continue;
      mainDone = mainDone || isMain;
      double sx = 0, sy = 0, dec = 0;
      for (int i : part) {
        const TFigureSegment& s = segments[i];
        for (const auto& [d, r] : {std::pair{s.DEC1, s.RA1}, std::pair{s.DEC2, s.RA2}}) {
          // Right ascensions are averaged as unit vectors on the circle: 23.5 h and 0.5 h sum to
          // angle 0, giving 0 h, where a plain mean would give 12 h.
          sx += std::cos(r * 15 * kRad);
          sy += std::sin(r * 15 * kRad);
          dec += d;
        }
      }
      double ra = std::atan2(sy, sx) / kRad / 15;
      if (ra < 0) ra += 24;
      // Declination is the plain mean over both ends of every segment, so a shared end counts once
      // for each segment that has it.
      labels << TChartLabel{name, float(ra), float(dec / (2 * part.size()))};
    }
  }
  return labels;
}

// The layers are drawn in a fixed order and each painter scope closes before pixels are written
// directly, so every layer lies above the ones before it.
QImage DrawCleanChart(const TChartData& data, int width, int height) {
  const TChartScale s = ScaleFor(width, height);
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(kSkyColor);
  DrawMilkyWay(img, s);
  {
    QPainter p(&img);
    DrawGrid(p, s);
    DrawFigures(p, data.Segments, s);
  }
  DrawFaintStars(img, data.Stars, s);
  {
    QPainter p(&img);
    DrawBrightStars(p, data.Stars, s);
    DrawLabels(p, data.Segments, s);
  }
  return img;
}

}  // namespace skymap
