// The library's calls against the simulated network on a real pseudo-terminal: the module search,
// the cache that NmcNoOp and NmcReadStatus refresh, and what a lost, damaged or missing reply and a
// closed line leave behind.
#include <gtest/gtest.h>

#include <cstring>

#include "rotor/Rotor.h"
#include "rotor/RotorLine.h"
#include "tests/support/RotorRig.h"

using zoki::test::RotorRig;
using namespace zoki::rotorsim;

TEST(RotorLibrary, InitCountsTheModulesThatAnswer) {
  for (int modules : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(modules);
    TNetworkOptions o;
    o.modules = modules;
    RotorRig rig(o);
    EXPECT_EQ(rig.init(), modules);
    EXPECT_EQ(zoki::rotor::LineOpen(), modules > 0);
  }
}

TEST(RotorLibrary, InitRefusesWhatIsNoLine) {
  RotorRig rig;
  EXPECT_EQ(NmcInit("/nonexistent/tty", 19200), 0);
  EXPECT_EQ(NmcInit(rig.device().toLocal8Bit().constData(), 12345), 0);  // no such rate
  EXPECT_EQ(NmcInit("/dev/null", 19200), 0);                            // not a terminal
  EXPECT_EQ(NmcInit("", 19200), 0);
  EXPECT_EQ(NmcInit(nullptr, 19200), 0);
  EXPECT_FALSE(zoki::rotor::LineOpen());
  // A call on a network never opened returns at once with the no-reply bit.
  NmcNoOp(3);
  EXPECT_TRUE(NmcGetStat(3) & NO_REPLY);
}

// The status byte and position come from the last refresh; reading them sends nothing.
TEST(RotorLibrary, StatusAndPositionAreCached) {
  RotorRig rig;
  ASSERT_EQ(rig.init(), 3);
  ServoSetPos(3, 31400);
  EXPECT_EQ(ServoGetPos(3), 0) << "not read yet";
  NmcReadStatus(3, SEND_POS);
  EXPECT_EQ(ServoGetPos(3), 31400);
  ServoSetPos(3, -5);
  EXPECT_EQ(ServoGetPos(3), 31400) << "the cache holds until the next read";
  rig.mark();
  EXPECT_EQ(ServoGetPos(3), 31400);
  EXPECT_TRUE(NmcGetStat(3) & MOVE_DONE);
  EXPECT_TRUE(rig.frames().isEmpty());
  NmcReadStatus(3, 0);  // status only: the position stays as it was
  EXPECT_EQ(ServoGetPos(3), 31400);
  NmcReadStatus(3, SEND_POS);
  EXPECT_EQ(ServoGetPos(3), -5);

  // The amplifier bit comes with the next refresh after the stop command.
  EXPECT_FALSE(NmcGetStat(2) & POWER_ON);
  ServoStopMotor(2, AMP_ENABLE | MOTOR_OFF);
  EXPECT_TRUE(NmcGetStat(2) & POWER_ON);
  ServoStopMotor(2, MOTOR_OFF);
  NmcNoOp(2);
  EXPECT_FALSE(NmcGetStat(2) & POWER_ON);
}

TEST(RotorLibrary, IoModuleAndRefusedCommands) {
  RotorRig rig;
  ASSERT_EQ(rig.init(), 3);
  IoSetPWMVal(1, 17, 255);
  EXPECT_EQ(IoGetPWMVal(1, 1), 17);
  EXPECT_EQ(IoGetPWMVal(1, 2), 255);
  EXPECT_FALSE(rig.filterIn());
  IoSetPWMVal(1, 17, 0);
  EXPECT_TRUE(rig.filterIn());
  EXPECT_EQ(IoGetPWMVal(1, 3), 0);
  EXPECT_TRUE(NmcGetStat(1) & CMD_ERR);
  // A trajectory for the I/O module is refused; one for a servo taken.
  EXPECT_FALSE(ServoLoadTraj(1, 0x97, 100, 50000, 100, 150));
  EXPECT_TRUE(ServoLoadTraj(3, 0x97, 100, 50000, 100, 150));
  // A module that is not there: no reply, nothing cached.
  EXPECT_FALSE(ServoLoadTraj(9, 0x97, 100, 50000, 100, 150));
  EXPECT_TRUE(NmcGetStat(9) & NO_REPLY);
  EXPECT_TRUE(zoki::rotor::LineOpen()) << "a silent module does not close the line";
}

TEST(RotorLibrary, OneLostOrDamagedReplyIsRetried) {
  RotorRig rig;
  ASSERT_EQ(rig.init(), 3);
  ServoSetPos(2, 1234);
  for (bool damage : {false, true}) {
    SCOPED_TRACE(damage ? "damaged" : "lost");
    if (damage) rig.sim().CorruptReplies(1);
    else rig.sim().DropReplies(1);
    rig.mark();
    NmcReadStatus(2, SEND_POS);
    EXPECT_EQ(ServoGetPos(2), 1234);
    EXPECT_FALSE(NmcGetStat(2) & NO_REPLY);
    EXPECT_EQ(rig.frames().size(), 2) << "sent twice";
  }
  // Two in a row: the call gives up and says so; the cache keeps the last good values.
  ServoSetPos(2, 99);
  rig.sim().DropReplies(2);
  NmcReadStatus(2, SEND_POS);
  EXPECT_EQ(ServoGetPos(2), 1234);
  EXPECT_TRUE(NmcGetStat(2) & NO_REPLY);
  NmcNoOp(2);
  EXPECT_FALSE(NmcGetStat(2) & NO_REPLY) << "the next good reply clears it";
}

TEST(RotorLibrary, SilentNetworkAndClosedLineEndEveryCall) {
  RotorRig rig;
  ASSERT_EQ(rig.init(), 3);
  rig.sim().SetSilent(true);
  NmcNoOp(3);
  EXPECT_TRUE(NmcGetStat(3) & NO_REPLY);
  EXPECT_TRUE(zoki::rotor::LineOpen()) << "silence alone leaves the line open";
  rig.sim().SetSilent(false);
  NmcNoOp(3);
  EXPECT_FALSE(NmcGetStat(3) & NO_REPLY);

  rig.sim().HangUp();
  NmcReadStatus(3, SEND_POS);
  EXPECT_TRUE(NmcGetStat(3) & NO_REPLY);
  EXPECT_FALSE(zoki::rotor::LineOpen()) << "a closed line is closed on our side too";
  NmcNoOp(2);
  EXPECT_TRUE(NmcGetStat(2) & NO_REPLY);
}

TEST(RotorLibrary, ExchangeTimeoutCountsTheFramesOnTheLine) {
  using zoki::rotor::ExchangeTimeout;
  using zoki::rotor::kReplyTimeoutMs;
  EXPECT_EQ(ExchangeTimeout(20, 6, 19200).count(), kReplyTimeoutMs + 14);  // 260 bits: 13.5 ms
  EXPECT_EQ(ExchangeTimeout(20, 6, 115200).count(), kReplyTimeoutMs + 3);
  EXPECT_EQ(ExchangeTimeout(6, 6, 1200).count(), kReplyTimeoutMs + 100);
}

TEST(RotorLibrary, TestFunctions) {
  char buffer[256];
  std::memset(buffer, 'x', sizeof buffer);
  Version(buffer);
  EXPECT_STREQ(buffer, zoki::rotor::kVersionText);
  EXPECT_FLOAT_EQ(PowerOf2(6), 36);
  EXPECT_FLOAT_EQ(PowerOf2(-1.5f), 2.25f);
}
