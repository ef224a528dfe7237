// The antenna window on the real windows: its arithmetic as tables, the target chain with its
// clamps, the simulated motors, and Run mode against the simulated rotor network on a real
// pseudo-terminal (homing into the stops, moves, a motor that never stalls, a missing module, a
// line that dies). Timer handlers are called directly; the network's time is stepped by the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QSerialPortInfo>
#include <QTreeWidget>
#include <cmath>
#include <functional>

#include "control/About/uAbout.h"
#include "control/ZOKIApp.h"
#include "control/uZOKI.h"
#include "equipment/NMCLibI04.h"
#include "equipment/uAntenna.h"
#include "equipment/uAntennaPointing.h"
#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "platform/Form.h"
#include "platform/Gauges.h"
#include "platform/Settings.h"
#include "rotor/Rotor.h"
#include "rotor/RotorLine.h"
#include "tests/support/Fixtures.h"
#include "tests/support/RotorRig.h"
#include "ui_uAntenna.h"
#include "ui_uMount.h"

namespace zoki::test {
namespace {

using namespace zoki::antenna;

// ---- The arithmetic

// Out to the motors and back: the pointing reported is the target, on both sides of every
// driven mount.
TEST(AntennaPointing, MotorTargetsAndActualPointingRoundTrip) {
  for (TMount m : {mtAzEl, mtDrift}) {
    for (double az : {0.0, 10.0, 100.0, 174.0, 179.9, 180.0, 186.0, 270.0, 359.5}) {
      SCOPED_TRACE(QString("%1 %2").arg(kMountNames[m]).arg(az).toStdString());
      const bool far = FarSide(az);
      const auto motor = AzMotorTarget(m, far, az, 175);
      ASSERT_TRUE(motor);
      EXPECT_NEAR(*ActualAzimuth(m, far, *motor, 175), az, 1e-9);
    }
  }
  EXPECT_FALSE(AzMotorTarget(mtBirdBath, false, 100, 175));
  EXPECT_FALSE(ActualAzimuth(mtBirdBath, true, 100, 175));
  // The motor targets themselves.
  EXPECT_DOUBLE_EQ(*AzMotorTarget(mtAzEl, false, 100, 175), 75);
  EXPECT_DOUBLE_EQ(*AzMotorTarget(mtAzEl, true, 186, 175), 174);
  EXPECT_DOUBLE_EQ(*AzMotorTarget(mtDrift, false, 100, 175), 100);
  EXPECT_DOUBLE_EQ(*AzMotorTarget(mtDrift, true, 200, 175), 160);

  // Elevation: near side motor = el - ElStart, far side 180 - el - ElStart; back again, also
  // with a lower limit above 0 and near the zenith.
  for (double lo : {0.0, 10.0}) {
    for (double el : {12.0, 45.0, 79.0, 85.0, 89.9}) {
      SCOPED_TRACE(QString("%1 %2").arg(lo).arg(el).toStdString());
      EXPECT_NEAR(ActualElevation(ElMotorTarget(el, lo), lo), el, 1e-9);
      EXPECT_NEAR(ActualElevation(ElMotorTarget(180 - el, lo), lo), el, 1e-9);
    }
  }
}

TEST(AntennaPointing, CountsAndWindowPlace) {
  EXPECT_DOUBLE_EQ(AzMotorDegrees(31400), 50);
  EXPECT_DOUBLE_EQ(ElMotorDegrees(13210), 10);
  struct {
    int stored, monitors, placed;
  } cases[] = {{800, 1, 200}, {800, 2, 800}, {640, 1, 640}, {641, 1, 200}, {100, 1, 100}};
  for (const auto& c : cases) {
    zoki::SetMonitorCount(c.monitors);
    EXPECT_EQ(zoki::LeftOnThisDesktop(c.stored), c.placed) << c.stored;
  }
  zoki::SetMonitorCount(0);
}

// ---- The window

class AntennaWindow : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    NMCLibI04::FFilter = false;
    SetMount(mtAzEl);
  }
  void TearDown() override {
    NmcShutdown();
    WindowsTest::TearDown();
  }

  // The mount window's geometry: the zone's edges and the elevation limits.
  static void SetMount(TMount type, float azStop = 175, float azStart = 185, float elStart = 0,
                       float elStop = 90) {
    frmMount->Mount = type;
    frmMount->ndlZone->setValue((azStop + azStart) / 2);
    frmMount->ui->nsZoneWidth->setValue(int(azStart - azStop));
    // Through the limits' interlock: the upper one out of the way first.
    frmMount->ui->nsElStop->setValue(90);
    frmMount->ui->nsElStart->setValue(elStart);
    frmMount->ui->nsElStop->setValue(elStop);
    ASSERT_EQ(frmMount->getAzStop(), azStop);
    ASSERT_EQ(frmMount->getAzStart(), azStart);
    ASSERT_EQ(frmMount->getElStart(), elStart);
    ASSERT_EQ(frmMount->getElStop(), elStop);
  }

  TfrmAntenna& a() { return *frmAntenna; }
  Ui::TfrmAntenna& ui() { return *frmAntenna->ui; }
  QString note() { return ui().sbAntenna->panelText(TfrmAntenna::CsbNote); }
  QString azStatus() { return ui().sbAntenna->panelText(TfrmAntenna::CsbAzStatus); }
  QString elStatus() { return ui().sbAntenna->panelText(TfrmAntenna::CsbElStatus); }
  double azRed() { return a().ndlAzMotorRed->value(); }
  double elRed() { return a().ndlElMotorRed->value(); }
  void click(TAntMode position) { ui().swOnOff->click(position); }
};

TEST_F(AntennaWindow, StartsOffWithItsCaption) {
  EXPECT_EQ(a().Mode(), antOff);
  EXPECT_EQ(a().ModeSwitch(), antOff);
  EXPECT_FALSE(a().Ready());
  EXPECT_EQ(a().windowTitle(),
            QString("Antenna  (64 Bit) - Rotor DLL Version: ") + zoki::rotor::kVersionText);
  EXPECT_EQ(note(), "Ready");
  EXPECT_EQ(ui().ledHome->text(), "Off ");
  EXPECT_FALSE(ui().gbLNAControl->isEnabled());
  EXPECT_FALSE(ui().mnuMount->isVisible());
  EXPECT_FALSE(ui().mnuSkyMap->isVisible());
  // A click on the home lamp before any mode does nothing.
  a().GoHome();
  EXPECT_FALSE(a().tmrHoming->isActive());
  EXPECT_EQ(ui().ledHome->text(), "Off ");
}

// Az-El mount, zone 175..185: a target in the zone leaves it by the side of the centre it lies
// on; both motor targets follow.
TEST_F(AntennaWindow, AzimuthTargetsAndTheZone) {
  struct Case {
    double az, target, motor;
  } cases[] = {{183, 186, 174}, {177, 174, 1}, {100, 100, 75}, {185, 186, 174}, {175, 174, 1},
               {180, 186, 174}, {186, 186, 174}, {174, 174, 1},   {300, 300, 60}};
  a().SetElYellow(30);
  const int beeps = dialogs.beeps;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.az);
    a().SetAzYellow(c.az);
    EXPECT_DOUBLE_EQ(a().getAzYellow(), c.target);
    EXPECT_DOUBLE_EQ(ui().neAz->value(), c.target);
    EXPECT_DOUBLE_EQ(azRed(), c.motor);
  }
  EXPECT_EQ(dialogs.beeps, beeps);
  // The spin buttons step the target by a degree, through the same rules.
  a().SetAzYellow(187);
  a().sbAzDownClick();
  EXPECT_DOUBLE_EQ(a().getAzYellow(), 186);
  EXPECT_DOUBLE_EQ(azRed(), 174);
  a().sbAzDownClick();  // 185: into the zone, above its centre
  EXPECT_DOUBLE_EQ(a().getAzYellow(), 186);
  EXPECT_DOUBLE_EQ(ui().neAz->value(), 186);
  // On the near side too: the target hand and the motor follow the spin.
  a().SetAzYellow(100);
  a().sbAzDownClick();
  EXPECT_DOUBLE_EQ(a().getAzYellow(), 99);
  EXPECT_DOUBLE_EQ(ui().neAz->value(), 99);
  EXPECT_DOUBLE_EQ(azRed(), 76);
  a().nsElUpClick();
  EXPECT_DOUBLE_EQ(a().getElYellow(), 31);
  EXPECT_DOUBLE_EQ(elRed(), 31);
}

// A zone of the whole circle would hold every target, and a target moved out of it would be
// moved back for ever: the width stops short of it, and every target ends outside the zone.
TEST_F(AntennaWindow, ZoneNeverHoldsTheWholeCircle) {
  for (int width : {360, 400, 2147483647}) {
    SCOPED_TRACE(width);
    frmMount->ndlZone->setValue(180);
    frmMount->ui->nsZoneWidth->setValue(width);
    EXPECT_EQ(frmMount->ui->nsZoneWidth->value(), 359);
    for (double az : {100.0, 0.0, 180.0, 359.0}) {
      SCOPED_TRACE(az);
      a().SetAzYellow(az);
      int dif = 0;
      EXPECT_FALSE(frmMount->InZone(int(std::nearbyint(a().getAzYellow())), dif)) << a().getAzYellow();
    }
  }
}

TEST_F(AntennaWindow, DriftScanTargetMovesNoMotor) {
  SetMount(mtDrift);
  a().ndlAzMotorRed->setValue(42);
  a().SetAzYellow(200);
  EXPECT_DOUBLE_EQ(a().getAzYellow(), 200);
  EXPECT_DOUBLE_EQ(ui().neAz->value(), 200);
  EXPECT_DOUBLE_EQ(azRed(), 42);
}

// Elevation targets: 0.1 degree inside a limit with one beep; the far side flips the motor.
TEST_F(AntennaWindow, ElevationTargetsAndLimits) {
  struct Case {
    float lo, hi;
    double az, el;
    double target, motor;
    int beeps;
  } cases[] = {
      {0, 90, 100, 0, 0.1, 0.1, 1},    {0, 90, 100, 90, 89.9, 89.9, 1}, {0, 90, 100, 30, 30, 30, 0},
      {0, 90, 200, 30, 30, 150, 0},    {10, 80, 100, 5, 10.1, 0.1, 1},  {10, 80, 100, 85, 79.9, 69.9, 1},
      {10, 80, 200, 50, 50, 120, 0},   {0, 90, 100, -5, -5, -5, 0},     {0, 90, 100, 95, 95, 95, 0},
      // Limits with no room 0.1 inside both: between them, once, not bounced for ever.
      {30, 30, 100, 30, 30, 0, 1},     {30, 30, 100, 60, 30, 0, 1},     {30, 30.1f, 100, 10, 30.05, 0.05, 1},
      {30, 30.1f, 200, 50, 30.05, 119.95, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1..%2 az %3 el %4").arg(c.lo).arg(c.hi).arg(c.az).arg(c.el).toStdString());
    SetMount(mtAzEl, 175, 185, c.lo, c.hi);
    a().SetAzYellow(c.az);
    const int beeps = dialogs.beeps;
    a().SetElYellow(c.el);
    EXPECT_NEAR(a().getElYellow(), c.target, 1e-6);
    EXPECT_NEAR(ui().neEl->value(), c.target, 1e-6);
    EXPECT_NEAR(elRed(), c.motor, 1e-6);
    EXPECT_EQ(dialogs.beeps - beeps, c.beeps);
  }
}

// Simulation: the home pose, then the simulated motors converge on their targets tick by tick.
TEST_F(AntennaWindow, SimulationHomesAndConverges) {
  frmSkyMap->setSearching(true);
  click(antSim);
  EXPECT_EQ(a().Mode(), antSim);
  EXPECT_TRUE(a().Simulation());
  EXPECT_TRUE(a().Ready());
  EXPECT_TRUE(ui().gbLNAControl->isEnabled());
  EXPECT_EQ(a().tmrStatus->interval(), 5);
  EXPECT_TRUE(a().tmrStatus->isActive());
  EXPECT_EQ(note(), "Simulating.");
  EXPECT_EQ(ui().ledHome->text(), "Ready");
  EXPECT_EQ(ui().ledHome->colorIndex(), 4);
  EXPECT_EQ(ui().ledHome->blink(), 0);
  // Home pose on an Az-El mount: just below the zone, the elevation just above its limit.
  EXPECT_DOUBLE_EQ(a().getAzYellow(), 174);
  EXPECT_DOUBLE_EQ(azRed(), 1);
  EXPECT_NEAR(a().getElYellow(), 0.1, 1e-9);
  EXPECT_NEAR(elRed(), 0.1, 1e-9);
  EXPECT_EQ(dialogs.beeps, 2);
  EXPECT_FALSE(frmSkyMap->getSearching());
  EXPECT_TRUE(ui().gAzimuth->isEnabled());

  // Elevation target 1 from motor angle 0: 0.1 a tick, until within 0.2.
  a().SetElYellow(1);
  ASSERT_DOUBLE_EQ(elRed(), 1);
  std::vector<double> el;
  for (int i = 0; i < 12; ++i) {
    a().tmrStatusTimer();
    el.push_back(ui().gElMotor->value());
  }
  EXPECT_NEAR(el[0], 0.1, 1e-6);
  EXPECT_NEAR(el[7], 0.8, 1e-6);
  EXPECT_NEAR(el[11], 0.8, 1e-6);
  EXPECT_EQ(elStatus(), "Move Done");
  // Azimuth: 0.3 a tick towards motor target 1, done within 0.2 (0.9).
  EXPECT_NEAR(ui().gAzMotor->value(), 0.9, 1e-6);
  EXPECT_EQ(azStatus(), "Move Done");
  EXPECT_EQ(ui().ledHome->text(), "Go Home");
  // The actual pointing goes to the mount window at every tick.
  EXPECT_NEAR(a().ndlAzGreen->value(), 175 - 0.9, 1e-5);
  EXPECT_NEAR(frmMount->Azimuth(), 175 - 0.9, 1e-4);
  EXPECT_NEAR(frmMount->Elevation(), 0.8, 1e-5);
  EXPECT_NEAR(ui().neElMotorPosition->value(), 0.8, 1e-6);

  // A target within 0.2 of the gauge is done at once; a farther one is moving.
  a().ndlAzMotorRed->setValue(ui().gAzMotor->value() + 0.15);
  a().tmrStatusTimer();
  EXPECT_EQ(azStatus(), "Move Done");
  a().ndlAzMotorRed->setValue(ui().gAzMotor->value() + 5);
  a().tmrStatusTimer();
  EXPECT_EQ(azStatus(), "Moving");
  EXPECT_EQ(ui().ledHome->text(), "Moving");
  EXPECT_EQ(ui().ledHome->colorIndex(), 3);

  // The filter is switched only in Run mode.
  a().setFilter(true);
  EXPECT_FALSE(a().getFilter());
  a().tmrStatusTimer();
  EXPECT_EQ(ui().lblInOut->text(), "OUT");

  click(antOff);
  EXPECT_EQ(a().Mode(), antOff);
  EXPECT_FALSE(a().Ready());
  EXPECT_FALSE(a().tmrStatus->isActive());
  EXPECT_EQ(note(), "Comm Port DIS Connected");
  EXPECT_EQ(ui().ledHome->text(), "Off");
  EXPECT_EQ(ui().ledHome->colorIndex(), 1);
  EXPECT_FALSE(ui().gAzimuth->isEnabled());
}

TEST_F(AntennaWindow, HelpAboutShowsTheAboutBox) {
  ASSERT_FALSE(frmAbout->isVisible());
  ui().mnuAbout->trigger();
  EXPECT_TRUE(frmAbout->isVisible());
}

// The main window's Simulation only turns the switch; the mode waits for the operator's click.
TEST_F(AntennaWindow, SimulationPropertyOnlyTurnsTheSwitch) {
  a().setSimulation(true);
  EXPECT_EQ(a().ModeSwitch(), antSim);
  EXPECT_EQ(a().Mode(), antOff);
  EXPECT_FALSE(a().Ready());
  a().setSimulation(false);
  EXPECT_EQ(a().ModeSwitch(), antOff);
}

TEST_F(AntennaWindow, TestButtonsAndQuickStart) {
  a().btnTestClick();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_EQ(dialogs.messages[0], "6^2 = 36");
  const QString caption = a().windowTitle();
  a().btnSimpleMsgBoxClick();
  ASSERT_EQ(dialogs.messages.size(), 2);
  EXPECT_EQ(dialogs.messages[1], "Testing testing 123");
  EXPECT_EQ(a().windowTitle(), caption + " - DLL Version date: " + zoki::rotor::kVersionText);

  // The quick start's button is never enabled: the main window's call does nothing.
  RotorRig rig;
  ASSERT_EQ(rig.init(), 3);
  a().QuickStart();
  EXPECT_TRUE(rig.frames().isEmpty());
  EXPECT_FALSE(a().Ready());
  EXPECT_EQ(note(), "Ready");
}

// ---- Run mode on the simulated network

class AntennaRun : public AntennaWindow {
 protected:
  // Turns the switch to Run on the rig's line.
  void run(RotorRig& rig) {
    a().nrComm1.Device = rig.device();
    click(antRun);
  }
  // Homing ticks, 250 ms of motor time each, until home or `limit` ticks.
  int home(RotorRig& rig, int limit = 200) {
    int n = 0;
    while (a().tmrHoming->isActive() && n < limit) {
      rig.advance(0.25);
      clock.ticks += 250;
      a().tmrHomingTimer();
      ++n;
    }
    return n;
  }
  // Status ticks, `seconds` of motor time apart.
  void ticks(RotorRig& rig, int n, double seconds = 0.15) {
    for (int i = 0; i < n && a().Mode() == antRun; ++i) {
      rig.advance(seconds);
      a().tmrStatusTimer();
    }
  }
};

// Off -> Run: the search, power-on, the homing run into the stops, the home pose; then targets
// move the motors and the pointing follows.
TEST_F(AntennaRun, HomesIntoTheStopsAndFollowsTargets) {
  rotorsim::TNetworkOptions o;
  o.azStartDeg = 60;
  o.elStartDeg = 30;
  RotorRig rig(o);
  run(rig);
  EXPECT_TRUE(a().MotorsFound);
  EXPECT_EQ(a().Mode(), antRun);
  EXPECT_EQ(a().ModeSwitch(), antRun);
  EXPECT_FALSE(a().Simulation());
  EXPECT_EQ(a().tmrStatus->interval(), 150);
  EXPECT_FALSE(a().tmrStatus->isActive()) << "homing stops it";
  EXPECT_TRUE(a().tmrHoming->isActive());
  EXPECT_EQ(ui().ledHome->text(), "Homing");
  EXPECT_EQ(ui().ledHome->colorIndex(), 2);
  EXPECT_EQ(note(), "Searching for Motors");
  EXPECT_EQ(rig.sim().With([](rotorsim::TRotorNetwork& n) { return n.io()->outputs(); }), 0x0FFF);
  EXPECT_FALSE(a().Ready());

  const int polls = home(rig);
  EXPECT_GT(polls, 10) << "not home before the shafts reached their stops";
  EXPECT_TRUE(a().Ready());
  EXPECT_TRUE(a().AtHome());
  EXPECT_EQ(note(), "Found Rotor Motors");
  EXPECT_EQ(ui().ledHome->text(), "Ready");
  EXPECT_TRUE(a().tmrStatus->isActive());
  EXPECT_DOUBLE_EQ(rig.azShaftDeg(), 0);
  EXPECT_DOUBLE_EQ(rig.elShaftDeg(), 0);
  EXPECT_EQ(rig.azCounter(), 0);
  EXPECT_EQ(rig.elCounter(), 0);
  // The home pose puts the filter in, on the relay too.
  EXPECT_TRUE(a().getFilter());
  EXPECT_TRUE(rig.filterIn());
  EXPECT_TRUE(ui().swFilter->isChecked());
  EXPECT_TRUE(ui().gbLNAControl->isEnabled());

  // A target: azimuth 125 is motor angle 50 (31400 counts), elevation 10 is 13210 counts.
  a().SetAzYellow(125);
  a().SetElYellow(10);
  ASSERT_DOUBLE_EQ(azRed(), 50);
  ASSERT_DOUBLE_EQ(elRed(), 10);
  rig.mark();
  ticks(rig, 1);
  EXPECT_EQ(rig.frames(), (QStringList{"2:04 97 9A 33 00 00 A0 86 01 00 64 00 00 00 96",
                                       "3:04 97 A8 7A 00 00 50 C3 00 00 64 00 00 00 96", "2:01 01",
                                       "3:01 01", "3:00", "2:00"}));
  EXPECT_EQ(azStatus(), "Moving");
  ticks(rig, 200);
  EXPECT_EQ(azStatus(), "Move Done");
  EXPECT_EQ(elStatus(), "Move Done");
  EXPECT_EQ(ui().ledHome->text(), "Go Home");
  EXPECT_DOUBLE_EQ(ui().gAzMotor->value(), 50);
  EXPECT_DOUBLE_EQ(ui().gElMotor->value(), 10);
  EXPECT_DOUBLE_EQ(ui().neAzMotorPosition->value(), 50);
  EXPECT_DOUBLE_EQ(a().ndlAzGreen->value(), 125);
  EXPECT_DOUBLE_EQ(a().ndlElGreen->value(), 10);
  EXPECT_FLOAT_EQ(frmMount->Azimuth(), 125);
  EXPECT_NEAR(rig.azShaftDeg(), 50, 1e-9);

  // The far side: the dish flips over the zenith, and the pointing still reads as the target.
  a().SetAzYellow(300);
  a().SetElYellow(40);
  ticks(rig, 600);
  EXPECT_DOUBLE_EQ(ui().gAzMotor->value(), 60);
  EXPECT_DOUBLE_EQ(ui().gElMotor->value(), 140);
  EXPECT_DOUBLE_EQ(a().ndlAzGreen->value(), 300);
  EXPECT_DOUBLE_EQ(a().ndlElGreen->value(), 40);

  // The filter switch works while ready in Run mode.
  ui().swFilter->click();
  EXPECT_FALSE(a().getFilter());
  EXPECT_FALSE(rig.filterIn());
  ticks(rig, 1);
  EXPECT_EQ(ui().lblInOut->text(), "OUT");

  // Off: not ready, the filter stays as it was switched, the line is shut.
  click(antOff);
  EXPECT_FALSE(a().Ready());
  EXPECT_FALSE(zoki::rotor::LineOpen());
  EXPECT_FALSE(a().getFilter());
}

// A motor target beyond the mechanics is sent as the edge of the range, not into the stop.
TEST_F(AntennaRun, MotorTargetsStayInTheMotorsRange) {
  RotorRig rig;
  run(rig);
  home(rig);
  ASSERT_TRUE(a().Ready());
  a().SetAzYellow(10);  // motor 165
  a().ndlAzMotorRed->setValue(-20);
  a().ndlElMotorRed->setValue(200);
  rig.mark();
  ticks(rig, 1);
  const QStringList frames = rig.frames();
  ASSERT_GE(frames.size(), 2);
  EXPECT_EQ(frames[0], "2:04 97 D4 A0 03 00 A0 86 01 00 64 00 00 00 96");  // 180 degrees
  EXPECT_EQ(frames[1], "3:04 97 00 00 00 00 50 C3 00 00 64 00 00 00 96");  // 0 degrees
  ticks(rig, 800);
  EXPECT_LE(rig.elShaftDeg(), 180);
  EXPECT_FALSE(rig.sim().With([](rotorsim::TRotorNetwork& n) { return bool(n.el()->status() & POS_ERR); }));
}

// Homing parks the dish just below the zone, on the near side, for every width the mount window
// takes: a zone of the centre alone (width 0 or 1) as much as a wide one, and at an elevation the
// limits allow even when they are equal.
TEST_F(AntennaRun, EveryZoneWidthParksBesideTheZone) {
  struct Case {
    int width;
    double elLo, elHi;
    double azTarget, elTarget;  // degrees; the motor targets are what lies past the zone's edge
    double azMotor, elMotor;
  } cases[] = {
      {0, 0, 90, 179, 0.1, 1, 0.1},   {1, 0, 90, 179, 0.1, 1, 0.1}, {2, 0, 90, 178, 0.1, 1, 0.1},
      {359, 0, 90, 0, 0.1, 1, 0.1},   {10, 0, 90, 174, 0.1, 1, 0.1},
      // Stored limits -20/-5 come back as 0/0.
      {0, 0, 0, 179, 0, 1, 0},        {1, 20, 20, 179, 20, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("width %1, limits %2/%3").arg(c.width).arg(c.elLo).arg(c.elHi).toStdString());
    frmMount->ndlZone->setValue(180);
    frmMount->ui->nsZoneWidth->setValue(c.width);
    frmMount->ui->nsElStop->setValue(90);
    frmMount->ui->nsElStart->setValue(c.elLo);
    frmMount->ui->nsElStop->setValue(c.elHi);
    ASSERT_EQ(frmMount->getElStart(), c.elLo);
    ASSERT_EQ(frmMount->getElStop(), c.elHi);
    RotorRig rig;
    run(rig);
    home(rig);
    ASSERT_TRUE(a().Ready());
    EXPECT_DOUBLE_EQ(a().getAzYellow(), c.azTarget);
    EXPECT_NEAR(a().getElYellow(), c.elTarget, 1e-6);
    EXPECT_DOUBLE_EQ(azRed(), c.azMotor);
    EXPECT_NEAR(elRed(), c.elMotor, 1e-6);
    int dif = 0;
    EXPECT_FALSE(frmMount->InZone(int(c.azTarget), dif));
    ticks(rig, 100);
    EXPECT_EQ(azStatus(), "Move Done");
    EXPECT_EQ(elStatus(), "Move Done");
    EXPECT_NEAR(rig.azShaftDeg(), 1, 1e-9);
    EXPECT_NEAR(rig.elShaftDeg(), 0, 1e-9);
    EXPECT_DOUBLE_EQ(a().ndlAzGreen->value(), c.azTarget);
    EXPECT_NEAR(a().ndlElGreen->value(), c.elLo, 1e-6);
    click(antOff);
  }
}

TEST_F(AntennaRun, MissingModuleIsNoNetwork) {
  for (int modules : {2, 4}) {
    rotorsim::TNetworkOptions o;
    o.modules = modules;
    RotorRig rig(o);
    run(rig);
    EXPECT_FALSE(a().MotorsFound);
    EXPECT_EQ(note(), "Rotor Motors NOT found on " + rig.device());
    EXPECT_EQ(a().ModeSwitch(), antOff);
    EXPECT_EQ(a().Mode(), antOff);
    EXPECT_FALSE(a().tmrHoming->isActive());
  }
  EXPECT_TRUE(a().windowTitle().endsWith(" - Rotors NOT connected - Rotors NOT connected"));
  EXPECT_EQ(a().windowTitle().count(" - Rotors NOT connected"), 2);
}

// A motor that never stalls: the homing gives up at its time limit with the motors stopped.
TEST_F(AntennaRun, HomingThatNeverEndsFails) {
  rotorsim::TNetworkOptions o;
  o.azNeverStalls = true;
  RotorRig rig(o);
  run(rig);
  const int polls = home(rig, 1000);
  EXPECT_EQ(polls, int(TfrmAntenna::kHomingTimeLimitMs / 250));
  EXPECT_FALSE(a().tmrHoming->isActive());
  EXPECT_FALSE(a().tmrStatus->isActive());
  EXPECT_FALSE(a().Ready());
  EXPECT_FALSE(a().AtHome());
  EXPECT_EQ(ui().ledHome->text(), "Homing failed");
  EXPECT_EQ(note(), TfrmAntenna::kHomingFailedNote);
  const double stopped = rig.azShaftDeg();
  rig.advance(5);
  EXPECT_DOUBLE_EQ(rig.azShaftDeg(), stopped) << "the motors are stopped";
  // The lamp homes again on a click.
  a().ledHomeClick();
  EXPECT_TRUE(a().tmrHoming->isActive());
  EXPECT_EQ(ui().ledHome->text(), "Homing");
}

// A re-homing that fails leaves no usable antenna: the counters were never zeroed at the stops.
TEST_F(AntennaRun, FailedHomingIsNotReady) {
  RotorRig rig;
  run(rig);
  home(rig);
  ASSERT_TRUE(a().Ready());
  a().SetAzYellow(100);
  a().SetElYellow(40);
  ticks(rig, 200);
  ASSERT_GT(rig.azShaftDeg(), 50);
  a().ledHomeClick();
  rig.advance(0.25);
  clock.ticks += TfrmAntenna::kHomingTimeLimitMs;
  a().tmrHomingTimer();
  EXPECT_EQ(note(), TfrmAntenna::kHomingFailedNote);
  EXPECT_FALSE(a().Ready());
  EXPECT_FALSE(ui().ledReady->active());
  EXPECT_FALSE(ui().gbLNAControl->isEnabled());
}

// One module keeps silent while the others answer: the first call that gets no reply ends Run,
// naming the module, having waited for that one call only (its two tries); no gauge shows a
// reading that did not come.
TEST_F(AntennaRun, OneSilentModuleEndsRunNamingIt) {
  struct Case {
    std::uint8_t module;
    QString note;
  } cases[] = {{NMCLibI04::AzAddr, TfrmAntenna::kAzSilentNote},
               {NMCLibI04::ElAddr, TfrmAntenna::kElSilentNote},
               {NMCLibI04::IOAddr, TfrmAntenna::kIoSilentNote}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note.toStdString());
    RotorRig rig;
    run(rig);
    home(rig);
    ASSERT_TRUE(a().Ready());
    a().SetAzYellow(100);
    ticks(rig, 3);
    ASSERT_EQ(azStatus(), "Moving");
    const double azGauge = ui().gAzMotor->value();
    rig.sim().SetModuleSilent(c.module, true);
    rig.advance(0.15);
    // The I/O module is spoken to when the filter is switched.
    if (c.module == NMCLibI04::IOAddr) ui().swFilter->click();
    a().tmrStatusTimer();
    EXPECT_EQ(a().Mode(), antOff);
    EXPECT_EQ(a().ModeSwitch(), antOff);
    EXPECT_FALSE(a().Ready());
    EXPECT_FALSE(a().tmrStatus->isActive());
    EXPECT_EQ(note(), c.note);
    EXPECT_EQ(rig.sim().unanswered(), zoki::rotor::kAttempts);
    EXPECT_DOUBLE_EQ(ui().gAzMotor->value(), azGauge);
    EXPECT_TRUE(a().getFilter()) << "the filter was not switched";
  }
}

// Homing: the elevation shaft stands at its stop, the azimuth one is still on its way. A servo
// that falls silent, or the replies of a poll that are lost, are no home: Run ends, and the
// counters are not zeroed where the shaft happens to stand.
TEST_F(AntennaRun, NoFalseHomeFromReadingsThatDidNotCome) {
  struct Case {
    const char* name;
    std::function<void(RotorRig&)> fault;
    QString note;
  };
  const std::vector<Case> cases = {
      {"azimuth servo silent", [](RotorRig& r) { r.sim().SetModuleSilent(NMCLibI04::AzAddr, true); },
       TfrmAntenna::kAzSilentNote},
      // Lost on the line, whichever module they came from.
      {"a poll's replies lost", [](RotorRig& r) { r.sim().DropReplies(8); }, TfrmAntenna::kLineLostNote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rotorsim::TNetworkOptions o;
    o.azStartDeg = 70;
    o.elStartDeg = 5;
    RotorRig rig(o);
    run(rig);
    while (rig.elShaftDeg() > 0 && a().tmrHoming->isActive()) {
      rig.advance(0.25);
      a().tmrHomingTimer();
    }
    ASSERT_TRUE(a().tmrHoming->isActive());
    ASSERT_GT(rig.azShaftDeg(), 40);
    c.fault(rig);
    rig.advance(0.25);
    a().tmrHomingTimer();
    EXPECT_FALSE(a().Ready());
    EXPECT_FALSE(a().AtHome());
    EXPECT_EQ(a().Mode(), antOff);
    EXPECT_FALSE(a().tmrHoming->isActive());
    EXPECT_EQ(note(), c.note);
    EXPECT_GT(rig.azShaftDeg(), 40);
    EXPECT_LT(rig.azCounter(), 0) << "zeroed off the stop";
  }
}

// The line dies under the window (the simulator killed mid-move, or every module silent): the
// next tick ends Run, with a note, instead of blocking or homing on stale readings.
TEST_F(AntennaRun, LostLineEndsRun) {
  enum Fault { Killed, Silent, KilledWhileHoming };
  for (Fault f : {Killed, Silent, KilledWhileHoming}) {
    SCOPED_TRACE(int(f));
    RotorRig rig;
    run(rig);
    if (f != KilledWhileHoming) {
      home(rig);
      ASSERT_TRUE(a().Ready());
      a().SetAzYellow(20);
      ticks(rig, 3);
      ASSERT_EQ(azStatus(), "Moving");
    } else {
      rig.advance(0.25);
      a().tmrHomingTimer();
      ASSERT_TRUE(a().tmrHoming->isActive());
    }
    if (f == Silent) rig.sim().SetSilent(true);
    else rig.sim().HangUp();
    if (f == KilledWhileHoming) a().tmrHomingTimer();
    else a().tmrStatusTimer();
    EXPECT_EQ(a().Mode(), antOff);
    EXPECT_EQ(a().ModeSwitch(), antOff);
    EXPECT_FALSE(a().Ready());
    EXPECT_FALSE(a().tmrStatus->isActive());
    EXPECT_FALSE(a().tmrHoming->isActive());
    EXPECT_EQ(note(), TfrmAntenna::kLineLostNote);
    EXPECT_EQ(ui().ledHome->text(), "Off");
  }
}

// The property list describes the device chosen by its path, as the picker and the settings hold
// it; a device the system does not list has no properties.
TEST_F(AntennaWindow, DevicePropertiesOfTheChosenLine) {
  const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
  if (ports.isEmpty()) GTEST_SKIP() << "this machine lists no serial device";
  const QSerialPortInfo& port = ports.front();
  auto rows = [this] {
    QStringList out;
    for (int i = 0; i < ui().lvProperties->topLevelItemCount(); ++i)
      out << ui().lvProperties->topLevelItem(i)->text(0) + "=" + ui().lvProperties->topLevelItem(i)->text(1);
    return out;
  };
  a().nrComm1.Device = port.systemLocation();
  a().show();
  EXPECT_EQ(ui().nrDeviceBox1->currentData().toString(), port.systemLocation());
  EXPECT_TRUE(rows().contains("DOS=" + port.portName())) << rows().join(", ").toStdString();
  a().nrComm1.Device = "/dev/zoki-no-such-line";
  a().nrDeviceBox1Change();
  EXPECT_EQ(rows(), QStringList());
}

// ---- Settings

TEST_F(AntennaWindow, SettingsDefaultsAndWrittenAtClose) {
  EXPECT_EQ(a().nrComm1.Port, 1);
  EXPECT_EQ(a().nrComm1.Rate, 19200);
  EXPECT_EQ(a().pos(), QPoint(100, 100));
  ui().neAzMotorPosition->setValue(12.6);
  ui().neElMotorPosition->setValue(3.2);
  a().nrComm1.Device = "/dev/ttyUSB7";
  a().move(150, 160);
  a().close();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(TfrmAntenna::kRegistryKey, false));
  QStringList names = reg.GetValueNames();
  names.sort(Qt::CaseInsensitive);
  EXPECT_EQ(names, (QStringList{"AzMotorPosition", "Baud", "Device", "ElMotorPosition", "Left", "Port", "Top"}));
  EXPECT_EQ(reg.ReadInteger("AzMotorPosition"), 13);
  EXPECT_EQ(reg.ReadInteger("ElMotorPosition"), 3);
  EXPECT_EQ(reg.ReadInteger("Port"), 1);
  EXPECT_EQ(reg.ReadInteger("Baud"), 19200);
  EXPECT_EQ(reg.ReadInteger("Left"), 150);
  EXPECT_EQ(reg.ReadInteger("Top"), 160);
  EXPECT_EQ(reg.ReadString("Device"), "/dev/ttyUSB7");
}

class AntennaSettings : public WindowsTest {
 protected:
  AntennaSettings() { createInSetUp = false; }
};

TEST_F(AntennaSettings, StoredValuesAndAnUnreadableOne) {
  writeSettings("[Antenna]\nAzMotorPosition=12\nElMotorPosition=-3\nPort=4\nBaud=9600\nLeft=300\nTop=40\n"
                "Device=/dev/ttyUSB1\n");
  createWindows();
  EXPECT_EQ(frmAntenna->FQuickStartAzMotorPosition, 12);
  EXPECT_EQ(frmAntenna->FQuickStartElMotorPosition, -3);
  EXPECT_EQ(frmAntenna->nrComm1.Port, 4);
  EXPECT_EQ(frmAntenna->nrComm1.Rate, 9600);
  EXPECT_EQ(frmAntenna->nrComm1.Device, "/dev/ttyUSB1");
  EXPECT_EQ(frmAntenna->pos(), QPoint(300, 40));
}

// The local run names the simulator's line for that run only: the settings keep the station's
// line, and a search that finds nothing says where it looked.
TEST_F(AntennaSettings, LineFromTheEnvironmentIsForTheRunOnly) {
  for (const QString& stored : {QString("Device=/dev/ttyUSB1\n"), QString()}) {
    SCOPED_TRACE(stored.toStdString());
    writeSettings("[Antenna]\nAzMotorPosition=0\nElMotorPosition=0\nPort=4\nBaud=9600\nLeft=300\nTop=40\n" +
                  stored);
    const QString line = QDir(configDir()).filePath("no-rotor-line");
    qputenv("ZOKI_ROTOR_DEVICE", line.toUtf8());
    createWindows();
    qunsetenv("ZOKI_ROTOR_DEVICE");
    EXPECT_EQ(frmAntenna->RotorDevice(), line);
    EXPECT_EQ(frmAntenna->nrComm1.Rate, 9600);
    frmAntenna->ui->swOnOff->click(antRun);
    EXPECT_EQ(frmAntenna->ui->sbAntenna->panelText(TfrmAntenna::CsbNote), "Rotor Motors NOT found on " + line);
    frmAntenna->close();
    EXPECT_FALSE(settingsText().contains("no-rotor-line")) << settingsText().toStdString();
    EXPECT_EQ(settingsText().contains("/dev/ttyUSB1"), !stored.isEmpty());
    DestroyWindows();
  }
  // The operator's pick replaces it, and is kept.
  qputenv("ZOKI_ROTOR_DEVICE", "/tmp/zoki-rotor-line");
  createWindows();
  qunsetenv("ZOKI_ROTOR_DEVICE");
  frmAntenna->ui->nrDeviceBox1->setEditText("/dev/ttyUSB5");
  EXPECT_EQ(frmAntenna->RotorDevice(), "/dev/ttyUSB5");
  frmAntenna->close();
  EXPECT_TRUE(settingsText().contains("Device=/dev/ttyUSB5")) << settingsText().toStdString();
}

TEST_F(AntennaSettings, UnreadableKeyIsDeletedAndDefaultsApply) {
  writeSettings("[Antenna]\nAzMotorPosition=12\nElMotorPosition=x\nPort=4\nBaud=9600\nLeft=300\nTop=40\n");
  createWindows();
  EXPECT_EQ(frmAntenna->nrComm1.Port, 1);
  EXPECT_EQ(frmAntenna->nrComm1.Rate, 19200);
  EXPECT_EQ(frmAntenna->pos(), QPoint(100, 100));
  EXPECT_FALSE(settingsText().contains("AzMotorPosition")) << settingsText().toStdString();
}

}  // namespace
}  // namespace zoki::test
