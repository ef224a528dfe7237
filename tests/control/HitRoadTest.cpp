// The road of a hit on the real station: from the analyser's report to the hits row, the hit
// data records, the document hand-over and the new scan.
#include <gtest/gtest.h>

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/ZOKI_ZML.h"
#include "document/uFileManager.h"
#include "equipment/uMount.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uSkyMap.h"
#include "platform/Ansi.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

class HitRoad : public StationRig {
 protected:
  void SetUp() override {
    StationRig::SetUp();
    startStation();
  }
  sim::TAnalyserSim& sim() { return analyser.sim(); }
  // Ends the running frame (if any) and ticks once.
  void frame() {
    sim().FinishFrame();
    tick();
  }
  int rows(const char* table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }
};

TEST_F(HitRoad, AutoScanRecordsSixDataRecordsAndScansOn) {
  hitIn(AutoScan);
  tick();  // EnterHit
  EXPECT_EQ(sounds.played, QStringList{"FoundEtWAV"});
  EXPECT_EQ(frmZOKI->ui->btnState->litIndex(), TfrmZOKI::stHit);
  EXPECT_EQ(frmZOKI->ui->comboFalsified->currentText(), "False By Needed");
  EXPECT_EQ(frmZOKI->getState(), ProcessHit);
  EXPECT_EQ(alert(), " ");
  ASSERT_EQ(rows("hits"), 1);
  const int scanId = frmZOKI->OpenScanId;
  EXPECT_EQ(scalar("SELECT scan_id FROM hits").toInt(), scanId);
  EXPECT_EQ(scalar("SELECT freq FROM hits").toLongLong(), frmZOKI->ET.FrequencyET);
  EXPECT_EQ(scalar("SELECT et_bin FROM hits").toInt(), frmZOKI->ET.Bin);
  EXPECT_NE(frmZOKI->ET.Bin, 0);
  EXPECT_EQ(sim().ZMLCount(), 1);

  for (int record = 1; record <= 6; ++record) {
    SCOPED_TRACE(record);
    frame();
    EXPECT_EQ(rows("zoki_data"), record);
    EXPECT_EQ(frmZOKI->panelText(11),
              scalar("SELECT MAX(zoki_data_id) FROM zoki_data").toString());
    EXPECT_EQ(frmZOKI->getState(), record < 6 ? ProcessHit : ExitHit);
    EXPECT_TRUE(sim().Detecting());  // the next frame was started
  }
  EXPECT_EQ(frmZOKI->getRemainingData(), 5);
  EXPECT_EQ(sim().ZMLCount(), 7);
  EXPECT_EQ(frmZOKI->panelText(9), scalar("SELECT hit_id FROM hits").toString());
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data WHERE hit_id = (SELECT hit_id FROM hits)").toInt(), 6);

  // Every record carries the station document GetZML gave; the analyser holds the text handed
  // over last, which is the last record's; the document names the hit and the record's files.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data WHERE zml LIKE '<?xml%<ZOKI_Station%'").toInt(), 6);
  const QByteArray zml =
      ToAnsi(scalar("SELECT zml FROM zoki_data ORDER BY zoki_data_id DESC LIMIT 1").toString());
  EXPECT_EQ(sim().LastZML(), zml.toStdString());
  TXMLDocument stored;
  stored.LoadFromStream(zml);
  const IXMLZOKI_Station_TitleBlock title = GetZOKI_Station(stored)->Get_TitleBlock();
  EXPECT_EQ(title->Get_Target()->Get_HitID(), scalar("SELECT hit_id FROM hits").toInt());
  EXPECT_EQ(title->Get_OperatingMode(), "Auto Scan");
  EXPECT_EQ(title->Get_Files()->Get_WAV(),
            scalar("SELECT wav_file_name FROM zoki_data ORDER BY zoki_data_id DESC LIMIT 1").toString());
  EXPECT_FALSE(title->Get_Files()->Get_WAV().isEmpty());

  const int resets = sim().Resets();
  tick();  // ExitHit
  EXPECT_EQ(frmZOKI->getState(), EnterScan);
  EXPECT_EQ(sim().Resets(), resets + 1);
  EXPECT_EQ(scalar("SELECT hits FROM scans WHERE scan_id = ?", {scanId}).toInt(), 6);
  EXPECT_NE(scalar("SELECT CAST(end_date_time AS CHAR) FROM scans WHERE scan_id = ?", {scanId}).toString(),
            "0001-01-01 00:00:00");
  EXPECT_EQ(alert(), "Change to: 1,420,000,000 Hz");
  tick();  // a new scan at the same frequency
  EXPECT_EQ(rows("scans"), 2);
  EXPECT_EQ(frmZOKI->getState(), ProcessScan);
}

TEST_F(HitRoad, AutoScanLeavesAHitPastABird) {
  hitIn(AutoScan);
  frmZOKI->setRemainingData(-1);  // the first data record ends the hit
  tick();
  frame();
  ASSERT_EQ(frmZOKI->getState(), ExitHit);
  EXPECT_EQ(rows("zoki_data"), 1);
  // Birds turn up at the scan's frequency and one step above it.
  addBird(1420000000);
  addBird(1420020000);
  tick();
  EXPECT_EQ(alert(), "Change to: 1,420,040,000 Hz");
  EXPECT_EQ(frmZOKI->FirstFreqOfScan, 1420040000);
  EXPECT_EQ(tuned(), 1420040000);
}

TEST_F(HitRoad, AutoStareReturnsToTheScansFirstFrequency) {
  hitIn(AutoStare);
  peer.tuned = 1420100000;  // the receiver has drifted (Doppler) during the hit
  frmReceiver->GetReceiverFrequency();  // the query brings the new report
  settleReceiver();
  frmZOKI->setRemainingData(0);
  tick();
  frame();
  ASSERT_EQ(frmZOKI->getState(), ExitHit);
  EXPECT_EQ(rows("zoki_data"), 1);
  peer.commands.clear();
  tick();
  EXPECT_TRUE(peer.commands.contains("FA1420000000;")) << peer.commands.join(' ').toStdString();
}

TEST_F(HitRoad, DriveByKeepsTheHitUntilTheOperatorEndsIt) {
  hitIn(DriveBy);
  tick();
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(frmZOKI->getState(), ProcessHit);
  EXPECT_EQ(alert(), "Hit Detected. Processing");
  EXPECT_EQ(rows("hits"), 1);
  EXPECT_EQ(rows("zoki_data"), 0);
  frmZOKI->btnStateMouseDown(Qt::RightButton);
  tick();
  EXPECT_EQ(frmZOKI->getState(), EnterScan);
  EXPECT_EQ(scalar("SELECT hits FROM scans").toInt(), 0);
}

TEST_F(HitRoad, ARefusedHandOverIsRetriedOnLaterTicksWithoutRecordingTheHitTwice) {
  sim().AddRule({"setWavZML", sim::TFault::Refuse, 3, 0});
  hitIn(AutoScan);
  for (int refused = 1; refused <= 3; ++refused) {
    tick();
    EXPECT_EQ(frmZOKI->getState(), EnterHit);
    EXPECT_EQ(alert(), "Wait: setWavZML enterHit");
  }
  tick();
  EXPECT_EQ(frmZOKI->getState(), ProcessHit);
  EXPECT_EQ(rows("hits"), 1);
  EXPECT_EQ(sounds.played.size(), 1);
  EXPECT_EQ(sim().ZMLCount(), 1);

  // The same inside a hit: the record is written once, the count moves on after acceptance.
  sim().AddRule({"setWavZML", sim::TFault::Exception, 1, 0});
  frame();
  EXPECT_EQ(alert(), "Fail setZML");
  EXPECT_EQ(frmZOKI->getState(), ProcessHit);
  EXPECT_EQ(frmZOKI->getRemainingData(), 5);
  tick();
  EXPECT_EQ(rows("zoki_data"), 1);
  EXPECT_EQ(frmZOKI->getRemainingData(), 4);
  EXPECT_TRUE(sim().Detecting());
}

TEST_F(HitRoad, AnAnalyserThatNeverAcceptsDoesNotHoldTheStation) {
  sim().AddRule({"setWavZML", sim::TFault::Refuse, -1, 0});
  hitIn(DriveBy);
  for (int i = 0; i < TfrmZOKI::kMaxHandOverAttempts; ++i) tick();
  EXPECT_EQ(frmZOKI->getState(), ProcessHit);
  EXPECT_TRUE(alert().startsWith("setWavZML refused")) << alert().toStdString();
  EXPECT_EQ(rows("hits"), 1);
}

TEST_F(HitRoad, SimulationPlaysNoSound) {
  frmZOKI->setSimulation(true);
  hitIn(DriveBy);
  tick();
  EXPECT_TRUE(sounds.played.isEmpty());
  EXPECT_EQ(rows("hits"), 1);
}

TEST_F(HitRoad, AHandOverPendingWhenTheHitFellBackDoesNotSwallowTheNextHit) {
  hitIn(AutoScan);
  // The hit is stored and its hand-over refused; before the next tick the status minute's
  // snapshot fails, and its fallback takes the machine to Setup.
  sim().AddRule({"setWavZML", sim::TFault::Refuse, 1, 0});
  tick();
  ASSERT_EQ(frmZOKI->getState(), EnterHit);
  ASSERT_EQ(rows("hits"), 1);
  sim().AddRule({"setSnapShot", sim::TFault::Exception, 1, 0});
  frmZOKI->setSnapShot(sim().Folder().c_str() + QStringLiteral("/specana.jpg"));
  ASSERT_EQ(frmZOKI->getState(), EnterSetup);
  const int firstHit = scalar("SELECT MAX(hit_id) FROM hits").toInt();
  tick();  // EnterSetup
  frmZOKI->btnStateMouseDown(Qt::LeftButton);
  tick();  // EnterScan
  ASSERT_EQ(frmZOKI->getState(), ProcessScan);
  const int played = int(sounds.played.size());
  ASSERT_TRUE(sim().FinishFrame());
  tick();
  ASSERT_EQ(frmZOKI->getState(), EnterHit);
  tick();  // the second hit is recorded whole
  EXPECT_EQ(sounds.played.size(), played + 1);
  EXPECT_EQ(frmZOKI->ui->btnState->litIndex(), TfrmZOKI::stHit);
  ASSERT_EQ(rows("hits"), 2);
  const int secondHit = scalar("SELECT MAX(hit_id) FROM hits").toInt();
  EXPECT_EQ(scalar("SELECT scan_id FROM hits WHERE hit_id = ?", {secondHit}).toInt(), frmZOKI->OpenScanId);
  frame();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data WHERE hit_id = ?", {secondHit}).toInt(), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data WHERE hit_id = ?", {firstHit}).toInt(), 0);
}

TEST_F(HitRoad, AFalsifiedChoiceEndsWithItsHit) {
  hitIn(AutoScan);
  tick();
  frmZOKI->ui->comboFalsified->setCurrentIndex(1);  // the operator: "Open Hit"
  frmZOKI->setRemainingData(0);
  frame();  // one record, the hit ends
  EXPECT_TRUE(frmFileManager->Fields().cbFalsified);
  ASSERT_EQ(frmZOKI->getState(), ExitHit);
  ticks(2);  // ExitHit, EnterScan
  ASSERT_TRUE(sim().FinishFrame());
  tick();
  ASSERT_EQ(frmZOKI->getState(), EnterHit);
  tick();
  EXPECT_EQ(frmZOKI->ui->comboFalsified->currentText(), "False By Needed");
  frame();
  EXPECT_FALSE(frmFileManager->Fields().cbFalsified);
  const QString zml = scalar("SELECT zml FROM zoki_data ORDER BY zoki_data_id DESC LIMIT 1").toString();
  EXPECT_TRUE(zml.contains("Falsified=\"false\"")) << zml.toStdString();

  // Off clears a choice too.
  frmZOKI->ui->comboFalsified->setCurrentIndex(2);
  frmZOKI->setState(EnterOff);
  tick();
  EXPECT_EQ(frmZOKI->ui->comboFalsified->currentIndex(), -1);
  EXPECT_EQ(frmZOKI->ui->comboFalsified->currentText(), "");
}

TEST_F(HitRoad, RowsTakeTheirParentsFromWhatTheProgramCreatedNotFromTheCurrentRow) {
  frmZOKI->ui->rgOpMode->click(AutoScan);
  startScan();
  const int scanId = frmZOKI->OpenScanId;
  // Another scans row becomes the current one (as a grid row the operator picks would).
  TScan other;
  other.target_id = frmDB->getTarget().target_id;
  other.start_date_time = other.end_date_time = kUnassignedDate;
  const int otherScan = frmDB->setScan(other);
  ASSERT_EQ(frmDB->getScan().scan_id, otherScan);
  sim().SetHitEvery(1);
  ASSERT_TRUE(sim().FinishFrame());
  tick();
  tick();  // EnterHit
  ASSERT_EQ(rows("hits"), 1);
  EXPECT_EQ(scalar("SELECT scan_id FROM hits").toInt(), scanId);
  const int hitId = scalar("SELECT hit_id FROM hits").toInt();
  THit otherHit;
  otherHit.scan_id = otherScan;
  const int otherHitId = frmDB->setHit(otherHit);
  ASSERT_EQ(frmDB->getHit().hit_id, otherHitId);
  frame();
  frame();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data WHERE hit_id = ?", {hitId}).toInt(), 2);
  EXPECT_EQ(frmZOKI->panelText(9), QString::number(hitId));
}

TEST_F(HitRoad, AScanLeftByAFallbackIsClosedWithWhatIsKnown) {
  hitIn(AutoScan);
  tick();
  frame();
  frame();  // two hit data records
  const int scanId = frmZOKI->OpenScanId;
  analyser.stop();  // the analyser dies during the hit
  tick();           // its calls fail: back to Setup
  ASSERT_EQ(frmZOKI->getState(), EnterSetup);
  const qint64 counted = frmDB->quScans->Tag;
  tick();
  EXPECT_EQ(frmZOKI->OpenScanId, 0);
  EXPECT_NE(scalar("SELECT CAST(end_date_time AS CHAR) FROM scans WHERE scan_id = ?", {scanId}).toString(),
            "0001-01-01 00:00:00");
  EXPECT_EQ(scalar("SELECT end_freq FROM scans WHERE scan_id = ?", {scanId}).toLongLong(), 1420000000);
  EXPECT_EQ(scalar("SELECT hits FROM scans WHERE scan_id = ?", {scanId}).toLongLong(), counted);
  EXPECT_GE(counted, 2);
  ticks(3);  // closed once, no box
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('|').toStdString();
}

TEST_F(HitRoad, AHitIsStoredWhereTheAntennaPoints) {
  frmZOKI->ui->rgOpMode->click(DriveBy);
  startScan();
  frmMount->setAzimuth(120);
  frmMount->setElevation(40);
  tick();  // the sky map draws the antenna where the mount reports it
  const float dec = frmSkyMap->AntennaDEC(), ra = frmSkyMap->AntennaRa();
  ASSERT_NE(dec, 0.0f);
  ASSERT_NE(ra, 0.0f);
  sim().SetHitEvery(1);
  ASSERT_TRUE(sim().FinishFrame());
  tick();
  tick();  // EnterHit
  EXPECT_NEAR(scalar("SELECT declination FROM hits").toDouble(), dec, 1e-3);
  EXPECT_NEAR(scalar("SELECT right_ascension FROM hits").toDouble(), ra, 1e-3);
}

TEST_F(HitRoad, AFailedResetAfterAHitLeavesTheMachineInSetup) {
  hitIn(DriveBy);
  tick();
  sim().AddRule({"setReset", sim::TFault::Exception, 1, 0});
  frmZOKI->btnStateMouseDown(Qt::RightButton);
  tick();  // ExitHit
  EXPECT_EQ(alert(), "Fail setReset");
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
}

TEST_F(HitRoad, EachHitCountsItsOwnRecords) {
  hitIn(DriveBy);
  tick();
  frmZOKI->ui->rgOpMode->click(AutoScan);  // the operator changes the mode during the hit
  frmZOKI->setRemainingData(1);
  frame();
  frame();
  ASSERT_EQ(frmZOKI->getState(), ExitHit);
  EXPECT_EQ(frmDB->quScans->Tag, 2);
  tick();  // ExitHit
  EXPECT_EQ(frmDB->quScans->Tag, 0);
  tick();  // EnterScan
  frmZOKI->setRemainingData(-1);
  ASSERT_TRUE(sim().FinishFrame());
  tick();  // the next frame holds a hit too
  ASSERT_EQ(frmZOKI->getState(), EnterHit);
  tick();
  frame();
  tick();  // ExitHit
  EXPECT_EQ(scalar("SELECT GROUP_CONCAT(hits ORDER BY scan_id) FROM scans").toString(), "2,1");
}

}  // namespace
