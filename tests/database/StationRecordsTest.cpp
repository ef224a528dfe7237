// The station's own records whatever the database window does, on the real MariaDB: a grid text
// that fails, times out or returns no rows takes nothing from the station's scan, hit and hit
// data records; an operator's lock on the records' table costs a record once, reported and not
// stored, and never the station's connection; a statement given up on ends on the server too.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#include <future>
#include <thread>

#include "control/uZOKI.h"
#include "database/DBGrid.h"
#include "database/SqlMemo.h"
#include "database/uDatabase.h"
#include "tests/database/StoreFixture.h"
#include "tests/support/StationRig.h"
#include "ui_uDatabase.h"

using zoki::TDBQuery;

namespace {

// The store with a read time-out of two seconds, so that the server's own limits (a little
// below it) end a statement within the test; connected, its window shown.
class StationRecords : public zoki::test::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    writeSettings("[Database]\nReadTimeout=2\nWriteTimeout=2\n");
    frmDB->FormCreate();
    frmDB->conDB.Connect();
    frmDB->show();
    settle();
  }
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  Ui::TfrmDB& form() { return *frmDB->ui; }
  int records() { return admin().value("SELECT COUNT(*) FROM zoki_data").toInt(); }
  TZOKIData record(std::int32_t hit) {
    TZOKIData d;
    d.hit_id = hit;
    d.date_time = zoki::test::Utc(2026, 6, 21, 12, 2, 0);
    d.Amplitude = -71.25;
    d.wav_file_name = "a.wav";
    d.jpg_file_name = "a.jpg";
    d.zml = "<ZOKI_Station/>";
    return d;
  }
  // Runs a text in a grid as the operator does: typed into its memo, then "Execute".
  void execute(zoki::TSqlMemo* Ui::TfrmDB::*memo, QPushButton* Ui::TfrmDB::*button,
               const QString& text) {
    (form().*memo)->setPlainText(text);
    (form().*button)->click();
    settle();
  }
  // The station's connection works: a ping is answered and a statement runs.
  void expectStationConnectionWorks() {
    frmZOKI->setAlert("");
    frmDB->tmrPingTimer();
    EXPECT_EQ(frmZOKI->panelText(5), "");
    EXPECT_EQ(frmDB->conDB.SelectValue("SELECT 7").toInt(), 7);
  }
};

// What a grid's text does.
enum class Outcome {
  Fails,      // the server refuses it, or ends it past its time
  NoRows,     // it runs and returns no rows
  OtherRows,  // it shows rows, not with every column of the table, or no rows of it at all
};

struct GridTextCase {
  zoki::TSqlMemo* Ui::TfrmDB::*memo;
  QPushButton* Ui::TfrmDB::*execute;
  zoki::TDBGrid* Ui::TfrmDB::*grid;
  const char* text;
  Outcome outcome;
};

// A text that fails, one that runs past the server's time, one that returns no rows and one
// that shows other rows, in the grid of every table the station writes or follows: the
// station's current scan, hit and record stay readable, new ones are stored and become current,
// and the grid shows the failure and fills again once a text works.
TEST_F(StationRecords, AGridTextThatFailsOrShowsOtherRowsTakesNothingFromTheStationsRecords) {
  using U = Ui::TfrmDB;
  const GridTextCase cases[] = {
      {&U::moConstellationsSQL, &U::btnExecuteConstellationsSQL, &U::gridConstellations,
       "SELEC * FROM constellations", Outcome::Fails},
      {&U::moConstellationsSQL, &U::btnExecuteConstellationsSQL, &U::gridConstellations,
       "SELECT *, SLEEP(5) FROM constellations", Outcome::Fails},
      {&U::moConstellationsSQL, &U::btnExecuteConstellationsSQL, &U::gridConstellations,
       "UPDATE constellations SET name = name WHERE const_id = 0", Outcome::NoRows},
      {&U::moConstellationsSQL, &U::btnExecuteConstellationsSQL, &U::gridConstellations,
       "SELECT name FROM constellations", Outcome::OtherRows},
      {&U::moTargetsSQL, &U::btnExecuteTargetQuerySQL, &U::gridTargets,
       "SELECT * FROM no_such_targets", Outcome::Fails},
      {&U::moTargetsSQL, &U::btnExecuteTargetQuerySQL, &U::gridTargets,
       "SELECT COUNT(*) FROM targets", Outcome::OtherRows},
      {&U::moScansSQL, &U::btnExecuteScansQuerySQL, &U::gridScans, "LOCK TABLES birds READ",
       Outcome::NoRows},
      {&U::moScansSQL, &U::btnExecuteScansQuerySQL, &U::gridScans, "SELEC 1", Outcome::Fails},
      {&U::moScansSQL, &U::btnExecuteScansQuerySQL, &U::gridScans,
       "SELECT scan_id, start_freq FROM scans ORDER BY scan_id DESC", Outcome::OtherRows},
      {&U::moHitsSQL, &U::btnExecuteHitsQuerySQL, &U::gridHits, "SELECT * FROM hits WHERE",
       Outcome::Fails},
      {&U::moHitsSQL, &U::btnExecuteHitsQuerySQL, &U::gridHits, "DO 1", Outcome::NoRows},
      {&U::moHitsSQL, &U::btnExecuteHitsQuerySQL, &U::gridHits, "SELECT COUNT(*) AS n FROM hits",
       Outcome::OtherRows},
      {&U::moZOKIDataSQL, &U::btnExecuteDataQuerySQL, &U::gridZOKIData, "SELECT 1/",
       Outcome::Fails},
      {&U::moZOKIDataSQL, &U::btnExecuteDataQuerySQL, &U::gridZOKIData,
       "SELECT zoki_data_id FROM zoki_data", Outcome::OtherRows},
  };
  for (const GridTextCase& c : cases) {
    SCOPED_TRACE(c.text);
    frmDB->Reset();
    choose("Cet", "Tau Ceti");
    const std::int32_t scan = frmDB->setScan(newScan(1420000000, "before the text"));
    const std::int32_t hit = frmDB->setHit(newHit(scan, 1420000100));
    ASSERT_GT(frmDB->setZOKIData(record(hit)), 0);
    dialogs.exceptions.clear();
    dialogs.failures.clear();

    execute(c.memo, c.execute, c.text);
    TDBQuery* q = (form().*c.grid)->gridModel()->query();
    const bool fails = c.outcome == Outcome::Fails;
    EXPECT_EQ(dialogs.exceptions.size(), fails ? 1 : 0) << dialogs.exceptions.join('\n').toStdString();
    EXPECT_EQ(q->Active(), c.outcome == Outcome::OtherRows);
    EXPECT_EQ((form().*c.grid)->model()->rowCount() > 0, c.outcome == Outcome::OtherRows);
    // The failure where the rows were; a text that ran says nothing there.
    EXPECT_EQ(q->Remark().isEmpty(), !fails) << q->Remark().toStdString();
    if (fails) {
      EXPECT_TRUE(dialogs.exceptions.value(0).contains(q->Remark())) << q->Remark().toStdString();
    }

    // The current rows are the station's still.
    EXPECT_EQ(frmDB->getScan().scan_id, scan);
    EXPECT_EQ(frmDB->getScan().notes, "before the text");
    EXPECT_EQ(frmDB->getHit().hit_id, hit);
    EXPECT_EQ(frmDB->getTarget().name, "Tau Ceti");
    EXPECT_FLOAT_EQ(frmDB->getTarget().RA, 1.734467f) << "the target read whole";
    EXPECT_FLOAT_EQ(frmDB->getTarget().DEC, -15.937472f);
    EXPECT_EQ(frmDB->getConstellation().abbrevs, "Cet");
    EXPECT_EQ(frmDB->getScan().start_freq, 1420000000);
    EXPECT_EQ(frmDB->getHit().freq, 1420000100);
    // A record of the hit, then a new scan, its hit and their records: stored and current.
    const std::int32_t again = frmDB->setZOKIData(record(hit));
    EXPECT_GT(again, 0);
    EXPECT_EQ(frmDB->getZOKIData().zoki_data_id, again);
    frmDB->quScans->Tag = 2;
    EXPECT_NO_THROW(frmDB->ScanPost(scan));
    TScan next = newScan(1420020000, "after the text");
    next.target_id = frmDB->getTarget().target_id;
    const std::int32_t nextScan = frmDB->setScan(next);
    EXPECT_EQ(frmDB->getScan().scan_id, nextScan);
    EXPECT_EQ(frmDB->getHit().hit_id, 0) << "the new scan has no hit yet";
    const std::int32_t nextHit = frmDB->setHit(newHit(nextScan, 1420020100));
    EXPECT_EQ(frmDB->getHit().hit_id, nextHit);
    for (int i = 0; i < 3; ++i) EXPECT_GT(frmDB->setZOKIData(record(nextHit)), 0);
    EXPECT_EQ(frmDB->getZOKIData().hit_id, nextHit);
    EXPECT_EQ(admin().value("SELECT COUNT(*) FROM zoki_data WHERE hit_id = ?", {hit}).toInt(), 2);
    EXPECT_EQ(admin().value("SELECT COUNT(*) FROM zoki_data WHERE hit_id = ?", {nextHit}).toInt(), 3);
    EXPECT_EQ(admin().value("SELECT hits FROM scans WHERE scan_id = ?", {scan}).toInt(), 2);
    EXPECT_TRUE(dialogs.failures.isEmpty()) << dialogs.failures.join('\n').toStdString();
    expectStationConnectionWorks();

    // A text that works fills the grid again.
    execute(c.memo, c.execute, "UNLOCK TABLES; SELECT * FROM " + q->TableName);
    EXPECT_TRUE(q->Active());
    EXPECT_TRUE(q->Remark().isEmpty());
    EXPECT_GT((form().*c.grid)->model()->rowCount(), 0);
  }
}

// A text that shows some columns of its table's rows: the current row is read whole, so every
// reading of the station's finds the columns it reads.
TEST_F(StationRecords, ATextThatShowsSomeColumnsOfItsRowsGivesTheWholeRow) {
  choose("Cet", "Tau Ceti");
  const std::int32_t scan = frmDB->setScan(newScan(1420000000, "the scan"));
  const std::int32_t hit = frmDB->setHit(newHit(scan, 1420000100));
  const std::int32_t data = frmDB->setZOKIData(record(hit));
  using U = Ui::TfrmDB;
  execute(&U::moTargetsSQL, &U::btnExecuteTargetQuerySQL, "SELECT name, target_id FROM targets");
  execute(&U::moScansSQL, &U::btnExecuteScansQuerySQL, "SELECT scan_id FROM scans ORDER BY scan_id DESC");
  execute(&U::moHitsSQL, &U::btnExecuteHitsQuerySQL, "SELECT hit_id AS h FROM hits");
  execute(&U::moZOKIDataSQL, &U::btnExecuteDataQuerySQL, "SELECT zoki_data_id, hit_id FROM zoki_data");
  ASSERT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
  EXPECT_EQ(frmDB->getTarget().name, "Tau Ceti");
  EXPECT_EQ(frmDB->getTarget().spectral_type, "G8V");
  EXPECT_FLOAT_EQ(frmDB->getTarget().DEC, -15.937472f);
  EXPECT_EQ(frmDB->getScan().scan_id, scan);
  EXPECT_EQ(frmDB->getScan().notes, "the scan");
  EXPECT_EQ(frmDB->getHit().hit_id, hit);
  EXPECT_EQ(frmDB->getHit().freq, 1420000100);
  EXPECT_EQ(frmDB->getZOKIData().zoki_data_id, data);
  EXPECT_EQ(frmDB->getZOKIData().wav_file_name, "a.wav");
  EXPECT_TRUE(dialogs.failures.isEmpty()) << dialogs.failures.join('\n').toStdString();

  // A count instead of the hits: a new hit is the current one, and the count gains no row.
  execute(&U::moHitsSQL, &U::btnExecuteHitsQuerySQL, "SELECT COUNT(*) AS n FROM hits");
  const std::int32_t next = frmDB->setHit(newHit(scan, 1420000200));
  EXPECT_EQ(frmDB->getHit().hit_id, next);
  EXPECT_EQ(frmDB->getHit().freq, 1420000200);
  EXPECT_EQ(form().gridHits->model()->rowCount(), 1);
  EXPECT_EQ(frmDB->quHits->Value(0, 0).toInt(), 1);
}

struct LockCase {
  const char* lock;     // run in the birds grid's session
  const char* release;  // likewise
};

// An operator's row or table lock on the hit data records, held past the server's limit: the
// record is reported lost and is not stored, not even once the lock ends; the station's
// connection keeps working, and the next record is stored once.
TEST_F(StationRecords, AnOperatorsLockOnTheRecordsCostsARecordReportedLostAndNeverTheConnection) {
  choose("Cet", "Tau Ceti");
  const std::int32_t hit = frmDB->setHit(newHit(frmDB->setScan(newScan(1420000000)), 1420000100));
  const LockCase cases[] = {
      {"START TRANSACTION; SELECT * FROM zoki_data FOR UPDATE", "COMMIT"},
      {"LOCK TABLES zoki_data WRITE", "UNLOCK TABLES"},
  };
  for (const LockCase& c : cases) {
    SCOPED_TRACE(c.lock);
    dialogs.exceptions.clear();
    dialogs.failures.clear();
    const int before = records();
    const QVariant connection = frmDB->conDB.SelectValue("SELECT CONNECTION_ID()");
    execute(&Ui::TfrmDB::moBirdsSQL, &Ui::TfrmDB::btnExecuteBirdsQuerySQL, c.lock);
    ASSERT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();

    EXPECT_EQ(frmDB->setZOKIData(record(hit)), 0) << "reported lost";
    EXPECT_EQ(dialogs.failures.size(), 1);
    execute(&Ui::TfrmDB::moBirdsSQL, &Ui::TfrmDB::btnExecuteBirdsQuerySQL, c.release);
    EXPECT_EQ(records(), before) << "a record reported lost is not stored";
    expectStationConnectionWorks();
    EXPECT_EQ(frmDB->conDB.SelectValue("SELECT CONNECTION_ID()"), connection)
        << "the server ended the statement: the connection never had to be given up";
    EXPECT_GT(frmDB->setZOKIData(record(hit)), 0);
    EXPECT_EQ(records(), before + 1);
  }
}

// The server's two limits end a record's insert in turns, in their own words (the lock wait's,
// and the statement's when the lock wait is let run longer): one streak of failures, one box,
// while the alert panel hears each.
TEST_F(StationRecords, TheServersTwoLimitsEndingRecordsInTurnsShowOneBox) {
  choose("Cet", "Tau Ceti");
  const std::int32_t hit = frmDB->setHit(newHit(frmDB->setScan(newScan(1420000000)), 1420000100));
  QStringList alerts;
  QObject::connect(frmDB, &TfrmDB::storeFailed, frmDB, [&](const QString& text) { alerts << text; });
  zoki::test::AdminConnection holder(db->name());
  holder.exec("START TRANSACTION");
  holder.value("SELECT COUNT(*) FROM zoki_data FOR UPDATE");
  const int lockWait = frmDB->conDB.SelectValue("SELECT @@innodb_lock_wait_timeout").toInt();
  for (const int wait : {lockWait, 100, lockWait}) {
    frmDB->conDB.ExecSQL("SET SESSION innodb_lock_wait_timeout = ?", {wait});
    EXPECT_EQ(frmDB->setZOKIData(record(hit)), 0) << "reported lost";
  }
  holder.exec("COMMIT");
  ASSERT_EQ(alerts.size(), 3);
  EXPECT_TRUE(alerts[0].contains("Lock wait timeout exceeded")) << alerts[0].toStdString();
  EXPECT_TRUE(alerts[1].contains("max_statement_time exceeded")) << alerts[1].toStdString();
  EXPECT_TRUE(alerts[2].contains("Lock wait timeout exceeded")) << alerts[2].toStdString();
  EXPECT_EQ(dialogs.failures, QStringList{alerts[0]});
  EXPECT_EQ(records(), 0);
}

// A lock that ends while the record waits for it: the record is stored once.
TEST_F(StationRecords, ALockThatEndsWhileTheRecordWaitsLetsItBeStoredOnce) {
  choose("Cet", "Tau Ceti");
  const std::int32_t hit = frmDB->setHit(newHit(frmDB->setScan(newScan(1420000000)), 1420000100));
  // Another client, on a thread of its own, holds the lock and ends it half a second on.
  std::promise<void> locked;
  std::thread holder([&, name = db->name()] {
    zoki::test::AdminConnection other(name);
    other.exec("START TRANSACTION");
    other.value("SELECT COUNT(*) FROM zoki_data FOR UPDATE");
    locked.set_value();
    other.exec("DO SLEEP(0.5)");
    other.exec("COMMIT");
  });
  locked.get_future().wait();
  const std::int32_t id = frmDB->setZOKIData(record(hit));
  holder.join();
  EXPECT_GT(id, 0);
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM zoki_data WHERE zoki_data_id = ?", {id}).toInt(), 1);
  EXPECT_EQ(records(), 1);
  EXPECT_TRUE(dialogs.failures.isEmpty()) << dialogs.failures.join('\n').toStdString();
}

// A server that does not end the statement in time (its limits lifted for the station's
// session): the station gives up on the record after its read time-out, ends the statement on
// the server, and opens its connection anew; the record is not stored when the lock ends.
TEST_F(StationRecords, AStatementTheStationGaveUpOnIsEndedOnTheServer) {
  choose("Cet", "Tau Ceti");
  const std::int32_t hit = frmDB->setHit(newHit(frmDB->setScan(newScan(1420000000)), 1420000100));
  const QVariant before = frmDB->conDB.SelectValue("SELECT CONNECTION_ID()");
  frmDB->conDB.ExecSQL(
      "SET SESSION max_statement_time = 0, innodb_lock_wait_timeout = 100, lock_wait_timeout = 100");
  zoki::test::AdminConnection holder(db->name());
  holder.exec("START TRANSACTION");
  holder.value("SELECT COUNT(*) FROM zoki_data FOR UPDATE");

  EXPECT_EQ(frmDB->setZOKIData(record(hit)), 0) << "reported lost";
  // Ended at once: the server takes a moment to let its thread go (the lock would hold it for good).
  EXPECT_TRUE(serverEnds("INSERT INTO `zoki_data`", 2000));
  holder.exec("COMMIT");
  EXPECT_EQ(records(), 0) << "a record reported lost is not stored";
  expectStationConnectionWorks();
  EXPECT_NE(frmDB->conDB.SelectValue("SELECT CONNECTION_ID()"), before);
  EXPECT_GT(frmDB->conDB.SelectValue("SELECT @@max_statement_time").toDouble(), 0)
      << "the new connection has the server's limits again";
  EXPECT_GT(frmDB->setZOKIData(record(hit)), 0);
  EXPECT_EQ(records(), 1);
}

// ---- The grids' statements

// A grid's statement that runs past the server's limit is ended by the server; one whose text
// lifted that limit runs past the grid's read time-out, and the grid, giving up, ends it on the
// server. Either way nothing of it runs on, so running the text again does not apply it twice.
TEST_F(StationRecords, AGridStatementGivenUpOnNoLongerRunsOnTheServer) {
  admin().exec("CREATE TABLE pm2 (id INT PRIMARY KEY, n INT NOT NULL)");
  admin().exec("INSERT INTO pm2 VALUES (1, 0)");
  const auto gridConnection = [&] {
    execute(&Ui::TfrmDB::moBirdsSQL, &Ui::TfrmDB::btnExecuteBirdsQuerySQL, "SELECT CONNECTION_ID() AS id");
    return frmDB->quBirds->Value(0, 0).toString();
  };
  const struct {
    const char* text;
    bool serverEnds;  // the server's limit ends it; otherwise the grid gives up and ends it
  } cases[] = {
      {"UPDATE pm2 SET n = n + 100 + SLEEP(5) * 0", true},
      {"SET SESSION max_statement_time = 0; UPDATE pm2 SET n = n + 100 + SLEEP(5) * 0", false},
      // A read before it ran with no limit of the station's own: the write has its limit again.
      {"SELECT seq FROM seq_1_to_3; UPDATE pm2 SET n = n + 100 + SLEEP(5) * 0", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    for (int run = 0; run < 2; ++run) {
      const QString before = gridConnection();
      dialogs.exceptions.clear();
      execute(&Ui::TfrmDB::moBirdsSQL, &Ui::TfrmDB::btnExecuteBirdsQuerySQL, c.text);
      EXPECT_EQ(dialogs.exceptions.size(), 1);
      EXPECT_TRUE(serverEnds("UPDATE pm2", 2000)) << "a statement given up on runs on";
      EXPECT_EQ(admin().value("SELECT n FROM pm2").toInt(), 0);
      EXPECT_EQ(gridConnection() == before, c.serverEnds) << "the grid's connection is given up "
                                                             "only when the grid gave up";
    }
  }
  expectStationConnectionWorks();
}

// A grid's session: the server keeps a result that nobody reads for ten seconds, ends a wait for
// a lock before the grid would give up on it, and sets no time of its own to a read.
TEST_F(StationRecords, AGridSessionKeepsAnUnreadResultTenSecondsAndLetsAReadRun) {
  execute(&Ui::TfrmDB::moBirdsSQL, &Ui::TfrmDB::btnExecuteBirdsQuerySQL,
          "SELECT @@net_write_timeout AS unread, @@max_statement_time AS statement, "
          "@@innodb_lock_wait_timeout AS row_lock, @@lock_wait_timeout AS table_lock");
  ASSERT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
  const TDBQuery* q = frmDB->quBirds;
  EXPECT_EQ(q->Value(0, 0).toInt(), 10);
  EXPECT_EQ(q->Value(0, 1).toDouble(), 0.0) << "the server's own (none here)";
  EXPECT_EQ(q->Value(0, 2).toInt(), 1);
  EXPECT_EQ(q->Value(0, 3).toInt(), 1);
}

// A result whose rows keep coming is read whole, however long the whole takes past the read
// time-out: rows the server finds slowly, and rows the window reads slowly (busy elsewhere
// for longer than the time-out, shorter than the time the server keeps a result unread).
TEST_F(StationRecords, AGridResultWhoseRowsKeepComingIsReadWhole) {
  const struct {
    const char* name;
    const char* text;
    int busyMs;  // the window is busy elsewhere this long once the first rows show
    int rows;
  } cases[] = {
      {"found slowly", "SELECT seq, REPEAT('x', 2000) AS pad, SLEEP(0.01) AS pause FROM seq_1_to_300", 0, 300},
      {"read slowly", "SELECT seq, REPEAT('x', 1000) AS pad FROM seq_1_to_20000", 2500, 20000},
  };
  TDBQuery* q = frmDB->quBirds;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.exceptions.clear();
    QElapsedTimer took;
    took.start();
    form().moBirdsSQL->setPlainText(c.text);
    form().btnExecuteBirdsQuerySQL->click();
    ASSERT_TRUE(q->CanFetchMore()) << "the rest comes in the window's free turns";
    QThread::msleep(c.busyMs);
    EXPECT_TRUE(readInBackground(q));
    EXPECT_GT(took.elapsed(), 2000) << "the result took longer than the read time-out";
    EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
    EXPECT_FALSE(q->Cut()) << q->Remark().toStdString();
    ASSERT_EQ(q->RecordCount(), c.rows);
    EXPECT_EQ(q->Value(c.rows - 1, 0).toInt(), c.rows);
  }
  expectStationConnectionWorks();
}

// A read whose answer does not come (a lock wait the text let run longer) is given up on after
// the read time-out, and ended on the server; the grid runs the next text on a new connection.
TEST_F(StationRecords, AGridReadWhoseAnswerDoesNotComeIsEndedOnTheServer) {
  admin().exec("CREATE TABLE held (id INT PRIMARY KEY) ENGINE=InnoDB");
  admin().exec("INSERT INTO held VALUES (1)");
  zoki::test::AdminConnection holder(db->name());
  holder.exec("START TRANSACTION");
  holder.value("SELECT id FROM held FOR UPDATE");
  execute(&Ui::TfrmDB::moBirdsSQL, &Ui::TfrmDB::btnExecuteBirdsQuerySQL,
          "SET SESSION innodb_lock_wait_timeout = 100; SELECT id AS waits FROM held FOR UPDATE");
  ASSERT_EQ(dialogs.exceptions.size(), 1);
  EXPECT_TRUE(dialogs.exceptions[0].contains("Lost connection")) << dialogs.exceptions[0].toStdString();
  EXPECT_TRUE(serverEnds("SELECT id AS waits")) << "a read given up on runs on";
  holder.exec("ROLLBACK");
  dialogs.exceptions.clear();
  execute(&Ui::TfrmDB::moBirdsSQL, &Ui::TfrmDB::btnExecuteBirdsQuerySQL, "SELECT 7 AS seven");
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
  EXPECT_EQ(frmDB->quBirds->Value(0, 0).toInt(), 7);
  expectStationConnectionWorks();
}

// A grid's result is read to its end, or to its bound, as soon as the window is free; while
// the window is busy elsewhere the server keeps it unread for the stated time at most.
TEST_F(StationRecords, AnUnreadResultIsGoneFromTheServerWithinTheStatedTime) {
  const QString text = "SELECT seq, REPEAT('x', 1000) AS pad FROM seq_1_to_100000";
  TDBQuery* q = frmDB->quBirds;
  q->HeldBytesLimit = 8 * 1024 * 1024;
  execute(&Ui::TfrmDB::moBirdsSQL, &Ui::TfrmDB::btnExecuteBirdsQuerySQL, text);
  ASSERT_TRUE(readInBackground(q));
  EXPECT_TRUE(q->Cut());
  // Within moments, not within the ten seconds the server would wait for the rest to be read.
  EXPECT_TRUE(serverEnds(text.left(20), 2000));

  // A grid whose results the server keeps one second unread, and a window that does not turn.
  frmDB->conDB.Disconnect();
  q->UnreadSeconds = 1;
  q->HeldBytesLimit = TDBQuery::kHeldBytes;
  frmDB->conDB.Connect();
  form().moBirdsSQL->setPlainText(text);
  form().btnExecuteBirdsQuerySQL->click();
  ASSERT_TRUE(q->CanFetchMore());
  EXPECT_TRUE(serverRuns(text.left(20)));
  EXPECT_TRUE(serverEnds(text.left(20), 5000));
  // The rows that came stay; the grid says the rest could not be read.
  EXPECT_LT(q->RecordCount(), 100000);
  EXPECT_TRUE(q->Cut());
  EXPECT_TRUE(q->Remark().contains("could not be read")) << q->Remark().toStdString();
}

// ---- The whole station

class StationWithGrids : public zoki::test::StationRig {};

// A failing text in the constellations grid, the master of every other grid, while the station
// scans: the hit that follows is stored with all its records, and a new scan opens after it.
TEST_F(StationWithGrids, AFailingMasterTextThenAHitWithItsRecordsAllStored) {
  startStation();
  frmDB->ui->moConstellationsSQL->setPlainText("SELEC * FROM constellations");
  frmDB->ui->btnExecuteConstellationsSQL->click();
  ASSERT_EQ(dialogs.exceptions.size(), 1);
  dialogs.exceptions.clear();

  hitIn(AutoScan);
  tick();
  ASSERT_EQ(frmZOKI->getState(), ProcessHit) << alert().toStdString();
  const int scanId = frmZOKI->OpenScanId;
  const int hitId = frmZOKI->OpenHitId;
  for (int record = 1; record <= 6; ++record) {
    analyser.sim().FinishFrame();
    tick();
  }
  EXPECT_EQ(frmZOKI->getState(), ExitHit) << alert().toStdString();
  tick();  // ExitHit: the scan row closes
  tick();  // EnterScan: the next one opens
  EXPECT_EQ(frmZOKI->getState(), ProcessScan) << alert().toStdString();
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM hits WHERE scan_id = ?", {scanId}).toInt(), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data WHERE hit_id = ?", {hitId}).toInt(), 6);
  EXPECT_EQ(scalar("SELECT hits FROM scans WHERE scan_id = ?", {scanId}).toInt(), 6);
  EXPECT_NE(frmZOKI->OpenScanId, scanId);
  EXPECT_EQ(frmDB->getScan().scan_id, frmZOKI->OpenScanId);
  EXPECT_TRUE(dialogs.failures.isEmpty()) << dialogs.failures.join('\n').toStdString();
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
  // The hit's records carry the hit in their station document.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data WHERE hit_id = ? AND zml LIKE ?",
                   {hitId, QString("%HitID=\"%1\"%").arg(hitId)})
                .toInt(),
            6);
}

}  // namespace
