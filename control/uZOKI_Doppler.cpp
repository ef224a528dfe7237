// Doppler tracking of the target: the Earth's rotation shifts a signal fixed in the target's frame.
#include <cmath>

#include "control/uZOKI.h"
#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "model/uTime.h"
#include "ui_uZOKI.h"

namespace {
constexpr double kHzPerMHz = 1.546111;       // shift per MHz of frequency for unit cosines
constexpr double kRateHalfSpanDeg = 0.12535;  // hour angle on each side of now, for the rate
constexpr double kDegToRad = 0.017453292519943295;
}  // namespace

// shift = whole MHz × 1.546111 × cos(latitude) × cos(declination) × sin(hour angle). Integer
// division drops the fraction, so 1420.4 MHz counts as 1420. Example: latitude 0, declination 0,
// hour angle 90° gives 1420 × 1.546111 ≈ 2195.5 Hz.
TDopplerResult DopplerShift(std::int64_t operatingFreq, float latitude, float declination,
                            float hourAngleDeg) {
  const std::int64_t mhz = operatingFreq / 1000000;
  const float cLat = float(std::cos(float(latitude * kDegToRad)));
  const float cDec = float(std::cos(float(declination * kDegToRad)));
  const float sH = float(std::sin(float(hourAngleDeg * kDegToRad)));
  const double k = double(mhz) * kHzPerMHz * cLat * cDec;
  TDopplerResult r;
  r.Shift = float(k * sH);
  // The per-minute rate is the shift at the hour angle plus 0.12535° minus the shift at the hour
  // angle minus 0.12535°.
  r.PerMinute = float(k * std::sin((hourAngleDeg + kRateHalfSpanDeg) * kDegToRad) -
                      k * std::sin((hourAngleDeg - kRateHalfSpanDeg) * kDegToRad));
  return r;
}

float TfrmZOKI::Doppler(std::int64_t OperatingFreq) {
  // StarHa is in hours and goes through HrsToDeg, because DopplerShift takes degrees.
  const TDopplerResult r = DopplerShift(OperatingFreq, frmMount->Latitude(), frmSkyMap->StarDEC(),
                                        HrsToDeg(frmSkyMap->StarHa()));
  ui->neHzPerMin->setValue(r.PerMinute);
  ui->neHzPerSec->setValue(r.PerMinute / 60.0);
  ui->neIDop->setValue(r.Shift);
  return r.Shift;
}

void TfrmZOKI::timerChirpTimer() {
  ui->ledChirp->setActive(!ui->ledChirp->active());
  iDoppler = Doppler(getFrequencyReceiver());
  if (getState() == ProcessScan) {
    // The receiver is only retuned in ProcessScan, by the change in whole hertz since
    // StartIDoppler. Example: 100.7 then 98.2 gives 100 − 98 = 2, so the receiver goes up 2 Hz and
    // StartIDoppler becomes 98.2. Changes under 1 Hz build up, because the start value only moves
    // when a retune is made.
    const std::int32_t d = std::int32_t(std::trunc(StartIDoppler)) - std::int32_t(std::trunc(iDoppler));
    if (d != 0) {
      setFrequencyReceiver(getFrequencyReceiver() + d);
      StartIDoppler = iDoppler;
    }
  }
  ui->neStartDoppler->setValue(StartIDoppler);
}

void TfrmZOKI::swChirpClick() {
  const bool on = ui->swChirp->isChecked();
  if (on) {
    // QTimer::start on a running timer restarts its interval, so an active timer is left alone.
    if (!timerChirp->isActive()) timerChirp->start();
  } else {
    timerChirp->stop();
  }
  ui->ledChirp->setActive(on);
}
