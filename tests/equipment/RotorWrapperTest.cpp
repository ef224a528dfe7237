// The rotor wrapper against the simulated network on a pseudo-terminal: each operation's frames on
// the line, the module count it accepts, whole-degree targets and the homing test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "equipment/NMCLibI04.h"
#include "rotor/RotorLine.h"
#include "tests/support/RotorRig.h"

using zoki::test::RotorRig;
using namespace zoki::rotorsim;
namespace W = NMCLibI04;

namespace {
const QString kGainsEl = "2:06 64 00 E8 03 00 00 00 00 FF 00 20 4E 01 00 01";
const QString kGainsAz = "3:06 64 00 E8 03 00 00 00 00 FF 00 80 3E 01 00 01";
}  // namespace

TEST(RotorWrapper, InitWantsExactlyThreeModules) {
  for (int modules : {2, 3, 4}) {
    SCOPED_TRACE(modules);
    TNetworkOptions o;
    o.modules = modules;
    RotorRig rig(o);
    EXPECT_EQ(W::RotorInit(rig.device(), 19200), modules == 3);
  }
  EXPECT_FALSE(W::RotorInit("/dev/zoki-no-such-line", 19200));
}

// Operation -> the requests that reach the modules, in order.
TEST(RotorWrapper, OperationsAndTheirFrames) {
  struct Case {
    const char* name;
    std::function<void()> run;
    QStringList frames;
  };
  QStringList bitsOut;
  for (int b = 0; b < 12; ++b) bitsOut << QString::asprintf("1:07 %02X", b);
  const std::vector<Case> cases = {
      {"setOn(true)", [] { W::setOn(true); }, QStringList{"3:05 03", "2:05 03"} + bitsOut},
      {"setOn(false)", [] { W::setOn(false); }, {}},
      {"setHome", [] { W::setHome(); },
       {"3:04 C8 00 00 00 00 00 00 00 00 00 00 00 00 96", "2:04 C8 00 00 00 00 00 00 00 00 00 00 00 00 96",
        kGainsEl, kGainsAz}},
      // 179.99 degrees: 179 whole degrees, 112412 counts.
      {"setAzimuthTrajectory(179.99)", [] { W::setAzimuthTrajectory(179.99); },
       {"3:04 97 1C B7 01 00 50 C3 00 00 64 00 00 00 96"}},
      {"setElevationTrajectory(0.5)", [] { W::setElevationTrajectory(0.5); },
       {"2:04 97 00 00 00 00 A0 86 01 00 64 00 00 00 96"}},
      {"setElevationTrajectory(45.9)", [] { W::setElevationTrajectory(45.9); },
       {"2:04 97 35 E8 00 00 A0 86 01 00 64 00 00 00 96"}},  // 45 x 1321 = 59445
      // Outside the motors' range: brought to its edge (0 and 180 degrees).
      {"setAzimuthTrajectory(-3)", [] { W::setAzimuthTrajectory(-3); },
       {"3:04 97 00 00 00 00 50 C3 00 00 64 00 00 00 96"}},
      {"setAzimuthTrajectory(185)", [] { W::setAzimuthTrajectory(185); },
       {"3:04 97 90 B9 01 00 50 C3 00 00 64 00 00 00 96"}},  // 113040
      {"setElevationTrajectory(190)", [] { W::setElevationTrajectory(190); },
       {"2:04 97 D4 A0 03 00 A0 86 01 00 64 00 00 00 96"}},  // 237780
      // Not a number: no target at all, so the motor's home end.
      {"setAzimuthTrajectory(NaN)", [] { W::setAzimuthTrajectory(std::nan("")); },
       {"3:04 97 00 00 00 00 50 C3 00 00 64 00 00 00 96"}},
      {"setElevationTrajectory(NaN)", [] { W::setElevationTrajectory(std::nan("")); },
       {"2:04 97 00 00 00 00 A0 86 01 00 64 00 00 00 96"}},
      {"getAzMotorPosition", [] { W::getAzMotorPosition(); }, {"3:01 01"}},
      {"getElMotorPosition", [] { W::getElMotorPosition(); }, {"2:01 01"}},
      {"setAzMotorPosition(31400)", [] { W::setAzMotorPosition(31400); }, {"3:02 A8 7A 00 00"}},
      {"setElMotorPosition(-1)", [] { W::setElMotorPosition(-1); }, {"2:02 FF FF FF FF"}},
      {"getAzMoveDone", [] { W::getAzMoveDone(); }, {"3:00"}},
      {"getElMoveDone", [] { W::getElMoveDone(); }, {"2:00"}},
      // The filter: PWM 2 read back first and handed on as PWM 1.
      {"setFilter(true)", [] { W::setFilter(true); }, {"1:09 02", "1:08 FF 00"}},
      {"setFilter(false)", [] { W::setFilter(false); }, {"1:09 02", "1:08 00 FF"}},
      {"getFilter", [] { W::getFilter(); }, {}},
  };
  RotorRig rig;
  ASSERT_TRUE(W::RotorInit(rig.device(), 19200));
  IoSetPWMVal(1, 0, 255);  // the filter out
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.mark();
    c.run();
    EXPECT_EQ(rig.frames(), c.frames);
  }
}

TEST(RotorWrapper, FilterStateIsTheLastOneSwitched) {
  RotorRig rig;
  ASSERT_TRUE(W::RotorInit(rig.device(), 19200));
  W::FFilter = false;  // as at start
  EXPECT_FALSE(W::getFilter());
  W::setFilter(true);
  EXPECT_TRUE(rig.filterIn());
  rig.mark();
  EXPECT_TRUE(W::getFilter());
  EXPECT_TRUE(rig.frames().isEmpty());
  W::setFilter(false);
  EXPECT_FALSE(rig.filterIn());
  EXPECT_FALSE(W::getFilter());
}

TEST(RotorWrapper, MoveDoneFollowsTheModule) {
  TNetworkOptions o;
  o.azStartDeg = 0;
  RotorRig rig(o);
  ASSERT_TRUE(W::RotorInit(rig.device(), 19200));
  W::setOn(true);
  W::setHome();
  rig.advance(1);
  EXPECT_FALSE(W::getAzMoveDone()) << "homing run";
  W::setAzimuthTrajectory(1);
  rig.advance(0.1);
  EXPECT_FALSE(W::getAzMoveDone());
  rig.advance(2);
  EXPECT_TRUE(W::getAzMoveDone());
  EXPECT_EQ(W::getAzMotorPosition(), 628);
}

// The homing test by the motors' motion: only when both stand still are both counters zeroed;
// otherwise nothing is written. The two readings of an axis are one exchange apart, and a running
// motor moves in that time.
TEST(RotorWrapper, HomingTestNeedsBothMotorsStill) {
  struct Case {
    const char* name;
    bool elRuns, azRuns;
    bool home;
  };
  const std::vector<Case> cases = {
      {"both still", false, false, true},
      {"elevation runs", true, false, false},
      {"azimuth runs", false, true, false},
      {"both run", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNetworkOptions o;
    o.elStartDeg = 40;
    o.azStartDeg = 60;
    RotorRig rig(o);
    ASSERT_TRUE(W::RotorInit(rig.device(), 19200));
    W::setOn(true);
    W::setElMotorPosition(100);
    W::setAzMotorPosition(7);
    if (c.elRuns) ServoLoadTraj(W::ElAddr, W::HomingRun, 0, 0, 0, W::ElPWM);
    if (c.azRuns) ServoLoadTraj(W::AzAddr, W::HomingRun, 0, 0, 0, W::AzPWM);
    rig.advance(0.25);
    rig.mark();
    EXPECT_EQ(W::getHome(), c.home);
    QStringList expected = {"2:01 01", "2:01 01", "3:01 01", "3:01 01"};
    if (c.home) expected << "3:02 00 00 00 00" << "2:02 00 00 00 00" << "3:03" << "2:03";
    EXPECT_EQ(rig.frames(), expected);
    if (!c.elRuns) {
      EXPECT_EQ(W::LastElMotorPosition, 100);
    }
    if (!c.azRuns) {
      EXPECT_EQ(W::LastAzMotorPosition, 7);
    }
    if (c.home) {
      EXPECT_EQ(rig.elCounter(), 0);
      EXPECT_EQ(rig.azCounter(), 0);
    } else {
      EXPECT_NE(rig.elCounter(), 0);
    }
  }
}

// A reading that did not come repeats the cached one: two of them are no motor standing still.
// Both motors stand against their stops, yet with a module silent or the replies of a poll lost
// the test finds no home and zeroes nothing.
TEST(RotorWrapper, HomingTestTakesNoMissingReadingForStillness) {
  struct Case {
    const char* name;
    std::function<void(RotorRig&)> fault;
    QStringList frames;  // the requests that reached a module
  };
  const std::vector<Case> cases = {
      {"azimuth silent", [](RotorRig& r) { r.sim().SetModuleSilent(W::AzAddr, true); },
       {"2:01 01", "2:01 01"}},
      {"elevation silent", [](RotorRig& r) { r.sim().SetModuleSilent(W::ElAddr, true); }, {}},
      {"azimuth silent after its first reading", [](RotorRig& r) { r.sim().SilenceModuleAfter(W::AzAddr, 1); },
       {"2:01 01", "2:01 01", "3:01 01"}},
      {"elevation silent after its first reading", [](RotorRig& r) { r.sim().SilenceModuleAfter(W::ElAddr, 1); },
       {"2:01 01"}},
      {"the poll's replies lost", [](RotorRig& r) { r.sim().DropReplies(8); }, {"2:01 01", "2:01 01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RotorRig rig;
    ASSERT_TRUE(W::RotorInit(rig.device(), 19200));
    W::setOn(true);
    W::setElMotorPosition(100);
    W::setAzMotorPosition(7);
    W::getElMotorPosition();  // the readings the cache holds
    W::getAzMotorPosition();
    rig.mark();
    c.fault(rig);
    EXPECT_FALSE(W::getHome());
    EXPECT_EQ(rig.frames(), c.frames);
    rig.sim().SetModuleSilent(W::AzAddr, false);
    rig.sim().SetModuleSilent(W::ElAddr, false);
    rig.sim().DropReplies(0);
    EXPECT_EQ(rig.elCounter(), 100);
    EXPECT_EQ(rig.azCounter(), 7);
  }
}

// The filter's PWM 2 is read back and handed on as PWM 1: a read that did not come is not taken
// for 0, and a switch the module never took is not reported as made.
TEST(RotorWrapper, FilterIsNotSwitchedOnAReadingThatDidNotCome) {
  struct Case {
    const char* name;
    std::function<void(RotorRig&)> fault;
  };
  const std::vector<Case> cases = {
      {"the read's replies lost", [](RotorRig& r) { r.sim().DropReplies(2); }},
      {"I/O module silent", [](RotorRig& r) { r.sim().SetModuleSilent(W::IOAddr, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RotorRig rig;
    ASSERT_TRUE(W::RotorInit(rig.device(), 19200));
    W::FFilter = false;
    IoSetPWMVal(W::IOAddr, 17, 255);  // the filter out
    c.fault(rig);
    W::setFilter(true);
    EXPECT_FALSE(W::getFilter());
    rig.sim().SetModuleSilent(W::IOAddr, false);
    EXPECT_FALSE(rig.filterIn());
    EXPECT_EQ(IoGetPWMVal(W::IOAddr, 1), 17);
  }
}

// Power-on with the I/O module silent waits for one of its twelve calls, not for all of them.
TEST(RotorWrapper, PowerOnStopsAtASilentIoModule) {
  RotorRig rig;
  ASSERT_TRUE(W::RotorInit(rig.device(), 19200));
  rig.sim().SetModuleSilent(W::IOAddr, true);
  W::setOn(true);
  EXPECT_EQ(rig.sim().unanswered(), zoki::rotor::kAttempts);
  EXPECT_FALSE(W::Answered(W::IOAddr));
  EXPECT_TRUE(W::Answered(W::AzAddr));
}

// The whole homing as the antenna window drives it: power on, the reverse run, the test every
// 250 ms; home is found once both shafts stand at their reverse stops, and zero is there.
TEST(RotorWrapper, HomingFindsTheStops) {
  TNetworkOptions o;
  o.elStartDeg = 12;
  o.azStartDeg = 25;
  RotorRig rig(o);
  ASSERT_TRUE(W::RotorInit(rig.device(), 19200));
  W::setOn(true);
  W::setHome();
  int polls = 0;
  do {
    rig.advance(0.25);
    ++polls;
  } while (!W::getHome() && polls < 1000);
  EXPECT_DOUBLE_EQ(rig.elShaftDeg(), 0);
  EXPECT_DOUBLE_EQ(rig.azShaftDeg(), 0);
  EXPECT_EQ(rig.elCounter(), 0);
  EXPECT_EQ(rig.azCounter(), 0);
  // 25 degrees at 3000 counts a second is about 5.2 s, some 0.3 s a poll with the exchanges' own
  // time: the test kept saying no until then.
  EXPECT_GE(polls, 15);
  EXPECT_LE(polls, 22);
  // The next position move counts from there.
  W::setAzimuthTrajectory(10);
  W::setElevationTrajectory(5);
  rig.advance(6);
  EXPECT_NEAR(rig.azShaftDeg(), 10, 1e-9);
  EXPECT_NEAR(rig.elShaftDeg(), 5, 1e-9);
}
