// The mount window: the zone and its test, the beam width, the elevation-limit interlock, the
// settings it keeps, Factory Reset and the hand-over of a target clicked on the sky map.
#include <gtest/gtest.h>

#include <cmath>

#include "control/ZOKIApp.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uMountGeometry.h"
#include "equipment/uSkyMap.h"
#include "platform/Gauges.h"
#include "tests/support/Fixtures.h"
#include "ui_uMount.h"

using namespace zoki;
using namespace zoki::test;

namespace {

// These tests pin down the mount window's arithmetic and behaviour. The free functions in mount
// come first: zone edges and membership, beam width and its label, two-digit general formatting
// and half-to-even rounding, each driven by a table with SCOPED_TRACE naming the failing row. The
// MountWindow tests then drive frmMount through its generated form controls and its needles,
// reading back edges, limits, beeps counted by dialogs and the stored settings text. The restart
// tests call DestroyWindows and CreateWindows so that the window reloads from what was written.
// The last test crosses three windows: a click on frmSkyMap sets a flag on frmMount, and the aim
// lands on frmAntenna.
struct ZoneCase {
  int centre, width;
  int start, stop;
  // test is the azimuth handed to InZone; dif is the signed offset InZone must write, so for
  // centre 180 the test 175 gives -5 and the test 186 gives 6.
  int test;
  bool in;
  int dif;
};

TEST(MountZone, EdgesAndMembershipAroundTheCircle) {
  // Start is centre plus width div 2 and Stop is centre minus it, left unwrapped: centre 2 and
  // width 10 give 7 and -3, while centre 358 gives 363 and 353. Offsets still go the short way
  // round, so 358 against centre 2 gives -4.
  const ZoneCase cases[] = {
      {180, 10, 185, 175, 175, true, -5},
      {180, 10, 185, 175, 185, true, 5},
      {180, 10, 185, 175, 180, true, 0},
      {180, 10, 185, 175, 174, false, -6},
      {180, 10, 185, 175, 186, false, 6},
      {180, 11, 185, 175, 186, false, 6},  // 11 div 2 = 5: the same zone as width 10
      {180, 1, 180, 180, 180, true, 0},    // the centre alone
      {180, 1, 180, 180, 181, false, 1},
      {181, 2, 182, 180, 180, true, -1},  // Factory Reset's zone
      {181, 2, 182, 180, 183, false, 2},
      // Zones across north hold the azimuths on both sides of it.
      {2, 10, 7, -3, 358, true, -4},
      {2, 10, 7, -3, 0, true, -2},
      {2, 10, 7, -3, 360, true, -2},
      {2, 10, 7, -3, 7, true, 5},
      {2, 10, 7, -3, 8, false, 6},
      {2, 10, 7, -3, 356, false, -6},
      {358, 10, 363, 353, 3, true, 5},
      {358, 10, 363, 353, 1, true, 3},
      {358, 10, 363, 353, 4, false, 6},
      {358, 10, 363, 353, 353, true, -5},
      {0, 10, 5, -5, 355, true, -5},
      {360, 10, 365, 355, 0, true, 0},
      // A zone of negative width holds nothing; one of the whole circle holds everything.
      {180, -10, 175, 185, 180, false, 0},
      {180, 360, 360, 0, 0, true, -180},
  };
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "centre " << c.centre << " width " << c.width << " test " << c.test);
    const mount::TZoneEdges e = mount::ZoneEdges(c.centre, c.width);
    EXPECT_EQ(e.Start, c.start);
    EXPECT_EQ(e.Stop, c.stop);
    // 99 is no expected offset, so the check below also catches InZone leaving dif unset, even for
    // an azimuth outside the zone.
    int dif = 99;
    EXPECT_EQ(mount::InZone(c.centre, c.width, c.test, dif), c.in);
    EXPECT_EQ(dif, c.dif);
  }
}

struct BeamCase {
  double freqMHz, dish;
  // Expected half-power beam width in degrees, or NaN where the width cannot be known.
  float hpbw;  // NaN: unknown
  const char* label;
};

TEST(MountBeam, WidthAndLabel) {
  const float unknown = std::nanf("");
  // The known rows fit one inverse law in frequency times dish: 1420 MHz on 3.2 m gives 3.7801,
  // and raising the frequency to 10000 scales it by 1420/10000 to 0.5368. A dish of 1 m at 100 MHz
  // gives 171.77. A zero or negative dish, or a zero frequency, has no width.
  const BeamCase cases[] = {
      {1420, 3.2, 3.7801f, "HPBW: 3.8 deg."},
      {10000, 3.2, 0.5368f, "HPBW: 0.54 deg."},
      {1420, 10, 1.2096f, "HPBW: 1.2 deg."},
      {100, 1, 171.77f, "HPBW: 1.7E2 deg."},
      {1420, 0, unknown, "HPBW: unknown"},
      {1420, -3.2, unknown, "HPBW: unknown"},
      {0, 3.2, unknown, "HPBW: unknown"},
  };
  for (const BeamCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.freqMHz << " MHz, " << c.dish << " m");
    const float hpbw = mount::BeamWidth(c.freqMHz, c.dish);
    if (std::isnan(c.hpbw)) {
      EXPECT_FALSE(mount::BeamKnown(hpbw));
    } else {
      // The tolerance is relative (0.05 percent), so the small 0.54 and the large 171.77 are held
      // equally tightly.
      EXPECT_NEAR(hpbw, c.hpbw, 5e-4 * c.hpbw);
    }
    // The label keeps two significant digits, so 171.77 shows as 1.7E2 rather than 170.
    EXPECT_EQ(mount::BeamWidthLabel(hpbw, QLocale::c()), c.label);
  }
  // The locale passed in sets the decimal separator: German gives a comma.
  EXPECT_EQ(mount::BeamWidthLabel(3.7801f, QLocale(QLocale::German)), "HPBW: 3,8 deg.");
}

TEST(MountBeam, GeneralFormatWithTwoDigits) {
  const struct {
    double v;
    const char* text;
  } cases[] = {{3.7801, "3.8"}, {0.53681, "0.54"}, {12.34, "12"}, {99.6, "1E2"},
               {123, "1.2E2"},  {0.00001234, "0.000012"}, {0.000001234, "1.2E-6"}, {-3.26, "-3.3"},
               {0, "0"}};
  // Rounding to two digits can carry into a new place (99.6 becomes 1E2). The rows show when the
  // exponent form is used: for 123 and for 0.000001234, but not for 0.00001234.
  for (const auto& c : cases) EXPECT_EQ(mount::FormatGeneralDigits(c.v, 2, QLocale::c()), c.text) << c.v;
}

TEST(MountSettings, WholeDegreesRoundHalvesToEven) {
  const struct {
    double v;
    int whole;
  } cases[] = {{9.5, 10}, {8.5, 8}, {89.9, 90}, {9.4, 9}, {-0.5, 0}, {-1.5, -2}, {1e12, 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(mount::RoundHalfEven(c.v), c.whole) << c.v;
}

// Reaches the window's generated form; elStart and elStop read the limit spins as doubles so that
// the 0.1 steps of the interlock can be checked.
class MountWindow : public WindowsTest {
 protected:
  Ui::TfrmMount& ui() { return *frmMount->ui; }
  double elStart() { return ui().nsElStart->value(); }
  double elStop() { return ui().nsElStop->value(); }
};

TEST_F(MountWindow, FirstRunTakesTheDefaultSiteAndDesignValues) {
  EXPECT_EQ(frmMount->windowTitle(), "Mount Pointing Angles");
  EXPECT_FALSE(frmMount->isVisible());
  EXPECT_EQ(frmMount->GridSquare(), mount::kDefaultGridSquare);
  EXPECT_EQ(frmMount->Latitude(), mount::kDefaultLatitude);
  EXPECT_EQ(frmMount->Longitude(), mount::kDefaultLongitude);
  EXPECT_EQ(frmMount->Mount, mtAzEl);
  // Item 2 of the mount radio group is the Az-El mount.
  EXPECT_EQ(ui().rgMount->itemIndex(), 2);
  // Centre 180 and width 10 give edges 185 and 175, as in the first ZoneCase rows.
  EXPECT_EQ(frmMount->getAzStart(), 185);
  EXPECT_EQ(frmMount->getAzStop(), 175);
  EXPECT_EQ(frmMount->getElStart(), 0);
  EXPECT_EQ(frmMount->getElStop(), 90);
  EXPECT_EQ(frmMount->Azimuth(), 180);
  EXPECT_EQ(frmMount->Elevation(), 19.7f);
  EXPECT_EQ(frmMount->getAzBlack(), 180);
  EXPECT_FLOAT_EQ(frmMount->getElBlack(), 19.7f);
  EXPECT_NEAR(frmMount->getHPBW(), 3.7801, 1e-4);
  EXPECT_EQ(ui().lblHPBW->text(), "HPBW: 3.8 deg.");
  // The zone hand's tip shows the zone: width + 5.
  EXPECT_EQ(frmMount->ndlZone->tipWidth(), 15);
  // Nothing is written at creation.
  EXPECT_FALSE(settingsText().contains("ZoneCenter"));
}

// Dragging the hand to 12.7 puts 12 in the centre edit: the fraction is cut off, not rounded.
TEST_F(MountWindow, ZoneFollowsItsControlsAndGoesRoundTheDial) {
  frmMount->ndlZone->setValue(12.7);  // a drag
  EXPECT_EQ(ui().neZoneCenter->value(), 12);
  ui().nsZoneWidth->setValue(11);
  // Width 11 gives a tip of 16, and edges 17 and 7 from 11 div 2 = 5.
  EXPECT_EQ(frmMount->ndlZone->tipWidth(), 16);
  EXPECT_EQ(frmMount->getAzStart(), 17);
  EXPECT_EQ(frmMount->getAzStop(), 7);
  int dif = 0;
  EXPECT_TRUE(frmMount->InZone(7, dif));
  EXPECT_EQ(dif, -5);

  frmMount->ndlZone->setValue(359);
  // The spin wraps in both directions: up from 359 gives 0, and down from 0 gives 359.
  emit ui().spinZoneCenter->changing(TUpDown::updUp);
  EXPECT_EQ(frmMount->ndlZone->value(), 0);
  EXPECT_EQ(ui().neZoneCenter->value(), 0);
  emit ui().spinZoneCenter->changing(TUpDown::updDown);
  EXPECT_EQ(frmMount->ndlZone->value(), 359);
  EXPECT_EQ(ui().neZoneCenter->value(), 359);
  // Across north: 2 lies 3 above the centre 359, inside the zone of width 11.
  EXPECT_TRUE(frmMount->InZone(2, dif));
  EXPECT_EQ(dif, 3);
  EXPECT_FALSE(frmMount->InZone(5, dif));
}

// getHPBW recomputes the width and rewrites the label in the default locale current at the call,
// so the label only changes when it is called again.
TEST_F(MountWindow, BeamWidthFollowsFrequencyAndDish) {
  ui().nsOpFreq->setValue(10000);
  EXPECT_NEAR(frmMount->getHPBW(), 0.5368, 1e-4);
  EXPECT_EQ(ui().lblHPBW->text(), "HPBW: 0.54 deg.");
  // The same width asked for again in another locale is written in that locale.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  frmMount->getHPBW();
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // The label made while German was the default stays until getHPBW runs again.
  EXPECT_EQ(ui().lblHPBW->text(), "HPBW: 0,54 deg.");
  frmMount->getHPBW();
  EXPECT_EQ(ui().lblHPBW->text(), "HPBW: 0.54 deg.");
  ui().nsOpFreq->setValue(20000);  // clamped to the spin's 10000 MHz
  EXPECT_EQ(ui().nsOpFreq->value(), 10000);
  ui().nsDishDia->setValue(0);
  EXPECT_TRUE(std::isnan(frmMount->getHPBW()));
  EXPECT_EQ(ui().lblHPBW->text(), "HPBW: unknown");
}

// The interlock holds El Start at most El Stop. A start set above the stop becomes stop - 0.1, and
// a stop set below the start becomes start + 0.1, each with one beep. Equal limits are accepted
// without a beep, and a dragged hand obeys the same rule as a typed spin.
TEST_F(MountWindow, ElevationLimitsRefuseTheWrongOrderWithABeep) {
  struct Step {
    const char* what;
    std::function<void()> act;
    double start, stop;
    int beeps;
  };
  // Each step starts where the one before ended: El Start 9 and El Stop 90 first.
  const Step steps[] = {
      {"El Start 9", [] { frmMount->ui->nsElStart->setValue(9); }, 9, 90, 0},
      {"El Start 95 above El Stop", [] { frmMount->ui->nsElStart->setValue(95); }, 89.9, 90, 1},
      {"El Start back to 9", [] { frmMount->ui->nsElStart->setValue(9); }, 9, 90, 0},
      {"El Stop 5 below El Start", [] { frmMount->ui->nsElStop->setValue(5); }, 9, 9.1, 1},
      {"El Stop 90", [] { frmMount->ui->nsElStop->setValue(90); }, 9, 90, 0},
      {"equal limits typed", [] { frmMount->ui->nsElStart->setValue(90); }, 90, 90, 0},
      {"El Start 20", [] { frmMount->ui->nsElStart->setValue(20); }, 20, 90, 0},
      {"lower hand dragged above", [] { frmMount->ndlElStart->setValue(95); }, 89.9, 90, 1},
      {"upper hand dragged to 30", [] { frmMount->ndlElStop->setValue(30); }, 89.9, 90, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const int before = dialogs.beeps;
    s.act();
    // The other limit is read in single precision: 89.9 + 0.1 is 90 within a float's step.
    EXPECT_NEAR(elStart(), s.start, 1e-5);
    EXPECT_NEAR(elStop(), s.stop, 1e-5);
    EXPECT_EQ(dialogs.beeps - before, s.beeps);
    // The hands stand where their spins do.
    EXPECT_NEAR(frmMount->ndlElStart->value(), elStart(), 1e-9);
    EXPECT_NEAR(frmMount->ndlElStop->value(), elStop(), 1e-9);
  }
}

// Clicking item 0 selects the drift mount, stored as MountType=0.
TEST_F(MountWindow, SettingsComeBackAfterARestartExceptTheUnreadOnes) {
  ui().rgMount->click(0);
  EXPECT_EQ(frmMount->Mount, mtDrift);
  frmMount->ndlZone->setValue(200.8);
  ui().nsZoneWidth->setValue(16);
  ui().nsElStart->setValue(9.5);
  ui().nsElStop->setValue(88.5);
  frmMount->setGridSquare("IO91wm");
  ui().nsLongitude->setValue(-0.1276);
  ui().nsLatitude->setValue(51.5072);
  ui().nsOpFreq->setValue(5000);
  ui().nsDishDia->setValue(7);
  frmMount->setAzimuth(123.5f);
  frmMount->setElevation(45.25f);
  frmMount->close();

  const QString ini = settingsText();
  // ZoneCenter 200 comes from the cut-off 200.8. ElStart 10 and ElStop 88 come from half-to-even
  // rounding of 9.5 and 88.5.
  for (const char* v : {"MountType=0", "ZoneCenter=200", "ZoneWidth=16", "ElStart=10", "ElStop=88",
                        "GridSquare=IO91wm", "OpFreq=5000", "Azimuth=123.5", "Elevation=45.25"}) {
    EXPECT_TRUE(ini.contains(v)) << v << " in\n" << ini.toStdString();
  }

  DestroyWindows();
  CreateWindows();
  EXPECT_EQ(frmMount->Mount, mtDrift);
  EXPECT_EQ(ui().rgMount->itemIndex(), 0);
  // Centre 200 and width 16 give 200 ± 8, and the tip width is 16 + 5 = 21.
  EXPECT_EQ(frmMount->getAzStart(), 208);
  EXPECT_EQ(frmMount->getAzStop(), 192);
  EXPECT_EQ(frmMount->ndlZone->tipWidth(), 21);
  EXPECT_EQ(frmMount->getElStart(), 10);
  EXPECT_EQ(frmMount->getElStop(), 88);
  EXPECT_EQ(frmMount->GridSquare(), "IO91wm");
  EXPECT_FLOAT_EQ(frmMount->Longitude(), -0.1276f);
  EXPECT_FLOAT_EQ(frmMount->Latitude(), 51.5072f);
  // Written but not read: frequency and dish start from the design, the position is unknown
  // until the antenna reports one, so the gauges show their design values.
  EXPECT_EQ(ui().nsOpFreq->value(), 1420);
  EXPECT_EQ(ui().nsDishDia->value(), 3.2);
  EXPECT_EQ(frmMount->Azimuth(), 0);
  EXPECT_EQ(frmMount->getAzBlack(), 275);
  EXPECT_EQ(frmMount->getElBlack(), 45);
}

// Latitude is missing, so every value is refused, including the readable ones: the mount type,
// zone and limits all fall back to the defaults.
TEST_F(MountWindow, AnUnreadableKeyGivesWayToTheDefaults) {
  DestroyWindows();
  writeSettings("[Mount]\nMountType=1\nZoneCenter=90\nZoneWidth=4\nElStop=80\nElStart=5\n"
                "GridSquare=AA00aa\nLongitude=12.5\n");  // Latitude missing
  CreateWindows();
  EXPECT_EQ(frmMount->Mount, mtAzEl);
  EXPECT_EQ(ui().rgMount->itemIndex(), 2);
  EXPECT_EQ(frmMount->getAzStart(), 185);
  EXPECT_EQ(frmMount->getElStop(), 90);
  EXPECT_EQ(frmMount->getElStart(), 0);
  EXPECT_EQ(frmMount->Longitude(), mount::kDefaultLongitude);
  EXPECT_EQ(frmMount->GridSquare(), mount::kDefaultGridSquare);
  // Loading removed the stored values, so a later read starts from defaults again.
  EXPECT_FALSE(settingsText().contains("ZoneCenter"));  // the key was deleted
}

// The values are spoiled first so that each one the reset touches is seen to change; the grid
// square "x" and the tip width 3 are also overwritten.
TEST_F(MountWindow, FactoryResetRestoresTheFactoryValues) {
  ui().nsElStart->setValue(4);
  ui().nsElStop->setValue(5);
  ui().nsZoneWidth->setValue(30);
  frmMount->ndlZone->setValue(40);
  frmMount->ndlZone->setTipWidth(3);
  ui().nsOpFreq->setValue(4000);
  ui().nsDishDia->setValue(1);
  ui().rgMount->click(1);
  frmMount->setGridSquare("x");
  const int beeps = dialogs.beeps;

  ui().btnReset->click();
  EXPECT_EQ(dialogs.beeps, beeps);
  EXPECT_EQ(frmMount->GridSquare(), mount::kDefaultGridSquare);
  EXPECT_EQ(frmMount->Latitude(), mount::kDefaultLatitude);
  EXPECT_EQ(frmMount->Mount, mtAzEl);
  EXPECT_EQ(ui().rgMount->itemIndex(), 2);
  // The reset limits are 9 to 90, and the elevation and its black hand move to 9.
  EXPECT_EQ(frmMount->getElStart(), 9);
  EXPECT_EQ(frmMount->getElStop(), 90);
  EXPECT_EQ(frmMount->Elevation(), 9);
  EXPECT_EQ(frmMount->getElBlack(), 9);
  // Edges 182 and 180 are the zone of centre 181 and width 2. Its tip width is 2 + 5 = 7.
  EXPECT_EQ(frmMount->getAzStart(), 182);
  EXPECT_EQ(frmMount->getAzStop(), 180);
  EXPECT_EQ(ui().nsOpFreq->value(), 1420);
  EXPECT_EQ(ui().nsDishDia->value(), 3.2);
  EXPECT_EQ(frmMount->ndlZone->color(), QColor(0xFF, 0, 0));
  EXPECT_EQ(frmMount->ndlZone->length(), 0.8);
  EXPECT_EQ(frmMount->ndlZone->tipWidth(), 7);
}

// From any limits the reset gives the factory ones, without the interlock's beep: also from limits
// above 90, where setting the upper limit first would find it below the lower one.
TEST_F(MountWindow, FactoryResetFromAnyLimits) {
  const struct {
    double start, stop;
  } cases[] = {{95, 100}, {4, 5}, {0, 90}, {90, 90}, {30, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.stop);
    // Raising the stop first lets the start take its case value without the interlock moving it;
    // the ASSERTs confirm that both limits were reached before the reset.
    ui().nsElStop->setValue(200);
    ui().nsElStart->setValue(c.start);
    ui().nsElStop->setValue(c.stop);
    ASSERT_EQ(elStart(), c.start);
    ASSERT_EQ(elStop(), c.stop);
    const int beeps = dialogs.beeps;
    ui().btnReset->click();
    EXPECT_EQ(elStart(), 9);
    EXPECT_EQ(elStop(), 90);
    EXPECT_EQ(dialogs.beeps, beeps);
  }
}

// The edges and the zone test come from one centre, wherever the hand was put.
TEST_F(MountWindow, EdgesAndZoneTestShareTheCentre) {
  // For 359.9 the centre is cut to 359, giving edges 364 and 354. The midpoint 359 lies at offset
  // 0, 354 is inside, and (364 + 1) mod 360 = 5 is outside.
  for (double centre : {400.0, -20.0, 359.9}) {
    SCOPED_TRACE(centre);
    frmMount->ndlZone->setValue(centre);
    ui().nsZoneWidth->setValue(10);
    const int start = int(frmMount->getAzStart()), stop = int(frmMount->getAzStop());
    int dif = 0;
    EXPECT_TRUE(frmMount->InZone((start + stop) / 2, dif));
    EXPECT_EQ(dif, 0);
    // The double modulo maps a negative or above-360 edge into 0..359 before it is passed to
    // InZone.
    EXPECT_TRUE(frmMount->InZone(((stop % 360) + 360) % 360, dif));
    EXPECT_FALSE(frmMount->InZone((((start + 1) % 360) + 360) % 360, dif));
  }
}

// Reading getNewAntennaAzElAvailable clears the flag. While the antenna is not ready, a click sets
// the flag but leaves the yellow target at 11/22.
TEST_F(MountWindow, ASkyMapClickBecomesTheAntennaTargetOnlyWhenTheAntennaIsReady) {
  frmAntenna->SetAzYellow(11);
  frmAntenna->SetElYellow(22);
  EXPECT_FALSE(frmMount->getNewAntennaAzElAvailable());

  // The move comes before the click so that the sky map's mouse azimuth and elevation belong to
  // the clicked point.
  frmSkyMap->imgSkyMapMouseMove(300, 100);
  frmSkyMap->imgSkyMapMouseDown(Qt::LeftButton, 300, 100);
  EXPECT_TRUE(frmMount->getNewAntennaAzElAvailable());  // taken, and dropped
  EXPECT_EQ(frmAntenna->getAzYellow(), 11);
  EXPECT_EQ(frmAntenna->getElYellow(), 22);
  EXPECT_FALSE(frmMount->getNewAntennaAzElAvailable());

  // Once the antenna is ready, the click's azimuth and elevation become its yellow target.
  frmAntenna->SetReady(true);
  frmSkyMap->imgSkyMapMouseMove(500, 150);
  frmSkyMap->imgSkyMapMouseDown(Qt::LeftButton, 500, 150);
  EXPECT_TRUE(frmMount->getNewAntennaAzElAvailable());
  EXPECT_FLOAT_EQ(frmAntenna->getAzYellow(), frmSkyMap->MouseAz());
  EXPECT_FLOAT_EQ(frmAntenna->getElYellow(), frmSkyMap->MouseEl());
  EXPECT_FALSE(frmMount->getNewAntennaAzElAvailable());
}

}  // namespace
