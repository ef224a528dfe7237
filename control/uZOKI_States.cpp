// The scan state machine of the main window: one handler per refresh tick.
#include <QLocale>

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uSkyMap.h"
#include "model/uTime.h"
#include "platform/Dialogs.h"
#include "ui_uZOKI.h"

using namespace zoki;

namespace {

// The operating-mode texts of the station document, by the mode list's index.
const char* const kModeTexts[] = {"Normal", "Auto Scan", "Auto Stare", "Drive By",
                                  "Bird Hunt", "Stare", "Retest"};

}  // namespace

// Uses the default QLocale, so the digits come grouped as the locale groups them: 1420000000 shows
// as 1,420,000,000 in an English locale. The alerts use it for the receiver frequencies they
// report.
QString TfrmZOKI::FrequencyText(std::int64_t hz) { return QLocale().toString(qlonglong(hz)); }

// Runs one tick: it blinks the update lamp, checks the state's range, tidies what a left state
// leaves open, runs the one handler of the settled state, and records the tick as succeeded or
// failed. Any std::exception from a handler ends the tick in tickFailed, so a handler stops at the
// step that threw and the next tick starts again from whatever state was last set.
void TfrmZOKI::tmrRefreshTimer() {
  // A box the tick opened lets the timers run inside it: the tick that comes then is dropped,
  // never run inside this one (the next comes a second later).
  if (InTick()) return;
  // The depth is raised before anything that can throw, and the Leave guard's destructor lowers it
  // on every way out, the early returns and exceptions included.
  ++FTickDepth;
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{FTickDepth};
  TAnalyserRound round(*this);
  // Toggled once per tick that got past the re-entry check, so the lamp blinks only while ticks
  // really run.
  ui->ledUpdate->setActive(!ui->ledUpdate->active());
  TState state = getState();
  // A state outside the enum's range runs no handler and no tidying, and is counted as a failure
  // rather than a success.
  if (state < EnterOff || state > ExitHit) {
    FTickFailures.Failed("case error in tmrRefresh");
    return;
  }
  try {
    // Settled first so the panel shows the state that actually runs. For example, when closing a
    // leftover scan row fails, it shows EnterOff rather than the state that was read.
    state = settleLeftStates(state);
    setPanelText(3, ToString(state));
    switch (state) {
      case EnterOff: enterOffState(); break;
      case ProcessOff: processOFFState(); break;
      case ExitOff: exitOFFState(); break;
      case EnterSetup: enterSetupState(); break;
      case ProcessSetup: processSetupState(); break;
      case ExitSetup: exitSetupState(); break;
      case EnterScan: EnterScanState(); break;
      case ProcessScan: processScanState(); break;
      case ExitScan: exitScanState(); break;
      case EnterHit: enterHitState(); break;
      case ProcessHit: processHitState(); break;
      case ExitHit: exitHitState(); break;
    }
    // Reached only when the handler returned normally.
    FTickFailures.Succeeded();
  } catch (const std::exception& e) {
    tickFailed(e);
  }
}

void TfrmZOKI::tickFailed(const std::exception& e) {
  const QString text = QString::fromUtf8(e.what());
  setAlert(text);
  FTickFailures.Failed(text);
}

// Clears a pending hand-over unless the current state is the one that started it. For example,
// FHandOver == ProcessHit while the state is ExitHit (after the operator's right click) drops the
// hand-over and zeroes its attempts. It then leaves the hit outside the hit states, and closes a
// scan row still open outside the scan states.
TState TfrmZOKI::settleLeftStates(TState state) {
  const bool inHit = state == EnterHit || state == ProcessHit || state == ExitHit;
  const bool inScan = inHit || state == EnterScan || state == ProcessScan || state == ExitScan;
  // A hand-over still pending belongs to the hit state that started it.
  const bool handOverGoesOn = (FHandOver == THandOver::EnterHit && state == EnterHit) ||
                              (FHandOver == THandOver::ProcessHit && state == ProcessHit);
  if (!handOverGoesOn) {
    FHandOver = THandOver::None;
    FHandOverAttempts = 0;
  }
  if (!inHit) leaveHit();
  if (!inScan && OpenScanId != 0) {
    // A fallback left the scan without ExitScan or ExitHit: close its row with what is known.
    FScan.reset();
    // postOpenScan has already set EnterOff on failure, and returning it makes this tick run
    // enterOffState instead of the handler of the state that was read.
    if (!postOpenScan()) return EnterOff;
  }
  return state;
}

// Runs on every tick outside the hit states, so it only resets values and repeats harmlessly. The
// cleared FHitAnnounced makes the next hit play its sound and light its lamp again.
void TfrmZOKI::leaveHit() {
  OpenHitId = 0;
  FHitAnnounced = false;
  // A hit left before its count ran out does not hand the rest of its count to the next hit.
  if (FCountedDown) setRemainingData(kRemainingData);
  FCountedDown = false;
}

void TfrmZOKI::setFalsifiedText(const QString& text) {
  // The list's text alone would keep an item the operator chose selected.
  ui->comboFalsified->setCurrentIndex(-1);
  ui->comboFalsified->setEditText(text);
}

void TfrmZOKI::lightLamp(int lamp) { ui->btnState->lightOnly(lamp); }

void TfrmZOKI::updateModuleLeds() {
  ui->ledAntennaReady->setActive(frmAntenna->Ready());
  ui->ledReceiverReady->setActive(frmReceiver->Ready());
  ui->ledDatabaseReady->setActive(frmDB->OnLine());
}

// Darkens every lamp and module LED once, then hands over to ProcessOff on the next tick.
void TfrmZOKI::enterOffState() {
  lightLamp(-1);
  setFalsifiedText(QString());
  ui->ledAntennaReady->setActive(false);
  ui->ledReceiverReady->setActive(false);
  ui->ledDatabaseReady->setActive(false);
  ui->ledRun->setActive(false);
  setState(ProcessOff);
}

// Refreshes the panel, the LEDs and the map on every tick and stays in ProcessOff.
// btnStateMouseDown's left click moves it to EnterSetup.
void TfrmZOKI::processOFFState() {
  ControlPanelUpdate();
  updateModuleLeds();
  frmSkyMap->DrawSearchArea();
  setState(ProcessOff);
}

// The confirmation box is modal. Ticks that arrive while it is open are dropped by
// tmrRefreshTimer's depth check, and cancelling returns to ProcessOff.
void TfrmZOKI::exitOFFState() {
  if (MessageDlgPos("Close Control Panel?", TMsgDlgType::mtConfirmation, mbOK | mbCancel, 400, 100) ==
      mrOk) {
    close();
  } else {
    setState(ProcessOff);
  }
}

// Without run and an online database, it stays in EnterSetup and retries on every tick, showing
// why on the LEDs. With both, it resets, stops the scan and re-sends the frequency the receiver
// reports. When the chirp switch is on, it also takes the starting Doppler from that frequency.
void TfrmZOKI::enterSetupState() {
  lightLamp(stSetup);
  if (getRun() && frmDB->OnLine()) {
    setReset(true);
    setScan(false);
    setFrequencyReceiver(getFrequencyReceiver());
    if (ui->swChirp->isChecked()) StartIDoppler = Doppler(getFrequencyReceiver());
    setState(ProcessSetup);
  } else {
    ui->ledDatabaseReady->setActive(frmDB->OnLine());
    ui->ledRun->setActive(getRun());
    setAlert("Waiting for dB OR SpecAna ");
  }
}

// Stays in ProcessSetup while the database, the receiver and run all hold. Losing any of them
// falls back to EnterSetup, which waits for them again.
void TfrmZOKI::processSetupState() {
  updateModuleLeds();
  ui->ledRun->setActive(FRun);
  if (frmReceiver->Ready() && FRun) setFrequencyReference(getFrequencyReceiver());
  if (frmDB->OnLine() && frmReceiver->Ready() && getRun()) {
    setWaterRun(true);
    ControlPanelUpdate();
    FileManagerUpdate();
    frmSkyMap->DrawSearchArea();
  } else {
    setAlert("Module Off line");
    setState(EnterSetup);
  }
}

void TfrmZOKI::exitSetupState() {
  setWaterRun(false);
  setState(EnterOff);
}

// Steps up by kFrequencyStep while BirdAt holds, for at most kMaxBirdSkipSteps steps; gaveUp must
// point to a bool. With a limit of 2, birds at f and f+step and none at f+2·step: step 0 gives
// f+step, step 1 gives f+2·step, and the loop ends with gaveUp false. Had f+2·step been a bird
// too, step 2 would stop the loop, set gaveUp, raise the alert and return that bird's frequency.
std::int64_t TfrmZOKI::SkipBirds(std::int64_t candidate, bool* gaveUp) {
  *gaveUp = false;
  for (int step = 0; frmDB->BirdAt(candidate); ++step) {
    if (step >= kMaxBirdSkipSteps) {
      *gaveUp = true;
      setAlert(QStringLiteral("Bird skip stopped after %1 steps at %2 Hz")
                   .arg(kMaxBirdSkipSteps)
                   .arg(FrequencyText(candidate)));
      break;
    }
    candidate += kFrequencyStep;
  }
  return candidate;
}

void TfrmZOKI::EnterScanState() {
  lightLamp(stScan);
  const std::int64_t reported = getFrequencyReceiver();
  if (frmDB->BirdAt(reported) && FOperatingMode == AutoScan) {
    bool gaveUp = false;
    const std::int64_t candidate = SkipBirds(reported + kFrequencyStep, &gaveUp);
    setFrequencyReceiver(candidate);
    // When SkipBirds gave up it has already raised its own alert, which this one would overwrite.
    if (!gaveUp) setAlert("Change: " + FrequencyText(candidate) + " Hz");
  }

  // The end fields stay unassigned (end date, end frequency 0, no hits) until postOpenScan closes
  // the row. start_freq is read after any bird skip. If setScan throws, this handler's
  // setState(ProcessScan) is not reached, so the next tick enters the scan again.
  FScan = std::make_unique<TScan>();
  frmDB->quScans->Tag = 0;  // the new scan has no hit data records yet
  FScan->target_id = frmDB->getTarget().target_id;
  FScan->grid_square = frmMount->GridSquare();
  FScan->start_date_time = GetCurrentUTC();
  FScan->end_date_time = kUnassignedDate;
  FScan->start_freq = getFrequencyReceiver();
  FScan->end_freq = 0;
  FScan->hits = 0;
  OpenScanId = frmDB->setScan(*FScan);  // the inserted row becomes the current one
  FScan->scan_id = OpenScanId;

  setPanelText(7, QString::number(OpenScanId));
  setPanelText(9, QString());
  setPanelText(11, QString());
  setScan(true);
  setWaterRun(true);
  // FirstFreqOfScan is the base that the frame end steps from or returns to.
  FirstFreqOfScan = getFrequencyReceiver();
  StartIDoppler = Doppler(FirstFreqOfScan);
  ui->swChirp->setChecked(true);
  swChirpClick();
  setState(ProcessScan);
}

void TfrmZOKI::processScanState() {
  updateModuleLeds();
  if (frmReceiver->Ready() && FRun) setFrequencyReference(getFrequencyReceiver());
  ControlPanelUpdate();
  FileManagerUpdate();
  frmSkyMap->DrawSearchArea();

  // A failed call's fallback tells neither that the frame ended nor that it held no hit: the
  // failure's state stands and nothing of the frame end is done.
  const bool running = getScan();
  // Checked right after getScan, so the flag speaks of that call.
  if (LastAnalyserCallFailed) return;
  if (running) {
    ui->ledRun->setActive(true);
    setAlert("Waiting for Frame Complete");
    setState(ProcessScan);
    return;
  }
  const bool hit = getHit();
  if (LastAnalyserCallFailed) return;
  if (hit) {
    setState(EnterHit);
    return;
  }
  // At a frame end without a hit: Normal and AutoScan retune from f to f+step, and AutoStare
  // returns to f. FirstFreqOfScan is then re-read from the receiver. BirdHunt skips birds from one
  // step above the current frequency. Stare closes the row and starts a new scan. DriveBy and
  // ReTest change nothing.
  switch (FOperatingMode) {
    case Normal:
    case AutoScan:
    case AutoStare: {
      const bool stare = FOperatingMode == AutoStare;
      setAlert(stare ? "Auto Stare Frame Complete" : "Auto Scan Frame Complete");
      setFrequencyReceiver(stare ? FirstFreqOfScan : FirstFreqOfScan + kFrequencyStep);
      FirstFreqOfScan = getFrequencyReceiver();
      setFrequencyReference(getFrequencyReceiver());
      frameEndDeleteFiles();
      break;
    }
    case BirdHunt: {
      bool gaveUp = false;
      const std::int64_t candidate = SkipBirds(getFrequencyReceiver() + kFrequencyStep, &gaveUp);
      setFrequencyReceiver(candidate);
      if (!gaveUp) setAlert("Change to: " + FrequencyText(candidate) + " Hz");
      break;
    }
    case Stare:
      if (postOpenScan()) setState(EnterScan);
      break;
    case DriveBy:
    case ReTest:
      break;
  }
}

// The analyser's yes ends the scan through ExitScan.
void TfrmZOKI::frameEndDeleteFiles() {
  if (setDelFiles()) {
    setState(ExitScan);
  } else if (!LastAnalyserCallFailed) {
    // The analyser answered no: the next tick repeats the frame end. A call that failed leaves
    // its fallback standing, so a dead analyser does not step the receiver every second.
    setState(ProcessScan);
  }
}

// A row that could not be posted leaves the EnterOff that postOpenScan set. Otherwise the scan
// ends at setup when cbStopOnEOF is checked, or goes straight on to a new scan.
void TfrmZOKI::exitScanState() {
  setScan(false);
  const bool posted = postOpenScan();
  FScan.reset();
  if (!posted) return;
  if (ui->cbStopOnEOF->isChecked()) {
    setAlert("Stopped On EOF");
    setState(EnterSetup);
  } else {
    setState(EnterScan);
    ClearStatusBar();
  }
}

// quScans->Tag counts the open scan's hit data records (processHitState adds one per stored
// record). It goes back to 0 whether there was a row, it was posted, or posting failed. Returns
// false only when ScanPost threw, after setting EnterOff; callers then skip their own next state.
bool TfrmZOKI::postOpenScan() {
  if (OpenScanId == 0) {
    frmDB->quScans->Tag = 0;
    return true;
  }
  const std::int32_t id = OpenScanId;
  // Tried once here: a row that cannot be closed now is closed by the store when its connection
  // is back, with what is known now.
  OpenScanId = 0;
  bool posted = true;
  try {
    frmDB->ScanPost(id);
    FScanPostFailures.Succeeded();
  } catch (const std::exception& e) {
    posted = false;
    setAlert("Last Scan NOT posted");
    setState(EnterOff);
    FScanPostFailures.Failed(QString::fromUtf8(e.what()));
  }
  frmDB->quScans->Tag = 0;
  return posted;
}

// A left click moves forward and a right click backs out; any other button only clears the alert.
// From EnterSetup, a left click goes to scanning only when the antenna, receiver, database and run
// are all ready. From ProcessSetup or ExitSetup it goes there without that check. A right click in
// a scan closes the row first, and in a hit it goes to ExitHit.
void TfrmZOKI::btnStateMouseDown(Qt::MouseButton button) {
  setAlert(QString());
  const bool left = button == Qt::LeftButton;
  const bool right = button == Qt::RightButton;
  if (!left && !right) return;
  switch (getState()) {
    case EnterOff:
    case ProcessOff:
    case ExitOff:
      if (left) setState(EnterSetup);
      break;
    case EnterSetup:
      if (right) {
        setState(ExitSetup);
      } else if (frmAntenna->Ready() && frmReceiver->Ready() && frmDB->OnLine() && FRun) {
        setState(EnterScan);
      } else {
        MessageBeep();
        setAlert("Module Not ready.");
        setState(EnterSetup);
      }
      break;
    case ProcessSetup:
    case ExitSetup:
      setState(left ? EnterScan : ExitSetup);
      break;
    case EnterScan:
    case ProcessScan:
    case ExitScan:
      if (left) {
        MessageBeep();
      } else if (postOpenScan()) {
        setState(EnterSetup);
      }
      break;
    case EnterHit:
    case ProcessHit:
    case ExitHit:
      if (left) {
        MessageBeep();
      } else {
        setState(ExitHit);
      }
      break;
  }
}

// When offline, only the Go Star lamp and the panel colour change, and the labels keep their last
// text.
void TfrmZOKI::ControlPanelUpdate() {
  if (!frmDB->OnLine()) {
    ui->ledGoStar->setEnabled(false);
    ui->ledGoStar->setActive(false);
    SetBackground(ui->pnlDB, clSilver);
    return;
  }
  ui->ledGoStar->setEnabled(true);
  ui->ledGoStar->setActive(true);
  ui->lblConn->setText(frmDB->getConstellation().name);
  const TTarget& target = frmDB->getTarget();
  ui->lblTarget->setText("Target: " + target.name);
  ui->neRA->setValue(target.RA);
  ui->neDEC->setValue(target.DEC);
  SetBackground(ui->pnlDB, clMoneyGreen);
}

// Acts only in the three Process states. Combo index -1 or 0 clears falsified on the hit that
// getHit returns, index 1 or 2 sets it, and any other index leaves it as it was. Without an active
// document, only that flag changes.
void TfrmZOKI::FileManagerUpdate() {
  // No tick may run inside the update; the timer comes back as it was.
  const bool ticking = tmrRefresh->isActive();
  tmrRefresh->stop();
  const TState s = getState();
  if (s == ProcessSetup || s == ProcessScan || s == ProcessHit) {
    const int falsified = ui->comboFalsified->currentIndex();
    THit& hit = frmDB->getHit();
    if (falsified <= 0) {
      hit.falsified = false;
    } else if (falsified == 1 || falsified == 2) {
      hit.falsified = true;
    }
    if (frmFileManager->DocumentActive()) {
      TfrmFileManager* fm = frmFileManager;
      const int mode = ui->rgOpMode->itemIndex();
      // An index outside the seven texts leaves the document's mode unchanged.
      if (mode >= 0 && mode < 7) fm->setOperatingMode(kModeTexts[mode]);
      fm->setLatitude(frmMount->Latitude());
      fm->setLongitude(frmMount->Longitude());
      fm->setAzimuth(frmMount->Azimuth());
      fm->setElevation(frmMount->Elevation());
      fm->setRightAscension(frmSkyMap->AntennaRa());
      fm->setDeclination(frmSkyMap->AntennaDEC());
      fm->setSkyMapLocked(frmSkyMap->Locked());
      fm->setStationGridSquare(frmMount->GridSquare());
      if (frmDB->OnLine()) {
        fm->setConstellation(ui->lblConn->text());
        const TTarget& target = frmDB->getTarget();
        fm->setConstellationID(target.const_id);
        fm->setTarget(target.name);
        fm->setTargetID(target.target_id);
        fm->setFalsified(hit.falsified);
        fm->setScanID(frmDB->getScan().scan_id);
        fm->setHitID(hit.hit_id);
        fm->setZOKIDataID(frmDB->getZOKIData().zoki_data_id);
        fm->setZMLCreateDateTime(
            LocaleDateTimeText(FromDateTime(GetCurrentUTC())));
        fm->setChirp(ui->neHzPerSec->value());
      }
      // A value the analyser did not give leaves the document's own as it was.
      if (const auto v = getIntegration(); !LastAnalyserCallFailed) fm->setIntegration(v);
      if (const auto v = getThreshold(); !LastAnalyserCallFailed) fm->setThreshold(v);
      if (const auto v = getSegmentSize(); !LastAnalyserCallFailed) fm->setSegmentSize(v);
      if (const auto v = getFFTSize(); !LastAnalyserCallFailed) fm->setFFTSize(v);
      if (const auto v = getVerticalRange(); !LastAnalyserCallFailed) fm->setVerticalRange(v);
      if (const auto v = getLinesPerFrame(); !LastAnalyserCallFailed) fm->setLinesPerFrame(v);
      if (const auto v = getBinWidth(); !LastAnalyserCallFailed) fm->setBinWidth(v);
      fm->setCenterFrequency(getFrequencyReceiver());
      // A bin of 0 writes bin 0 and leaves the document's amplitude unchanged.
      if (ET.Bin != 0) {
        fm->setETBin(ET.Bin);
        fm->setAmplitude(ET.Amplitude);
      } else {
        fm->setETBin(0);
      }
    }
  }
  // Restarted only when it was running before, so a timer stopped elsewhere stays stopped.
  if (ticking) tmrRefresh->start();
}

void TfrmZOKI::ClearStatusBar() {
  // These are the panels for the state (3), the scan id (7), the hit id (9) and the data record id
  // (11).
  for (int panel : {3, 7, 9, 11}) setPanelText(panel, QString());
}
