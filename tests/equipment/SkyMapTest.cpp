// The sky map: its pixel arithmetic, the star chart it draws from the catalogue files, the
// tracking and lock step, the mouse and the finders, and the snapshot a real image reader opens.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtEndian>
#include <cmath>

#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "equipment/uSkyMapGeometry.h"
#include "equipment/uStarChart.h"
#include "model/uTime.h"
#include "platform/Controls.h"
#include "platform/Paths.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TextFit.h"
#include "ui_uMount.h"

using namespace zoki;
using namespace zoki::test;
using namespace skymap;

namespace {

const QRgb kWhite = qRgb(0xFF, 0xFF, 0xFF);
const QRgb kYellowRgb = qRgb(0xFF, 0xFF, 0);

// ---- Pixel arithmetic

TEST(SkyMapCoordinates, ChartEdgesAndCentre) {
  const struct {
    double ra;
    int x;
  } ras[] = {{0, 942}, {12, 471}, {24, 0}, {6, 707}, {23.99, 1}};
  for (const auto& c : ras) EXPECT_EQ(RAToPix(c.ra), c.x) << c.ra;
  const struct {
    double dec;
    int y;
  } decs[] = {{0, 242}, {90, 0}, {-90, 484}, {45, 120}, {-45, 363}};
  for (const auto& c : decs) EXPECT_EQ(DECToPix(c.dec), c.y) << c.dec;

  float ra = 0, dec = 0;
  PicCoorToRealCoor(471, 242, ra, dec);
  EXPECT_FLOAT_EQ(ra, 12);
  EXPECT_NEAR(dec, 0.1856, 1e-4);  // the chart's centre lies half a pixel off the equator
  PicCoorToRealCoor(0, 0, ra, dec);
  EXPECT_FLOAT_EQ(ra, 24);
  EXPECT_FLOAT_EQ(dec, 90);
  // Not a number, or far off: an int far off the chart, never undefined.
  EXPECT_GT(std::abs(RAToPix(std::nan(""))), 100000);
  EXPECT_GT(std::abs(DECToPix(std::nan(""))), 100000);
  EXPECT_GT(DECToPix(-1e300), 100000);
}

TEST(SkyMapCoordinates, PixelsComeBackWithinOnePixel) {
  int worst = 0;
  for (int px = 0; px < kChartWidth; ++px) {
    for (int py = 0; py < kChartHeight; py += 3) {
      float ra = 0, dec = 0;
      PicCoorToRealCoor(px, py, ra, dec);
      worst = std::max({worst, std::abs(RAToPix(ra) - px), std::abs(DECToPix(dec) - py)});
    }
  }
  EXPECT_LE(worst, 1);
}

TEST(SkyMapCoordinates, StrokesAcrossTheSeamAreMoves) {
  EXPECT_FALSE(StrokeJumps(0, 100));
  EXPECT_TRUE(StrokeJumps(0, 101));
  EXPECT_TRUE(StrokeJumps(101, 0));
  EXPECT_FALSE(StrokeJumps(941, 841));
  const struct {
    QVector<QPoint> points;
    QVector<QLine> lines;
  } cases[] = {
      {{}, {}},
      {{{5, 5}}, {}},
      {{{5, 5}, {105, 9}}, {QLine(5, 5, 105, 9)}},
      {{{5, 5}, {106, 9}}, {}},
      // A curve crossing the seam: the jump is left out, the rest is joined.
      {{{930, 10}, {940, 12}, {3, 14}, {12, 16}}, {QLine(930, 10, 940, 12), QLine(3, 14, 12, 16)}},
  };
  for (const auto& c : cases) EXPECT_EQ(PolylineStrokes(c.points), c.lines);
}

TEST(SkyMapCoordinates, BeamAcrossTheSeamIsDrawnOnBothSides) {
  EXPECT_EQ(BeamEllipseRects(400, 420, 100, 80), QVector<QRect>{QRect(QPoint(400, 80), QPoint(420, 100))});
  // Side points exactly half the chart apart: still the short way between them, one ellipse.
  EXPECT_EQ(BeamEllipseRects(0, 471, 100, 80), QVector<QRect>{QRect(QPoint(0, 80), QPoint(471, 100))});
  EXPECT_EQ(BeamEllipseRects(472, 1, 100, 80).size(), 1);
  EXPECT_EQ(BeamEllipseRects(0, 472, 100, 80).size(), 2);
  const QVector<QRect> split = BeamEllipseRects(938, 4, 90, 110);
  ASSERT_EQ(split.size(), 2);
  EXPECT_EQ(split[0], QRect(QPoint(938, 90), QPoint(946, 110)));
  EXPECT_EQ(split[1], QRect(QPoint(-4, 90), QPoint(4, 110)));
}

TEST(SkyMapTracking, AxisLockIsStrictAndWrapsAtNorth) {
  const double half = 3.7801 / 2;
  const struct {
    double antenna, star, half;
    bool azimuth, locked;
  } cases[] = {
      {100, 100 + half * 0.999, half, true, true},
      {100, 100 + half, half, true, false},
      {100, 102, 2, true, false},  // exactly half a beam apart: not locked
      {102, 100, 2, false, false},
      {100, 101.999, 2, false, true},
      {100, 100 - half * 0.999, half, false, true},
      {40, 40 + half, half, false, false},
      {0.5, 359.5, half, true, true},  // 1 degree apart across north
      {359.5, 0.5, half, true, true},
      {0.5, 359.5, half, false, false},  // elevations do not wrap
      {180, 180, 0, true, false},        // a beam of no width never locks
      {180, 180, std::nan(""), true, false},
      {180, 180, HUGE_VAL, true, false},  // the beam of a dish of no size
      {180, 180, -1, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AxisLocked(c.antenna, c.star, c.half, c.azimuth), c.locked)
        << c.antenna << " " << c.star << " " << c.half << " " << c.azimuth;
  }
}

TEST(SkyMapTracking, SearchEdgesWalkOutsideTheZone) {
  EXPECT_EQ(SearchEdgeSteps(185, 175), 350);
  EXPECT_EQ(SearchEdgeSteps(182, 180), 358);
  EXPECT_EQ(SearchEdgeSteps(180, 180), 360);
  EXPECT_EQ(SearchEdgeSteps(175, 185), 360);
  EXPECT_EQ(SearchEdgeSteps(363, 353), 350);
  EXPECT_EQ(SearchEdgeSteps(540, 180), 0);
}

TEST(SkyMapReadouts, TwoDecimalsInSixCharacters) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{0, "  0.00"},         {1.5, "  1.50"},        {-3.25, " -3.25"},
               {359.994, "359.99"},    {0.01, "  0.01"},       {999999.99, "999999.99"},
               {0.001, "1.00E-03"},    {-0.004, "-4.00E-03"},  {12345678, "1.23E+07"}};
  for (const auto& c : cases) EXPECT_EQ(ReadoutNumber(c.v, QLocale::c()), c.text) << c.v;
  EXPECT_EQ(ReadoutNumber(1.5, QLocale(QLocale::German)), "  1,50");
}

TEST(SkyMapLagrange, DatesAreASixthOfAYearEitherSide) {
  const QDateTime now(QDate(2026, 6, 21), QTime(12, 0), QTimeZone::utc());
  const TTimeSet l4 = L4Date(now), l5 = L5Date(now);
  const QDateTime back = now.addSecs(-5259691), ahead = now.addSecs(5259691);
  EXPECT_EQ(QDate(l4.yr, l4.mo, l4.dy), back.date());
  EXPECT_EQ(QTime(l4.hr, l4.mi, l4.se), back.time());
  EXPECT_EQ(QDate(l5.yr, l5.mo, l5.dy), ahead.date());
  EXPECT_EQ(l5.hu, 0);
  EXPECT_EQ(QDate(l4.yr, l4.mo, l4.dy), QDate(2026, 4, 21));
  EXPECT_EQ(QDate(l5.yr, l5.mo, l5.dy), QDate(2026, 8, 21));
}

// ---- The catalogue files

TEST(StarChart, ReadsTheRealCatalogueAndFigures) {
  const TChartData data = LoadChartData(ChartDataDir());
  ASSERT_TRUE(data.Missing.isEmpty()) << data.Missing.join(", ").toStdString();
  EXPECT_GT(data.Stars.size(), 9000);
  const auto polaris = std::find_if(data.Stars.begin(), data.Stars.end(),
                                    [](const TCatalogueStar& s) { return s.DEC > 89 && s.Constellation == "UMi"; });
  ASSERT_NE(polaris, data.Stars.end());
  EXPECT_NEAR(polaris->RA, 2.53, 0.01);
  EXPECT_NEAR(polaris->Mag, 2.02, 0.01);

  EXPECT_GT(data.Segments.size(), 700);
  for (const TFigureSegment& s : data.Segments) EXPECT_TRUE(IsConstellationAbbreviation(s.Constellation));
  QStringList labels;
  for (const TChartLabel& l : ConstellationLabels(data.Segments)) labels << l.Text;
  EXPECT_EQ(labels.count("UMa"), 1);
  EXPECT_EQ(labels.count("Ser"), 2);  // head and tail, either side of Ophiuchus
  EXPECT_EQ(labels.count("CMi"), 1);  // its figure's names carry no abbreviation: the catalogue tells
  EXPECT_GE(labels.size(), 85);
  // Andromeda's figure crosses 0 h: its label stays by it, not at 12 h.
  for (const TChartLabel& l : ConstellationLabels(data.Segments)) {
    if (l.Text == "And") {
      EXPECT_TRUE(l.RA < 3 || l.RA > 23) << l.RA;
    }
  }
}

TEST(StarChart, SkipsLinesThatAreNotData) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("stars"));
  QDir().mkpath(dir.filePath("arcs"));
  QFile stars(dir.filePath(kStarsFile));
  ASSERT_TRUE(stars.open(QIODevice::WriteOnly));
  stars.write("# comment\n\n"
              " 10.0000  5.0000  1.00 \"  1Alp Ori\"\n"
              "garbage line\n"
              " 95.0000  5.0000  1.00 \"  1Bad Ori\"\n"  // beyond the pole
              " 10.0000 25.0000  1.00\n"                  // beyond 24 h
              " 10.0000\n"
              "-20.5000 13.2500  4.50\n");
  stars.close();
  QFile figures(dir.filePath(kFiguresFile));
  ASSERT_TRUE(figures.open(QIODevice::WriteOnly));
  figures.write("# comment\n"
                " 10.0 5.0 12.0 5.5 # Ori Alpha,Ori Beta\n"
                " 10.0 5.0 12.0 color=Red # Ori Alpha\n"   // three numbers only
                " 10.0 5.0 12.0 5.5 color=Red # Rigel,Mira\n"  // names only: the catalogue tells
                "-91 1 2 3 # Ori\n");
  figures.close();
  const TChartData data = LoadChartData(dir.path());
  EXPECT_TRUE(data.Missing.isEmpty());
  ASSERT_EQ(data.Stars.size(), 2);
  EXPECT_EQ(data.Stars[0].Constellation, "Ori");
  EXPECT_EQ(data.Stars[1].Constellation, "");
  EXPECT_FLOAT_EQ(data.Stars[1].RA, 13.25f);
  ASSERT_EQ(data.Segments.size(), 2);
  EXPECT_EQ(data.Segments[0].Constellation, "Ori");
  EXPECT_EQ(data.Segments[1].Constellation, "Ori");
}

// A figure whose segments are listed so that each joins the one before under a new end: the
// parts it is made of are found without a call for every link, so a figures file cannot run the
// chart out of stack. A thread with a small stack stands for a file far longer than the test's.
TEST(StarChart, AFigureChainedDeeperThanTheStackGetsItsLabel) {
  auto point = [](int k) { return std::pair{float(-80 + (k % 16000) * 0.01), float((k / 16000) * 0.01)}; };
  QVector<TFigureSegment> segments;
  constexpr int kLinks = 20000;
  for (int j = 0; j < kLinks; ++j) {
    const auto [d1, r1] = point(2 * j);
    const auto [d2, r2] = point(2 * j + 1);
    segments << TFigureSegment{d1, r1, d2, r2, "Ori"};
    if (j == 0) continue;
    const auto [d0, r0] = point(2 * j - 1);
    segments << TFigureSegment{d0, r0, d1, r1, "Ori"};  // bridges the figure so far to the new segment
  }
  segments << TFigureSegment{10, 5, 11, 5, "Lyr"};
  QVector<TChartLabel> labels;
  QThread* thread = QThread::create([&] { labels = ConstellationLabels(segments); });
  thread->setStackSize(256 * 1024);
  thread->start();
  ASSERT_TRUE(thread->wait(60000));
  delete thread;
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[0].Text, "Ori");
  EXPECT_EQ(labels[1].Text, "Lyr");
}

TEST(StarChart, MilkyWayFollowsTheGalacticPole) {
  EXPECT_NEAR(GalacticLatitude(12 + 51.4 / 60, 27.13), 90, 1e-6);
  EXPECT_NEAR(GalacticLatitude(51.4 / 60, -27.13), -90, 1e-6);
  EXPECT_NEAR(GalacticLatitude(17 + 45.6 / 60, -28.936), 0, 0.1);  // the galactic centre
  EXPECT_NEAR(GalacticLatitude(3, 90), 27.13, 1e-6);              // the celestial pole
  EXPECT_GT(StarDotRadius(-1.46f), StarDotRadius(2.02f));
  EXPECT_GT(StarDotRadius(2.02f), StarDotRadius(6.5f));
}

// ---- The window

class SkyMapWindow : public WindowsTest {
 protected:
  QImage& canvas() { return frmSkyMap->imgSkyMap->picture(); }
  QPoint pix(float ra, float dec) { return {RAToPix(ra), DECToPix(dec)}; }
  QPoint pixOfAzEl(float az, float el) {
    float ra = 0, dec = 0;
    AzElToRaDec(az, el, frmMount->Latitude(), frmMount->Longitude(), ra, dec);
    return pix(ra, dec);
  }
  void starAt(float ra, float dec) {
    frmSkyMap->setStarRa(ra);
    frmSkyMap->setStarDEC(dec);
  }
  void starAzEl(float ra, float dec, float& az, float& el) {
    RaDecToAzEl(ra, dec, frmMount->Latitude(), frmMount->Longitude(), az, el);
  }
  // Antenna targets nobody would set, to see whether tracking set them.
  void untouchedTargets() {
    frmAntenna->SetAzYellow(-1);
    frmAntenna->SetElYellow(-1);
  }
};

TEST_F(SkyMapWindow, TracksTheStarAndLocksWhenTheBeamCoversIt) {
  EXPECT_EQ(frmSkyMap->windowTitle(), "S K Y   M A P");
  EXPECT_EQ(frmSkyMap->RAPixPerHour, 39.25);
  EXPECT_NEAR(frmSkyMap->DECPixPerDeg, 2.69444, 1e-5);
  starAt(5.5f, 10);
  float az = 0, el = 0;
  starAzEl(5.5f, 10, az, el);
  ASSERT_GT(el, 5);
  ASSERT_LT(el, 70);
  frmSkyMap->swSearch->click();
  EXPECT_TRUE(frmSkyMap->getSearching());

  frmMount->setAzimuth(az + 20);
  frmMount->setElevation(el + 20);
  untouchedTargets();
  frmSkyMap->DrawSearchArea();
  EXPECT_FLOAT_EQ(frmSkyMap->StarAz(), az);
  EXPECT_FLOAT_EQ(frmAntenna->getAzYellow(), az);
  EXPECT_FLOAT_EQ(frmAntenna->getElYellow(), el);
  EXPECT_FALSE(frmSkyMap->Locked());
  EXPECT_TRUE(frmSkyMap->ledLocked->active());
  EXPECT_EQ(frmSkyMap->ledLocked->colorOn(), QColor(0xFF, 0xFF, 0));

  const float half = frmMount->getHPBW() / 2;
  frmMount->setAzimuth(az + half * 0.98f);
  frmMount->setElevation(el - half * 0.98f);
  untouchedTargets();
  frmSkyMap->DrawSearchArea();
  EXPECT_TRUE(frmSkyMap->Locked());
  EXPECT_EQ(frmSkyMap->ledLocked->colorOn(), QColor(0, 0xFF, 0));
  EXPECT_EQ(frmAntenna->getAzYellow(), -1);  // a locked axis is left alone
  EXPECT_EQ(frmAntenna->getElYellow(), -1);

  // Half a beam off or more: only that axis is sent.
  frmMount->setAzimuth(az + half * 1.02f);
  frmSkyMap->DrawSearchArea();
  EXPECT_FALSE(frmSkyMap->Locked());
  EXPECT_FLOAT_EQ(frmAntenna->getAzYellow(), az);
  EXPECT_EQ(frmAntenna->getElYellow(), -1);

  // Search off: the lock keeps its last value and the lamp goes dark, silver.
  frmMount->setAzimuth(az);
  frmSkyMap->DrawSearchArea();
  ASSERT_TRUE(frmSkyMap->Locked());
  frmSkyMap->setSearching(false);
  EXPECT_FALSE(frmSkyMap->swSearch->isChecked());
  frmMount->setAzimuth(az + 90);
  untouchedTargets();
  frmSkyMap->DrawSearchArea();
  EXPECT_TRUE(frmSkyMap->Locked());
  EXPECT_FALSE(frmSkyMap->ledLocked->active());
  EXPECT_EQ(frmSkyMap->ledLocked->colorOff(), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(frmAntenna->getAzYellow(), -1);
}

TEST_F(SkyMapWindow, LockWrapsAtNorthAndNeedsAKnownBeam) {
  float ra = 0, dec = 0;
  AzElToRaDec(359.5f, 40, frmMount->Latitude(), frmMount->Longitude(), ra, dec);
  starAt(ra, dec);
  frmSkyMap->setSearching(true);
  frmMount->setAzimuth(0.5f);
  frmMount->setElevation(40);
  untouchedTargets();
  frmSkyMap->DrawSearchArea();
  EXPECT_NEAR(frmSkyMap->StarAz(), 359.5, 0.01);
  EXPECT_TRUE(frmSkyMap->Locked());
  EXPECT_EQ(frmAntenna->getAzYellow(), -1);

  // A dish of no size: no beam, never locked, tracking keeps sending the star.
  frmMount->ui->nsDishDia->setValue(0);
  frmSkyMap->DrawSearchArea();
  EXPECT_FALSE(frmSkyMap->Locked());
  EXPECT_NEAR(frmAntenna->getAzYellow(), 359.5, 0.01);
  EXPECT_EQ(frmMount->ui->lblHPBW->text(), "HPBW: unknown");
}

TEST_F(SkyMapWindow, ReadoutsShowTheAntennaAndTheStar) {
  starAt(6.25f, -12.5f);
  frmMount->setAzimuth(123.456f);
  frmMount->setElevation(33.3f);
  frmSkyMap->DrawSearchArea();
  frmSkyMap->DrawSearchArea();  // the antenna read-outs show the antenna of the redraw before
  EXPECT_EQ(frmSkyMap->sbStar->panelText(0), "RA:    6.25");
  EXPECT_EQ(frmSkyMap->sbStar->panelText(1), "DEC: -12.50");
  EXPECT_EQ(frmSkyMap->sbStar->panelText(2), "AZ:  " + ReadoutNumber(frmSkyMap->StarAz()));
  EXPECT_EQ(frmSkyMap->sbStar->panelText(4), "Hr:  " + ReadoutNumber(frmSkyMap->StarHa()));
  EXPECT_EQ(frmSkyMap->sbAnt->panelText(2), "AZ:  123.46");
  EXPECT_EQ(frmSkyMap->sbAnt->panelText(3), "EL:   33.30");
  EXPECT_EQ(frmSkyMap->sbAnt->panelText(0), "RA:  " + ReadoutNumber(frmSkyMap->AntennaRa()));
  EXPECT_EQ(frmSkyMap->sbAnt->panelText(1), "DEC: " + ReadoutNumber(frmSkyMap->AntennaDEC()));
}

TEST_F(SkyMapWindow, ReadoutsFitTheirPanels) {
  starAt(23.999f, -88.888f);
  frmMount->setAzimuth(359.99f);
  frmMount->setElevation(0.001f);  // the antenna's declination far south: scientific notation
  frmMount->ui->nsDishDia->setValue(0);
  frmSkyMap->setSearching(true);
  frmSkyMap->DrawSearchArea();
  frmSkyMap->DrawSearchArea();
  frmSkyMap->imgSkyMapMouseMove(941, 484);
  const QStringList cut = TextsThatDoNotFit(frmSkyMap) + TextsThatDoNotFit(frmMount);
  EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
}

TEST_F(SkyMapWindow, MouseReadoutsAndClicks) {
  frmSkyMap->imgSkyMapMouseMove(0, 0);  // RA 24 and DEC 90 are limited
  float az = 0, el = 0;
  starAzEl(23.99f, 88.99f, az, el);
  EXPECT_EQ(frmSkyMap->statusControls->panelText(0), "RA:" + HrsToSex(23.99f));
  EXPECT_EQ(frmSkyMap->statusControls->panelText(1), "DEC:" + DegsToSex(88.99f));
  EXPECT_EQ(frmSkyMap->statusControls->panelText(2), "AZ:" + DegsToSex(az));
  EXPECT_EQ(frmSkyMap->statusControls->panelText(3), "EL:" + DegsToSex(el));
  EXPECT_EQ(frmSkyMap->statusControls->panelText(5), "pixX:0");
  EXPECT_EQ(frmSkyMap->statusControls->panelText(6), "pixY:0");
  EXPECT_FLOAT_EQ(frmSkyMap->MouseAz(), az);
  EXPECT_FLOAT_EQ(frmSkyMap->MouseEl(), el);

  // Right click: the star, with its cross at the point (the chart's centre row lies half a pixel
  // off the equator, so the star's row comes out one above the clicked one).
  frmSkyMap->getNewStarAvailable();
  frmSkyMap->imgSkyMapMouseDown(Qt::RightButton, 471, 242);
  EXPECT_FLOAT_EQ(frmSkyMap->StarRa(), 12);
  EXPECT_NEAR(frmSkyMap->StarDEC(), 0.1856, 1e-4);
  starAzEl(12, frmSkyMap->StarDEC(), az, el);
  EXPECT_FLOAT_EQ(frmSkyMap->StarAz(), az);
  EXPECT_TRUE(frmSkyMap->getNewStarAvailable());
  EXPECT_FALSE(frmSkyMap->getNewStarAvailable());
  EXPECT_EQ(pix(frmSkyMap->StarRa(), frmSkyMap->StarDEC()), QPoint(471, 241));
  EXPECT_EQ(canvas().pixel(471 - 5, 241 - 5), kWhite);
  EXPECT_EQ(canvas().pixel(471 + 5, 241 + 5), kWhite);

  // Other buttons do nothing.
  frmSkyMap->imgSkyMapMouseDown(Qt::MiddleButton, 100, 100);
  EXPECT_FALSE(frmSkyMap->getNewAntAvailable());
  EXPECT_FALSE(frmSkyMap->getNewStarAvailable());
  frmSkyMap->imgSkyMapMouseDown(Qt::LeftButton, 100, 100);
  EXPECT_TRUE(frmSkyMap->getNewAntAvailable());
  EXPECT_FALSE(frmSkyMap->getNewAntAvailable());
}

TEST_F(SkyMapWindow, FindersPointAtTheStarAndTheAntenna) {
  starAt(12, 0);
  frmSkyMap->DrawSearchArea();
  const QPoint s = pix(12, 0);
  frmSkyMap->btnFindStar->click();
  EXPECT_EQ(canvas().pixel(s.x() - 30, s.y() - 30), kYellowRgb);
  EXPECT_EQ(canvas().pixel(s.x() + 30, s.y() + 30), kYellowRgb);
  EXPECT_EQ(canvas().pixel(s.x() - 4, s.y() - 4), kWhite);  // the star drawn again over them

  const QPoint a = pixOfAzEl(float(frmMount->getAzBlack()), float(frmMount->getElBlack()));
  frmSkyMap->btnFindAnt->click();
  EXPECT_EQ(canvas().pixel(a.x(), a.y() - 45), kYellowRgb);
  EXPECT_EQ(canvas().pixel(a.x() - 45, a.y()), kYellowRgb);
  frmSkyMap->DrawSearchArea();  // finder strokes stay until the next redraw
  EXPECT_NE(canvas().pixel(s.x() - 30, s.y() - 30), kYellowRgb);
}

// Redraws that nobody sees still track; the picture a hidden map shows when it is shown again is
// the one its last redraw made, as if it had been drawn then.
TEST_F(SkyMapWindow, HiddenMapTracksAndShowsItsLastRedrawWhenShownAgain) {
  ASSERT_FALSE(frmSkyMap->isVisible());
  frmSkyMap->setSearching(true);
  frmMount->setAzimuth(100);
  frmMount->setElevation(30);
  float az = 0, el = 0;
  starAzEl(9.0f, 20.0f, az, el);
  starAt(3.0f, 10.0f);
  frmSkyMap->DrawSearchArea();
  starAt(9.0f, 20.0f);
  untouchedTargets();
  frmSkyMap->DrawSearchArea();  // the redraw the map shows
  EXPECT_FLOAT_EQ(frmAntenna->getAzYellow(), az);
  EXPECT_FLOAT_EQ(frmAntenna->getElYellow(), el);
  const QPoint star = pix(9.0f, 20.0f);
  const QPoint antenna = pixOfAzEl(100, 30);

  // What changes after the redraw is not on its picture.
  const QDateTime redrawn = clock.now;
  starAt(15.0f, -20.0f);
  clock.now = clock.now.addSecs(3 * 3600);
  frmSkyMap->show();
  const QImage shown = frmSkyMap->imgSkyMap->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(942, 485));
  EXPECT_EQ(shown.pixel(star + QPoint(-4, -4)), kWhite);
  EXPECT_EQ(shown.pixel(star + QPoint(4, 4)), kWhite);
  EXPECT_EQ(shown.pixel(antenna + QPoint(0, -4)), kWhite);
  EXPECT_NE(shown.pixel(pix(15.0f, -20.0f) + QPoint(-4, -4)), kWhite);

  // The same redraw made while the map shows gives the same picture.
  starAt(9.0f, 20.0f);
  clock.now = redrawn;
  frmSkyMap->DrawSearchArea();
  EXPECT_EQ(shown, canvas().convertToFormat(QImage::Format_RGB32));
}

// Drawing on a map whose last redraw is not painted yet draws over that redraw's picture.
TEST_F(SkyMapWindow, FindersOnAHiddenMapDrawOverItsLastRedraw) {
  starAt(9.0f, 20.0f);
  frmMount->setAzimuth(100);
  frmMount->setElevation(30);
  frmSkyMap->DrawSearchArea();
  const QPoint antenna = pixOfAzEl(100, 30);
  frmSkyMap->btnFindStar->click();
  const QPoint star = pix(9.0f, 20.0f);
  EXPECT_EQ(canvas().pixel(star + QPoint(-30, -30)), kYellowRgb);
  EXPECT_EQ(canvas().pixel(antenna + QPoint(0, -4)), kWhite);
  const QPoint l4 = pix(frmSkyMap->L4Ra(), frmSkyMap->L4DEC());
  EXPECT_EQ(canvas().pixel(l4 + QPoint(1, 1)), kYellowRgb);
}

TEST_F(SkyMapWindow, SnapshotIsTheChartWithEverythingAtItsPixels) {
  const QImage& clean = frmSkyMap->imgTemp();
  EXPECT_EQ(clean.size(), QSize(942, 485));
  for (int y = 0; y < clean.height(); ++y) {
    for (int x = 0; x < clean.width(); ++x) {
      ASSERT_NE(clean.pixel(x, y), kWhite) << "the clean chart has no pure white";
    }
  }
  starAt(9.0f, 20.0f);
  frmMount->setAzimuth(100);
  frmMount->setElevation(30);
  frmMount->ui->nsElStart->setValue(10);
  frmMount->ui->nsElStop->setValue(60);
  frmSkyMap->setSearching(false);
  frmSkyMap->DrawSearchArea();

  QTemporaryDir dir;
  const QString file = dir.filePath("skymap.bmp");
  frmSkyMap->SnapShot(file);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  ASSERT_GT(bytes.size(), 54);
  EXPECT_EQ(bytes.left(2), "BM");
  EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 18), 942);
  EXPECT_EQ(std::abs(qFromLittleEndian<qint32>(bytes.constData() + 22)), 485);
  EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 28), 24);

  QImageReader reader(file);
  const QImage shot = reader.read();
  ASSERT_FALSE(shot.isNull()) << reader.errorString().toStdString();
  ASSERT_EQ(shot.size(), QSize(942, 485));
  auto white = [&](QPoint p) { return shot.pixel(p) == kWhite; };

  const QPoint star = pix(9.0f, 20.0f);
  for (int d : {2, 4, 7}) {
    EXPECT_TRUE(white(star + QPoint(-d, -d)) && white(star + QPoint(d, d)) && white(star + QPoint(-d, d)) &&
                white(star + QPoint(d, -d)))
        << "star cross at " << d;
  }
  EXPECT_FALSE(white(star));

  const QPoint ant = pix(frmSkyMap->AntennaRa(), frmSkyMap->AntennaDEC());
  for (int d : {2, 4, 7}) {
    EXPECT_TRUE(white(ant + QPoint(0, -d)) && white(ant + QPoint(d, 0)) && white(ant + QPoint(0, d)) &&
                white(ant + QPoint(-d, 0)))
        << "antenna cross at " << d;
  }

  for (const auto& [ra, dec] : {std::pair{frmSkyMap->L4Ra(), frmSkyMap->L4DEC()},
                                std::pair{frmSkyMap->L5Ra(), frmSkyMap->L5DEC()}}) {
    const QPoint l = pix(ra, dec);
    EXPECT_EQ(shot.pixel(l + QPoint(1, 1)), kYellowRgb) << ra << " " << dec;
  }

  // The horizon at the lower limit, the side edges of the search area and its upper edge round
  // the azimuths outside the zone, but not across the zone.
  EXPECT_TRUE(white(pixOfAzEl(90, 10)));
  EXPECT_TRUE(white(pixOfAzEl(175, 40)));
  EXPECT_TRUE(white(pixOfAzEl(185, 40)));
  EXPECT_TRUE(white(pixOfAzEl(75, 60)));
  EXPECT_TRUE(white(pixOfAzEl(300, 60)));
  EXPECT_FALSE(white(pixOfAzEl(180, 60)));

  // Polaris's dot near the top of the chart.
  const QPoint polaris = pix(2.5302f, 89.2642f);
  EXPECT_LE(polaris.y(), 3);
  int bright = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const QPoint p = polaris + QPoint(dx, dy);
      if (p.y() < 0) continue;
      const QRgb c = shot.pixel(p);
      if (qRed(c) > 0xC0 && qGreen(c) > 0xC0 && qBlue(c) > 0xC0) ++bright;
    }
  }
  EXPECT_GT(bright, 0);
}

TEST_F(SkyMapWindow, HorizonAndSearchAreaTurnWithTheSkyAndFollowSiteAndLimits) {
  // A line's point at the column of the fresh conversion or beside it: a line turned on by the
  // sidereal time may round to the neighbouring column.
  auto onLine = [&](float az, float el) {
    const QPoint p = pixOfAzEl(az, el);
    for (int dx : {0, -1, 1}) {
      if (canvas().pixel(p + QPoint(dx, 0)) == kWhite) return true;
    }
    return false;
  };
  frmSkyMap->setSearching(false);
  frmMount->ui->nsElStart->setValue(10);
  frmMount->ui->nsElStop->setValue(60);
  const struct {
    const char* what;
    std::function<void()> change;
    float elStart, elStop, azStart, azStop;
  } steps[] = {
      {"as set", [] {}, 10, 60, 185, 175},
      {"two hours later", [this] { clock.now = clock.now.addSecs(2 * 3600); }, 10, 60, 185, 175},
      {"ten days later", [this] { clock.now = clock.now.addDays(10); }, 10, 60, 185, 175},
      {"other limits",
       [] {
         frmMount->ui->nsElStart->setValue(20);
         frmMount->ui->nsElStop->setValue(44);
       },
       20, 44, 185, 175},
      {"another zone",
       [] {
         frmMount->ndlZone->setValue(120);
         frmMount->ui->nsZoneWidth->setValue(20);
       },
       20, 44, 130, 110},
      {"another site", [] { frmMount->setLatitude(-33.9f); }, 20, 44, 130, 110},
      {"another longitude", [] { frmMount->setLongitude(151.2f); }, 20, 44, 130, 110},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    frmSkyMap->DrawSearchArea();
    const float outside = s.azStop - 90;  // an azimuth well outside the zone
    EXPECT_TRUE(onLine(outside, s.elStart)) << "horizon";
    // Inside the zone only the horizon traces the lower limit.
    EXPECT_TRUE(onLine((s.azStart + s.azStop) / 2, s.elStart)) << "horizon across the zone";
    EXPECT_TRUE(onLine(s.azStop, (s.elStart + s.elStop) / 2)) << "lower side edge";
    EXPECT_TRUE(onLine(s.azStart, (s.elStart + s.elStop) / 2)) << "upper side edge";
    EXPECT_TRUE(onLine(outside, s.elStop)) << "upper edge";
    EXPECT_FALSE(onLine((s.azStart + s.azStop) / 2, s.elStop)) << "across the zone";
  }
}

// The beam is the whole beam width to each side: the ellipse's outline reaches the chart column of
// the antenna's azimuth plus (and minus) the beam width, between its upper and lower points.
TEST_F(SkyMapWindow, BeamEllipseReachesAWholeBeamWidthOut) {
  frmSkyMap->setSearching(false);
  frmMount->ui->nsOpFreq->setValue(400);  // a beam of some 13 degrees: well clear of the cross
  const float az = 100, el = 30;  // away from the zone's edges and the horizon, which are white too
  frmMount->setAzimuth(az);
  frmMount->setElevation(el);
  frmSkyMap->DrawSearchArea();
  const float beam = frmMount->getHPBW();
  const int top = pixOfAzEl(az, el + beam).y(), bottom = pixOfAzEl(az, el - beam).y();
  auto outlineInColumn = [&](int x) {
    for (int y = std::min(top, bottom); y <= std::max(top, bottom); ++y) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (canvas().pixel(x + dx, y) == kWhite) return true;
      }
    }
    return false;
  };
  const int centre = pixOfAzEl(az, el).x();
  for (float side : {-beam, beam}) {
    const int x = pixOfAzEl(az + side, el).x();
    ASSERT_GT(std::abs(x - centre), 20) << "the beam's side is clear of the cross";
    EXPECT_TRUE(outlineInColumn(x)) << "column " << x;
    EXPECT_FALSE(outlineInColumn(x + (x - centre) / 4)) << "beyond the beam";
  }
}

TEST_F(SkyMapWindow, SnapshotRaisesWhenTheFileCannotBeWritten) {
  EXPECT_THROW(frmSkyMap->SnapShot("/nonexistent-folder/skymap.bmp"), std::runtime_error);
}

TEST_F(SkyMapWindow, ASnapshotThatCannotBeWrittenWholeLeavesTheLastOne) {
  QTemporaryDir dir;
  const QString file = dir.path() + "/skymap.bmp";
  frmSkyMap->SnapShot(file);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray before = f.readAll();
  f.close();
  {
    // As on a disk that fills up just before the last bytes of the picture.
    zoki::test::FileSizeLimit limit(rlim_t(before.size() - 10));
    EXPECT_THROW(frmSkyMap->SnapShot(file), std::runtime_error);
  }
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
}

class SkyMapWithoutData : public WindowsTest {
 protected:
  SkyMapWithoutData() { createInSetUp = false; }
  void TearDown() override {
    WindowsTest::TearDown();
    qunsetenv("ZOKI_CHART_DIR");
  }
  QTemporaryDir data;
};

TEST_F(SkyMapWithoutData, ChartShowsGridAndEquatorAndSaysWhichFileIsMissing) {
  QDir().mkpath(data.filePath("stars"));
  ASSERT_TRUE(QFile::copy(ChartDataDir() + "/" + kStarsFile, data.filePath(kStarsFile)));
  qputenv("ZOKI_CHART_DIR", data.path().toUtf8());
  createWindows();
  // The chart is drawn when the window first shows; the note is there by then.
  frmSkyMap->show();
  const QString note = frmSkyMap->statusControls->panelText(TfrmSkyMap::kChartNotePanel);
  EXPECT_TRUE(note.contains(data.filePath(kFiguresFile))) << note.toStdString();
  EXPECT_FALSE(note.contains("BSC"));
}

TEST_F(SkyMapWithoutData, NoFilesNoStars) {
  qputenv("ZOKI_CHART_DIR", data.path().toUtf8());
  createWindows();
  frmSkyMap->show();
  const QString note = frmSkyMap->statusControls->panelText(TfrmSkyMap::kChartNotePanel);
  EXPECT_TRUE(note.contains(data.filePath(kFiguresFile)));
  EXPECT_TRUE(note.contains(data.filePath(kStarsFile)));
  const QImage& chart = frmSkyMap->imgTemp();
  // Grid lines every 2 h, the equator dashed, nothing bright.
  const QRgb grid = chart.pixel(RAToPix(2), 5);
  EXPECT_NE(grid, kSkyColor.rgb());
  EXPECT_EQ(chart.pixel(RAToPix(10), 5), grid);
  EXPECT_EQ(chart.pixel(200, 5), kSkyColor.rgb());
  int on = 0, off = 0;
  for (int x = 300; x < 400; ++x) (chart.pixel(x, DECToPix(0)) == chart.pixel(300, DECToPix(0)) ? on : off)++;
  EXPECT_GT(on, 10);
  EXPECT_GT(off, 10);
}

}  // namespace
