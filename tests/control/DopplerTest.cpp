// Doppler tracking: the shift of a target's signal and the once-a-second retune during a scan.
#include <gtest/gtest.h>

#include <cmath>

#include "control/uZOKI.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "model/uTime.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

// Each row gives the frequency, latitude, declination and hour angle in hours, and the expected
// shift and change per minute. At the equator with declination 0, 6 h gives the largest shift,
// 2195.48 Hz, while 0 h gives no shift but the fastest change, 9.606 Hz a minute. Latitude 60
// halves the shift to 1097.74, and declination 90 removes it.
TEST(DopplerShift, KnownGeometries) {
  struct Case {
    std::int64_t hz;
    float lat, dec, haHours;
    double shift, perMinute;
  } cases[] = {
      {1420000000, 0, 0, 6, 2195.48, 0},
      {1420000000, 0, 0, 0, 0, 9.606},
      {1420999999, 0, 0, 6, 2195.48, 0},  // whole megahertz only
      {999999, 0, 0, 6, 0, 0},           // below 1 MHz: no shift
      {1420000000, 60, 0, 6, 1097.74, 0},
      {1420000000, 0, 90, 6, 0, 0},
  };
  for (const Case& c : cases) {
    // Hours of hour angle become degrees at 15 per hour.
    const TDopplerResult r = DopplerShift(c.hz, c.lat, c.dec, c.haHours * 15.0f);
    EXPECT_NEAR(r.Shift, c.shift, 0.01) << c.hz << " " << c.lat << " " << c.dec << " " << c.haHours;
    EXPECT_NEAR(r.PerMinute, c.perMinute, 0.001) << c.haHours;
  }
}

class Doppler : public StationRig {
 protected:
  void SetUp() override {
    StationRig::SetUp();
    connectDatabase = false;
    startStation();
    // The cases are worked out on the equator at Greenwich.
    frmMount->setLatitude(0);
    frmMount->setLongitude(0);
  }
  // Points the target so that its shift at 1420 MHz is `hz` (latitude and declination 0).
  void shiftOf(double hz) {
    // Inverts shift = 1420 × 1.546111 × sin(HA), that is 2195.48 × sin(HA). The asin gives radians
    // and the division turns them into degrees. For example, 1097.74 Hz gives 30°, which is 2 h.
    // HaToRA then turns that hour angle into a right ascension at longitude 0.
    const double haDeg = std::asin(hz / (1420 * 1.546111)) / 0.017453292519943295;
    frmSkyMap->setStarDEC(0);
    frmSkyMap->setStarRa(HaToRA(float(haDeg / 15.0), 0));
  }
};

TEST_F(Doppler, ShowsShiftAndRates) {
  // 2195.48 × sin 30° = 1097.74 Hz. The per-minute rate follows cos 30°: 9.606 × 0.866 ≈ 8.32.
  shiftOf(2195.48 * std::sin(30 * 0.017453292519943295));
  const float d = frmZOKI->Doppler(1420000000);
  EXPECT_NEAR(d, 1097.74, 0.05);
  EXPECT_NEAR(frmZOKI->ui->neIDop->value(), d, 1e-3);
  // The per-second rate is the per-minute rate divided by 60.
  EXPECT_NEAR(frmZOKI->ui->neHzPerSec->value(), frmZOKI->ui->neHzPerMin->value() / 60, 1e-6);
  EXPECT_NEAR(frmZOKI->ui->neHzPerMin->value(), 9.606 * std::cos(30 * 0.017453292519943295), 0.01);
}

TEST_F(Doppler, RetunesByTheWholeHertzTheShiftMovedOnlyWhileScanning) {
  struct Case {
    float start;
    double now;
    TState state;
    int retune;  // Hz added to the reported frequency; 0: no retune
    float startAfter;
  } cases[] = {
      {100.9f, 101.2, ProcessScan, -1, 101.2f},
      {100.2f, 100.9, ProcessScan, 0, 100.2f},
      {100.9f, 101.2, ProcessSetup, 0, 100.9f},
      {-3.5f, 2.5, ProcessScan, -5, 2.5f},  // each side truncated toward zero: -3 - 2
  };
  // In the first case the whole part moves from 100 to 101, so the receiver is tuned 1 Hz lower
  // and the start becomes 101.2. In the second it stays at 100, so there is no tune and the start
  // is kept. In the third the state is not ProcessScan, so nothing changes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    frmZOKI->setState(c.state);
    frmZOKI->StartIDoppler = c.start;
    shiftOf(c.now);
    // Emptied so that only the commands of this timer tick are counted.
    peer.commands.clear();
    // The frequency before the tick, which the expected tune command offsets.
    const std::int64_t reported = frmReceiver->FFrequency;
    frmZOKI->timerChirpTimer();
    // Lets the receiver's commands reach the peer before they are read.
    settleReceiver();
    // Keeps only the tune commands, FA followed by digits and a semicolon.
    const QStringList tunes = peer.commands.filter(QRegularExpression("^FA\\d+;$"));
    if (c.retune) {
      EXPECT_EQ(tunes, QStringList{QStringLiteral("FA%1;").arg(reported + c.retune)});
    } else {
      EXPECT_TRUE(tunes.isEmpty()) << tunes.join(' ').toStdString();
    }
    EXPECT_NEAR(frmZOKI->StartIDoppler, c.startAfter, 0.01);
    EXPECT_NEAR(frmZOKI->ui->neStartDoppler->value(), c.startAfter, 0.01);
  }
}

TEST_F(Doppler, TheSwitchRunsTheTimer) {
  // The switch starts and stops the timer, and its LED follows it.
  EXPECT_FALSE(frmZOKI->timerChirp->isActive());
  frmZOKI->ui->swChirp->click();
  EXPECT_TRUE(frmZOKI->timerChirp->isActive());
  EXPECT_TRUE(frmZOKI->ui->ledChirp->active());
  frmZOKI->ui->swChirp->click();
  EXPECT_FALSE(frmZOKI->timerChirp->isActive());
  EXPECT_FALSE(frmZOKI->ui->ledChirp->active());
}

}  // namespace
