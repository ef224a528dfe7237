// Re-testing a stored hit from the main window, and the one-click tools, on the whole station:
// the real MariaDB (the hit in the station's own schema), the receiver on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QComboBox>
#include <memory>

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "equipment/uMount.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uSkyMap.h"
#include "platform/DateTime.h"
#include "tests/support/StationRig.h"
#include "ui_uDatabase.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

// Each test opens its own connection to the station's schema, stores hits and scans through it,
// and collects their ids in hits_ and scans_ so that TearDown removes exactly those rows and
// nothing else.
class Retest : public StationRig {
 protected:
  void SetUp() override {
    StationRig::SetUp();
    EnsureStationSchema();
    stationDb_ = std::make_unique<AdminConnection>("zokiac7_zoki");
  }
  void TearDown() override {
    // Hits go before scans, since each stored hit refers to its scan through scan_id.
    for (int id : hits_) station().exec("DELETE FROM hits WHERE hit_id = ?", {id});
    for (int id : scans_) station().exec("DELETE FROM scans WHERE scan_id = ?", {id});
    // The connection is released before the rig tears the station down.
    stationDb_.reset();
    StationRig::TearDown();
  }
  // A hit recorded in the station's schema on a target of constellation 21 (Cetus).
  int storeHit(std::int64_t freq, double ra, double dec) {
    // MIN(target_id) picks one fixed target of constellation 21, the same one
    // AStoredHitPointsTheStationAtIt expects frmDB to select after the retest.
    const int target = station().value("SELECT MIN(target_id) FROM targets WHERE const_id = 21").toInt();
    station().exec("INSERT INTO scans (target_id, grid_square, start_freq) VALUES (?, 'JN58td', ?)",
                  {target, qlonglong(freq)});
    // LAST_INSERT_ID is kept per connection, so it gives the id of this connection's own insert
    // even while the station writes through its own.
    scans_ << station().value("SELECT LAST_INSERT_ID()").toInt();
    station().exec("INSERT INTO hits (scan_id, date_time, freq, declination, right_ascension, notes) "
                  "VALUES (?, '2026-06-20 22:00:00', ?, ?, ?, 'found')",
                  {scans_.back(), qlonglong(freq), dec, ra});
    hits_ << station().value("SELECT LAST_INSERT_ID()").toInt();
    return hits_.back();
  }
  // The column name is pasted into the SQL text rather than bound, so only column names written in
  // these tests are passed here.
  QVariant hitColumn(int id, const char* column) {
    return station().value(QString("SELECT %1 FROM hits WHERE hit_id = ?").arg(column), {id});
  }
  void retestMode() { frmZOKI->ui->rgOpMode->click(ReTest); }
  // The receiver is settled after the click so that a following tuned() reads what the retest
  // sent.
  void retest(int hitId) {
    frmZOKI->ui->neRetestHit->setValue(hitId);
    frmZOKI->ui->btnRetest->click();
    settleReceiver();
  }
  // Both verdict buttons being on is what the tests take as a retest that found its hit.
  bool closeButtonsEnabled() const {
    return frmZOKI->ui->btnMakeFalse->isEnabled() && frmZOKI->ui->btnKeepOpen->isEnabled();
  }

  // The station's own schema, made when it is missing (the test server may be new).
  std::unique_ptr<AdminConnection> stationDb_;
  AdminConnection& station() { return *stationDb_; }
  QList<int> hits_, scans_;
};

TEST_F(Retest, TheSelectionNamesTheStationsSchemaThroughout) {
  // Every table is named with the zokiac7_zoki schema, so the selection reads the station's schema
  // whichever database is connected; TheTestDatabaseChoiceClosesTheStationsHit depends on this.
  EXPECT_EQ(TfrmZOKI::RetestSelection(42),
            "SELECT hits.hit_id,hits.date_time,hits.freq,hits.declination,hits.right_ascension, "
            "scans.grid_square,hits.falsified,targets.target_id,constellations.const_id"
            " FROM  zokiac7_zoki.hits,zokiac7_zoki.constellations,zokiac7_zoki.targets"
            " JOIN  zokiac7_zoki.scans WHERE hits.hit_id=42 AND scans.scan_id = hits.scan_id AND "
            "scans.target_id = targets.target_id AND targets.const_id = constellations.const_id");
  EXPECT_EQ(TfrmZOKI::RetestHitSelection(42), "SELECT * FROM zokiac7_zoki.hits WHERE hit_id=42");
}

TEST_F(Retest, OffLineBeepsAndOutsideTheModeNothingHappens) {
  // With connectDatabase false the station starts off line; outside ReTest the retest group is
  // disabled, so the first retest gives neither a beep nor an alert.
  connectDatabase = false;
  startStation();
  const int id = storeHit(1420405752, 1.5, -20.25);
  retest(id);  // not in ReTest: nothing
  EXPECT_EQ(dialogs.beeps, 0);
  EXPECT_EQ(alert(), "");
  EXPECT_FALSE(frmZOKI->ui->gbRetest->isEnabled());

  retestMode();
  EXPECT_TRUE(frmZOKI->ui->gbRetest->isEnabled());
  retest(id);
  EXPECT_EQ(dialogs.beeps, 1);
  EXPECT_EQ(alert(), "Database off line");
  EXPECT_FALSE(closeButtonsEnabled());
}

TEST_F(Retest, AStoredHitPointsTheStationAtIt) {
  startStation();
  // Above 2^32 Hz: the frequency travels whole.
  const std::int64_t freq = 4500000123;
  // 4500000123 is above 4294967296 (2^32), so any 32-bit step on the way would change it; RA and
  // DEC are compared as floats.
  const int id = storeHit(freq, 1.734467, -15.9375);
  retestMode();
  retest(id);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
  EXPECT_FLOAT_EQ(frmSkyMap->StarRa(), 1.734467f);
  EXPECT_FLOAT_EQ(frmSkyMap->StarDEC(), -15.9375f);
  // The text ends in "=21" with no space, and 21 is the constellation of the target the hit's scan
  // was stored under.
  EXPECT_EQ(frmDB->ui->moConstellationsSQL->toPlainText(),
            "SELECT * from constellations where const_id =21");
  EXPECT_EQ(frmDB->getConstellation().const_id, 21);
  EXPECT_EQ(frmDB->getTarget().target_id,
            station().value("SELECT MIN(target_id) FROM targets WHERE const_id = 21").toInt());
  EXPECT_EQ(tuned(), freq);
  EXPECT_EQ(frmDB->ui->moRetestSQL->toPlainText(), TfrmZOKI::RetestHitSelection(id));
  EXPECT_EQ(frmDB->quRetest->AsInteger("hit_id"), id);
  EXPECT_TRUE(closeButtonsEnabled());
}

// button is a pointer to a member of the generated Ui class; it is applied to ui at click time, so
// one loop drives either verdict button.
struct VerdictCase {
  QPushButton* Ui::TfrmZOKI::*button;
  bool falsified;
  const char* byText;
};

TEST_F(Retest, FalseAndKeepOpenWriteTheVerdictIntoTheHit) {
  const VerdictCase cases[] = {
      {&Ui::TfrmZOKI::btnMakeFalse, true, "Retest and Closed: "},
      {&Ui::TfrmZOKI::btnKeepOpen, false, "Retest-Remains Open: "},
  };
  startStation();
  retestMode();
  for (const VerdictCase& c : cases) {
    const int id = storeHit(1420405752, 1.5, -20.25);
    // falsified starts as the opposite of the expected verdict, so the check after the click shows
    // the button itself wrote it.
    station().exec("UPDATE hits SET falsified = ? WHERE hit_id = ?", {!c.falsified, id});
    retest(id);
    ASSERT_TRUE(closeButtonsEnabled());
    frmZOKI->ui->comboFalsified->setCurrentIndex(3);  // "Antenna Movement"
    // The clock is fixed so that false_by can be built exactly: byText, then the time's locale
    // text, then " by: " and the grid square.
    clock.now = QDateTime(QDate(2026, 6, 22), QTime(3, 4, 5), Qt::UTC);
    (frmZOKI->ui.get()->*c.button)->click();
    EXPECT_EQ(hitColumn(id, "falsified").toBool(), c.falsified) << c.byText;
    EXPECT_EQ(hitColumn(id, "false_by").toString(),
              c.byText + LocaleDateTimeText(clock.now) + " by: " + frmMount->GridSquare());
    EXPECT_EQ(hitColumn(id, "notes").toString(), "Antenna Movement");
    EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('|').toStdString();
  }
}

TEST_F(Retest, AnUnknownHitIsAFailureThatTouchesNothing) {
  startStation();
  retestMode();
  const int known = storeHit(1420405752, 1.5, -20.25);
  retest(known);
  ASSERT_TRUE(closeButtonsEnabled());
  const std::int64_t before = tuned();
  const float ra = frmSkyMap->StarRa();

  // MAX(hit_id) + 1000 is larger than every stored id, so no hit matches it.
  retest(station().value("SELECT MAX(hit_id) + 1000 FROM hits").toInt());
  EXPECT_EQ(dialogs.messages, QStringList{"HitSelect failure."});
  // Each verdict button went off when the retest began: neither may close the hit found before.
  EXPECT_FALSE(frmZOKI->ui->btnMakeFalse->isEnabled());
  EXPECT_FALSE(frmZOKI->ui->btnKeepOpen->isEnabled());
  EXPECT_EQ(tuned(), before);
  EXPECT_EQ(frmSkyMap->StarRa(), ra);
  // A NULL false_by on the earlier hit shows that no verdict was written into it.
  EXPECT_TRUE(hitColumn(known, "false_by").isNull());
}

TEST_F(Retest, ChoosingAnyReasonEnablesTheStateLamp) {
  startStation();
  retestMode();
  QComboBox* reasons = frmZOKI->ui->comboFalsified;
  ASSERT_GT(reasons->count(), 3);
  // Index 0 enables the lamp as well, so the first entry counts as a chosen reason.
  for (int index : {0, 3}) {
    frmZOKI->ui->btnState->setEnabled(false);
    reasons->setCurrentIndex(index);
    emit reasons->activated(index);
    EXPECT_TRUE(frmZOKI->ui->btnState->isEnabled()) << "reason " << index;
  }
  // Nothing chosen (a reason only typed): the lamp stays as it is.
  frmZOKI->ui->btnState->setEnabled(false);
  // With index -1 the handler is called directly, as there is no item to emit activated for.
  reasons->setCurrentIndex(-1);
  frmZOKI->comboFalsifiedClick();
  EXPECT_FALSE(frmZOKI->ui->btnState->isEnabled());
}

TEST_F(Retest, TheTestDatabaseChoiceClosesTheStationsHit) {
  {
    // The server-wide connection lives only inside this block, before the connection to Test is
    // opened.
    AdminConnection server;
    server.exec("CREATE DATABASE IF NOT EXISTS Test CHARACTER SET utf8mb4");
  }
  AdminConnection test("Test");
  RunSqlScript(test.db(), SchemaFile());
  startStation();
  // Item 3 chooses the "Test" database, which btndBConnectClick then connects.
  frmZOKI->ui->rgDatabase->setItemIndex(3);
  frmZOKI->btndBConnectClick();
  ASSERT_TRUE(frmDB->OnLine()) << alert().toStdString();
  const int id = storeHit(1420405752, 1.5, -20.25);
  // A hit of the same number in the "Test" database: not the one re-tested.
  test.exec("INSERT INTO hits (hit_id, scan_id, freq, notes) VALUES (?, 0, 1, 'test copy')", {id});
  retestMode();
  retest(id);
  ASSERT_TRUE(closeButtonsEnabled());
  frmZOKI->ui->btnMakeFalse->click();
  EXPECT_TRUE(hitColumn(id, "falsified").toBool());
  EXPECT_EQ(test.value("SELECT falsified FROM hits WHERE hit_id = ?", {id}).toInt(), 0);
  EXPECT_TRUE(test.value("SELECT false_by FROM hits WHERE hit_id = ?", {id}).isNull());
  // The copy is removed here because TearDown cleans only the station's schema.
  test.exec("DELETE FROM hits WHERE hit_id = ?", {id});
}

TEST_F(Retest, GoToTargetAndBump) {
  startStation();
  frmDB->setConstellationRecNo(21);
  const TTarget& target = frmDB->getTarget();
  frmZOKI->ui->ledGoStar->clicked();
  EXPECT_FLOAT_EQ(frmSkyMap->StarRa(), target.RA);
  EXPECT_FLOAT_EQ(frmSkyMap->StarDEC(), target.DEC);

  // The reported frequency is read before settling, and the bump adds 10000 Hz to it.
  const std::int64_t reported = frmReceiver->Frequency();
  settleReceiver();
  frmZOKI->ui->ledBumpReceiver->clicked();
  settleReceiver();
  EXPECT_EQ(tuned(), reported + 10000);
  // With the receiver not ready the second bump sends no tune, so tuned() stays at reported +
  // 10000.
  frmReceiver->setReady(false);
  frmZOKI->ui->ledBumpReceiver->clicked();
  settleReceiver();
  EXPECT_EQ(tuned(), reported + 10000);

  // Off line the sky map keeps its star.
  frmSkyMap->setStarRa(0);
  frmZOKI->btnDBDisconnectClick();
  frmZOKI->ui->ledGoStar->clicked();
  EXPECT_EQ(frmSkyMap->StarRa(), 0.0f);
}

}  // namespace
