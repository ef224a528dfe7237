// The road of a hit when the store fails under it: inserts refused for a while (a trigger that
// raises, then dropped) and the server killed mid-hit and started again. No failure box holds the
// timers, no record is written without its hit or counted without being stored, nothing a scan or
// hit counted outlives it, and the machine comes back to its normal road once the store takes rows
// again.
#include <gtest/gtest.h>

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "tests/support/NestedLoopDialogs.h"
#include "platform/Settings.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

class StoreFailure : public StationRig {
 protected:
  sim::TAnalyserSim& sim() { return analyser.sim(); }
  // A hit in AutoScan whose row is stored.
  void hitStored() {
    hitIn(AutoScan);
    tick();
    ASSERT_EQ(frmZOKI->getState(), ProcessHit) << alert().toStdString();
  }
  // Ends the running frame and ticks once.
  void frame() {
    sim().FinishFrame();
    tick();
  }
  // The closed scan row's end time as text.
  static QString dbTime(const QDateTime& t) { return t.toString("yyyy-MM-dd HH:mm:ss"); }
};

const char* const kRefuseRecords =
    "CREATE TRIGGER refuse_records BEFORE INSERT ON zoki_data FOR EACH ROW "
    "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'The table ''zoki_data'' is full'";

}  // namespace

TEST_F(StoreFailure, RecordsRefusedForAWhileAreNotCountedAndTheHitGoesOnOnceTheyAreTakenAgain) {
  startStation();
  // Boxes as the real ones: a modal box would let the refresh timer, running fast here, tick
  // inside it.
  NestedLoopDialogs boxes;
  boxes.holdMs = 300;
  SetDialogs(&boxes);
  frmZOKI->tmrRefresh->setInterval(20);
  frmZOKI->tmrRefresh->start();

  hitStored();
  frame();
  frame();
  ASSERT_EQ(scalar("SELECT COUNT(*) FROM zoki_data").toInt(), 2);
  const int scanId = frmZOKI->OpenScanId;

  db->admin().exec(kRefuseRecords);
  for (int refused = 0; refused < 4; ++refused) frame();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data").toInt(), 2);
  EXPECT_EQ(frmZOKI->getState(), ProcessHit);
  EXPECT_EQ(frmZOKI->getRemainingData(), 3) << "only stored records count down";
  EXPECT_EQ(frmDB->quScans->Tag, 2) << "only stored records count for the scan";
  EXPECT_TRUE(alert().startsWith("setZOKIData ")) << alert().toStdString();
  EXPECT_TRUE(alert().contains("'zoki_data' is full")) << alert().toStdString();
  EXPECT_EQ(boxes.modalBoxes, 0) << boxes.messages.join('|').toStdString();
  EXPECT_EQ(boxes.failures.size(), 1) << "one box for the streak, standing";

  db->admin().exec("DROP TRIGGER refuse_records");
  for (int record = 3; record <= 6; ++record) frame();
  EXPECT_EQ(frmZOKI->getState(), ExitHit);
  tick();
  frmZOKI->tmrRefresh->stop();
  SetDialogs(&dialogs);

  EXPECT_EQ(frmZOKI->getState(), EnterScan);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data").toInt(), 6);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data WHERE hit_id NOT IN (SELECT hit_id FROM hits)").toInt(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM hits").toInt(), 1);
  EXPECT_EQ(scalar("SELECT hits FROM scans WHERE scan_id = ?", {scanId}).toInt(), 6);
  EXPECT_EQ(boxes.modalBoxes, 0);
  EXPECT_EQ(boxes.failures.size(), 1);
}

TEST_F(StoreFailure, EachStreakOfRefusedRecordsOpensItsOwnBox) {
  startStation();
  hitStored();
  for (int streak = 1; streak <= 2; ++streak) {
    SCOPED_TRACE(streak);
    db->admin().exec(kRefuseRecords);
    frame();
    frame();
    EXPECT_EQ(dialogs.failures.size(), streak) << "one box for each streak, and only one";
    db->admin().exec("DROP TRIGGER refuse_records");
    frame();  // stored: the streak is over
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data").toInt(), streak);
    EXPECT_EQ(dialogs.failures.size(), streak);
  }
}

TEST_F(StoreFailure, AHitRowTheStoreRefusesIsTriedAgainAndNoRecordGoesWithoutIt) {
  startStation();
  hitIn(AutoScan);
  db->admin().exec(
      "CREATE TRIGGER refuse_hits BEFORE INSERT ON hits FOR EACH ROW "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no room for hits'");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    tick();
    EXPECT_EQ(frmZOKI->getState(), EnterHit);
    EXPECT_EQ(frmZOKI->OpenHitId, 0);
    EXPECT_TRUE(alert().contains("no room for hits")) << alert().toStdString();
  }
  EXPECT_EQ(dialogs.failures.size(), 1);
  EXPECT_TRUE(dialogs.exceptions.isEmpty());
  EXPECT_EQ(sounds.played.size(), 1) << "the hit is announced once";

  db->admin().exec("DROP TRIGGER refuse_hits");
  tick();
  EXPECT_EQ(frmZOKI->getState(), ProcessHit);
  frame();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM hits").toInt(), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data WHERE hit_id = ?", {frmZOKI->OpenHitId}).toInt(), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data").toInt(), 1);
}

TEST_F(StoreFailure, AServerKilledMidHitHasItsScanClosedWhenItIsBackAndNoCountCarriesOver) {
  PrivateMariaDB server;
  server.createStationDatabase("station");
  server.value("station", "DELETE FROM birds");
  databaseLogin = server.login("station");
  startStation();
  auto row = [&](const QString& column, int scanId) {
    return server.value("station", "SELECT CAST(" + column + " AS CHAR) FROM scans WHERE scan_id = ?", {scanId})
        .toString();
  };

  hitStored();
  frame();
  frame();  // two records stored; Remaining Data 3
  const int scanId = frmZOKI->OpenScanId;

  server.kill();
  frame();  // the third record cannot be stored
  EXPECT_TRUE(alert().startsWith("setZOKIData ")) << alert().toStdString();
  frmDB->tmrPingTimer();
  EXPECT_EQ(alert(), "Ping Fail");
  EXPECT_EQ(frmZOKI->getState(), EnterOff);
  const QDateTime left = clock.now;
  tick();  // the hit and the scan are left; the row cannot be closed now
  EXPECT_EQ(alert(), "Last Scan NOT posted");
  EXPECT_EQ(frmZOKI->getState(), ProcessOff);
  EXPECT_EQ(frmZOKI->OpenScanId, 0);
  EXPECT_EQ(frmZOKI->OpenHitId, 0);
  EXPECT_EQ(frmZOKI->getRemainingData(), TfrmZOKI::kRemainingData);
  EXPECT_EQ(frmDB->quScans->Tag, 0);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('|').toStdString();
  EXPECT_EQ(dialogs.failures.size(), 2) << dialogs.failures.join('|').toStdString();

  // The server comes back and the operator connects again: the row is closed by its id, with
  // what was known when the scan was left.
  server.restart();
  clock.now = clock.now.addSecs(300);
  frmZOKI->btndBConnectClick();
  ASSERT_TRUE(frmDB->OnLine()) << alert().toStdString();
  EXPECT_EQ(row("end_date_time", scanId), dbTime(left));
  EXPECT_EQ(row("hits", scanId), "2");
  EXPECT_EQ(row("end_freq", scanId), "1420000000");
  EXPECT_EQ(server.value("station", "SELECT COUNT(*) FROM zoki_data").toInt(), 2);

  // The next scan ends without a hit and carries no hits; the next hit stores all its records.
  startScan();
  const int quiet = frmZOKI->OpenScanId;
  sim().SetHitEvery(0);
  frame();  // the frame ends without a hit
  ASSERT_EQ(frmZOKI->getState(), ExitScan) << alert().toStdString();
  tick();
  EXPECT_EQ(row("hits", quiet), "0");
  EXPECT_NE(row("end_date_time", quiet), "0001-01-01 00:00:00");

  tick();  // EnterScan
  sim().SetHitEvery(1);
  frame();
  ASSERT_EQ(frmZOKI->getState(), EnterHit);
  tick();
  const int hitId = frmZOKI->OpenHitId;
  for (int record = 1; record <= 6; ++record) frame();
  EXPECT_EQ(frmZOKI->getState(), ExitHit);
  EXPECT_EQ(server.value("station", "SELECT COUNT(*) FROM zoki_data WHERE hit_id = ?", {hitId}).toInt(), 6);
}

TEST_F(StoreFailure, AServerThatAnswersItsPingAgainHasTheScansLeftOpenClosed) {
  // The server refuses the station's statements for a while and keeps its connection: the
  // login's hourly query limit lowered under it (the ping is refused) and a trigger that refuses
  // to close scans, both lifted again.
  PrivateMariaDB server;
  server.createStationDatabase("station");
  server.value("station", "DELETE FROM birds");
  const auto limit = [&](int queries) {
    // The login is the same user at both of its host names, whichever the server matches.
    for (const char* host : {"127.0.0.1", "localhost"}) {
      server.asAdministrator(
          QStringLiteral("GRANT USAGE ON *.* TO 'zoki'@'%1' WITH MAX_QUERIES_PER_HOUR %2").arg(host).arg(queries));
    }
  };
  limit(1000000);  // a limit the server counts against from the connect on
  databaseLogin = server.login("station");
  startStation();
  frmDB->tmrPing->stop();  // the test pings
  frmZOKI->ui->rgOpMode->click(AutoScan);
  startScan();
  const int scanId = frmZOKI->OpenScanId;

  server.asAdministrator(
      "CREATE TRIGGER station.refuse_closing BEFORE UPDATE ON station.scans FOR EACH ROW "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'scans are read only'");
  limit(1);
  for (int ping = 0; ping < 3 && alert() != "Ping Fail"; ++ping) frmDB->tmrPingTimer();
  ASSERT_EQ(alert(), "Ping Fail");
  const QDateTime left = clock.now;
  tick();  // the scan is left; its row cannot be closed now
  EXPECT_EQ(alert(), "Last Scan NOT posted");
  ASSERT_EQ(frmDB->ScansLeftOpen().size(), 1);
  frmDB->tmrPingTimer();  // still refused
  EXPECT_EQ(frmDB->ScansLeftOpen().size(), 1);

  server.asAdministrator("DROP TRIGGER station.refuse_closing");
  limit(0);
  clock.now = clock.now.addSecs(300);
  frmDB->tmrPingTimer();  // answered: the row is closed as it was when the scan was left
  EXPECT_TRUE(frmDB->ScansLeftOpen().isEmpty());
  EXPECT_TRUE(frmDB->OnLine());
  EXPECT_EQ(server.value("station", "SELECT CAST(end_date_time AS CHAR) FROM scans WHERE scan_id = ?", {scanId})
                .toString(),
            dbTime(left));
  EXPECT_EQ(server.value("station", "SELECT end_freq FROM scans WHERE scan_id = ?", {scanId}).toLongLong(), 1420000000);
}
