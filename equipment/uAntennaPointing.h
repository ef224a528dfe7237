#pragma once
// The antenna's arithmetic, apart from its window: targets to motor angles and motor angles back
// to where the dish points, by mount type and side. All angles in degrees.
//
// The dish flips over the zenith for the far side (target azimuth 180 or more): the azimuth motor
// then turns to 360 - az and the elevation motor to 180 - el. The way back inverts exactly the
// way out, so what the window reports as the actual pointing is the target once the motors stand
// at their targets.
#include <cstdint>
#include <optional>

#include "equipment/NMCLibI04.h"
#include "model/uZOKICommon.h"

namespace zoki::antenna {

// A target azimuth of 180 or more lies on the far side.
inline bool FarSide(double azTarget) { return azTarget >= 180; }

// The azimuth motor's target for a target azimuth; none on a bird-bath mount (not driven).
std::optional<double> AzMotorTarget(TMount mount, bool farSide, double az, double azStop);
// The elevation motor's target: x is the elevation on the near side, 180 - elevation on the far.
inline double ElMotorTarget(double x, double elStart) { return x - elStart; }

// Where the dish points in azimuth for the azimuth motor's angle; none on a bird-bath mount.
std::optional<double> ActualAzimuth(TMount mount, bool farSide, double motorDeg, double azStop);
// Where the dish points in elevation: its angle from the near horizon is the motor's angle plus
// the lower limit, folded back over the zenith.
double ActualElevation(double motorDeg, double elStart);

inline double AzMotorDegrees(std::int32_t counts) { return counts / double(NMCLibI04::AzPulsePerDeg); }
inline double ElMotorDegrees(std::int32_t counts) { return counts / double(NMCLibI04::ElPulsePerDeg); }

}  // namespace zoki::antenna
