// A station that is killed: the stop-signal tests run this program, let it work in the test's
// database and data folder, and kill it with SIGKILL, as a power cut or a crash would. Not a test
// of its own: without its environment it does nothing.
//   ZOKI_DYING_DATABASE  the database to store into (on the test server)
//   ZOKI_DYING_DATA_DIR  the data folder to keep its files in
//   ZOKI_DYING_RECORDS   how many hit data records to store before it says so
// ScansUntilKilled prints "scanning SCAN_ID RECORDS" once the records are stored, and waits to be
// killed. OpensAScanWhenTold prints "ready" with its scan about to open, opens it when a line
// comes on its standard input, then prints "opened SCAN_ID" and waits to be killed.
#include <gtest/gtest.h>

#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

#include "control/uZOKI.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

class DyingStation : public StationRig {
 protected:
  // Points the station at the test's database and data folder; false without them.
  bool useTheTestsStore() {
    database = qEnvironmentVariable("ZOKI_DYING_DATABASE");
    const QString dataDir = qEnvironmentVariable("ZOKI_DYING_DATA_DIR");
    if (database.isEmpty() || dataDir.isEmpty()) return false;
    databaseLogin = TestServerLogin(database);
    db.reset();  // its own scratch database is not used: gone before it is killed
    qputenv("ZOKI_DATA_DIR", dataDir.toUtf8());
    return true;
  }
  [[noreturn]] static void waitToBeKilled() {
    for (;;) QThread::sleep(1);
  }
  QString database;
};

}  // namespace

TEST_F(DyingStation, ScansUntilKilled) {
  const int records = qEnvironmentVariableIntValue("ZOKI_DYING_RECORDS");
  if (!useTheTestsStore()) GTEST_SKIP() << "run by the stop-signal tests only";
  startStation();
  hitIn(AutoScan);
  tick();  // the hit is entered
  AdminConnection store(database);
  auto stored = [&] { return store.value("SELECT COUNT(*) FROM zoki_data").toInt(); };
  for (int step = 0; step < 4 * records + 4 && stored() < records; ++step) {
    clock.now = clock.now.addSecs(60);
    analyser.sim().FinishFrame();
    tick();
  }
  ASSERT_EQ(stored(), records);
  ASSERT_EQ(frmZOKI->getState(), ProcessHit);
  std::printf("scanning %d %d\n", frmZOKI->OpenScanId, records);
  std::fflush(stdout);
  waitToBeKilled();
}

TEST_F(DyingStation, OpensAScanWhenTold) {
  if (!useTheTestsStore()) GTEST_SKIP() << "run by the stop-signal tests only";
  startStation();
  frmZOKI->ui->rgOpMode->click(AutoScan);
  tick();  // EnterOff
  frmZOKI->btnStateMouseDown(Qt::LeftButton);
  tick();  // EnterSetup
  tick();  // ProcessSetup
  ASSERT_EQ(frmZOKI->getState(), ProcessSetup) << alert().toStdString();
  frmZOKI->btnStateMouseDown(Qt::LeftButton);
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);
  tick();  // EnterScan: the scan's row is inserted
  ASSERT_EQ(frmZOKI->getState(), ProcessScan) << alert().toStdString();
  std::printf("opened %d\n", frmZOKI->OpenScanId);
  std::fflush(stdout);
  waitToBeKilled();
}
