// Fuzz target for the sky map's chart files, as they come from the chart data folder: any bytes
// for the star catalogue, then a NUL byte and any bytes for the constellation figures. Checks
// that what is read lies on the sky, that the labels stand on it too, and draws the chart (small)
// from it, where a position off the picture would write outside the image.
#include <QGuiApplication>
#include <QSet>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "equipment/uStarChart.h"

using namespace skymap;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool OnSky(double dec, double ra) {
  return std::isfinite(dec) && std::isfinite(ra) && std::fabs(dec) <= 90 && ra >= 0 && ra <= 24;
}

bool NoneOrAbbreviation(const QString& c) { return c.isEmpty() || IsConstellationAbbreviation(c); }

// Fonts and painting need the application; the offscreen platform needs no display.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "fuzz_star_chart";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
}

}  // namespace

// Fontconfig, which the chart's texts load their font through, keeps a buffer it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnsureApplication();
  const QByteArray in = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
  const qsizetype nul = in.indexOf('\0');
  TChartData chart;
  chart.Stars = BrightStarsFromText(nul < 0 ? in : in.left(nul));
  chart.Segments = ConstellationFiguresFromText(nul < 0 ? QByteArray() : in.mid(nul + 1), chart.Stars);

  for (const TCatalogueStar& s : chart.Stars) {
    check(OnSky(s.DEC, s.RA));
    check(std::isfinite(s.Mag) && std::fabs(s.Mag) <= 30);
    check(NoneOrAbbreviation(s.Constellation));
  }
  QSet<QString> named;
  for (const TFigureSegment& g : chart.Segments) {
    check(OnSky(g.DEC1, g.RA1) && OnSky(g.DEC2, g.RA2));
    check(NoneOrAbbreviation(g.Constellation));
    if (!g.Constellation.isEmpty()) named.insert(g.Constellation);
  }
  // One label at least for every constellation drawn, none for one that is not, each on the sky.
  QSet<QString> labelled;
  for (const TChartLabel& l : ConstellationLabels(chart.Segments)) {
    check(named.contains(l.Text));
    check(OnSky(l.DEC, l.RA));
    labelled.insert(l.Text);
  }
  check(labelled == named);

  const QImage img = DrawCleanChart(chart, 188, 97);
  check(img.width() == 188 && img.height() == 97);
  return 0;
}
