/*
 * Declares the database row records, the connection and detection records, the calendar time set
 * and five enumerations, each enumeration with a parallel table of display names in enumerator
 * order. ToString looks a value up in its table through EnumName, which returns an empty string
 * for any ordinal outside the table. Records carry fields named after other records' ids
 * (const_id, target_id, scan_id, hit_id). Amplitude is float in TBird and TET but double in THit
 * and TZOKIData, so copying between them changes precision.
 */
#pragma once
// The vocabulary every window shares: one record class per database row, the value records and
// the enumerations. Records are plain: public fields, no behaviour, everything zero when new.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

#include "platform/DateTime.h"

using zoki::TDateTime;

class TConstellation {
 public:
  std::int32_t const_id = 0;
  std::int32_t ra_group = 0;
  QString name;
  QString abbrevs;
  QString genitive;
  QString brightest_star;
  QString meaning;
};

class TBird {
 public:
  std::int32_t bird_id = 0;
  std::int32_t scan_id = 0;
  TDateTime date_time = 0;
  std::int64_t freq = 0;
  float Amplitude = 0;
  std::int32_t Ambiant = 0;
};

class TTarget {
 public:
  std::int32_t target_id = 0;
  QString name;
  std::int32_t const_id = 0;
  float RA = 0;   // hours
  float DEC = 0;  // degrees
  QString archive;
  std::int64_t lowest_freq = 0;
  std::int64_t highest_freq = 0;
  QString spectral_type;
  float max_mag = 0;
  QString bayer_ref;
  // The sexagesimal parts of the position, kept beside the decimal RA and DEC above; records have
  // no behaviour, so nothing here keeps the two forms in step.
  std::int32_t ra_hr = 0;
  std::int32_t ra_min = 0;
  float RAsec = 0;
  QByteArray dec_sign;  // 8-bit text
  std::int32_t dec_deg = 0;
  std::int32_t dec_min = 0;
  float dec_sec = 0;
  QString note;
};

class TScan {
 public:
  std::int32_t scan_id = 0;
  std::int32_t target_id = 0;
  QString grid_square;
  TDateTime start_date_time = 0;
  TDateTime end_date_time = 0;
  std::int64_t start_freq = 0;
  std::int64_t end_freq = 0;
  std::int32_t hits = 0;
  QString notes;
};

class THit {
 public:
  std::int32_t hit_id = 0;
  std::int32_t scan_id = 0;
  TDateTime date_time = 0;
  std::int64_t freq = 0;
  double Amplitude = 0;
  std::int32_t Ambiant = 0;
  std::int32_t et_bin = 0;
  float declination = 0;
  float right_ascension = 0;
  bool falsified = false;
  QString false_by;
  QString notes;
};

class TZOKIData {
 public:
  std::int32_t zoki_data_id = 0;
  std::int32_t hit_id = 0;
  double Amplitude = 0;
  TDateTime date_time = 0;
  QString jpg_file_name;
  QString wav_file_name;
  QByteArray zml;  // 8-bit text: the whole station document
};

struct TConnection {
  QString UserID;
  QString Host;
  std::int32_t Port = 0;
  QString Password;
  QString Database;
  bool Connected = false;
};

struct TET {
  bool Hit = false;
  std::int32_t Bin = 0;
  std::int64_t FrequencyET = 0;
  std::int32_t AudioFreq = 0;
  float Amplitude = 0;
  // Ambiant is 64-bit here but 32-bit in TBird and THit.
  std::int64_t Ambiant = 0;
  float FFTSize = 0;
  float HzPerBin = 0;
  float Threshold = 0;
  std::int32_t SegmentSize = 0;
  std::int32_t Integration = 0;
  std::int32_t LinesPerFrame = 0;
  QString WAVFileName;
  QString JPGFileName;
};

// Calendar fields as 16-bit unsigned values; getSunPosition reads only yr, mo and dy.
struct TTimeSet {
  std::uint16_t yr = 0;
  std::uint16_t mo = 0;
  std::uint16_t dy = 0;
  std::uint16_t hr = 0;
  std::uint16_t mi = 0;
  std::uint16_t se = 0;
  std::uint16_t hu = 0;
};

// The order of every enumeration is relied on (comparisons, radio-group indexes). The underlying
// type is fixed so that a value outside the list (a programming error the handlers report) is
// still a value.
enum TOperatingMode : int { Normal, AutoScan, AutoStare, DriveBy, BirdHunt, Stare, ReTest };
// Each phase has Enter, Process and Exit in that order, so an ordinal divided by 3 gives the phase
// and the remainder the step: ProcessScan = 7 is phase 2 (Scan), step 1.
enum TState : int {
  EnterOff, ProcessOff, ExitOff,
  EnterSetup, ProcessSetup, ExitSetup,
  EnterScan, ProcessScan, ExitScan,
  EnterHit, ProcessHit, ExitHit
};
enum TMount : int { mtDrift, mtBirdBath, mtAzEl };
enum TAntMode : int { antRun, antOff, antSim };
enum TReceiverMode : int { rmAM, rmFMW, rmFMN, rmSSB, rmCW, rmLSB, rmUSB, rmPowerOff };

// The enumerators' names are also what the windows show.
inline constexpr std::array<const char*, 7> kOperatingModeNames = {
    "Normal", "AutoScan", "AutoStare", "DriveBy", "BirdHunt", "Stare", "ReTest"};
// Twelve entries in TState order; the array size is fixed, so adding an enumerator without a name
// fails to compile only if the initializer grows past it.
inline constexpr std::array<const char*, 12> kStateNames = {
    "EnterOff",  "ProcessOff",  "ExitOff",  "EnterSetup", "ProcessSetup", "ExitSetup",
    "EnterScan", "ProcessScan", "ExitScan", "EnterHit",   "ProcessHit",   "ExitHit"};
inline constexpr std::array<const char*, 3> kMountNames = {"mtDrift", "mtBirdBath", "mtAzEl"};
inline constexpr std::array<const char*, 3> kAntModeNames = {"antRun", "antOff", "antSim"};
inline constexpr std::array<const char*, 8> kReceiverModeNames = {
    "rmAM", "rmFMW", "rmFMN", "rmSSB", "rmCW", "rmLSB", "rmUSB", "rmPowerOff"};

// Bounds-checked lookup: ToString(TState(12)) and any negative ordinal give an empty string
// instead of reading past the table.
template <std::size_t N>
QString EnumName(const std::array<const char*, N>& names, int ordinal) {
  // The sign test comes before the size_t cast, so a negative ordinal cannot wrap to a huge index
  // that passes the upper bound.
  return ordinal >= 0 && std::size_t(ordinal) < N ? QString::fromLatin1(names[ordinal]) : QString();
}

// The unscoped enumerations convert to int implicitly, which is what lets them pass as the
// ordinal.
inline QString ToString(TOperatingMode v) { return EnumName(kOperatingModeNames, v); }
inline QString ToString(TState v) { return EnumName(kStateNames, v); }
inline QString ToString(TMount v) { return EnumName(kMountNames, v); }
inline QString ToString(TAntMode v) { return EnumName(kAntModeNames, v); }
inline QString ToString(TReceiverMode v) { return EnumName(kReceiverModeNames, v); }
