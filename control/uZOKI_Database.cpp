// The database choice and the station's simulation switch.
#include <optional>

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "equipment/uAntenna.h"
#include "equipment/uSDRConsole.h"
#include "ui_uZOKI.h"

using namespace zoki;

void TfrmZOKI::btndBConnectClick() {
  setAlert(QString());
  std::optional<TConnection> chosen;
  switch (ui->rgDatabase->itemIndex()) {
    case 1: chosen = LocalHostConnection; break;
    case 2: chosen = RemoteHostConnection; break;
    case 3:
      chosen = LocalHostConnection;
      chosen->Database = "Test";
      break;
    default: break;
  }
  // The ids an open scan holds are ids of the database it was opened in: before another one is
  // connected the scan is left as a right click leaves it, its row closed where it was opened
  // (or kept by the store until that database is back).
  const TMyConnection& con = frmDB->conDB;
  if (chosen && OpenScanId != 0 &&
      (chosen->Host != con.Server || chosen->Port != con.Port || chosen->Database != con.Database)) {
    leaveHit();
    FScan.reset();
    if (postOpenScan()) setState(EnterSetup);
  }
  try {
    frmDB->conDB.Disconnect();
    SetBackground(ui->pnlDB, clSilver);
    if (!chosen) {
      frmDB->conDB.Disconnect();
      return;
    }
    dBConnection = *chosen;
    frmDB->setLogIn(dBConnection);
    frmDB->conDB.Connect();
    if (frmDB->OnLine()) {
      frmDB->setConstellationRecNo(LastConstellationRecNo);
      frmDB->setTargetRecNo(LastTargetRecNo);
    }
  } catch (const std::exception&) {
    setAlert("dB off line");
    setState(EnterOff);
  }
}

void TfrmZOKI::DatabasePingFailed() {
  setPanelText(5, "Ping Fail");
  setState(EnterOff);
}

void TfrmZOKI::btnDBDisconnectClick() { frmDB->conDB.Disconnect(); }

void TfrmZOKI::setSimulation(bool value) {
  FSimulation = value;
  frmReceiver->setSimulation(value);
  frmAntenna->setSimulation(value);
  if (!value) {
    setAlert("Operating");
    return;
  }
  ui->rgDatabase->setItemIndex(1);
  setAlert("Simulation");
  btndBConnectClick();
}

void TfrmZOKI::cbSimulationClick() { setSimulation(ui->cbSimulation->isChecked()); }

void TfrmZOKI::swSimulationClick() { FSimulation = ui->cbSimulation->isChecked(); }
