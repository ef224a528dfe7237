// The database choice and the station's simulation switch.
#include <gtest/gtest.h>

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "equipment/uAntenna.h"
#include "equipment/uSDRConsole.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

class DatabaseChoice : public StationRig {
 protected:
  // Cleared after the rig's SetUp and before any startStation, so that each test makes the
  // database choice itself.
  void SetUp() override {
    StationRig::SetUp();
    connectDatabase = false;
  }
  // Selects an item of the database group and presses connect, as the operator does. The tests use
  // 0 to disconnect, 1 for LocalHost and 3 for the Test database.
  void choose(int index) {
    frmZOKI->ui->rgDatabase->setItemIndex(index);
    frmZOKI->btndBConnectClick();
  }
  // The panel turns this green only while the connection stands, as the None and LocalHost cases
  // check.
  bool pnlDBGreen() const {
    return frmZOKI->ui->pnlDB->palette().color(QPalette::Window) == clMoneyGreen;
  }
};

TEST_F(DatabaseChoice, LocalHostConnectsAndRestoresTheRowNumbers) {
  // A constellation with two targets or more, and its row number in the constellations query.
  const int constId = scalar("SELECT const_id FROM targets GROUP BY const_id HAVING COUNT(*) >= 2 "
                             "ORDER BY const_id LIMIT 1").toInt();
  // The 1-based row of constId among constellations in const_id order. With ids 3, 5 and 8 and
  // constId 5, the count is 2.
  const int recNo = scalar("SELECT COUNT(*) FROM constellations WHERE const_id <= ?", {constId}).toInt();
  // The saved row numbers that the connect must restore. A target row of 2 needs a constellation
  // with two targets or more, which the query above picks.
  writeSettings(QStringLiteral("[ZOKI]\nDBItemIndex=1\nPaletteFileName=\nLastConstRecNr=%1\n"
                               "LastTargetRecNr=2\nLeft=1\nTop=1\n").arg(recNo));
  startStation();
  choose(1);
  EXPECT_TRUE(frmDB->OnLine());
  EXPECT_EQ(frmZOKI->dBConnection.Database, db->name());
  EXPECT_EQ(frmDB->ConstellationRecNo(), recNo);
  EXPECT_EQ(frmDB->getConstellation().const_id, constId);
  EXPECT_EQ(frmDB->TargetRecNo(), 2);
  EXPECT_EQ(alert(), "");
  frmZOKI->ControlPanelUpdate();
  EXPECT_TRUE(pnlDBGreen());
}

TEST_F(DatabaseChoice, NoneOnlyDisconnects) {
  startStation();
  choose(1);
  ASSERT_TRUE(frmDB->OnLine());
  choose(0);
  EXPECT_FALSE(frmDB->OnLine());
  EXPECT_FALSE(pnlDBGreen());
}

TEST_F(DatabaseChoice, TestUsesTheLocalHostLoginWithTheTestDatabase) {
  {
    // Each admin connection lives only inside its braces, so the Test database exists with its
    // schema before the station starts.
    AdminConnection server;
    server.exec("CREATE DATABASE IF NOT EXISTS Test CHARACTER SET utf8mb4");
  }
  {
    AdminConnection test("Test");
    RunSqlScript(test.db(), SchemaFile());
  }
  startStation();
  choose(3);
  EXPECT_TRUE(frmDB->OnLine()) << alert().toStdString();
  EXPECT_EQ(frmZOKI->dBConnection.Database, "Test");
  EXPECT_EQ(frmZOKI->dBConnection.UserID, frmZOKI->LocalHostConnection.UserID);
  EXPECT_EQ(frmZOKI->LocalHostConnection.Database, db->name());  // the login itself is unchanged
}

TEST_F(DatabaseChoice, ARefusedLoginGoesOffLine) {
  startStation();
  // A port where nothing listens, so the LocalHost login is refused.
  frmZOKI->LocalHostConnection.Port = FreePort();
  // Starting from ProcessSetup shows the refusal dropping the state back to EnterOff.
  frmZOKI->setState(ProcessSetup);
  choose(1);
  EXPECT_FALSE(frmDB->OnLine());
  EXPECT_EQ(alert(), "dB off line");
  EXPECT_EQ(frmZOKI->getState(), EnterOff);
  // The ready LED is checked only after two ticks, so the ticks have run after the refusal.
  tick();
  tick();
  EXPECT_FALSE(frmZOKI->ui->ledDatabaseReady->active());
}

TEST_F(DatabaseChoice, SimulationSwitch) {
  startStation();
  frmZOKI->ui->cbSimulation->click();
  EXPECT_TRUE(frmZOKI->Simulation());
  EXPECT_TRUE(frmReceiver->Simulation());
  EXPECT_EQ(frmAntenna->ModeSwitch(), antSim);
  // Ticking Simulation also selects LocalHost and connects it.
  EXPECT_EQ(frmZOKI->ui->rgDatabase->itemIndex(), 1);
  EXPECT_TRUE(frmDB->OnLine());
  EXPECT_EQ(alert(), "");  // the connect empties the panel
  EXPECT_EQ(frmReceiver->GetReceiverFrequency(), 1420000000);

  frmZOKI->ui->cbSimulation->click();
  EXPECT_FALSE(frmZOKI->Simulation());
  EXPECT_FALSE(frmReceiver->Simulation());
  EXPECT_EQ(frmAntenna->ModeSwitch(), antOff);
  EXPECT_EQ(alert(), "Operating");
  EXPECT_TRUE(frmDB->OnLine());  // switching off leaves the connection as it is
  EXPECT_EQ(frmZOKI->ui->rgDatabase->itemIndex(), 1);
}

}  // namespace
