// The antenna window: targets and their clamps, the status and homing ticks, homing, the home
// pose, the three modes and the quick start.
#include <cmath>
#include <functional>

#include "equipment/NMCLibI04.h"
#include "equipment/uAntenna.h"
#include "equipment/uAntennaPointing.h"
#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "model/uTime.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Gauges.h"
#include "rotor/Rotor.h"
#include "rotor/RotorLine.h"
#include "ui_uAntenna.h"

using namespace zoki;
namespace W = NMCLibI04;

const QString TfrmAntenna::kLineLostNote = QStringLiteral("Rotor line lost");
const QString TfrmAntenna::kAzSilentNote = QStringLiteral("Az servo not answering");
const QString TfrmAntenna::kElSilentNote = QStringLiteral("El servo not answering");
const QString TfrmAntenna::kIoSilentNote = QStringLiteral("I/O module not answering");
const QString TfrmAntenna::kHomingFailedNote = QStringLiteral("Homing failed");

namespace {
// The mount window's values, read at each use.
TMount MountType() { return frmMount->Mount; }
double AzStart() { return frmMount->getAzStart(); }
double AzStop() { return frmMount->getAzStop(); }
double ElStart() { return frmMount->getElStart(); }
double ElStop() { return frmMount->getElStop(); }
}  // namespace

void TfrmAntenna::setLed(const QString& caption, int color) {
  ui->ledHome->setText(caption);
  ui->ledHome->setColorIndex(color);
}

void TfrmAntenna::setGaugesEnabled(bool on) {
  for (TGauge* g : {ui->gAzMotor, ui->gElMotor, ui->gAzimuth, ui->gElevation}) g->setEnabled(on);
}

// ---- Properties

void TfrmAntenna::SetReady(bool v) {
  ui->ledReady->setActive(v);
  if (!v) setFilter(false);
  ui->gbLNAControl->setEnabled(v);
  FReady = v;
}

void TfrmAntenna::setSimulation(bool value) {
  FSimulation = value;
  ui->swOnOff->setPosition(value ? antSim : antOff);
}

TAntMode TfrmAntenna::ModeSwitch() const { return TAntMode(ui->swOnOff->position()); }

void TfrmAntenna::setMode(TAntMode m) {
  if (m != FMode) ui->swOnOff->setPosition(m);
  FMode = m;
}

bool TfrmAntenna::getAzMoveDone() { return FMode != antRun || W::getAzMoveDone(); }
bool TfrmAntenna::getElMoveDone() { return FMode != antRun || W::getElMoveDone(); }

bool TfrmAntenna::getFilter() const { return W::getFilter(); }

void TfrmAntenna::setFilter(bool value) {
  if (FMode != antRun || !FReady) return;
  ui->swFilter->setChecked(value);
  W::setFilter(value);
}

void TfrmAntenna::swFilterClick() { setFilter(ui->swFilter->isChecked()); }

double TfrmAntenna::getAzYellow() const { return ndlAzYellow->value(); }
double TfrmAntenna::getElYellow() const { return ndlElYellow->value(); }

// ---- Motor positions

std::int32_t TfrmAntenna::getAzMotorPosition() {
  if (FMode != antRun) return FAzMotorPositionSimulated;
  const std::int32_t p = W::getAzMotorPosition();
  ui->neAzMotorPosition->setValue(p);
  return p;
}

std::int32_t TfrmAntenna::getElMotorPosition() {
  if (FMode != antRun) return FElMotorPositionSimulated;
  const std::int32_t p = W::getElMotorPosition();
  ui->neElMotorPosition->setValue(p);
  return p;
}

void TfrmAntenna::setAzMotorPosition(std::int32_t p) {
  if (FMode != antRun) {
    FAzMotorPositionSimulated = p;
    return;
  }
  W::setAzMotorPosition(p);
  getAzMotorPosition();
}

void TfrmAntenna::setElMotorPosition(std::int32_t p) {
  if (FMode != antRun) {
    FElMotorPositionSimulated = p;
    return;
  }
  W::setElMotorPosition(p);
  getElMotorPosition();
}

// ---- Targets

void TfrmAntenna::setAzMotorRed(double az) {
  const auto target =
      antenna::AzMotorTarget(MountType(), antenna::FarSide(ndlAzYellow->value()), az, AzStop());
  if (target) ndlAzMotorRed->setValue(*target);
}

void TfrmAntenna::setElMotorRed(double x) { ndlElMotorRed->setValue(antenna::ElMotorTarget(x, ElStart())); }

void TfrmAntenna::SetAzYellow(double az) {
  ndlAzYellow->setValue(az);
  ui->neAz->setValue(az);
}

void TfrmAntenna::SetElYellow(double el) {
  ndlElYellow->setValue(el);
  ui->neEl->setValue(ndlElYellow->value());
}

void TfrmAntenna::ndlAzYellowChange() { ui->neAz->setValue(ndlAzYellow->value()); }

void TfrmAntenna::neAzValueChanged() {
  if (MountType() != mtAzEl) return;
  int dif = 0;
  // Rounded as the platform rounds: halves to the even integer.
  if (frmMount->InZone(int(std::nearbyint(ui->neAz->value())), dif))
    ndlAzYellow->setValue(dif < 0 ? AzStop() - 1 : AzStart() + 1);
  setAzMotorRed(ui->neAz->value());
  if (!antenna::FarSide(ndlAzYellow->value())) {
    setAzMotorRed(ndlAzYellow->value());
    ndlElYellow->setValue(ndlElYellow->value());  // the elevation target again, for the side
  } else {
    ndlAzYellow->setValue(ui->neAz->value());
    setAzMotorRed(ndlAzYellow->value());
    ndlElYellowChange();
  }
}

void TfrmAntenna::neElValueChanged() {
  setElMotorRed(ui->neEl->value());
  SetElYellow(ui->neEl->value());
}

void TfrmAntenna::ndlElYellowChange() {
  const double el = ndlElYellow->value();
  const double lo = ElStart(), hi = ElStop();
  // A limit moves the target 0.1 degree inside it. Limits closer than that to each other would
  // move it back and forth for ever: inside a correction, a target is taken as it stands.
  const bool below = 0 <= el && el <= lo;
  const bool above = !below && hi <= el && el <= 90;
  if ((below || above) && clampDepth_ == 0) {
    ++clampDepth_;
    // Limits less than 0.2 apart (equal ones too) leave no room 0.1 inside both: the target goes
    // between them, where neither limit sends it on.
    SetElYellow(hi - lo < 0.2 ? (lo + hi) / 2 : below ? lo + 0.1 : hi - 0.1);
    --clampDepth_;
    MessageBeep();
    return;
  }
  setElMotorRed(antenna::FarSide(ndlAzYellow->value()) ? 180 - el : el);
}

void TfrmAntenna::ndlAzGreenChange() {
  if (frmMount) frmMount->setAzimuth(float(ndlAzGreen->value()));
}

void TfrmAntenna::ndlElGreenChange() {
  if (frmMount) frmMount->setElevation(float(ndlElGreen->value()));
}

// The azimuth spin steps the target itself: on the near side an edit alone would leave the
// target hand, and with it the motor, where they were.
void TfrmAntenna::sbAzUpClick() { SetAzYellow(ui->neAz->value() + 1); }
void TfrmAntenna::sbAzDownClick() { SetAzYellow(ui->neAz->value() - 1); }
void TfrmAntenna::nsElUpClick() { ui->neEl->setValue(ui->neEl->value() + 1); }
void TfrmAntenna::nsElDownClick() { ui->neEl->setValue(ui->neEl->value() - 1); }

// ---- The status tick

void TfrmAntenna::tmrStatusTimer() {
  ui->ledStatusTick->setActive(!ui->ledStatusTick->active());
  bool azMoving = false, elMoving = false;
  if (FMode == antRun) {
    // Each call waits for its reply at most the library's bound. The first one that got none ends
    // Run there: a silent module costs the window one call's wait, not one for each call left,
    // and no reading that did not come reaches a gauge.
    const std::function<void()> steps[] = {
        [this] { W::setElevationTrajectory(ndlElMotorRed->value()); },
        [this] { W::setAzimuthTrajectory(ndlAzMotorRed->value()); },
        [this] { ui->gElMotor->setValue(antenna::ElMotorDegrees(getElMotorPosition())); },
        [this] { ui->gAzMotor->setValue(antenna::AzMotorDegrees(getAzMotorPosition())); },
        [] { frmMount->getNewAntennaAzElAvailable(); },
        [this, &azMoving] { azMoving = !AzMoveDone(); },
        [this, &elMoving] { elMoving = !ElMoveDone(); },
    };
    for (const auto& step : steps) {
      step();
      if (LineLost()) return;
    }
  } else if (FMode == antSim) {
    const double t = ndlElMotorRed->value();
    const double m = ui->gElMotor->value();
    const double d = std::abs(m - std::abs(t));
    if ((m > t || t > m) && d > 0.2) {
      ElServoPosSimulation += m > t ? -0.1f : 0.1f;
      ui->gElMotor->setValue(std::abs(ElServoPosSimulation));
      elMoving = true;
    }
    const float e = float(ndlAzMotorRed->value() - ui->gAzMotor->value());
    if (e > 0.2f || e < -0.2f) {
      AzServoPosSimulation += e > 0.2f ? 0.3f : -0.3f;
      ui->gAzMotor->setValue(AzServoPosSimulation);
      azMoving = true;
    }
  }
  const auto az = antenna::ActualAzimuth(MountType(), antenna::FarSide(ndlAzYellow->value()),
                                         ui->gAzMotor->value(), AzStop());
  if (az) ndlAzGreen->setValue(*az);
  ndlElGreen->setValue(antenna::ActualElevation(ui->gElMotor->value(), ElStart()));
  ui->neAzMotorPosition->setValue(ui->gAzMotor->value());
  ui->neElMotorPosition->setValue(ui->gElMotor->value());
  ui->lblInOut->setText(Filter() ? "IN" : "OUT");
  ui->sbAntenna->setPanelText(CsbAzStatus, azMoving ? "Moving" : "Move Done");
  ui->sbAntenna->setPanelText(CsbElStatus, elMoving ? "Moving" : "Move Done");
  if (azMoving || elMoving) setLed("Moving", 3);
  else setLed("Go Home", 4);
}

// ---- Homing

void TfrmAntenna::GoHome() {
  // Off: no motors to home, and nothing to simulate.
  if (FMode == antOff) return;
  ui->ledHoming->setActive(false);
  tmrStatus->stop();
  if (FMode == antRun) {
    W::setHome();
    if (LineLost()) return;
  }
  ui->gAzMotor->setValue(0);
  setElMotorPosition(0);
  ui->gElMotor->setValue(0);
  setElMotorPosition(0);
  setAzMotorPosition(0);
  setLed("Homing", 2);
  homingStart_ = Clock().TickCount();
  tmrHoming->start();
  LineLost();
}

void TfrmAntenna::tmrHomingTimer() {
  ui->ledHoming->setActive(!ui->ledHoming->active());
  tmrHoming->stop();
  if (FMode != antRun) {
    FAtHome = true;
    tmrStatus->start();
    setLed("Ready", 4);
    return;
  }
  const bool home = W::getHome();
  // A reading that did not come is no home; the module that kept silent ends Run.
  if (LineLost()) return;
  if (home) {
    FAtHome = true;
    setNote("Found Rotor Motors");
    SetReady(true);
    ui->ledHoming->setActive(false);
    SetAtHome();
    setLed("Ready", 4);
    tmrStatus->start();
  } else if (Clock().TickCount() - homingStart_ >= kHomingTimeLimitMs) {
    HomingFailed();
  } else {
    setLed("Homing", 2);
    FAtHome = false;
    tmrHoming->start();
  }
}

void TfrmAntenna::HomingFailed() {
  ServoStopMotor(AzAddr, W::PowerOnStop);
  ServoStopMotor(ElAddr, W::PowerOnStop);
  FAtHome = false;
  // Counters that were never zeroed at the stops point nowhere: no one may drive by them.
  SetReady(false);
  ui->ledHoming->setActive(false);
  setLed("Homing failed", 2);
  setNote(kHomingFailedNote);
}

void TfrmAntenna::SetAtHome(bool) {
  setGaugesEnabled(false);
  setElMotorPosition(0);
  setElMotorRed(ElStart());
  ui->gElMotor->setValue(0);
  SetElYellow(ElStart());
  ndlElGreen->setValue(ElStart());
  ui->neEl->setValue(ElStart());
  ui->neAz->setValue(0);
  setAzMotorPosition(0);
  switch (MountType()) {
    case mtAzEl:
      ndlAzYellow->setValue(AzStop() - 1);
      ndlAzMotorRed->setValue(0);
      break;
    case mtDrift:
      ndlAzYellow->setValue(AzStart());
      setAzMotorRed(AzStart());
      break;
    case mtBirdBath: ndlAzYellow->setValue(AzStart()); break;
  }
  ui->gAzMotor->setValue(0);
  ndlAzGreen->setValue(AzStop());
  if (MountType() == mtAzEl) {
    // The dish parks just below the zone. AzStop lies in any zone at least 2 degrees wide, below
    // its centre, and the zone's rule would move it there; but a narrower zone is its centre
    // alone, which the rule moves above it, to the far side: both motors would swing half a turn.
    // The target is set where it belongs, and its motor targets follow it.
    ndlAzYellow->setValue(AzStop() - 1);
    neAzValueChanged();
  } else {
    ndlAzYellow->setValue(AzStop());
  }
  setFilter(true);
  setGaugesEnabled(true);
  if (frmSkyMap) frmSkyMap->setSearching(false);
  ui->ledHome->setColorIndex(3);
  ui->swFilter->setChecked(true);
}

// ---- Modes

void TfrmAntenna::swOnOffClick() {
  switch (ui->swOnOff->position()) {
    case antRun: DLLTest(); break;
    case antOff:
      ChangeMode(antOff);
      SetReady(false);
      break;
    case antSim:
      ChangeMode(antSim);
      tmrStatus->setInterval(5);
      SetReady(true);
      break;
  }
}

void TfrmAntenna::DLLTest() {
  setNote("Searching for Rotor Motors");
  const QString device = RotorDevice();
  if (W::RotorInit(device, nrComm1.Rate)) {
    MotorsFound = true;
    setNote("Found Rotor Motors");
    setMode(antRun);
    ChangeMode(antRun);
    tmrStatus->setInterval(150);
    GoHome();
  } else {
    MotorsFound = false;
    setWindowTitle(windowTitle() + " - Rotors NOT connected");
    setNote("Rotor Motors NOT found on " + device);
    ui->swOnOff->setPosition(antOff);
  }
}

void TfrmAntenna::ChangeMode(TAntMode m) {
  setMode(m);
  switch (m) {
    case antRun:
      FSimulation = false;
      setNote("Searching for Motors");
      ui->ledHome->setColorIndex(2);
      ui->ledHome->setText("Home Req'd");
      ui->ledHome->setBlink(500);
      W::setOn(true);
      tmrStatus->start();
      break;
    case antOff:
      tmrStatus->stop();
      tmrHoming->stop();
      W::setOn(false);
      setLed("Off", 1);
      setGaugesEnabled(false);
      setNote("Comm Port DIS Connected");
      NmcShutdown();
      break;
    case antSim:
      FSimulation = true;
      ui->ledHome->setBlink(0);
      SetAtHome();
      setNote("Simulating.");
      AzServoPosSimulation = ElServoPosSimulation = 0;
      tmrStatus->start();
      setLed("Ready", 4);
      break;
  }
}

bool TfrmAntenna::LineLost() {
  if (FMode != antRun) return false;
  const bool az = !W::Answered(AzAddr), el = !W::Answered(ElAddr), io = !W::Answered(IOAddr);
  if (rotor::LineOpen() && !az && !el && !io) return false;
  QString note = kLineLostNote;
  if (rotor::LineOpen() && !(az && el)) {
    // One module kept silent. Whether it alone did, or the whole network, a servo that was not
    // asked tells.
    const std::uint8_t other = az ? ElAddr : AzAddr;
    NmcNoOp(other);
    if (W::Answered(other)) note = az ? kAzSilentNote : el ? kElSilentNote : kIoSilentNote;
  }
  EndRun(note);
  return true;
}

void TfrmAntenna::EndRun(const QString& note) {
  ChangeMode(antOff);
  SetReady(false);
  setNote(note);
}

// ---- Quick start

void TfrmAntenna::QuickStart() {
  if (!ui->btnQuickStart->isEnabled()) return;
  btnQuickStartClick();
  Delay(100);
  btnQuickStartClick();
}

void TfrmAntenna::btnQuickStartClick() {
  ServoSetGain2(ElAddr, W::ElKp, W::ElKd, W::ElKi, W::ElIl, W::ElOl, W::ElCl, W::ElEl, W::ElSr, W::ElDc, W::ElSm);
  ServoSetGain2(AzAddr, W::AzKp, W::AzKd, W::AzKi, W::AzIl, W::AzOl, W::AzCl, W::AzEl, W::AzSr, W::AzDc, W::AzSm);
  ServoSetPos(AzAddr, FQuickStartAzMotorPosition);
  setAzMotorPosition(FQuickStartAzMotorPosition);
  ui->gAzMotor->setValue(antenna::AzMotorDegrees(getAzMotorPosition()));
  ServoSetPos(ElAddr, FQuickStartElMotorPosition);
  setElMotorPosition(FQuickStartElMotorPosition);
  ui->gElMotor->setValue(antenna::ElMotorDegrees(getElMotorPosition()));
  setGaugesEnabled(true);
  setNote("Quick Start Complete. Ready to use.");
  setFilter(true);
  SetReady(true);
}
