// The road of a hit: from the analyser's report to the hits row, the hit data records and the
// station document handed to the analyser, and on to a new scan.
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uSkyMap.h"
#include "model/uTime.h"
#include "platform/Sounds.h"
#include "ui_uZOKI.h"

using namespace zoki;

void TfrmZOKI::PlayResourceWAV(const QString& SoundResourceID) {
  if (!Simulation()) Sounds().Play(SoundResourceID);
}

int TfrmZOKI::getRemainingData() const { return ui->nsRemainingData->value(); }
void TfrmZOKI::setRemainingData(int value) { ui->nsRemainingData->setValue(value); }

TfrmZOKI::THandOverResult TfrmZOKI::handOverDocument(const char* waitText) {
  setAlert(waitText);
  if (setWavZML(frmFileManager->GetZML())) {
    FHandOverAttempts = 0;
    return THandOverResult::Accepted;
  }
  if (++FHandOverAttempts < kMaxHandOverAttempts) return THandOverResult::Pending;
  // The analyser kept refusing: the hit is recorded in the database either way, so go on without
  // its copy of the document rather than hold the station.
  setAlert(QStringLiteral("setWavZML refused %1 times; going on").arg(kMaxHandOverAttempts));
  FHandOverAttempts = 0;
  return THandOverResult::GaveUp;
}

void TfrmZOKI::enterHitState() {
  if (FHandOver == THandOver::None) {
    // A hit whose row the store refused is tried again on the next ticks, announced only once.
    if (!FHitAnnounced) {
      PlayResourceWAV("FoundEtWAV");
      lightLamp(stHit);
      setFalsifiedText("False By Needed");
      ui->comboFalsified->setEnabled(true);
      FHitAnnounced = true;
    }
    const unsigned failures = AnalyserFailures;
    const TET et = getET();
    // A value the analyser did not give is no detection: no hit is stored from it, and the
    // failure's fallback state takes the machine out of the hit.
    if (AnalyserFailures != failures) return;
    ET = et;
    frmFileManager->setWAVFileName(ET.WAVFileName);
    frmFileManager->setJPGFileName(ET.JPGFileName);

    THit hit;
    hit.scan_id = OpenScanId;
    hit.date_time = GetCurrentUTC();
    hit.freq = ET.FrequencyET;
    hit.Amplitude = ET.Amplitude;
    hit.Ambiant = std::int32_t(ET.Ambiant);
    hit.et_bin = ET.Bin;
    hit.declination = frmSkyMap->AntennaDEC();
    hit.right_ascension = frmSkyMap->AntennaRa();
    hit.notes = frmDB->getHit().notes;
    frmDB->quScans->Tag = 0;
    OpenHitId = frmDB->setHit(hit);  // raises when the store refuses: the state stays EnterHit

    FileManagerUpdate();
    ui->comboFalsified->setEnabled(true);
    FHandOver = THandOver::EnterHit;
  }
  // A refused hand-over is tried again on the next ticks; the hit is not recorded twice.
  const THandOverResult r = handOverDocument("Wait: setWavZML enterHit");
  if (r == THandOverResult::Pending) return;
  FHandOver = THandOver::None;
  if (r == THandOverResult::Accepted) setAlert(" ");
  setState(ProcessHit);
}

void TfrmZOKI::processHitState() {
  if (FHandOver == THandOver::ProcessHit) {
    const THandOverResult r = handOverDocument("Wait:Stuffing ZML to SpedAna");
    if (r == THandOverResult::Pending) return;
    FHandOver = THandOver::None;
    finishHitDataRecord(r == THandOverResult::Accepted);
    setScan(true);
    return;
  }
  const unsigned failures = AnalyserFailures;
  const bool running = getScan();
  // Whether the frame has ended is not known when the call failed: its fallback state stands.
  if (LastAnalyserCallFailed || running) return;

  setAlert("Hit Detected. Processing");
  ControlPanelUpdate();
  frmSkyMap->DrawSearchArea();
  setPanelText(9, QString::number(OpenHitId));

  // A hit data record belongs to a stored hit: the machine reaches ProcessHit only once the hit's
  // row is stored, and leaves it when it leaves the hit.
  if ((FOperatingMode == AutoScan || FOperatingMode == AutoStare) && OpenHitId != 0) {
    frmFileManager->setWAVFileName(ET.WAVFileName);
    frmFileManager->setJPGFileName(ET.JPGFileName);
    FileManagerUpdate();
    const TET et = getET();
    // A record holds what the analyser gave and nothing in place of it: a tick in which one of
    // its calls failed stores and counts nothing, and its fallback state stands.
    if (AnalyserFailures != failures) return;
    ET = et;

    TZOKIData data;
    data.hit_id = OpenHitId;
    data.date_time = GetCurrentUTC();
    data.Amplitude = ET.Amplitude;
    data.wav_file_name = ET.WAVFileName;
    data.jpg_file_name = ET.JPGFileName;
    frmFileManager->setWAVFileName(ET.WAVFileName);
    frmFileManager->setJPGFileName(ET.JPGFileName);
    data.zml = frmFileManager->GetZML();
    if (frmDB->setZOKIData(data) == 0) {
      // Not stored (the store showed why): neither counted for the scan nor for Remaining Data,
      // so the hit goes on frame by frame until the store takes its records again.
      setScan(true);
      return;
    }
    frmDB->quScans->Tag += 1;

    FHandOver = THandOver::ProcessHit;
    const THandOverResult r = handOverDocument("Wait:Stuffing ZML to SpedAna");
    if (r == THandOverResult::Pending) return;
    FHandOver = THandOver::None;
    finishHitDataRecord(r == THandOverResult::Accepted);
  }
  setScan(true);
}

void TfrmZOKI::finishHitDataRecord(bool accepted) {
  setPanelText(11, QString::number(frmDB->getZOKIData().zoki_data_id));
  if (accepted) setAlert(" ");
  setRemainingData(getRemainingData() - 1);
  FCountedDown = true;
  if (getRemainingData() < 0) {
    setRemainingData(kRemainingData);
    FCountedDown = false;
    setState(ExitHit);
  } else {
    setState(ProcessHit);
  }
}

void TfrmZOKI::exitHitState() {
  if (FOperatingMode == AutoStare) {
    setFrequencyReceiver(FirstFreqOfScan);
    FirstFreqOfScan = getFrequencyReceiver();
  }
  if (FOperatingMode == AutoScan) {
    std::int64_t tuned;
    if (frmDB->BirdAt(getFrequencyReceiver())) {
      bool gaveUp = false;
      FirstFreqOfScan = SkipBirds(FirstFreqOfScan, &gaveUp);
      tuned = FirstFreqOfScan;
    } else {
      tuned = getFrequencyReceiver();
    }
    setFrequencyReceiver(tuned);
    setAlert("Change to: " + FrequencyText(tuned) + " Hz");
  }
  setState(EnterScan);
  const bool posted = postOpenScan();
  FScan.reset();
  if (posted) setReset(true);
}
