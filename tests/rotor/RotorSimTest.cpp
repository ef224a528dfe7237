// The simulated network's mechanics, driven through the library over the pseudo-terminal, and the
// simulator as the program the local station starts.
#include <gtest/gtest.h>

#include <signal.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QFileInfo>

#include "rotor/Rotor.h"
#include "rotor/RotorLine.h"
#include "tests/support/RotorRig.h"

using zoki::test::RotorRig;
using namespace zoki::rotorsim;

namespace {
constexpr std::uint8_t kMove = LOAD_POS | LOAD_VEL | LOAD_ACC | ENABLE_SERVO | START_NOW;
constexpr std::uint8_t kHomingRun = LOAD_PWM | REVERSE | START_NOW;

void PowerOn(std::uint8_t addr) {
  ServoStopMotor(addr, AMP_ENABLE | MOTOR_OFF);
  ServoSetGain2(addr, 100, 1000, 0, 0, 255, 0, 16000, 1, 0, 1);
}

bool MoveDone(std::uint8_t addr) {
  NmcNoOp(addr);
  return NmcGetStat(addr) & MOVE_DONE;
}
}  // namespace

// The reverse PWM run ends against the stop and stands there: the counter stops changing.
TEST(RotorSim, HomingRunStallsAtTheReverseStop) {
  TNetworkOptions o;
  o.azStartDeg = 30;
  RotorRig rig(o);
  ASSERT_EQ(rig.init(), 3);
  PowerOn(3);
  ASSERT_TRUE(ServoLoadTraj(3, kHomingRun, 0, 0, 0, 150));
  rig.advance(1);
  EXPECT_NEAR(rig.azShaftDeg(), 30 - 150 * kPwmCountsPerSecond / 628, 0.1);
  EXPECT_FALSE(MoveDone(3)) << "a PWM run is never done";
  rig.advance(10);
  EXPECT_DOUBLE_EQ(rig.azShaftDeg(), 0);
  const std::int32_t c = rig.azCounter();
  rig.advance(1);
  EXPECT_EQ(rig.azCounter(), c);
}

// Without the amplifier, or without gains for a position move, the motor does not move.
TEST(RotorSim, NoAmplifierOrNoGainsNoMotion) {
  TNetworkOptions o;
  o.elStartDeg = 20;
  RotorRig rig(o);
  ASSERT_EQ(rig.init(), 3);
  ASSERT_TRUE(ServoLoadTraj(2, kHomingRun, 0, 0, 0, 150));
  rig.advance(1);
  EXPECT_DOUBLE_EQ(rig.elShaftDeg(), 20) << "amplifier off";
  ServoStopMotor(2, AMP_ENABLE | MOTOR_OFF);
  ASSERT_TRUE(ServoLoadTraj(2, kMove, 1321, 100000, 100, 150));
  rig.advance(2);
  EXPECT_DOUBLE_EQ(rig.elShaftDeg(), 20) << "no gains";
  EXPECT_FALSE(MoveDone(2));
  ServoSetGain2(2, 100, 1000, 0, 0, 255, 0, 20000, 1, 0, 1);
  rig.advance(2);
  EXPECT_NEAR(rig.elShaftDeg(), 21, 0.001);
  EXPECT_TRUE(MoveDone(2));
}

// A position move follows its profile to the target and then reports MOVE_DONE; a target past
// the forward stop stalls there with a position error.
TEST(RotorSim, PositionMoveProfileAndStops) {
  TNetworkOptions o;
  o.azStartDeg = 0;
  RotorRig rig(o);
  ASSERT_EQ(rig.init(), 3);
  PowerOn(3);
  // 10 degrees at 50000/32 counts a second with 6400 counts/s^2: about 4.3 s in all.
  ASSERT_TRUE(ServoLoadTraj(3, kMove, 6280, 50000, 100, 150));
  rig.advance(1);
  const double after1 = rig.azShaftDeg();
  EXPECT_GT(after1, 1.5);
  EXPECT_LT(after1, 2.5);
  EXPECT_FALSE(MoveDone(3));
  // The station sends the same target again at every tick; the move goes on undisturbed.
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(ServoLoadTraj(3, kMove, 6280, 50000, 100, 150));
    rig.advance(0.15);
  }
  rig.advance(1);
  EXPECT_TRUE(MoveDone(3));
  NmcReadStatus(3, SEND_POS);
  EXPECT_EQ(ServoGetPos(3), 6280);
  EXPECT_NEAR(rig.azShaftDeg(), 10, 1.0 / 628);

  ASSERT_TRUE(ServoLoadTraj(3, kMove, 200 * 628, 50000, 100, 150));
  rig.advance(120);
  EXPECT_NEAR(rig.azShaftDeg(), kTravelDeg, 1e-9);
  EXPECT_FALSE(MoveDone(3));
  EXPECT_TRUE(NmcGetStat(3) & POS_ERR);
}

// Setting the counter while the servo holds a position does not make it jump.
TEST(RotorSim, SetPositionWhileHoldingKeepsTheShaft) {
  TNetworkOptions o;
  o.elStartDeg = 0;
  RotorRig rig(o);
  ASSERT_EQ(rig.init(), 3);
  PowerOn(2);
  ASSERT_TRUE(ServoLoadTraj(2, kMove, 1321 * 5, 100000, 100, 150));
  rig.advance(10);
  ASSERT_NEAR(rig.elShaftDeg(), 5, 1e-6);
  ServoSetPos(2, 0);
  ServoResetPos(2);
  rig.advance(5);
  EXPECT_NEAR(rig.elShaftDeg(), 5, 1e-6);
  EXPECT_EQ(rig.elCounter(), 0);
  EXPECT_TRUE(MoveDone(2));
}

TEST(RotorSim, MotorThatNeverStallsKeepsCounting) {
  TNetworkOptions o;
  o.azNeverStalls = true;
  o.azStartDeg = 1;
  RotorRig rig(o);
  ASSERT_EQ(rig.init(), 3);
  PowerOn(3);
  ASSERT_TRUE(ServoLoadTraj(3, kHomingRun, 0, 0, 0, 150));
  rig.advance(60);
  EXPECT_LT(rig.azShaftDeg(), -200);
  const std::int32_t c = rig.azCounter();
  rig.advance(0.01);
  EXPECT_NE(rig.azCounter(), c);
}

// Each exchange takes the frames' time on the line: in manual time the network's clock moves by
// exactly that.
TEST(RotorSim, ExchangesTakeTheirTimeOnTheLine) {
  RotorRig rig;
  for (unsigned baud : {19200u, 115200u}) {
    SCOPED_TRACE(baud);
    ASSERT_EQ(rig.init(baud), 3);
    const double before = rig.sim().With([](TRotorNetwork& n) { return n.seconds; });
    NmcNoOp(3);  // 6 + 6 bytes
    const double after = rig.sim().With([](TRotorNetwork& n) { return n.seconds; });
    EXPECT_NEAR(after - before, 120.0 / baud, 1e-9);
  }
}

#ifdef ZOKI_ROTOR_SIM
// The program: it prints its device, answers as three modules, links a fixed name to the
// pseudo-terminal, and when it dies the line dies with it.
TEST(RotorSimProgram, ServesAndDies) {
  QTemporaryDir dir;
  const QString link = dir.filePath("rotor");
  QProcess p;
  p.start(ZOKI_ROTOR_SIM, {"--link", link, "--no-pacing"});
  ASSERT_TRUE(p.waitForStarted(5000));
  ASSERT_TRUE(p.waitForReadyRead(5000));
  const QString line = QString::fromLocal8Bit(p.readLine()).trimmed();
  ASSERT_TRUE(line.startsWith("device /dev/pts/")) << line.toStdString();
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), line.mid(7));
  EXPECT_EQ(NmcInit(link.toLocal8Bit().constData(), 19200), 3);
  NmcReadStatus(3, SEND_POS);
  EXPECT_FALSE(NmcGetStat(3) & NO_REPLY);
  p.kill();
  p.waitForFinished(5000);
  NmcNoOp(3);
  EXPECT_TRUE(NmcGetStat(3) & NO_REPLY);
  EXPECT_FALSE(zoki::rotor::LineOpen());
  NmcShutdown();
}

// The program's faults: one module silenced by a signal while the others answer, and a burst of
// dropped replies, each announced once it is in force.
TEST(RotorSimProgram, SilencesOneModuleAndDropsReplies) {
  QProcess p;
  p.start(ZOKI_ROTOR_SIM, {"--no-pacing", "--silence-module", "3", "--drop", "2"});
  ASSERT_TRUE(p.waitForStarted(5000));
  auto line = [&p] {
    if (!p.canReadLine()) p.waitForReadyRead(5000);
    return QString::fromLocal8Bit(p.readLine()).trimmed();
  };
  const QString device = line();
  ASSERT_TRUE(device.startsWith("device ")) << device.toStdString();
  ASSERT_EQ(NmcInit(device.mid(7).toLocal8Bit().constData(), 19200), 3);

  ::kill(pid_t(p.processId()), SIGUSR1);
  EXPECT_EQ(line(), "dropping 2 replies");
  NmcNoOp(2);  // both tries' replies dropped
  EXPECT_TRUE(NmcGetStat(2) & NO_REPLY);
  NmcNoOp(2);
  EXPECT_FALSE(NmcGetStat(2) & NO_REPLY);

  ::kill(pid_t(p.processId()), SIGHUP);
  EXPECT_EQ(line(), "module 3 silent");
  NmcNoOp(3);
  EXPECT_TRUE(NmcGetStat(3) & NO_REPLY);
  for (std::uint8_t addr : {1, 2}) {
    NmcNoOp(addr);
    EXPECT_FALSE(NmcGetStat(addr) & NO_REPLY) << int(addr);
  }
  ::kill(pid_t(p.processId()), SIGHUP);
  EXPECT_EQ(line(), "module 3 answers");
  NmcNoOp(3);
  EXPECT_FALSE(NmcGetStat(3) & NO_REPLY);
  NmcShutdown();
  p.terminate();
  EXPECT_TRUE(p.waitForFinished(5000));

  // Or on its own, a while after the start.
  QProcess later;
  later.start(ZOKI_ROTOR_SIM, {"--no-pacing", "--silence-module", "2", "--silence-after", "1"});
  ASSERT_TRUE(later.waitForStarted(5000));
  ASSERT_TRUE(later.waitForReadyRead(5000));
  const QString laterDevice = QString::fromLocal8Bit(later.readLine()).trimmed().mid(7);
  ASSERT_EQ(NmcInit(laterDevice.toLocal8Bit().constData(), 19200), 3);
  ASSERT_TRUE(later.waitForReadyRead(5000));
  EXPECT_EQ(QString::fromLocal8Bit(later.readLine()).trimmed(), "module 2 silent");
  NmcNoOp(2);
  EXPECT_TRUE(NmcGetStat(2) & NO_REPLY);
  NmcNoOp(3);
  EXPECT_FALSE(NmcGetStat(3) & NO_REPLY);
  NmcShutdown();
  later.terminate();
  EXPECT_TRUE(later.waitForFinished(5000));
}
#endif
