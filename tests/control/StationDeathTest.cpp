// A station killed (SIGKILL, as a crash or a power cut would end it) while its scan's row is being
// inserted: its next start closes that row if the server stored it, closes nothing if it did not,
// and never touches another station's open scan. The station is a process of its own; the test
// holds the scans table locked so that the kill lands while the insert waits.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <csignal>

#include "database/uDatabase.h"
#include "platform/Paths.h"
#include "platform/StationLog.h"
#include "tests/support/StationRig.h"

using namespace zoki;
using namespace zoki::test;

namespace {

struct TInsertKill {
  const char* name;
  bool rowStored;  // the server stored the row before the station died
};
std::ostream& operator<<(std::ostream& os, const TInsertKill& k) { return os << k.name; }
const TInsertKill kInsertKills[] = {
    {"before the insert reached the server", false},
    {"after the row was stored, before its id was kept", true},
};

class AStationKilledWhileItsScanIsInserted : public StationRig, public ::testing::WithParamInterface<TInsertKill> {
 protected:
  // Runs the dying station until its scan is about to open; its output so far.
  void startDying() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ZOKI_DYING_DATABASE", db->name());
    env.insert("ZOKI_DYING_DATA_DIR", DataDir());
    dying.setProcessEnvironment(env);
    dying.setProcessChannelMode(QProcess::SeparateChannels);
    dying.start(QStringLiteral(ZOKI_DYING_STATION), {"--gtest_filter=DyingStation.OpensAScanWhenTold"});
    ASSERT_TRUE(dying.waitForStarted(10000));
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains("ready\n") && t.elapsed() < 60000 && dying.state() == QProcess::Running) {
      dying.waitForReadyRead(200);
      out += dying.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("ready\n")) << out.toStdString() << dying.readAllStandardError().toStdString();
  }
  // The server's connection whose insert into the scans table waits; 0 when there is none.
  qlonglong waitingInsert() {
    return scalar("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = ? AND INFO LIKE 'INSERT INTO%scans%'",
                  {db->name()})
        .toLongLong();
  }
  // The entries of the scans-left-open file as it is on disk.
  static QJsonArray entries() {
    QFile f(TfrmDB::ScansLeftOpenFile());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).array();
  }
  QString column(const char* name, qlonglong id) {
    return scalar(QStringLiteral("SELECT CAST(%1 AS CHAR) FROM scans WHERE scan_id = ?").arg(name), {id}).toString();
  }
  void TearDown() override {
    if (dying.state() != QProcess::NotRunning) {
      dying.kill();
      dying.waitForFinished(10000);
    }
    StationRig::TearDown();
  }
  QProcess dying;
};

}  // namespace

TEST_P(AStationKilledWhileItsScanIsInserted, ClosesItsRowIfItWasStoredAndNoOtherAtItsNextStart) {
  const TInsertKill kill = GetParam();
  ASSERT_NO_FATAL_FAILURE(startDying());
  AdminConnection locker(db->name());
  locker.exec("LOCK TABLES scans WRITE");
  dying.write("open\n");
  ASSERT_TRUE(dying.waitForBytesWritten(10000));
  QElapsedTimer t;
  t.start();
  qlonglong insert = 0;
  while ((insert = waitingInsert()) == 0 && t.elapsed() < 30000) QThread::msleep(20);
  ASSERT_NE(insert, 0) << "the station's insert never came: " << dying.readAllStandardError().toStdString();

  // The station is inside its insert: its file already names the row to come.
  QJsonArray kept = entries();
  ASSERT_EQ(kept.size(), 1) << "the scan is not kept while its row is inserted";
  const QJsonObject ours = kept.first().toObject();
  EXPECT_EQ(ours.value("scan_id").toInt(-1), 0);
  if (kill.rowStored) {
    // Stopped while the server stores the row, killed once it has: the answer was never read.
    ASSERT_EQ(::kill(pid_t(dying.processId()), SIGSTOP), 0);
    locker.exec("UNLOCK TABLES");
    t.restart();
    while (scalar("SELECT COUNT(*) FROM scans").toInt() == 0 && t.elapsed() < 30000) QThread::msleep(20);
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM scans").toInt(), 1);
    ASSERT_EQ(::kill(pid_t(dying.processId()), SIGKILL), 0);
    ASSERT_TRUE(dying.waitForFinished(10000));
  } else {
    // Killed, and its insert ended on the server before it ran: the row was never stored.
    ASSERT_EQ(::kill(pid_t(dying.processId()), SIGKILL), 0);
    ASSERT_TRUE(dying.waitForFinished(10000));
    db->admin().exec(QStringLiteral("KILL %1").arg(insert));
    t.restart();
    while (waitingInsert() != 0 && t.elapsed() < 30000) QThread::msleep(20);
    locker.exec("UNLOCK TABLES");
    ASSERT_EQ(scalar("SELECT COUNT(*) FROM scans").toInt(), 0);
  }
  kept = entries();
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept.first().toObject().value("scan_id").toInt(-1), 0) << "the id was kept after all";

  // Another station opened its scan of the same target in the same second at the same frequency.
  const qlonglong stored = scalar("SELECT MAX(scan_id) FROM scans").toLongLong();
  db->admin().exec(
      "INSERT INTO scans (target_id, grid_square, start_date_time, end_date_time, start_freq, end_freq, hits) "
      "SELECT ?, 'KP20le', ?, '0001-01-01 00:00:00', ?, 0, 0",
      {ours.value("target_id").toInt(), ours.value("start_date_time").toString(),
       ours.value("start_freq").toString().toLongLong()});
  const qlonglong other = scalar("SELECT MAX(scan_id) FROM scans").toLongLong();

  QStringList notes;
  QObject context;
  QObject::connect(&StationLog(), &TStationLog::noted, &context, [&](const QString& text) {
    if (text.startsWith("The scan whose insert went unanswered")) notes << text;
  });
  startStation();  // the next start, on the same data folder and database

  if (kill.rowStored) {
    EXPECT_EQ(column("end_date_time", stored), column("start_date_time", stored));
    EXPECT_EQ(column("hits", stored), "0");
    EXPECT_EQ(column("end_freq", stored), "0") << "an end frequency nobody read";
    EXPECT_TRUE(notes.isEmpty()) << notes.join('|').toStdString();
  } else {
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM scans WHERE grid_square <> 'KP20le'").toInt(), 0);
    ASSERT_EQ(notes.size(), 1) << notes.join('|').toStdString();
    EXPECT_EQ(notes.first(), "The scan whose insert went unanswered has no open row: none was closed");
  }
  EXPECT_EQ(column("end_date_time", other), "0001-01-01 00:00:00") << "another station's scan was closed";
  EXPECT_EQ(column("hits", other), "0");
  EXPECT_TRUE(frmDB->ScansLeftOpen().isEmpty());
  EXPECT_FALSE(QFile::exists(TfrmDB::ScansLeftOpenFile())) << "the entry was kept for ever";
}

INSTANTIATE_TEST_SUITE_P(Moments, AStationKilledWhileItsScanIsInserted, ::testing::ValuesIn(kInsertKills));
