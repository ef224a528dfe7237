// The library's calls against the simulated network on a real pseudo-terminal: the module search,
// the cache that NmcNoOp and NmcReadStatus refresh, and what a lost, damaged or missing reply and a
// closed line leave behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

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

// A damaged reply is not waited out: the request goes again at once. The fastest of a few calls
// (the machine may be busy) stays well under the reply bound that a wait would cost.
TEST(RotorLibrary, DamagedReplyIsRetriedAtOnce) {
  RotorRig rig;
  ASSERT_EQ(rig.init(), 3);
  ServoSetPos(3, 4321);
  auto fastest = std::chrono::steady_clock::duration::max();
  for (int i = 0; i < 5; ++i) {
    rig.sim().CorruptReplies(1);
    rig.mark();
    const auto start = std::chrono::steady_clock::now();
    NmcReadStatus(3, SEND_POS);
    fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
    ASSERT_EQ(ServoGetPos(3), 4321);
    ASSERT_FALSE(NmcGetStat(3) & NO_REPLY);
    ASSERT_EQ(rig.frames().size(), 2) << "sent twice";
  }
  EXPECT_LT(fastest, std::chrono::milliseconds(zoki::rotor::kReplyTimeoutMs / 2));
}

// Replies that come after the library gave up on them wait in the line's input; the next call
// must not take them for its own answer.
TEST(RotorLibrary, LateReplyIsNotTheNextCallsAnswer) {
  RotorRig rig;
  ASSERT_EQ(rig.init(), 3);
  ServoSetPos(3, 1111);
  // Held back until both tries of the call have given up.
  const int sentBefore = rig.sim().repliesSent();
  rig.sim().HoldReplies(1);
  NmcReadStatus(3, SEND_POS);
  EXPECT_TRUE(NmcGetStat(3) & NO_REPLY);
  // Meanwhile the counter moves on; the late replies (to both tries) still carry 1111.
  rig.sim().With([](TRotorNetwork& n) {
    TFrame set, reply;
    set.address = 3;
    set.command = zoki::rotor::cmdSetPos;
    zoki::rotor::TPayloadWriter(set).i32(2222);
    return n.Handle(set, reply);
  });
  rig.sim().ReleaseReplies();
  // Until both late replies have been written to the line.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (rig.sim().repliesSent() < sentBefore + 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(rig.sim().repliesSent(), sentBefore + 2);
  NmcReadStatus(3, SEND_POS);
  EXPECT_FALSE(NmcGetStat(3) & NO_REPLY);
  EXPECT_EQ(ServoGetPos(3), 2222) << "a stale reply was taken";
}

// One module silent, the others answering: only its calls get no reply, each after its two
// tries, and the line stays open.
TEST(RotorLibrary, OneSilentModule) {
  RotorRig rig;
  ASSERT_EQ(rig.init(), 3);
  rig.sim().SetModuleSilent(3, true);
  NmcNoOp(3);
  EXPECT_TRUE(NmcGetStat(3) & NO_REPLY);
  EXPECT_EQ(rig.sim().unanswered(), zoki::rotor::kAttempts);
  for (std::uint8_t addr : {1, 2}) {
    NmcNoOp(addr);
    EXPECT_FALSE(NmcGetStat(addr) & NO_REPLY) << int(addr);
  }
  EXPECT_TRUE(zoki::rotor::LineOpen());
  rig.sim().SetModuleSilent(3, false);
  NmcNoOp(3);
  EXPECT_FALSE(NmcGetStat(3) & NO_REPLY);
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
