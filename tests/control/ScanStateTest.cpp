// The scan state machine on the real station: windows, MariaDB, the analyser simulator on
// loopback and an SDR program on a pseudo-terminal. Time is stepped by calling the tick handler.
#include <gtest/gtest.h>

#include <QFile>

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uMount.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uSkyMap.h"
#include "tests/support/NestedLoopDialogs.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

// What the scan control pushed into the file manager, as its form shows it.
struct TPushed {
  QString OperatingMode;
  std::int64_t CenterFrequency;
  bool Falsified;
  double Integration;
};
TPushed fmPushed() {
  const TFileManagerFields f = frmFileManager->Fields();
  return {f.edOpMode, f.neCenterFrequency, f.cbFalsified, f.neIntegeration};
}

class ScanState : public StationRig {
 protected:
  void SetUp() override {
    StationRig::SetUp();
    startStation();
  }
  sim::TAnalyserSim& sim() { return analyser.sim(); }
  void chooseMode(TOperatingMode m) { frmZOKI->ui->rgOpMode->click(m); }
  int lit() const { return frmZOKI->ui->btnState->litIndex(); }
  int openScans() { return scalar("SELECT COUNT(*) FROM scans WHERE end_date_time = '0001-01-01 00:00:00'").toInt(); }
  int scans() { return scalar("SELECT COUNT(*) FROM scans").toInt(); }
  // The operator connects again ten minutes later: the scan row left open is closed by its id, as
  // it was when the scan was left.
  void connectAgainAndSeeClosed(int id, const QDateTime& left) {
    clock.now = clock.now.addSecs(600);
    frmZOKI->btndBConnectClick();
    ASSERT_TRUE(frmDB->OnLine());
    EXPECT_EQ(openScans(), 0);
    EXPECT_EQ(scalar("SELECT CAST(end_date_time AS CHAR) FROM scans WHERE scan_id = ?", {id}).toString(),
              left.toString("yyyy-MM-dd HH:mm:ss"));
  }
};

TEST_F(ScanState, FromOffThroughSetupIntoAScan) {
  tick();
  EXPECT_EQ(frmZOKI->getState(), ProcessOff);
  EXPECT_EQ(lit(), -1);
  tick();
  EXPECT_EQ(frmZOKI->panelText(3), "ProcessOff");
  EXPECT_TRUE(frmZOKI->ui->ledReceiverReady->active());
  EXPECT_TRUE(frmZOKI->ui->ledDatabaseReady->active());
  EXPECT_FALSE(frmZOKI->ui->ledAntennaReady->active());
  EXPECT_TRUE(frmZOKI->ui->ledGoStar->active());
  EXPECT_EQ(frmZOKI->ui->lblTarget->text(), "Target: " + frmDB->getTarget().name);

  frmZOKI->btnStateMouseDown(Qt::LeftButton);
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  const int resets = sim().Resets();
  tick();
  EXPECT_EQ(lit(), TfrmZOKI::stSetup);
  EXPECT_EQ(frmZOKI->getState(), ProcessSetup);
  EXPECT_EQ(sim().Resets(), resets + 1);
  EXPECT_FALSE(sim().Detecting());
  EXPECT_EQ(peer.commands.back(), "FA1420000000;");  // tuned to its own reported frequency

  tick();
  EXPECT_EQ(frmZOKI->getState(), ProcessSetup);
  EXPECT_TRUE(sim().WaterRunning());
  EXPECT_EQ(sim().ReferenceFrequency(), 1420000000);
  EXPECT_EQ(fmPushed().OperatingMode, "Auto Scan");

  frmZOKI->btnStateMouseDown(Qt::LeftButton);  // no readiness test from ProcessSetup
  tick();
  EXPECT_EQ(frmZOKI->getState(), ProcessScan);
  EXPECT_EQ(lit(), TfrmZOKI::stScan);
  EXPECT_TRUE(sim().Detecting());
  EXPECT_TRUE(frmZOKI->ui->swChirp->isChecked());
  EXPECT_TRUE(frmZOKI->timerChirp->isActive());
  EXPECT_EQ(frmZOKI->FirstFreqOfScan, 1420000000);

  // The scan row: open, at the reported frequency, for the current target.
  ASSERT_EQ(scans(), 1);
  const int id = scalar("SELECT scan_id FROM scans").toInt();
  EXPECT_EQ(frmZOKI->panelText(7), QString::number(id));
  EXPECT_EQ(frmZOKI->OpenScanId, id);
  EXPECT_EQ(scalar("SELECT start_freq FROM scans").toLongLong(), 1420000000);
  EXPECT_EQ(scalar("SELECT CAST(end_date_time AS CHAR) FROM scans").toString(), "0001-01-01 00:00:00");
  EXPECT_EQ(scalar("SELECT target_id FROM scans").toInt(), frmDB->getTarget().target_id);
  EXPECT_EQ(scalar("SELECT grid_square FROM scans").toString(), frmMount->GridSquare());

  tick();
  EXPECT_EQ(alert(), "Waiting for Frame Complete");
  EXPECT_EQ(frmZOKI->getState(), ProcessScan);
}

TEST_F(ScanState, SetupWaitsForTheAnalyserAndTheDatabase) {
  sim().SetRunning(false);
  tick();
  frmZOKI->btnStateMouseDown(Qt::LeftButton);
  tick();
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  EXPECT_EQ(alert(), "Waiting for dB OR SpecAna ");
  EXPECT_FALSE(frmZOKI->ui->ledRun->active());
  sim().SetRunning(true);
  tick();
  EXPECT_EQ(frmZOKI->getState(), ProcessSetup);
  // A module dropping out sends the machine back to EnterSetup.
  sim().SetRunning(false);
  tick();
  EXPECT_EQ(alert(), "Module Off line");
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
}

struct FrameEnd {
  TOperatingMode mode;
  const char* alert;
  std::int64_t retuned;  // 0: no tuning command
  TState after;
  int openAfterFrameEnd;  // scan rows still open right after the frame end
  int scansTwoTicksLater;
};

class FrameEndByMode : public ScanState, public ::testing::WithParamInterface<FrameEnd> {};

TEST_P(FrameEndByMode, WithoutAHit) {
  const FrameEnd& c = GetParam();
  chooseMode(c.mode);
  startScan();
  peer.commands.clear();
  frmZOKI->setAlert(QString());
  ASSERT_TRUE(sim().FinishFrame());
  tick();
  EXPECT_EQ(frmZOKI->getState(), c.after);
  EXPECT_EQ(openScans(), c.openAfterFrameEnd);
  EXPECT_EQ(alert(), c.alert);
  const QStringList tunes = peer.commands.filter(QRegularExpression("^FA\\d+;$"));
  if (c.retuned) {
    EXPECT_EQ(tunes, QStringList{QStringLiteral("FA%1;").arg(c.retuned)});
    EXPECT_EQ(sim().ReferenceFrequency(), 1420000000);  // the reported frequency still lags
  } else {
    EXPECT_TRUE(tunes.isEmpty()) << tunes.join(' ').toStdString();
  }
  ticks(2);
  EXPECT_EQ(scans(), c.scansTwoTicksLater);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, FrameEndByMode,
    ::testing::Values(FrameEnd{Normal, "Auto Scan Frame Complete", 1420020000, ExitScan, 1, 2},
                      FrameEnd{AutoScan, "Auto Scan Frame Complete", 1420020000, ExitScan, 1, 2},
                      FrameEnd{AutoStare, "Auto Stare Frame Complete", 1420000000, ExitScan, 1, 2},
                      FrameEnd{Stare, "", 0, EnterScan, 0, 2},
                      FrameEnd{DriveBy, "", 0, ProcessScan, 1, 1},
                      FrameEnd{ReTest, "", 0, ProcessScan, 1, 1}),
    [](const auto& info) { return ToString(info.param.mode).toStdString(); });

TEST_F(ScanState, AutoScanRunsScanAfterScanOneStepApart) {
  chooseMode(AutoScan);
  startScan();
  for (int scan = 1; scan <= 3; ++scan) {
    ASSERT_TRUE(sim().FinishFrame());
    tick();  // frame end: retune, files deleted
    EXPECT_EQ(frmZOKI->getState(), ExitScan);
    for (int panel : {9, 11}) frmZOKI->setPanelText(panel, "x");
    tick();  // ExitScan: the row is closed, the scan's panels emptied
    for (int panel : {3, 7, 9, 11}) EXPECT_EQ(frmZOKI->panelText(panel), "") << panel;
    tick();  // EnterScan at the new frequency
    EXPECT_EQ(scalar("SELECT MAX(start_freq) FROM scans").toLongLong(), 1420000000 + scan * 20000);
  }
  EXPECT_EQ(scans(), 4);
  EXPECT_EQ(openScans(), 1);
  // Closed rows carry their end frequency.
  EXPECT_EQ(scalar("SELECT end_freq FROM scans ORDER BY scan_id LIMIT 1").toLongLong(), 1420020000);
}

TEST_F(ScanState, BirdsAreSkippedOnlyInAutoScan) {
  for (std::int64_t f : {1420000000LL, 1420030000LL, 1420045000LL}) addBird(f);
  // 1420000000: bird; 1420020000: bird at 1420030000 is 10 kHz away (inclusive);
  // 1420040000: bird at 1420045000; 1420060000 is free.
  chooseMode(Normal);
  startScan();
  EXPECT_EQ(scalar("SELECT start_freq FROM scans").toLongLong(), 1420000000);
  frmZOKI->btnStateMouseDown(Qt::RightButton);
  tick();

  chooseMode(AutoScan);
  frmZOKI->btnStateMouseDown(Qt::LeftButton);
  tick();  // EnterScan
  EXPECT_EQ(alert(), "Change: 1,420,060,000 Hz");
  EXPECT_TRUE(peer.commands.contains("FA1420060000;"));
  // The new scan row still starts where the receiver last reported (the set lags one read).
  EXPECT_EQ(frmZOKI->getState(), ProcessScan);
}

TEST_F(ScanState, BirdHuntStepsPastBirdsOncePerIdleTick) {
  addBird(1420020000);
  chooseMode(BirdHunt);
  startScan();
  ASSERT_TRUE(sim().FinishFrame());
  tick();
  EXPECT_EQ(alert(), "Change to: 1,420,040,000 Hz") << alert().toStdString();
  EXPECT_EQ(tuned(), 1420040000);
  EXPECT_EQ(frmZOKI->getState(), ProcessScan);
  // A read gives the last reported frequency, which the tune of the tick before has not reached
  // yet: the same step is sent again, and the hunt moves on a tick later.
  tick();
  EXPECT_EQ(alert(), "Change to: 1,420,040,000 Hz");
  tick();
  EXPECT_EQ(alert(), "Change to: 1,420,060,000 Hz");
}

TEST_F(ScanState, ABirdThatNeverEndsIsGivenUpOnWithAnAlert) {
  // Birds every 20 kHz for longer than the bound would otherwise hold the thread.
  db->admin().exec("CREATE TABLE ten (n INT)");
  db->admin().exec("INSERT INTO ten VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)");
  db->admin().exec(
      "INSERT INTO birds (scan_id, date_time, freq, amplitude, ambiant) "
      "SELECT 0, '2026-01-01 00:00:00', 1420000000 + 20000 * (a.n + 10*b.n + 100*c.n + 1000*d.n + 10000*e.n + 100000*f.n), 1, 1 "
      "FROM ten a, ten b, ten c, ten d, ten e, ten f WHERE a.n + 10*b.n + 100*c.n + 1000*d.n + 10000*e.n + 100000*f.n <= ?",
      {TfrmZOKI::kMaxBirdSkipSteps + 10});
  chooseMode(BirdHunt);
  startScan();
  ASSERT_TRUE(sim().FinishFrame());
  tick();
  EXPECT_TRUE(alert().startsWith("Bird skip stopped after ")) << alert().toStdString();
}

TEST_F(ScanState, FailingFileDeletionHoldsTheScanOnlyWhenTheAnalyserAnswered) {
  chooseMode(AutoScan);
  startScan();
  sim().AddRule({"setDelFiles", sim::TFault::Refuse, 1, 0});
  ASSERT_TRUE(sim().FinishFrame());
  tick();
  EXPECT_EQ(frmZOKI->getState(), ProcessScan);  // answered no: the frame end is repeated
  tick();
  EXPECT_EQ(frmZOKI->getState(), ExitScan);

  tick();  // ExitScan
  tick();  // EnterScan
  sim().AddRule({"setDelFiles", sim::TFault::Exception, -1, 0});
  ASSERT_TRUE(sim().FinishFrame());
  peer.commands.clear();
  tick();
  // A dead analyser: the fallback stands and the receiver is not stepped again every second.
  EXPECT_EQ(alert(), "Fail DelFiles. SpecAna off line?");
  EXPECT_EQ(frmZOKI->getState(), EnterOff);
  tick();
  EXPECT_EQ(peer.commands.filter("FA14").size(), 1);
}

TEST_F(ScanState, AnAnalyserKilledMidScanFallsBackWithoutARunaway) {
  chooseMode(AutoScan);
  startScan();
  analyser.stop();
  peer.commands.clear();
  tick();
  // The frame read fails: whether the frame ended cannot be told, so nothing of a frame end is
  // done (no retune) and the failure's fallback stands.
  EXPECT_EQ(alert(), "Fail getDetectRange");
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  EXPECT_TRUE(peer.commands.filter(QRegularExpression("^FA\\d+;$")).isEmpty());
  ticks(3);  // the machine waits in Setup for the analyser, the scan row closed
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  EXPECT_EQ(alert(), "Waiting for dB OR SpecAna ");
  EXPECT_EQ(frmZOKI->OpenScanId, 0);
  EXPECT_TRUE(peer.commands.filter(QRegularExpression("^FA\\d+;$")).isEmpty());
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialogs.exceptions.isEmpty());
}

TEST_F(ScanState, AStationClosedRightAfterADisconnectKeepsItsScanToBeClosedOnTheNextConnect) {
  chooseMode(AutoScan);
  startScan();
  const int id = frmZOKI->OpenScanId;
  frmZOKI->btnDBDisconnectClick();
  const QDateTime left = clock.now;
  frmZOKI->close();  // before any tick has seen the database go
  const auto& kept = frmDB->ScansLeftOpen();
  ASSERT_EQ(kept.size(), 1) << "the open scan was forgotten";
  EXPECT_EQ(kept[0].scan_id, id);
  EXPECT_EQ(kept[0].Database, frmDB->conDB.Database);
  EXPECT_TRUE(QFile::exists(TfrmDB::ScansLeftOpenFile())) << "a restart would forget it";
  EXPECT_EQ(openScans(), 1);

  connectAgainAndSeeClosed(id, left);
}

TEST_F(ScanState, ADisconnectedDatabaseEndsTheScanWithOneBoxAndTheRowIsClosedOnTheNextConnect) {
  chooseMode(AutoScan);
  startScan();
  const int id = frmZOKI->OpenScanId;
  frmZOKI->btnDBDisconnectClick();
  ASSERT_TRUE(sim().FinishFrame());
  tick();  // frame end
  const QDateTime left = clock.now;
  tick();  // ExitScan: the row cannot be closed
  EXPECT_EQ(dialogs.failures.size(), 1) << dialogs.failures.join('|').toStdString();
  EXPECT_TRUE(dialogs.exceptions.isEmpty());
  EXPECT_EQ(alert(), "Last Scan NOT posted");
  ticks(3);
  EXPECT_EQ(dialogs.failures.size(), 1);
  EXPECT_EQ(frmZOKI->getState(), ProcessOff);
  EXPECT_EQ(frmZOKI->OpenScanId, 0);
  // Nothing else was written meanwhile: the row the program opened is the only one.
  EXPECT_EQ(scans(), 1);
  EXPECT_EQ(scalar("SELECT scan_id FROM scans").toInt(), id);
  EXPECT_EQ(openScans(), 1);

  connectAgainAndSeeClosed(id, left);
  EXPECT_EQ(scalar("SELECT hits FROM scans WHERE scan_id = ?", {id}).toInt(), 0);
  EXPECT_TRUE(frmDB->ScansLeftOpen().isEmpty());
}

TEST_F(ScanState, EnteringSetupWithTheChirpOnTakesTheDopplerOfTheReportedFrequency) {
  frmSkyMap->setStarDEC(40);
  frmSkyMap->setStarRa(3);
  frmZOKI->ui->swChirp->setChecked(true);
  frmZOKI->StartIDoppler = -12345;
  frmZOKI->setState(EnterSetup);
  tick();
  ASSERT_EQ(frmZOKI->getState(), ProcessSetup);
  EXPECT_NE(frmZOKI->StartIDoppler, -12345);
  EXPECT_FLOAT_EQ(frmZOKI->StartIDoppler, frmZOKI->Doppler(1420000000));
}

TEST_F(ScanState, LeavingReTestRestoresTheDefaultQueries) {
  chooseMode(ReTest);
  frmDB->quHits->setSQL("SELECT * FROM hits WHERE hit_id = 0");
  chooseMode(AutoScan);
  EXPECT_EQ(frmDB->quHits->SQL().trimmed(), "SELECT * FROM hits WHERE scan_id = :scan_id");
}

TEST_F(ScanState, StopOnEOFReturnsToSetup) {
  chooseMode(AutoStare);
  frmZOKI->ui->cbStopOnEOF->setChecked(true);
  startScan();
  ASSERT_TRUE(sim().FinishFrame());
  tick();
  tick();  // ExitScan
  EXPECT_EQ(alert(), "Stopped On EOF");
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  EXPECT_EQ(openScans(), 0);
  EXPECT_FALSE(sim().Detecting());
}

TEST_F(ScanState, OperatorTransitions) {
  struct Case {
    TState from;
    Qt::MouseButton button;
    TState to;
    int beeps;
    const char* alert;
  } cases[] = {
      {EnterOff, Qt::LeftButton, EnterSetup, 0, ""},
      {ProcessOff, Qt::LeftButton, EnterSetup, 0, ""},
      {ProcessOff, Qt::RightButton, ProcessOff, 0, ""},
      {ProcessOff, Qt::MiddleButton, ProcessOff, 0, ""},
      // The antenna motors are not ready: refused.
      {EnterSetup, Qt::LeftButton, EnterSetup, 1, "Module Not ready."},
      {EnterSetup, Qt::RightButton, ExitSetup, 0, ""},
      {ProcessSetup, Qt::LeftButton, EnterScan, 0, ""},
      {ExitSetup, Qt::RightButton, ExitSetup, 0, ""},
      {ProcessScan, Qt::LeftButton, ProcessScan, 1, ""},
      {EnterHit, Qt::LeftButton, EnterHit, 1, ""},
      {ProcessHit, Qt::RightButton, ExitHit, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToString(c.from).toStdString());
    frmZOKI->setState(c.from);
    frmZOKI->setAlert("old");
    const int beeps = dialogs.beeps;
    frmZOKI->btnStateMouseDown(c.button);
    EXPECT_EQ(frmZOKI->getState(), c.to);
    EXPECT_EQ(dialogs.beeps - beeps, c.beeps);
    EXPECT_EQ(alert(), c.alert);
  }
}

TEST_F(ScanState, RightClickInAScanClosesItsRowOnce) {
  startScan();
  const QString id = frmZOKI->panelText(7);
  frmZOKI->btnStateMouseDown(Qt::RightButton);
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  EXPECT_EQ(openScans(), 0);
  EXPECT_EQ(frmZOKI->panelText(7), id);  // the panels keep the scan id
  const QString closed = scalar("SELECT end_date_time FROM scans").toString();
  frmZOKI->setState(ProcessScan);
  frmZOKI->btnStateMouseDown(Qt::RightButton);  // nothing open: nothing posted again
  EXPECT_EQ(scalar("SELECT end_date_time FROM scans").toString(), closed);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(ScanState, AStateOutsideTheTwelveIsAProgrammingError) {
  frmZOKI->setState(static_cast<TState>(42));
  tick();
  EXPECT_EQ(dialogs.failures, QStringList{"case error in tmrRefresh"});
}

TEST_F(ScanState, ExitOffAsksBeforeClosing) {
  frmZOKI->setState(ExitOff);
  dialogs.answers.push_back(mrCancel);
  tick();
  EXPECT_EQ(dialogs.messages.last(), "Close Control Panel?");
  EXPECT_EQ(dialogs.lastPosition, QPoint(400, 100));
  EXPECT_EQ(frmZOKI->getState(), ProcessOff);
  EXPECT_TRUE(frmZOKI->isVisible());
}

TEST_F(ScanState, NoTickRunsInsideABoxATickOpened) {
  // A real box runs a nested loop, and the refresh timer keeps firing inside it.
  NestedLoopDialogs boxes;
  for (int i = 0; i < 8; ++i) boxes.answers.push_back(mrCancel);
  SetDialogs(&boxes);
  frmZOKI->tmrRefresh->setInterval(10);
  frmZOKI->tmrRefresh->start();
  frmZOKI->setState(ExitOff);
  tick();
  frmZOKI->tmrRefresh->stop();
  SetDialogs(&dialogs);
  EXPECT_EQ(boxes.deepest, 1);
  EXPECT_EQ(boxes.messages, QStringList{"Close Control Panel?"});
  EXPECT_EQ(frmZOKI->getState(), ProcessOff);
}

TEST_F(ScanState, ExitOffClosesTheWindowOnceItsTickIsOver) {
  int closed = 0;
  QObject context;
  QObject::connect(frmZOKI, &TfrmZOKI::formClosed, &context, [&] { ++closed; });
  frmZOKI->setState(ExitOff);
  dialogs.answers.push_back(mrOk);
  tick();
  // Closed from inside the tick, the window goes when the tick has ended, not under it.
  EXPECT_TRUE(frmZOKI->isVisible());
  EXPECT_EQ(closed, 0);
  QCoreApplication::processEvents();
  EXPECT_FALSE(frmZOKI->isVisible());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(settingsText().contains("DBItemIndex=1")) << settingsText().toStdString();
}

TEST_F(ScanState, ClosingWithARowThatCannotBeClosedSaysSo) {
  startScan();
  frmZOKI->OpenScanId = 999999;  // no such row: the close fails
  frmZOKI->close();
  EXPECT_EQ(alert(), "Last Scan NOT posted");
}

TEST_F(ScanState, ClosingWhileScanningStopsTheFrameAndClosesTheRow) {
  startScan();
  frmZOKI->close();
  EXPECT_FALSE(sim().Detecting());
  EXPECT_EQ(openScans(), 0);
  EXPECT_EQ(frmZOKI->OpenScanId, 0);
}

TEST_F(ScanState, StationDocumentUpdateOnlyInProcessingStates) {
  const QString before = fmPushed().OperatingMode;
  ASSERT_NE(before, "Auto Scan");
  frmZOKI->setState(ProcessOff);
  frmZOKI->FileManagerUpdate();
  EXPECT_EQ(fmPushed().OperatingMode, before);
  frmZOKI->ui->comboFalsified->setCurrentIndex(2);
  frmZOKI->setState(ProcessSetup);
  frmZOKI->FileManagerUpdate();
  EXPECT_TRUE(fmPushed().Falsified);
  EXPECT_EQ(fmPushed().OperatingMode, "Auto Scan");
  EXPECT_EQ(fmPushed().CenterFrequency, 1420000000);
  EXPECT_EQ(fmPushed().Integration, 4);  // the simulator's integration
  frmZOKI->ui->comboFalsified->setCurrentIndex(0);
  frmZOKI->FileManagerUpdate();
  EXPECT_FALSE(fmPushed().Falsified);
}

}  // namespace

// The operator connects another database while a scan runs: the ids the scan holds belong to the
// database it was opened in, and no row of the other one may be taken for them.
class DatabaseSwitch : public ScanState {
 protected:
  void SetUp() override {
    StationRig::SetUp();
    other = std::make_unique<ScratchDatabase>(false);
    const TConnection login = other->login();
    extraLogins = QStringLiteral("Database\\RemoteHost\\UserID=%1\nDatabase\\RemoteHost\\Database=%2\n"
                                 "Database\\RemoteHost\\Host=%3\nDatabase\\RemoteHost\\Port=%4\n"
                                 "Database\\RemoteHost\\Password=%5\n")
                      .arg(login.UserID, login.Database, login.Host)
                      .arg(login.Port)
                      .arg(login.Password);
    startStation();
  }
  void TearDown() override {
    ScanState::TearDown();
    other.reset();
  }
  // Open scans rows in the other database whose ids are the ones this station's scans get.
  void shadowScans(int n) {
    for (int i = 0; i < n; ++i) {
      other->admin().exec("INSERT INTO scans (target_id, grid_square, start_date_time, end_date_time, "
                          "start_freq, end_freq, hits, notes) VALUES (1, 'XX00xx', "
                          "'2026-01-01 00:00:00', '0001-01-01 00:00:00', 1, 0, 0, 'other')");
    }
  }
  int otherOpenScans() {
    return other->admin()
        .value("SELECT COUNT(*) FROM scans WHERE end_date_time = '0001-01-01 00:00:00'")
        .toInt();
  }
  std::unique_ptr<ScratchDatabase> other;
};

TEST_F(DatabaseSwitch, AScanIsClosedInItsOwnDatabaseAndTheMachineGoesBackToSetup) {
  shadowScans(3);
  chooseMode(AutoScan);
  startScan();
  const int id = frmZOKI->OpenScanId;
  ASSERT_GT(id, 0);
  ASSERT_LE(id, 3);

  frmZOKI->ui->rgDatabase->setItemIndex(2);
  frmZOKI->btndBConnectClick();
  ASSERT_TRUE(frmDB->OnLine()) << alert().toStdString();
  EXPECT_EQ(frmDB->conDB.Database, other->name());
  EXPECT_EQ(openScans(), 0);  // closed where it was opened, as a right click would
  EXPECT_EQ(frmZOKI->OpenScanId, 0);
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);

  // Frames end and hits come: nothing is written under the old ids into the other database.
  analyser.sim().SetHitEvery(1);
  ASSERT_TRUE(sim().FinishFrame());
  ticks(4);
  EXPECT_EQ(frmZOKI->getState(), ProcessSetup);
  EXPECT_EQ(otherOpenScans(), 3);
  EXPECT_EQ(other->admin().value("SELECT COUNT(*) FROM scans").toInt(), 3);
  EXPECT_EQ(other->admin().value("SELECT COUNT(*) FROM hits").toInt(), 0);
  EXPECT_TRUE(dialogs.failures.isEmpty()) << dialogs.failures.join('|').toStdString();
}

TEST_F(DatabaseSwitch, AHitIsLeftAndItsScanClosedInItsOwnDatabase) {
  shadowScans(3);
  hitIn(AutoScan);
  tick();  // EnterHit: the hit row is written
  ASSERT_EQ(frmZOKI->getState(), ProcessHit);
  ASSERT_GT(frmZOKI->OpenHitId, 0);

  frmZOKI->ui->rgDatabase->setItemIndex(2);
  frmZOKI->btndBConnectClick();
  ASSERT_TRUE(frmDB->OnLine());
  EXPECT_EQ(frmZOKI->OpenHitId, 0);
  EXPECT_EQ(frmZOKI->OpenScanId, 0);
  EXPECT_EQ(openScans(), 0);
  sim().FinishFrame();  // a frame may run or not: either way nothing reaches the other database
  ticks(4);
  EXPECT_EQ(other->admin().value("SELECT COUNT(*) FROM zoki_data").toInt(), 0);
  EXPECT_EQ(other->admin().value("SELECT COUNT(*) FROM hits").toInt(), 0);
  EXPECT_EQ(otherOpenScans(), 3);
}

TEST_F(DatabaseSwitch, ConnectingTheSameDatabaseAgainKeepsTheScanGoing) {
  chooseMode(AutoScan);
  startScan();
  const int id = frmZOKI->OpenScanId;
  frmZOKI->btndBConnectClick();  // LocalHost again
  ASSERT_TRUE(frmDB->OnLine());
  EXPECT_EQ(frmZOKI->OpenScanId, id);
  EXPECT_EQ(frmZOKI->getState(), ProcessScan);
  EXPECT_EQ(openScans(), 1);
}

TEST_F(DatabaseSwitch, AScanThatCannotBeClosedNowIsClosedWhenItsDatabaseIsBack) {
  chooseMode(AutoScan);
  startScan();
  const int id = frmZOKI->OpenScanId;
  frmZOKI->btnDBDisconnectClick();
  frmZOKI->ui->rgDatabase->setItemIndex(2);
  frmZOKI->btndBConnectClick();
  ASSERT_TRUE(frmDB->OnLine());
  EXPECT_EQ(frmZOKI->OpenScanId, 0);
  EXPECT_EQ(alert(), "Last Scan NOT posted");
  EXPECT_EQ(openScans(), 1);
  frmZOKI->ui->rgDatabase->setItemIndex(1);
  frmZOKI->btndBConnectClick();
  ASSERT_TRUE(frmDB->OnLine());
  EXPECT_EQ(openScans(), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM scans WHERE scan_id = ?", {id}).toInt(), 1);
  EXPECT_EQ(otherOpenScans(), 0);
}
