#include "model/uTime.h"

#include <QDateTime>
#include <cmath>
#include <numbers>

#include "platform/Application.h"
#include "platform/Clock.h"

using namespace uTime;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = kPi / 180.0;
// The obliquity Ee in radians, as the Sun model has always used it.
constexpr double kObliquityRad = 0.40913805867057845;
// 360 / 365.242191: the Sun's mean daily motion over the tropical year, degrees.
constexpr double kSunDailyMotion = 0.9856473563866011;
// (360 / pi) x e: the amplitude of the equation of the centre, degrees.
constexpr double kCentreAmplitude = 1.9151687260042896;

double SinDeg(double d) { return std::sin(d * kRadPerDeg); }
double CosDeg(double d) { return std::cos(d * kRadPerDeg); }

// x modulo `turn` in [0, turn), computed in double.
double Fold(double x, double turn) {
  double r = x - std::floor(x / turn) * turn;
  if (r >= turn) r -= turn;  // a tiny negative x rounds up to a whole turn
  return r;
}

// Narrowing can round a value just below a whole turn up to the turn itself; fold it once more so
// a result promised to lie in [0, turn) still does.
float NarrowFolded(double x, float turn) {
  float r = static_cast<float>(x);
  if (r >= turn) r -= turn;
  return r;
}

bool IsLeapYear(int yr) { return yr % 4 == 0 && (yr % 100 != 0 || yr % 400 == 0); }

QString ToSex(float value) {
  const double magnitude = std::fabs(double(value));
  // Whole hundredths, each field truncated. A value that no 64-bit count can hold (or no number
  // at all) has no sexagesimal text; show the number rather than an undefined conversion.
  const double hundredths = std::trunc(magnitude * 360000.0);
  if (!(hundredths < 9.0e18)) return QString::number(double(value));
  const auto total = static_cast<std::int64_t>(hundredths);
  const std::int64_t hu = total % 100;
  const std::int64_t se = total / 100 % 60;
  const std::int64_t mi = total / 6000 % 60;
  const std::int64_t first = total / 360000;
  const QChar zero('0');
  return QStringLiteral("%1%2:%3:%4.%5")
      .arg(value < 0 ? QStringLiteral("-") : QString())
      .arg(first, 2, 10, zero)
      .arg(mi, 2, 10, zero)
      .arg(se, 2, 10, zero)
      .arg(hu, 2, 10, zero);
}

}  // namespace

void Delay(std::int32_t ms) {
  zoki::IClock& clock = zoki::Clock();
  const std::uint32_t start = clock.TickCount();
  // A negative wait is no wait, but the messages are still processed once.
  const std::uint32_t wait = ms < 0 ? 0 : static_cast<std::uint32_t>(ms);
  zoki::ProcessMessages();
  // Between messages the thread sleeps in the event loop instead of spinning.
  for (std::uint32_t elapsed = clock.TickCount() - start; elapsed < wait;
       elapsed = clock.TickCount() - start) {
    clock.WaitForMessages(wait - elapsed);
  }
}

TDateTime GetCurrentUTC() { return zoki::ToDateTime(zoki::Clock().NowUTC()); }

void getStationTime(SYSTEMTIME& st) {
  const QDateTime t = zoki::Clock().NowUTC().toUTC().addSecs(qint64(ZOKINetBias) * 60);
  const QDate d = t.date();
  const QTime tm = t.time();
  st.wYear = static_cast<std::uint16_t>(d.year());
  st.wMonth = static_cast<std::uint16_t>(d.month());
  st.wDayOfWeek = static_cast<std::uint16_t>(d.dayOfWeek() % 7);  // Sunday is 0
  st.wDay = static_cast<std::uint16_t>(d.day());
  st.wHour = static_cast<std::uint16_t>(tm.hour());
  st.wMinute = static_cast<std::uint16_t>(tm.minute());
  st.wSecond = static_cast<std::uint16_t>(tm.second());
  st.wMilliseconds = static_cast<std::uint16_t>(tm.msec());
}

double Julian_Date_of_Year(double year) {
  const double y = year - 1;
  const double A = std::trunc(y / 100);
  const double B = 2 - A + std::trunc(A / 4);
  return std::trunc(365.25 * y) + 428 + B + 1720994.5;
}

std::uint16_t DOY(std::uint16_t yr, std::uint16_t mo, std::uint16_t dy) {
  int day = dy;
  // Only months inside the table count, so a month out of range never reads beyond it.
  for (int m = 1; m < mo && m <= 12; ++m) day += days[m - 1];
  if (mo > 2 && IsLeapYear(yr)) ++day;
  return static_cast<std::uint16_t>(day);
}

double Fraction_of_Day(std::uint16_t HR, std::uint16_t mi, std::uint16_t se, std::uint16_t hu) {
  return (HR + (mi + (se + hu / 100.0) / 60.0) / 60.0) / 24.0;
}

double getCurrentJulian() {
  SYSTEMTIME st;
  getStationTime(st);
  return Julian_Date_of_Year(st.wYear) + DOY(st.wYear, st.wMonth, st.wDay) +
         Fraction_of_Day(st.wHour, st.wMinute, st.wSecond,
                         static_cast<std::uint16_t>(st.wMilliseconds / 10));
}

double ThetaG_JD(double jd) {
  const double UT = (jd + 0.5) - std::trunc(jd + 0.5);
  const double jd0 = jd - UT;
  const double TU = (jd0 - 2451545.0) / 36525;
  double GMST = 24110.54841 + TU * (8640184.812866 + TU * (0.093104 - TU * 6.2e-6));
  // 86636.555366976 = 86400 x omega_E: seconds of sidereal time per day of UT.
  GMST = Modulus(GMST + 86636.555366976 * UT, 86400);
  return twopi * GMST / 86400;
}

double Modulus(double a, double b) {
  double r = a - std::trunc(a / b) * b;
  if (r < 0) r += b;
  return r;
}

std::int8_t Sign(double arg) {
  if (arg > 0) return 1;
  if (arg < 0) return -1;
  return 0;
}

double ArcSin(double arg) {
  if (std::fabs(arg) >= 1) return Sign(arg) * kPi / 2;
  return std::atan(arg / std::sqrt(1 - arg * arg));
}

double GetGSidereal() {
  const float degrees = NarrowFolded(ThetaG_JD(getCurrentJulian()) * kDegPerRad, 360.0f);
  return DegToHrs(degrees);
}

float GetLSiderealTime(float Lon) {
  const float gst = static_cast<float>(GetGSidereal());
  const float lon = static_cast<float>(Lon / 15.0);
  return NarrowFolded(Fold(double(gst) + double(lon), 24), 24.0f);
}

// The hour angle and right ascension are folded whole, not only lifted by 24 when negative: for
// inputs in [0, 24) it is the same, and no input can make them negative.
float RAToHa(float RA, float longitude) {
  return NarrowFolded(Fold(double(GetLSiderealTime(longitude)) - RA, 24), 24.0f);
}

float HaToRA(float HourAngle, float longitude) {
  return NarrowFolded(Fold(double(GetLSiderealTime(longitude)) - HourAngle, 24), 24.0f);
}

float DegToHrs(float d) { return d / 15.0f; }
float HrsToDeg(float h) { return h * 15.0f; }

void RaDecToAzEl(float RA, float DEC, float Lat, float Lon, float& Az, float& El) {
  const double H = double(RAToHa(RA, Lon)) * 15;
  const double sinh = SinDeg(DEC) * SinDeg(Lat) + CosDeg(DEC) * CosDeg(Lat) * CosDeg(H);
  El = static_cast<float>(ArcSin(sinh) * kDegPerRad);
  const double y = -CosDeg(DEC) * CosDeg(Lat) * SinDeg(H);
  const double x = SinDeg(DEC) - SinDeg(Lat) * sinh;
  Az = NarrowFolded(Fold(std::atan2(y, x) * kDegPerRad, 360), 360.0f);
}

void AzElToRaDec(float Az, float El, float Lat, float Lon, float& RA, float& DEC) {
  const double sind = SinDeg(El) * SinDeg(Lat) + CosDeg(El) * CosDeg(Lat) * CosDeg(Az);
  DEC = static_cast<float>(ArcSin(sind) * kDegPerRad);
  const double y = -CosDeg(El) * CosDeg(Lat) * SinDeg(Az);
  const double x = SinDeg(El) - SinDeg(Lat) * sind;
  const float H = NarrowFolded(Fold(std::atan2(y, x) * kDegPerRad, 360), 360.0f);
  RA = HaToRA(DegToHrs(H), Lon);
}

TEquatorialStarLoc EclipticToRaDEC(float EclipticLongitude, float EclipticLatitude) {
  const double lambda = double(EclipticLongitude) * kRadPerDeg;
  const double beta = double(EclipticLatitude) * kRadPerDeg;
  const double eps = kObliquityRad;
  TEquatorialStarLoc loc;
  loc.DEC = static_cast<float>(
      ArcSin(std::sin(beta) * std::cos(eps) + std::cos(beta) * std::sin(eps) * std::sin(lambda)) *
      kDegPerRad);
  const double y = std::sin(lambda) * std::cos(eps) - std::tan(beta) * std::sin(eps);
  const double x = std::cos(lambda);
  loc.RA = NarrowFolded(Fold(std::atan2(y, x) * kDegPerRad, 360) / 15, 24.0f);
  return loc;
}

TEquatorialStarLoc getSunPosition(const TTimeSet& date) {
  // Days from 1990 January 0.0 to 0 h of the date.
  int Y = 0;
  if (date.yr >= M) {
    for (int yr = M; yr < date.yr; ++yr) Y += IsLeapYear(yr) ? 366 : 365;
  } else {
    for (int yr = date.yr; yr < M; ++yr) Y -= IsLeapYear(yr) ? 366 : 365;
  }
  const double D = double(DOY(date.yr, date.mo, date.dy)) + Y;
  const float N = NarrowFolded(Fold(double(static_cast<float>(D * kSunDailyMotion)), 360), 360.0f);
  double Mdot = N + Eg - Ep;
  if (Mdot < 0) Mdot += 360;
  const double Ec = kCentreAmplitude * SinDeg(Mdot);
  double lambda = N + Ec + Eg;
  if (lambda > 360) lambda -= 360;
  return EclipticToRaDEC(static_cast<float>(lambda), 0);
}

QString HrsToSex(float DecHours) { return ToSex(DecHours); }
QString DegsToSex(float Deg) { return ToSex(Deg); }
