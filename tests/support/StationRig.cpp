/*
 * Sets up tests of the whole station. SetUp opens the SDR peer, creates a scratch database emptied
 * of birds and starts an in-process analyser whose frames end only on demand. startStation writes
 * the analyser URL, the receiver settings and the database logins, then creates the windows. tick
 * steps the state machine by calling the refresh handler and then letting the receiver and the
 * peer exchange; startScan and hitIn build on it with the operator's clicks. useSimulatorProcess
 * must come before startStation, which reads analyserURL.
 */
#include "tests/support/StationRig.h"

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "equipment/uSDRConsole.h"
#include "platform/Settings.h"
#include "ui_uZOKI.h"

namespace zoki::test {

void StationRig::SetUp() {
  WindowsTest::SetUp();
  ASSERT_TRUE(peer.ok());
  db = std::make_unique<ScratchDatabase>();
  // The catalogue's birds would get in the way of the frequencies the tests choose.
  db->admin().exec("DELETE FROM birds");
  // Frames end only when a test says so; no frame holds a hit unless a test asks for one.
  analyser.start(0, [](sim::TSimOptions& o) {
    // One day in milliseconds, longer than SimHost's default, so no frame ends during a test.
    o.frameMs = 24 * 3600 * 1000;
    o.hitEvery = 0;
  });
}

void StationRig::TearDown() {
  // The windows are torn down before the analyser and the database they talk to.
  WindowsTest::TearDown();
  analyser.stop();
  db.reset();
}

void StationRig::startStation() {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\Analyser", true));
    // An analyserURL set by useSimulatorProcess takes precedence over the in-process simulator.
    reg.WriteString("URL", QString::fromStdString(analyserURL.empty() ? analyser.url() : analyserURL));
    reg.CloseKey();
  }
  Store(StoredValues(peer.device()));
  // A test can set databaseLogin to log the station in with another account than the scratch one.
  const TConnection login = databaseLogin ? *databaseLogin : db->login();
  writeLogins(QStringLiteral("[Passwords]\n"
                             "Database\\LocalHost\\UserID=%1\nDatabase\\LocalHost\\Database=%2\n"
                             "Database\\LocalHost\\Host=%3\nDatabase\\LocalHost\\Port=%4\n"
                             "Database\\LocalHost\\Password=%5\n")
                  .arg(login.UserID, login.Database, login.Host)
                  .arg(login.Port)
                  .arg(login.Password) +
              extraLogins);
  createWindows();
  // With the timer stopped, the state machine moves only when tick is called.
  frmZOKI->tmrRefresh->stop();
  frmReceiver->setReady(true);
  settleReceiver();
  if (connectDatabase) {
    frmZOKI->ui->rgDatabase->setItemIndex(1);
    frmZOKI->btndBConnectClick();
    ASSERT_TRUE(frmDB->OnLine()) << alert().toStdString();
  }
}

void StationRig::settleReceiver() {
  // Up to four rounds. In each round the peer reads for 15 ms and answers queries, then the window
  // reads replies until 15 ms pass in silence. The loop ends at the first round with no traffic in
  // either direction.
  for (int round = 0; round < 4; ++round) {
    bool any = !peer.readFor(15).isEmpty();
    while (frmReceiver->ComPort->waitForReadyRead(15)) any = true;
    if (!any) break;
  }
}

void StationRig::tick() {
  frmZOKI->tmrRefreshTimer();
  settleReceiver();
}

void StationRig::startScan() {
  tick();  // EnterOff
  frmZOKI->btnStateMouseDown(Qt::LeftButton);
  tick();  // EnterSetup
  ASSERT_EQ(frmZOKI->getState(), ProcessSetup) << alert().toStdString();
  tick();  // ProcessSetup
  frmZOKI->btnStateMouseDown(Qt::LeftButton);
  tick();  // EnterScan
  ASSERT_EQ(frmZOKI->getState(), ProcessScan) << alert().toStdString();
}

void StationRig::hitIn(TOperatingMode mode) {
  frmZOKI->ui->rgOpMode->click(mode);
  startScan();
  // With hitEvery 1, the frame that FinishFrame ends carries a hit. FinishFrame fails unless the
  // scan has started a frame.
  analyser.sim().SetHitEvery(1);
  ASSERT_TRUE(analyser.sim().FinishFrame());
  tick();
  ASSERT_EQ(frmZOKI->getState(), EnterHit);
}

void StationRig::useSimulatorProcess(SimProcess& sim, const QStringList& options, int silentSeconds) {
  sim.start(options);
  analyserURL = sim.url();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\Analyser", true));
  reg.WriteInteger("ConnectTimeout", 1000);
  reg.WriteInteger("LowSpeedTime", silentSeconds);
  reg.CloseKey();
}

// Returns an empty string before the windows exist.
QString StationRig::alert() const { return frmZOKI ? frmZOKI->panelText(5) : QString(); }

void StationRig::addBird(std::int64_t hz) {
  // Only freq varies; scan_id, date and levels are fixed placeholders for the row.
  db->admin().exec("INSERT INTO birds (scan_id, date_time, freq, amplitude, ambiant) "
                   "VALUES (0, '2026-01-01 00:00:00', ?, 1, 1)",
                   {qlonglong(hz)});
}

}  // namespace zoki::test
