// The scan control on the real mount window and sky map: a target chosen puts the sky map's
// star on it, every scan tick's redraw moves the antenna's targets onto it, and the station locks
// when the antenna's beam covers it; the station document carries the lock and the antenna's
// position.
#include <gtest/gtest.h>

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "model/uTime.h"
#include "tests/support/StationRig.h"

using namespace zoki;
using namespace zoki::test;

namespace {

class Tracking : public StationRig {
 protected:
  void SetUp() override {
    StationRig::SetUp();
    startStation();
  }
  void targetAzEl(const TTarget& t, float& az, float& el) {
    RaDecToAzEl(t.RA, t.DEC, frmMount->Latitude(), frmMount->Longitude(), az, el);
  }
};

TEST_F(Tracking, AScanKeepsTheAntennaOnTheTargetAndLocks) {
  const TTarget target = frmDB->getTarget();
  // An hour at which the target stands well above the horizon at the station.
  float az = 0, el = -90;
  QDateTime best = clock.now;
  for (int h = 0; h < 24; ++h) {
    clock.now = QDateTime(QDate(2026, 6, 21), QTime(h, 0), QTimeZone::utc());
    float a = 0, e = 0;
    targetAzEl(target, a, e);
    if (e > el) {
      el = e;
      best = clock.now;
    }
  }
  clock.now = best;
  targetAzEl(target, az, el);
  ASSERT_GT(el, 10) << target.name.toStdString();

  startScan();
  // The target chosen: the sky map's star is the target; the operator switches the search on.
  frmSkyMap->setStarRa(target.RA);
  frmSkyMap->setStarDEC(target.DEC);
  frmSkyMap->setSearching(true);
  frmMount->setAzimuth(az > 180 ? az - 90 : az + 90);
  frmMount->setElevation(5);
  tick();
  ASSERT_EQ(frmZOKI->getState(), ProcessScan);
  EXPECT_FLOAT_EQ(float(frmAntenna->getAzYellow()), az);
  EXPECT_FLOAT_EQ(float(frmAntenna->getElYellow()), el);
  EXPECT_FALSE(frmSkyMap->Locked());

  // The antenna gets there and reports its position, as its window does at every status tick.
  frmMount->setAzimuth(float(frmAntenna->getAzYellow()));
  frmMount->setElevation(float(frmAntenna->getElYellow()));
  tick();
  EXPECT_TRUE(frmSkyMap->Locked());
  // The antenna's equatorial position is the target's.
  EXPECT_NEAR(frmSkyMap->AntennaDEC(), target.DEC, 0.01);
  EXPECT_NEAR(std::remainder(frmSkyMap->AntennaRa() - target.RA, 24.0), 0, 0.001);

  // The next tick pushes the lock and the antenna's position into the station document form.
  tick();
  const TFileManagerFields f = frmFileManager->Fields();
  EXPECT_TRUE(f.ledSkyMapLocked);
  EXPECT_NEAR(f.neDEC, target.DEC, 0.01);
  EXPECT_FLOAT_EQ(float(f.neAz), frmMount->Azimuth());

  // Time passes: the star moves off the beam and the next redraw sends the antenna after it.
  clock.now = clock.now.addSecs(30 * 60);
  tick();
  EXPECT_FALSE(frmSkyMap->Locked());
  targetAzEl(target, az, el);
  EXPECT_FLOAT_EQ(float(frmAntenna->getAzYellow()), az);
}

}  // namespace
