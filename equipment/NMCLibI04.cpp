#include "equipment/NMCLibI04.h"

#include <algorithm>
#include <cmath>

#include "platform/Ansi.h"

namespace NMCLibI04 {

bool FFilter = false;
std::int32_t LastElMotorPosition = 0;
std::int32_t LastAzMotorPosition = 0;

bool RotorInit(const QString& ComName, std::int32_t BaudRate) {
  const QByteArray name = zoki::ToAnsi(ComName);
  return NmcInit(name.constData(), std::uint32_t(BaudRate)) == ModuleCount;
}

bool Answered(std::uint8_t addr) { return !(NmcGetStat(addr) & NO_REPLY); }

void setOn(bool value) {
  if (!value) return;
  ServoStopMotor(AzAddr, PowerOnStop);
  ServoStopMotor(ElAddr, PowerOnStop);
  // An I/O module that does not answer one bit answers none: waiting out eleven more calls
  // would only hold the window longer.
  for (std::uint8_t b = 0; b < OutputBits && Answered(IOAddr); ++b) IoBitDirOut(IOAddr, b);
}

void setHome() {
  ServoLoadTraj(AzAddr, HomingRun, 0, 0, 0, AzPWM);
  ServoLoadTraj(ElAddr, HomingRun, 0, 0, 0, ElPWM);
  try {
    ServoSetGain2(ElAddr, ElKp, ElKd, ElKi, ElIl, ElOl, ElCl, ElEl, ElSr, ElDc, ElSm);
    ServoSetGain2(AzAddr, AzKp, AzKd, AzKi, AzIl, AzOl, AzCl, AzEl, AzSr, AzDc, AzSm);
  } catch (...) {
    // A module that refuses its gains still homes; the next homing loads them again.
  }
}

bool getHome() {
  // A reading that did not come repeats the cache: two of them look like a motor against its
  // stop. Such a poll finds no home, and stops at the first silent reading.
  const std::int32_t el = getElMotorPosition();
  if (!Answered(ElAddr)) return false;
  LastElMotorPosition = el;
  const bool elStill = getElMotorPosition() == LastElMotorPosition;
  if (!Answered(ElAddr)) return false;
  const std::int32_t az = getAzMotorPosition();
  if (!Answered(AzAddr)) return false;
  LastAzMotorPosition = az;
  const bool azStill = getAzMotorPosition() == LastAzMotorPosition;
  if (!Answered(AzAddr) || !(elStill && azStill)) return false;
  ServoSetPos(AzAddr, 0);
  ServoSetPos(ElAddr, 0);
  ServoResetPos(AzAddr);
  ServoResetPos(ElAddr);
  return true;
}

std::int32_t DegreesToCounts(double deg, std::int32_t pulsePerDeg) {
  if (std::isnan(deg)) deg = MotorMinDeg;
  return std::int32_t(std::trunc(std::clamp(deg, MotorMinDeg, MotorMaxDeg))) * pulsePerDeg;
}

void setAzimuthTrajectory(double deg) {
  ServoLoadTraj(AzAddr, PositionMove, DegreesToCounts(deg, AzPulsePerDeg), AzVelocity, AzAcceleration,
                AzPWM);
}

void setElevationTrajectory(double deg) {
  ServoLoadTraj(ElAddr, PositionMove, DegreesToCounts(deg, ElPulsePerDeg), ElVelocity, ElAcceleration,
                ElPWM);
}

std::int32_t getAzMotorPosition() {
  NmcReadStatus(AzAddr, SEND_POS);
  return ServoGetPos(AzAddr);
}

std::int32_t getElMotorPosition() {
  NmcReadStatus(ElAddr, SEND_POS);
  return ServoGetPos(ElAddr);
}

void setAzMotorPosition(std::int32_t p) { ServoSetPos(AzAddr, p); }
void setElMotorPosition(std::int32_t p) { ServoSetPos(ElAddr, p); }

bool getAzMoveDone() {
  NmcNoOp(AzAddr);
  return NmcGetStat(AzAddr) & MOVE_DONE;
}

bool getElMoveDone() {
  NmcNoOp(ElAddr);
  return NmcGetStat(ElAddr) & MOVE_DONE;
}

void setFilter(bool value) {
  // PWM 2's value is handed on as PWM 1: a read that did not come would set PWM 1 to 0. The
  // state changes only once the module took it.
  const std::uint8_t v = IoGetPWMVal(IOAddr, FilterPWM);
  if (!Answered(IOAddr)) return;
  IoSetPWMVal(IOAddr, v, value ? FilterInPWM : FilterOutPWM);
  if (Answered(IOAddr)) FFilter = value;
}

bool getFilter() { return FFilter; }

}  // namespace NMCLibI04
