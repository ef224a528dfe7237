#pragma once
// The rotor wrapper: the module addresses and motion constants of the station's antenna, and the
// few plain operations the antenna window drives the rotor network with. Every operation is a
// fixed sequence of library calls (rotor/Rotor.h); nothing here checks whether the network is open,
// but a module that did not answer cuts a sequence short where going on would wait in vain or
// take the missing reading for a value.
#include <QString>
#include <cstdint>

#include "rotor/Rotor.h"

namespace NMCLibI04 {

// Module addresses.
inline constexpr std::uint8_t IOAddr = 1;  // I/O: filter relay, output bits
inline constexpr std::uint8_t ElAddr = 2;  // elevation servo
inline constexpr std::uint8_t AzAddr = 3;  // azimuth servo
// The network is usable only with exactly these three modules.
inline constexpr std::int32_t ModuleCount = 3;

// Motion constants, per axis.
inline constexpr std::int32_t AzPulsePerDeg = 628, ElPulsePerDeg = 1321;
inline constexpr std::int32_t AzVelocity = 50000, ElVelocity = 100000;
inline constexpr std::int32_t AzAcceleration = 100, ElAcceleration = 100;
inline constexpr std::uint8_t AzPWM = 150, ElPWM = 150;
inline constexpr std::int16_t AzKp = 100, AzKd = 1000, AzKi = 0, AzIl = 0;
inline constexpr std::uint8_t AzOl = 255, AzCl = 0;
inline constexpr std::int16_t AzEl = 16000;
inline constexpr std::uint8_t AzSr = 1, AzDc = 0, AzSm = 1;
inline constexpr std::int16_t ElKp = 100, ElKd = 1000, ElKi = 0, ElIl = 0;
inline constexpr std::uint8_t ElOl = 255, ElCl = 0;
inline constexpr std::int16_t ElEl = 20000;
inline constexpr std::uint8_t ElSr = 1, ElDc = 0, ElSm = 1;

// Trajectory control bytes: a position move, and the reverse PWM run of the homing.
inline constexpr std::uint8_t PositionMove = LOAD_POS | LOAD_VEL | LOAD_ACC | ENABLE_SERVO | START_NOW;
inline constexpr std::uint8_t HomingRun = LOAD_PWM | REVERSE | START_NOW;
// Stop mode at power-on: amplifier on, motor off.
inline constexpr std::uint8_t PowerOnStop = AMP_ENABLE | MOTOR_OFF;
// I/O module: the output bits made outputs at power-on (0..11), and the filter relay's PWM.
inline constexpr std::uint8_t OutputBits = 12;
inline constexpr std::uint8_t FilterPWM = 2;
inline constexpr std::uint8_t FilterInPWM = 0, FilterOutPWM = 255;

// The motors' mechanical range in degrees past their home stops. A trajectory target outside it
// is brought to its edge before it is sent, so no conversion drives a dish into a stop.
inline constexpr double MotorMinDeg = 0, MotorMaxDeg = 180;

// Unit state.
extern bool FFilter;
extern std::int32_t LastElMotorPosition;
extern std::int32_t LastAzMotorPosition;

// Whether the module answered the last call made to it (no NO_REPLY in its status byte).
bool Answered(std::uint8_t addr);
// Opens the network on the device path at the rate; true when exactly three modules answer.
bool RotorInit(const QString& ComName, std::int32_t BaudRate);
// Power-on: both servos stopped with the amplifier enabled, the I/O module's bits 0..11 outputs.
void setOn(bool value);
// Starts the homing run (both motors in reverse) and loads the gains.
void setHome();
// The homing test: true (and both counters zeroed) when both motors stand still; a reading that
// did not come is no standing still.
bool getHome();
// Position moves to whole degrees past home.
void setAzimuthTrajectory(double deg);
void setElevationTrajectory(double deg);
std::int32_t getAzMotorPosition();
std::int32_t getElMotorPosition();
void setAzMotorPosition(std::int32_t p);
void setElMotorPosition(std::int32_t p);
bool getAzMoveDone();
bool getElMoveDone();
// The LNA band-pass filter: true puts it in; the state last switched changes only when the I/O
// module answered.
void setFilter(bool value);
bool getFilter();

// Whole degrees as counts: truncated toward zero after the clamp to the mechanical range.
std::int32_t DegreesToCounts(double deg, std::int32_t pulsePerDeg);

}  // namespace NMCLibI04
