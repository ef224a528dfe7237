/*
 * Maps target azimuths to azimuth-motor angles and back, each direction undoing the other; mounts
 * other than az-el and drift yield no value.
 */
#include "equipment/uAntennaPointing.h"

namespace zoki::antenna {

std::optional<double> AzMotorTarget(TMount mount, bool farSide, double az, double azStop) {
  switch (mount) {
    case mtAzEl: return farSide ? 360 - az : azStop - az;
    case mtDrift: return farSide ? 360 - az : az;
    default: return std::nullopt;
  }
}

std::optional<double> ActualAzimuth(TMount mount, bool farSide, double motorDeg, double azStop) {
  switch (mount) {
    case mtAzEl: return farSide ? 360 - motorDeg : azStop - motorDeg;
    case mtDrift: return farSide ? 360 - motorDeg : motorDeg;
    default: return std::nullopt;
  }
}

double ActualElevation(double motorDeg, double elStart) {
  const double fromNearHorizon = motorDeg + elStart;
  // Past the zenith the angle folds back: motor 100 with elStart 10 gives 110, reported as 70.
  return fromNearHorizon < 90 ? fromNearHorizon : 180 - fromNearHorizon;
}


}  // namespace zoki::antenna
