// The signals that ask the station to end (SIGTERM, SIGINT, SIGHUP) end it as its close button
// does: the open scan's row is closed with its end time, frequency and records, and the settings
// are written. Real signals: to this process, with the program's own watch installed, and to the
// program itself run as a process of its own.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "control/ZOKIApp.h"
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "status/uStatus.h"
#include "tests/support/FtpServer.h"
#include "tests/support/SimProcess.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

struct TStopSignal {
  int number;
  const char* name;
};
std::ostream& operator<<(std::ostream& os, const TStopSignal& s) { return os << s.name; }
const TStopSignal kStopSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

class StopSignal : public StationRig {
 protected:
  // Starts the station with the stop signals watched and a scan running in AutoScan; the scan's id.
  int scanningWatched() {
    startStation();
    WatchStopSignals();
    frmZOKI->ui->rgOpMode->click(AutoScan);
    startScan();
    watchClosing();
    return frmZOKI->OpenScanId;
  }
  // Counts the window's closings from now on.
  void watchClosing() {
    QObject::connect(frmZOKI, &TfrmZOKI::formClosed, &context_, [this] { ++closed; });
  }
  // Lets the event loop run until the window has closed, for at most `ms`.
  void untilClosed(int ms) {
    QElapsedTimer t;
    t.start();
    while (closed == 0 && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  QString scanColumn(const char* column, int scanId) {
    return scalar(QStringLiteral("SELECT CAST(%1 AS CHAR) FROM scans WHERE scan_id = ?").arg(column), {scanId})
        .toString();
  }
  int closed = 0;

 private:
  QObject context_;
};

class AStopSignal : public StopSignal, public ::testing::WithParamInterface<TStopSignal> {};

}  // namespace

TEST_P(AStopSignal, DuringAHitClosesTheScanWithItsRecordsAndEndsTheStation) {
  startStation();
  WatchStopSignals();
  hitIn(AutoScan);
  tick();  // EnterHit
  for (int record = 0; record < 2; ++record) {
    analyser.sim().FinishFrame();
    tick();
  }
  ASSERT_EQ(frmZOKI->getState(), ProcessHit);
  const int scanId = frmZOKI->OpenScanId;
  watchClosing();
  clock.now = clock.now.addSecs(42);

  ASSERT_EQ(::kill(::getpid(), GetParam().number), 0);
  untilClosed(10000);
  ASSERT_EQ(closed, 1) << "the station did not end";
  EXPECT_FALSE(frmZOKI->isVisible());
  EXPECT_EQ(scanColumn("end_date_time", scanId), clock.now.toString("yyyy-MM-dd HH:mm:ss"));
  EXPECT_EQ(scanColumn("end_freq", scanId), "1420000000");
  EXPECT_EQ(scanColumn("hits", scanId), "2");
  EXPECT_FALSE(analyser.sim().Detecting()) << "the analyser was left detecting";
  EXPECT_TRUE(settingsText().contains("DBItemIndex=1"));
  EXPECT_TRUE(dialogs.messages.isEmpty()) << "a question was asked: " << dialogs.messages.join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, AStopSignal, ::testing::ValuesIn(kStopSignals));

TEST_F(StopSignal, SignalsReadDuringATickEndTheStationOnceAfterIt) {
  const int scanId = scanningWatched();
  bool closedInTick = true;
  QObject::connect(frmZOKI, &TfrmZOKI::formClosed, frmZOKI, [&] { closedInTick = frmZOKI->InTick(); });
  ::kill(::getpid(), SIGTERM);
  ::kill(::getpid(), SIGINT);
  // The tick's analyser calls may let the signals be read while it runs.
  tick();
  untilClosed(10000);
  ASSERT_EQ(closed, 1);
  EXPECT_FALSE(closedInTick);
  EXPECT_NE(scanColumn("end_date_time", scanId), "0001-01-01 00:00:00");
  ::kill(::getpid(), SIGHUP);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(closed, 1) << "the station was closed twice";
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('|').toStdString();
}

namespace {

// The station scanning against a simulator process that falls silent; a silent call gives up
// after kSilentSeconds.
class AStopSignalOnASilentAnalyser : public StopSignal, public ::testing::WithParamInterface<TStopSignal> {
 protected:
  static constexpr int kSilentSeconds = 5;
  int scanningOnASilentAnalyser() {
    useSimulatorProcess(sim, {"--frame-ms", "86400000", "--hit-every", "0"}, kSilentSeconds);
    const int scanId = scanningWatched();
    QObject::connect(frmZOKI, &TfrmZOKI::formClosed, frmZOKI, [this] { closedInTick = frmZOKI->InTick(); });
    sim.pause();
    return scanId;
  }
  void TearDown() override {
    sim.resume();
    sim.stop();
    StopSignal::TearDown();
  }
  SimProcess sim;
  bool closedInTick = true;
};

}  // namespace

TEST_P(AStopSignalOnASilentAnalyser, DuringAWaitEndsTheStationAtOnceWithItsScanClosed) {
  // The analyser falls silent during a scan and the refresh timer runs: the signal comes while a
  // tick waits. The station ends with its scan closed long before one more wait for the silent
  // analyser would be over: neither the tick nor the closing waits out the silence.
  const int scanId = scanningOnASilentAnalyser();
  frmZOKI->tmrRefresh->setInterval(100);
  frmZOKI->tmrRefresh->start();
  std::atomic<qint64> signalled{0};
  QElapsedTimer t;
  t.start();
  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    signalled = t.elapsed();
    ::kill(::getpid(), GetParam().number);
  });
  untilClosed(30000);
  signaller.join();
  ASSERT_EQ(closed, 1);
  const qint64 afterTheSignal = t.elapsed() - signalled;
  std::printf("%s during a wait on a silent analyser: the station ended %lld ms after it\n", GetParam().name,
              afterTheSignal);
  // A wait on the silent analyser lasts its low-speed time and up to two seconds more (libcurl
  // checks the speed once a second): an end within half the low-speed time waited for none.
  EXPECT_LT(afterTheSignal, 500 * kSilentSeconds) << "the station waited for the silent analyser after the signal";
  EXPECT_FALSE(closedInTick);
  EXPECT_NE(scanColumn("end_date_time", scanId), "0001-01-01 00:00:00");
}

TEST_P(AStopSignalOnASilentAnalyser, BetweenTwoCallsIsNotForgottenByTheNextWait) {
  // The signal lands while no call runs (here: before the tick); the tick's next call finds the
  // analyser silent and gives up on it at once, and the closing follows the tick.
  const int scanId = scanningOnASilentAnalyser();
  ASSERT_EQ(::kill(::getpid(), GetParam().number), 0);
  QElapsedTimer t;
  t.start();
  tick();
  const qint64 tickMs = t.elapsed();
  EXPECT_LT(tickMs, 500 * kSilentSeconds) << "the tick's wait forgot the signal";
  untilClosed(30000);
  ASSERT_EQ(closed, 1);
  EXPECT_LT(t.elapsed(), 500 * kSilentSeconds) << "the closing waited for the silent analyser";
  EXPECT_FALSE(closedInTick);
  EXPECT_NE(scanColumn("end_date_time", scanId), "0001-01-01 00:00:00");
}

INSTANTIATE_TEST_SUITE_P(Signals, AStopSignalOnASilentAnalyser, ::testing::ValuesIn(kStopSignals));

TEST_F(StopSignal, DuringTheStatusUploadWaitsForItsEnd) {
  // The upload's wait lets every event through: the signal is read inside it, and the station
  // ends only once the upload is over.
  FtpServer ftp;
  ftp.start("station", "pw-for-tests-5c1e", 32 * 1024);  // 32 KiB a second
  extraLogins = "FTP\\UserName=station\nFTP\\Password=pw-for-tests-5c1e\n";
  startStation();
  const QString folder = analyser.snapshotDir() + "/";
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\Status", true));
    reg.WriteString("Folder", folder);
    reg.WriteString("FTPHost", "127.0.0.1");
    reg.WriteInteger("FTPPort", ftp.port());
    reg.WriteString("FTPFolder", "/public_html/");
  }
  QFile waterfall(folder + "waterfall.jpg");
  ASSERT_TRUE(waterfall.open(QIODevice::WriteOnly));
  waterfall.write(QByteArray(40 * 1024, 'w'));  // more than a second on the line
  waterfall.close();
  WatchStopSignals();
  startScan();
  const int scanId = frmZOKI->OpenScanId;
  watchClosing();
  bool uploading = true;
  QObject::connect(frmZOKI, &TfrmZOKI::formClosed, frmZOKI, [&] { uploading = frmStatus->Busy(); });
  frmZOKI->tmrRefresh->setInterval(50);  // ticks run inside the upload's wait until the signal
  frmZOKI->tmrRefresh->start();
  QTimer signaller;
  signaller.setSingleShot(true);
  signaller.setInterval(300);
  QObject::connect(&signaller, &QTimer::timeout, [] { ::kill(::getpid(), SIGTERM); });
  signaller.start();
  frmStatus->tmrUpdateTimer();
  EXPECT_EQ(closed, 0) << "the station closed inside the upload's wait";
  EXPECT_FALSE(frmZOKI->tmrRefresh->isActive()) << "ticks went on after the signal";
  EXPECT_EQ(ftp.stored().size(), 4) << ftp.journal().join('|').toStdString();
  untilClosed(10000);
  ASSERT_EQ(closed, 1);
  EXPECT_FALSE(uploading);
  EXPECT_NE(scanColumn("end_date_time", scanId), "0001-01-01 00:00:00");
}

// ---- The program itself

namespace {

class TheProgram : public ::testing::TestWithParam<TStopSignal> {};

// Whether the process catches the signal (its handler is installed).
bool Catches(qint64 pid, int signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("SigCgt:")) return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
  }
  return false;
}

}  // namespace

TEST_P(TheProgram, EndsOnAStopSignalAsOnItsCloseButton) {
  const TStopSignal sig = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const char* sub : {"config", "data", "runtime"}) ASSERT_TRUE(QDir(dir.path()).mkpath(sub));
  QFile::setPermissions(dir.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcess station;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ZOKI_CONFIG_DIR", dir.filePath("config"));
  env.insert("ZOKI_DATA_DIR", dir.filePath("data"));
  env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
  station.setProcessEnvironment(env);
  station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  station.start(QStringLiteral(ZOKI_STATION), {});
  ASSERT_TRUE(station.waitForStarted(10000));
  QElapsedTimer t;
  t.start();
  while (!Catches(station.processId(), sig.number) && t.elapsed() < 30000) QThread::msleep(20);
  ASSERT_TRUE(Catches(station.processId(), sig.number)) << "the program does not watch " << sig.name;
  ASSERT_EQ(::kill(pid_t(station.processId()), sig.number), 0);
  ASSERT_TRUE(station.waitForFinished(30000));
  EXPECT_EQ(station.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
  EXPECT_EQ(station.exitCode(), 0);
  QFile settings(dir.filePath("config/settings.ini"));
  ASSERT_TRUE(settings.open(QIODevice::ReadOnly)) << "the closing wrote no settings";
  const QByteArray text = settings.readAll();
  EXPECT_TRUE(text.contains("[ZOKI]") && text.contains("DBItemIndex=0")) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, TheProgram, ::testing::ValuesIn(kStopSignals));

// ---- A station that dies

TEST_F(StopSignal, AScanOpenWhenTheStationIsKilledIsClosedAtItsNextStartWithItsRecords) {
  // The station is killed mid-hit (SIGKILL: nothing of it runs any more, as in a power cut); its
  // next start closes the scan row when it meets that database, with the time of the last record
  // it stored and the number of records really stored.
  constexpr int kRecords = 3;
  QProcess dying;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("ZOKI_DYING_DATABASE", db->name());
  env.insert("ZOKI_DYING_DATA_DIR", DataDir());
  env.insert("ZOKI_DYING_RECORDS", QString::number(kRecords));
  dying.setProcessEnvironment(env);
  dying.setProcessChannelMode(QProcess::SeparateChannels);
  dying.start(QStringLiteral(ZOKI_DYING_STATION), {"--gtest_filter=DyingStation.ScansUntilKilled"});
  ASSERT_TRUE(dying.waitForStarted(10000));
  QByteArray out;
  QElapsedTimer t;
  t.start();
  while (!out.contains("scanning ") && t.elapsed() < 60000 && dying.state() == QProcess::Running) {
    dying.waitForReadyRead(200);
    out += dying.readAllStandardOutput();
  }
  const qsizetype at = out.indexOf("scanning ");
  ASSERT_GE(at, 0) << out.toStdString() << dying.readAllStandardError().toStdString();
  const QList<QByteArray> words = out.mid(at).split('\n').first().split(' ');
  ASSERT_EQ(words.size(), 3);
  const int scanId = words[1].toInt();
  ASSERT_EQ(::kill(pid_t(dying.processId()), SIGKILL), 0);
  ASSERT_TRUE(dying.waitForFinished(10000));
  EXPECT_EQ(dying.exitStatus(), QProcess::CrashExit);
  ASSERT_EQ(scanColumn("end_date_time", scanId), "0001-01-01 00:00:00");
  ASSERT_EQ(scalar("SELECT COUNT(*) FROM zoki_data z JOIN hits h ON h.hit_id = z.hit_id WHERE h.scan_id = ?", {scanId})
                .toInt(),
            kRecords);
  const QString lastRecord =
      scalar("SELECT CAST(MAX(z.date_time) AS CHAR) FROM zoki_data z JOIN hits h ON h.hit_id = z.hit_id "
             "WHERE h.scan_id = ?",
             {scanId})
          .toString();

  startStation();  // the next start, on the same data folder and database
  EXPECT_EQ(scanColumn("end_date_time", scanId), lastRecord);
  EXPECT_EQ(scanColumn("hits", scanId), QString::number(kRecords));
  EXPECT_TRUE(frmDB->ScansLeftOpen().isEmpty());
  std::printf("the scan row after the kill and the next start: end %s, hits %s\n",
              scanColumn("end_date_time", scanId).toUtf8().constData(), scanColumn("hits", scanId).toUtf8().constData());
}
