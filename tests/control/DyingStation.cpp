// A station that scans until it is killed: the test StationDeath runs this program, lets it store
// hit data records into the test's database and data folder, and kills it with SIGKILL, as a power
// cut or a crash would. Not a test of its own: without its environment it does nothing.
//   ZOKI_DYING_DATABASE  the database to store into (on the test server)
//   ZOKI_DYING_DATA_DIR  the data folder to keep its files in
//   ZOKI_DYING_RECORDS   how many hit data records to store before it says so
// Once the records are stored it prints "scanning SCAN_ID RECORDS" and waits to be killed.
#include <gtest/gtest.h>

#include <QThread>
#include <cstdio>

#include "control/uZOKI.h"
#include "tests/support/StationRig.h"

using namespace zoki;
using namespace zoki::test;

namespace {

class DyingStation : public StationRig {};

}  // namespace

TEST_F(DyingStation, ScansUntilKilled) {
  const QString database = qEnvironmentVariable("ZOKI_DYING_DATABASE");
  const QString dataDir = qEnvironmentVariable("ZOKI_DYING_DATA_DIR");
  const int records = qEnvironmentVariableIntValue("ZOKI_DYING_RECORDS");
  if (database.isEmpty() || dataDir.isEmpty()) GTEST_SKIP() << "run by StationDeath only";
  databaseLogin = TestServerLogin(database);
  db.reset();  // its own scratch database is not used: gone before it is killed
  qputenv("ZOKI_DATA_DIR", dataDir.toUtf8());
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
  for (;;) QThread::sleep(1);
}
