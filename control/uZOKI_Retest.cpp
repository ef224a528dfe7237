// Re-testing a stored hit (point the station at it, then close it as false or keep it open) and
// the one-click tools: the sky map onto the target, the receiver bumped, the antenna's quick start.
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uSkyMap.h"
#include "model/uTime.h"
#include "platform/Application.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "ui_uZOKI.h"

using namespace zoki;

namespace {

// Both selections name the station's own schema, so the hit that is re-tested is the hit that
// is closed whatever database the login names.
const char* const kRetestSelect =
    "SELECT hits.hit_id,hits.date_time,hits.freq,hits.declination,hits.right_ascension, "
    "scans.grid_square,hits.falsified,targets.target_id,constellations.const_id";
const char* const kRetestFrom =
    " FROM  zokiac7_zoki.hits,zokiac7_zoki.constellations,zokiac7_zoki.targets";
const char* const kRetestJoin = " JOIN  zokiac7_zoki.scans WHERE hits.hit_id=";
const char* const kRetestWhere =
    " AND scans.scan_id = hits.scan_id AND scans.target_id = targets.target_id AND "
    "targets.const_id = constellations.const_id";
const char* const kRetestHit = "SELECT * FROM zokiac7_zoki.hits WHERE hit_id=";

}  // namespace

QString TfrmZOKI::RetestSelection(std::int32_t hitId) {
  // The hit number is a whole number from the spin edit, written in the C locale.
  return QString(kRetestSelect) + kRetestFrom + kRetestJoin + QString::number(hitId) + kRetestWhere;
}

QString TfrmZOKI::RetestHitSelection(std::int32_t hitId) {
  return kRetestHit + QString::number(hitId);
}

void TfrmZOKI::bindRetest() {
  const auto guarded = [this](void (TfrmZOKI::*handler)()) {
    return [this, handler] { Guarded([&] { (this->*handler)(); }); };
  };
  connect(ui->btnRetest, &QPushButton::clicked, this, guarded(&TfrmZOKI::btnRetestClick));
  connect(ui->btnMakeFalse, &QPushButton::clicked, this, guarded(&TfrmZOKI::btnMakeFalseClick));
  connect(ui->btnKeepOpen, &QPushButton::clicked, this, guarded(&TfrmZOKI::btnKeepOpenClick));
  connect(ui->comboFalsified, &QComboBox::activated, this, guarded(&TfrmZOKI::comboFalsifiedClick));
  connect(ui->ledGoStar, &TLed::clicked, this, guarded(&TfrmZOKI::ledGoStarClick));
  connect(ui->ledBumpReceiver, &TLed::clicked, this, guarded(&TfrmZOKI::ledBumpReceiverClick));
  connect(ui->btnQuickStart, &QPushButton::clicked, this, guarded(&TfrmZOKI::btnQuickStartClick));
}

void TfrmZOKI::btnRetestClick() {
  if (getOperatingMode() != ReTest) return;
  const QString selection = RetestSelection(ui->neRetestHit->value());
  if (!frmDB->OnLine()) {
    MessageBeep();
    setAlert("Database off line");
    return;
  }
  ui->btnMakeFalse->setEnabled(false);
  ui->btnKeepOpen->setEnabled(false);

  // An unknown hit is a failure too: nothing is retuned and no other row is touched.
  const TDBQuery& found = *frmDB->quRetest;
  if (!frmDB->HitRetestSelect(selection) || !found.Active() || found.IsEmpty()) {
    ShowMessage("HitSelect failure.");
    return;
  }
  const std::int32_t foundHitId = found.AsInteger("hit_id");
  const float ra = float(found.AsFloat("right_ascension"));
  const float dec = float(found.AsFloat("declination"));
  const std::int32_t constellation = found.AsInteger("const_id");
  const std::int32_t target = found.AsInteger("target_id");
  const std::int64_t freq = found.AsLargeInt("freq");
  frmSkyMap->setStarRa(ra);
  frmSkyMap->setStarDEC(dec);
  frmDB->ConstellationSelect(constellation);
  frmDB->TargetSelect(target);
  frmReceiver->setFrequency(freq);

  if (frmDB->HitRetestSelect(RetestHitSelection(foundHitId)) && found.Active() && !found.IsEmpty() &&
      found.AsInteger("hit_id") == foundHitId) {
    ui->btnMakeFalse->setEnabled(true);
    ui->btnKeepOpen->setEnabled(true);
  } else {
    ShowMessage("FoundHitID error.");
  }
}

void TfrmZOKI::closeRetestedHit(bool falsified, const QString& byText) {
  frmDB->quRetest->Edit({
      {"falsified", falsified ? 1 : 0},
      {"False_By", byText + LocaleDateTimeText(FromDateTime(GetCurrentUTC())) + " by: " +
                       frmMount->GridSquare()},
      {"notes", ui->comboFalsified->currentText()},
  });
}

void TfrmZOKI::btnMakeFalseClick() { closeRetestedHit(true, "Retest and Closed: "); }

void TfrmZOKI::btnKeepOpenClick() { closeRetestedHit(false, "Retest-Remains Open: "); }

void TfrmZOKI::comboFalsifiedClick() {
  if (ui->comboFalsified->currentIndex() >= 0) ui->btnState->setEnabled(true);
}

void TfrmZOKI::ledGoStarClick() {
  if (!frmDB->conDB.Connected()) return;
  const TTarget& target = frmDB->getTarget();
  frmSkyMap->setStarRa(target.RA);
  frmSkyMap->setStarDEC(target.DEC);
}

void TfrmZOKI::ledBumpReceiverClick() {
  if (frmReceiver->Ready()) frmReceiver->setFrequency(frmReceiver->Frequency() + 10000);
}

void TfrmZOKI::btnQuickStartClick() { frmAntenna->QuickStart(); }
