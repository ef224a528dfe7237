// The antenna in the whole station: the scan control's readiness test refuses a scan until the
// antenna has homed on the simulated rotor network and passes it afterwards; during the scan the
// sky map's tracking sets the targets, the motors move until they report their moves done, and
// the beam locks on the star.
#include <gtest/gtest.h>

#include <cmath>

#include "control/uZOKI.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "model/uTime.h"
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

  // The sky map tracks a star at azimuth 135, elevation 40: each state tick sends the antenna its
  // targets, the status ticks move the motors until they are done and the beam covers the star.
  float ra = 0, dec = 0;
  AzElToRaDec(135, 40, frmMount->Latitude(), frmMount->Longitude(), ra, dec);
  frmSkyMap->setStarRa(ra);
  frmSkyMap->setStarDEC(dec);
  frmSkyMap->setSearching(true);
  tick();
  EXPECT_NEAR(frmAntenna->getAzYellow(), 135, 0.01);
  EXPECT_NEAR(frmAntenna->getElYellow(), 40, 0.01);
  rig.advance(0.15);
  frmAntenna->tmrStatusTimer();
  EXPECT_EQ(frmAntenna->ui->sbAntenna->panelText(TfrmAntenna::CsbAzStatus), "Moving");
  EXPECT_FALSE(frmSkyMap->Locked());
  for (int i = 0; i < 300; ++i) {
    rig.advance(0.15);
    frmAntenna->tmrStatusTimer();
  }
  EXPECT_EQ(frmAntenna->ui->sbAntenna->panelText(TfrmAntenna::CsbAzStatus), "Move Done");
  EXPECT_EQ(frmAntenna->ui->sbAntenna->panelText(TfrmAntenna::CsbElStatus), "Move Done");
  // Whole degrees of motor angle: the azimuth motor at AzStop - 135, the elevation at 40 - ElStart.
  EXPECT_NEAR(rig.azShaftDeg(), std::trunc(frmMount->getAzStop() - frmAntenna->getAzYellow()), 1e-9);
  EXPECT_NEAR(rig.elShaftDeg(), std::trunc(frmAntenna->getElYellow() - frmMount->getElStart()), 1e-9);
  EXPECT_NEAR(frmMount->Azimuth(), 135, 1);
  EXPECT_NEAR(frmMount->Elevation(), 40, 1);
  tick();
  EXPECT_TRUE(frmSkyMap->Locked());
  EXPECT_EQ(frmZOKI->getState(), ProcessScan);
}

}  // namespace
}  // namespace zoki::test
