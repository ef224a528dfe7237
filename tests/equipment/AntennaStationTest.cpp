// The antenna in the whole station: the scan control's readiness test refuses a scan until the
// antenna has homed on the simulated rotor network, passes it afterwards, and targets set during
// the scan move the motors until they report their moves done.
#include <gtest/gtest.h>

#include "control/uZOKI.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "tests/support/RotorRig.h"
#include "tests/support/StationRig.h"
#include "ui_uAntenna.h"
#include "ui_uZOKI.h"

namespace zoki::test {
namespace {

class AntennaStation : public StationRig {};

TEST_F(AntennaStation, HomedAntennaPassesTheReadinessTestAndFollowsTargets) {
  startStation();
  rotorsim::TNetworkOptions o;
  o.azStartDeg = 40;
  o.elStartDeg = 20;
  RotorRig rig(o);

  tick();  // EnterOff
  frmZOKI->btnStateMouseDown(Qt::LeftButton);
  tick();  // EnterSetup: the analyser runs, the database is on line
  ASSERT_EQ(frmZOKI->getState(), ProcessSetup) << alert().toStdString();
  // The readiness test (a click while the machine enters Setup): only the antenna is missing.
  frmZOKI->setState(EnterSetup);
  frmZOKI->btnStateMouseDown(Qt::LeftButton);
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  EXPECT_EQ(alert(), "Module Not ready.");

  // The operator turns the antenna to Run; the motors home into their stops.
  frmAntenna->nrComm1.Device = rig.device();
  frmAntenna->ui->swOnOff->click(antRun);
  for (int i = 0; i < 200 && frmAntenna->tmrHoming->isActive(); ++i) {
    rig.advance(0.25);
    frmAntenna->tmrHomingTimer();
  }
  ASSERT_TRUE(frmAntenna->Ready());

  frmZOKI->btnStateMouseDown(Qt::LeftButton);
  EXPECT_EQ(frmZOKI->getState(), EnterScan) << alert().toStdString();
  tick();  // EnterScan
  EXPECT_EQ(frmZOKI->getState(), ProcessScan) << alert().toStdString();

  // A target as the sky map's tracking sets it: the motors go there and report done.
  frmAntenna->SetAzYellow(135);
  frmAntenna->SetElYellow(25);
  rig.advance(0.15);
  frmAntenna->tmrStatusTimer();
  EXPECT_EQ(frmAntenna->ui->sbAntenna->panelText(TfrmAntenna::CsbAzStatus), "Moving");
  for (int i = 0; i < 200; ++i) {
    rig.advance(0.15);
    frmAntenna->tmrStatusTimer();
  }
  EXPECT_EQ(frmAntenna->ui->sbAntenna->panelText(TfrmAntenna::CsbAzStatus), "Move Done");
  EXPECT_EQ(frmAntenna->ui->sbAntenna->panelText(TfrmAntenna::CsbElStatus), "Move Done");
  EXPECT_NEAR(rig.azShaftDeg(), 40, 1e-9);  // motor angle 175 - 135
  EXPECT_NEAR(rig.elShaftDeg(), 25, 1e-9);
  EXPECT_FLOAT_EQ(frmMount->Azimuth(), 135);
  EXPECT_FLOAT_EQ(frmMount->Elevation(), 25);
  tick();
  EXPECT_EQ(frmZOKI->getState(), ProcessScan);
}

}  // namespace
}  // namespace zoki::test
