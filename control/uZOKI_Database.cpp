// The database choice and the station's simulation switch.
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "equipment/uAntenna.h"
#include "equipment/uSDRConsole.h"
#include "ui_uZOKI.h"

using namespace zoki;

void TfrmZOKI::btndBConnectClick() {
  setAlert(QString());
  try {
    frmDB->conDB.Disconnect();
    SetBackground(ui->pnlDB, clSilver);
    switch (ui->rgDatabase->itemIndex()) {
      case 1: dBConnection = LocalHostConnection; break;
      case 2: dBConnection = RemoteHostConnection; break;
      case 3:
        dBConnection = LocalHostConnection;
        dBConnection.Database = "Test";
        break;
      default:
        frmDB->conDB.Disconnect();
        return;
    }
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
