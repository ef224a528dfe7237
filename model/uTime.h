#pragma once
// Time and astronomy routines: the UTC clock and the station time, Julian date, sidereal time,
// equatorial <-> horizontal coordinates, the ecliptic conversion, a low-precision Sun and the
// sexagesimal texts. Units: right ascension, hour angle and sidereal time in hours; every other
// angle in degrees; longitude positive east; azimuth from north through east. Angles go in and
// out as single precision; everything in between is computed in double precision.
#include <QString>
#include <array>
#include <cstdint>

#include "model/uZOKICommon.h"

// An equatorial position, returned by value.
struct TEquatorialStarLoc {
  float DEC = 0;  // degrees
  float RA = 0;   // hours
};

// The system time as the platform hands it out: every field 16-bit unsigned, day of week 0 = Sunday.
struct SYSTEMTIME {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;
  std::uint16_t wDayOfWeek = 0;
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
};

// The unit's values and the constants of the Sun model and the sidereal time. They keep their
// short names (M, e, ...), so they live in a namespace rather than beside every caller's locals.
namespace uTime {

// Minutes added to UTC to form the station time; nothing changes it, so station time is UTC.
inline constexpr std::int32_t ZOKINetBias = 0;
// Month lengths of a common year; days[0] is January.
inline constexpr std::array<std::uint16_t, 12> days = {31, 28, 31, 30, 31, 30,
                                                       31, 31, 30, 31, 30, 31};

inline constexpr int M = 1990;                    // epoch year: 1990 January 0.0
inline constexpr double Eg = 279.403303;          // ecliptic longitude of the Sun at the epoch
inline constexpr double Ep = 282.768422;          // ecliptic longitude of the Sun at perigee
inline constexpr double e = 0.016713;             // eccentricity of the Earth's orbit
inline constexpr double Ee = 23.441884;           // obliquity of the ecliptic
inline constexpr double daysSI = 365.256363004;   // sidereal year in days
// A sixth of the sidereal year in seconds: the Earth's 60 degrees along its orbit (L4/L5).
inline constexpr double secSIyear = 5259691.6272575995;
inline constexpr double twopi = 6.283185307179586;
inline constexpr double omega_E = 1.00273790934;  // sidereal days per solar day

}  // namespace uTime

// Waits `ms` milliseconds of the platform tick while processing window messages (at least once,
// also for 0), so every timer and event of every window can run inside it. Correct across the
// wrap of the 32-bit tick. A negative wait returns at once.
void Delay(std::int32_t ms);

// The current UTC date-time from the platform clock.
TDateTime GetCurrentUTC();
// The station time: UTC plus ZOKINetBias minutes.
void getStationTime(SYSTEMTIME& st);

// Julian date of January 0.0 (0 h on December 31 of the year before).
double Julian_Date_of_Year(double year);
// Day of the year, 1 for January 1.
std::uint16_t DOY(std::uint16_t yr, std::uint16_t mo, std::uint16_t dy);
double Fraction_of_Day(std::uint16_t HR, std::uint16_t mi, std::uint16_t se, std::uint16_t hu);
// Julian date of the station time now.
double getCurrentJulian();

// Greenwich mean sidereal angle (IAU 1982) in radians, in [0, 2 pi).
double ThetaG_JD(double jd);
// a modulo b, never negative for a positive b.
double Modulus(double a, double b);
std::int8_t Sign(double arg);
// Arc sine in radians; an argument outside [-1, 1] is clamped, not an error.
double ArcSin(double arg);

// Greenwich sidereal time now, hours.
double GetGSidereal();
// Local sidereal time now at longitude `Lon`, hours in [0, 24).
float GetLSiderealTime(float Lon);
// Hour angle now, hours in [0, 24): a star 1 h east of the meridian has hour angle 23.
float RAToHa(float RA, float longitude);
// Right ascension now, hours in [0, 24).
float HaToRA(float HourAngle, float longitude);
float DegToHrs(float d);
float HrsToDeg(float h);

// Equatorial -> horizontal at the moment of the call: Az in [0, 360), El in [-90, 90].
void RaDecToAzEl(float RA, float DEC, float Lat, float Lon, float& Az, float& El);
// Horizontal -> equatorial at the moment of the call: RA in [0, 24) hours, DEC degrees.
void AzElToRaDec(float Az, float El, float Lat, float Lon, float& RA, float& DEC);

TEquatorialStarLoc EclipticToRaDEC(float EclipticLongitude, float EclipticLatitude);
// The Sun at 0 h of the date (mean orbit of epoch 1990.0); reads only yr, mo and dy.
TEquatorialStarLoc getSunPosition(const TTimeSet& date);

// "hh:mm:ss.hh" of |DecHours| with "-" before a negative value; a first field of 100 or more
// prints all its digits.
QString HrsToSex(float DecHours);
// The same text of degrees, arc minutes, arc seconds and hundredths.
QString DegsToSex(float Deg);
