// The status window on the whole station (real windows, the analyser simulator, MariaDB, the SDR
// program on a pseudo-terminal) and a real FTP server: the text, the gate, the files, the upload
// and its failures, and events flowing while it runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "platform/Controls.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "status/StatusText.h"
#include "status/StatusUpload.h"
#include "status/uStatus.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FtpServer.h"
#include "tests/support/NestedLoopDialogs.h"
#include "tests/support/StationRig.h"
#include "tests/support/TextFit.h"
#include "ui_uFileManager.h"
#include "ui_uStatus.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

const QString kUser = QStringLiteral("station");
const QString kPassword = QStringLiteral("pw-for-tests-7f3a");

const QStringList kUploadOrder = {"public_html/specana.jpg", "public_html/skymap.jpg",
                                  "public_html/waterfall.jpg", "public_html/status.jpg"};

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What an outside program makes of a picture file (exit code and output).
std::pair<int, QString> run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(20000)) return {-1, QString()};
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

class StatusTest : public StationRig {
 protected:
  // Starts the FTP server (with its own password for the login), the station with the FTP login
  // in its logins file, and points the status report at the server and at a status folder the
  // analyser simulator may write its snapshot into.
  void startAll(int throttle = 0, const QString& serverPassword = kPassword) {
    ftp.start(kUser, serverPassword, throttle);
    extraLogins = QStringLiteral("FTP\\UserName=%1\nFTP\\Password=%2\n").arg(kUser, kPassword);
    startStation();
    folder = analyser.snapshotDir() + "/";
    writeStatusSettings(ftp.port(), "/public_html/");
    QObject::connect(frmStatus, &TfrmStatus::statusShown, frmStatus,
                     [this](const QString& m) { progress << m; });
    frmFileManager->ui->edSysOpName->setText("Jo");
    frmFileManager->ui->edObserverNames->setText("Ann, Bob");
  }
  void writeStatusSettings(int port, const QString& remote) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\Status", true));
    reg.WriteString("Folder", folder);
    reg.WriteString("FTPHost", "127.0.0.1");
    reg.WriteInteger("FTPPort", port);
    reg.WriteString("FTPFolder", remote);
  }
  // A real JPEG as the waterfall picture nothing in the station writes.
  void putWaterfall(int side = 64) {
    QImage img(side, side, QImage::Format_RGB32);
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) img.setPixel(x, y, rng->generate() | 0xFF000000u);
    ASSERT_TRUE(img.save(folder + "waterfall.jpg", "JPG", 100));
  }
  QString statusText() const { return frmStatus->StatusText(); }
  bool lamp() const { return frmStatus->ui->ledFail->active(); }
  int logins() const { return int(ftp.journal().count("login")); }

  FtpServer ftp;
  QString folder;
  QStringList progress;
};

}  // namespace

TEST_F(StatusTest, AScanTickWritesTheTextAndUploadsFourFilesInOrder) {
  startAll();
  startScan();
  putWaterfall();
  progress.clear();
  frmStatus->tmrUpdateTimer();

  EXPECT_EQ(ftp.stored(), kUploadOrder);
  EXPECT_EQ(logins(), 1) << "one connection for the four stores";
  for (const char* name : {"specana.jpg", "skymap.jpg", "waterfall.jpg", "status.jpg"}) {
    SCOPED_TRACE(name);
    const QByteArray local = readFile(folder + name);
    EXPECT_FALSE(local.isEmpty());
    EXPECT_EQ(readFile(ftp.home() + "/public_html/" + name), local);
  }
  // The text rendered as a 1-bit BMP that an outside reader takes, named .jpg all the same.
  const int lines = int(frmStatus->MemoLines().size());
  const int h = QFontMetrics(QFont()).height();
  const auto [bmpExit, bmp] = run("identify", {"-format", "%m %w %h %z", ftp.home() + "/public_html/status.jpg"});
  EXPECT_EQ(bmpExit, 0);
  EXPECT_EQ(bmp, QString("BMP3 %1 %2 1").arg(frmStatus->ui->moStatus->width() + 10).arg(h * lines + 40));
  // The sky map's snapshot converted to a JPEG that an outside decoder reads.
  const auto [jpgExit, jpg] = run("identify", {"-format", "%m %w %h", ftp.home() + "/public_html/skymap.jpg"});
  EXPECT_EQ(jpgExit, 0);
  EXPECT_EQ(jpg, "JPEG 942 485");
  EXPECT_EQ(run("djpeg", {"-outfile", "/dev/null", folder + "skymap.jpg"}).first, 0);
  // The analyser wrote its snapshot where it was asked to.
  EXPECT_EQ(analyser.sim().SnapShotPath(), (folder + "specana.jpg").toStdString());
  EXPECT_TRUE(QImage(folder + "specana.jpg", "JPG").width() > 0);

  EXPECT_EQ(progress, QStringList({"Try to create TBitmap", "Try to collect SpecAna Snapshot",
                                   "Try to collect SkyMap Snapshot",
                                   "Try to convert SkyMap snap to JPG", "Send Status Complete",
                                   "Sending Status to server", "Try to Connect to server"}));
  EXPECT_FALSE(lamp());
  EXPECT_EQ(frmStatus->Fails, 0);
  EXPECT_TRUE(dialogs.exceptions.isEmpty());
}

TEST_F(StatusTest, TheTextHasItsThirtyLines) {
  startAll();
  startScan();
  frmZOKI->ui->rgOpMode->click(Normal);
  frmStatus->LoadMemo();
  const QStringList l = frmStatus->MemoLines();
  const QString target = frmDB->getTarget().name;
  const QString constellation = frmDB->getConstellation().name;
  const QLocale locale;
  const QStringList expected = {
      "Monitoring: " + target + " In: " + constellation,
      "   State: Scaning.",
      "   Mode: Normal",
      "",
      "Last Status",
      "   6/21/26 12:00:00 PM  UTC",
      "   " + StatusDateTimeText(clock.now.toLocalTime(), locale) + "  Station Local Time",
      "",
      "Station:    " + frmMount->GridSquare() + " - Operator: Jo",
      "   Lat: 52.81;   Lon: 6.396",
      "   Observer: Ann, Bob",
      "",
      "Antenna:",
      frmSkyMap->Locked() ? "   Status:Locked to target position"
                          : "   Status: Not Locked to target position",
      "   RA: " + G4(frmSkyMap->AntennaRa()) + ";   DEC: " + G4(frmSkyMap->AntennaDEC()),
      "   Az: " + G4(frmMount->Azimuth()) + ";   El:  " + G4(frmMount->Elevation()),
      frmAntenna->getFilter() ? "   Band Pass Filter ON Line" : "   Band Pass Filter: OFF Line",
      "",
      "Receiver:",
      "   " + FrequencyWithCommas(frmZOKI->getFrequencyReceiver()) + " Hz",
      "   Mode:    Upper Sideband",
      "   Chirp: " + G4_4(frmFileManager->getChirp()) + " Hz/Sec",
      "",
      "Detection Settings:",
      "   Threshhold: 12%",
      "   Segment Size: 2048",
      "   FFT Size: 8192",
      "   Integration: 4  Sec",
      "   Hz/Bin: 1.346",
      "   Lines/Frame: 64",
  };
  EXPECT_EQ(l, expected);
  EXPECT_FALSE(target.isEmpty());

  // "none" observers leave their line out.
  frmFileManager->ui->edObserverNames->setText("none");
  frmStatus->LoadMemo();
  EXPECT_EQ(frmStatus->MemoLines().size(), 29);
  EXPECT_FALSE(frmStatus->MemoLines().join('\n').contains("Observer"));
  // Any other text, even a near miss, keeps it.
  frmFileManager->ui->edObserverNames->setText("None");
  frmStatus->LoadMemo();
  EXPECT_EQ(frmStatus->MemoLines().size(), 30);
  EXPECT_EQ(frmStatus->MemoLines()[10], "   Observer: None");
  // Nothing of the login ever goes into the text.
  EXPECT_FALSE(frmStatus->MemoLines().join('\n').contains(kPassword));
}

TEST_F(StatusTest, AHeldHitInSimulationNamesTheFrequencyAndBinAndMidnightHasNoTime) {
  startAll();
  frmZOKI->setSimulation(true);
  frmZOKI->ui->rgOpMode->click(DriveBy);
  frmZOKI->setState(ProcessHit);
  frmZOKI->ET.Bin = 312;
  clock.now = QDateTime(QDate(2026, 6, 21), QTime(0, 0), Qt::UTC);
  frmStatus->LoadMemo();
  const QStringList l = frmStatus->MemoLines();
  ASSERT_EQ(l.size(), 30);
  EXPECT_EQ(l[1], "   State: Alarm At:1420000000 Hz Bin:312  (  S I M U L A T I O N   )");
  EXPECT_EQ(l[2], "   Mode: Drive By");
  EXPECT_EQ(l[5], "   6/21/26  UTC");
  EXPECT_EQ(l[19], "   1420,000,000 Hz");
}

TEST_F(StatusTest, WithTheDatabaseClosedTheFirstLineSaysNoTarget) {
  connectDatabase = false;
  startAll();
  frmStatus->LoadMemo();
  const QStringList l = frmStatus->MemoLines();
  ASSERT_EQ(l.size(), 30);
  EXPECT_EQ(l[0], "No Target Selected");
  EXPECT_EQ(l[1], "   State: Search is OFF");
  EXPECT_EQ(l[4], "Last Status");
}

TEST_F(StatusTest, OnlySetupScanAndHeldHitStatesRunACycle) {
  startAll();
  putWaterfall();
  const std::vector<std::pair<TState, bool>> cases = {
      {EnterOff, false},    {ProcessOff, false},  {ExitOff, false},     {EnterSetup, true},
      {ProcessSetup, true}, {ExitSetup, false},   {EnterScan, false},   {ProcessScan, true},
      {ExitScan, false},    {EnterHit, false},    {ProcessHit, true},   {ExitHit, false},
  };
  for (const auto& [state, runs] : cases) {
    SCOPED_TRACE(ToString(state).toStdString());
    frmStatus->ui->moStatus->setPlainText("untouched");
    QFile::remove(folder + "status.jpg");
    QFile::remove(folder + "skymap.jpg");
    const int before = logins();
    progress.clear();
    frmZOKI->setState(state);
    frmStatus->tmrUpdateTimer();
    if (runs) {
      EXPECT_EQ(logins(), before + 1);
      EXPECT_NE(frmStatus->MemoLines().first(), "untouched");
      EXPECT_TRUE(QFile::exists(folder + "status.jpg"));
    } else {
      // Nothing at all: no text, no file, no upload, no progress.
      EXPECT_EQ(logins(), before);
      EXPECT_EQ(frmStatus->MemoLines(), QStringList({"untouched"}));
      EXPECT_FALSE(QFile::exists(folder + "status.jpg"));
      EXPECT_FALSE(QFile::exists(folder + "skymap.jpg"));
      EXPECT_TRUE(progress.isEmpty());
    }
  }
}

TEST_F(StatusTest, TheTestButtonRunsOneCycleWhateverTheState) {
  startAll();
  putWaterfall();
  const std::vector<std::pair<TState, QString>> cases = {
      {EnterOff, "   State: Search is OFF"},
      {ExitScan, "   State: "},
      {EnterHit, "   State: Alarm At:" + QString::number(frmZOKI->getFrequencyReceiver()) + " Hz Bin:0"},
  };
  for (const auto& [state, line] : cases) {
    SCOPED_TRACE(ToString(state).toStdString());
    const int before = logins();
    frmZOKI->setState(state);
    frmStatus->ui->btnTest->click();
    EXPECT_EQ(frmStatus->MemoLines().value(1), line);
    EXPECT_EQ(logins(), before + 1);
    EXPECT_TRUE(frmStatus->tmrUpdate->isActive());
  }
  EXPECT_EQ(ftp.stored().mid(ftp.stored().size() - 4), kUploadOrder);
}

TEST_F(StatusTest, TheRunSwitchStopsTheTimerAndRestartsItWithOneGatedTick) {
  startAll();
  putWaterfall();
  // At start: hidden, the switch on, the minute running, the lamp dark, one empty memo line.
  EXPECT_FALSE(frmStatus->isVisible());
  EXPECT_EQ(frmStatus->windowTitle(), "frmStatus");
  EXPECT_TRUE(frmStatus->tmrUpdate->isActive());
  EXPECT_EQ(frmStatus->tmrUpdate->interval(), 60000);
  EXPECT_TRUE(frmStatus->ui->swStatus->isChecked());
  EXPECT_FALSE(lamp());
  EXPECT_EQ(frmStatus->MemoLines(), QStringList({""}));
  EXPECT_EQ(frmStatus->ui->swStatus->toolTip(), "Refresh");

  frmZOKI->setState(ProcessScan);
  frmStatus->ui->swStatus->click();  // off
  EXPECT_FALSE(frmStatus->tmrUpdate->isActive());
  EXPECT_EQ(logins(), 0);
  frmStatus->ui->swStatus->click();  // on: the timer and one tick at once
  EXPECT_TRUE(frmStatus->tmrUpdate->isActive());
  EXPECT_EQ(logins(), 1);

  frmZOKI->setState(EnterOff);
  frmStatus->ui->swStatus->click();
  frmStatus->ui->swStatus->click();  // on again, but the gate is shut
  EXPECT_TRUE(frmStatus->tmrUpdate->isActive());
  EXPECT_EQ(logins(), 1);

  // The test button turns the timer on even with the switch off, also after a failed upload.
  frmStatus->ui->swStatus->click();
  EXPECT_FALSE(frmStatus->tmrUpdate->isActive());
  ftp.stop();
  frmStatus->ui->btnTest->click();
  EXPECT_TRUE(frmStatus->tmrUpdate->isActive());
  EXPECT_FALSE(frmStatus->ui->swStatus->isChecked());
  EXPECT_EQ(dialogs.failures.size(), 1);
}

TEST_F(StatusTest, AMissingWaterfallStopsTheUploadBeforeItAndIsReported) {
  startAll();
  startScan();
  frmStatus->tmrUpdateTimer();
  EXPECT_EQ(ftp.stored(), kUploadOrder.mid(0, 2));
  EXPECT_EQ(statusText(), "Upload stopped at waterfall.jpg: is not in the status folder");
  EXPECT_TRUE(lamp());
  EXPECT_TRUE(dialogs.exceptions.isEmpty());
  EXPECT_TRUE(dialogs.messages.isEmpty());

  // The next cycle, with the picture there, goes through and puts the lamp out.
  putWaterfall();
  frmStatus->tmrUpdateTimer();
  EXPECT_EQ(ftp.stored().mid(2), kUploadOrder);
  EXPECT_FALSE(lamp());
}

// What the window writes into its status bar, a server's name and its answer included, shows
// whole in the window.
TEST_F(StatusTest, TheStatusBarShowsItsTextsWhole) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  startAll();
  startScan();
  frmStatus->show();
  const struct {
    const char* step;
    std::function<void()> before;
    const char* starts;
  } cycles[] = {
      {"a missing waterfall picture", [] {}, "Upload stopped at waterfall.jpg"},
      {"a server that is not there",
       [&] {
         putWaterfall();
         ftp.stop();
       },
       "Upload failed at "},
  };
  for (const auto& c : cycles) {
    SCOPED_TRACE(c.step);
    c.before();
    frmStatus->tmrUpdateTimer();
    EXPECT_TRUE(statusText().startsWith(c.starts)) << statusText().toStdString();
    const QStringList cut = zoki::test::TextsThatDoNotFit(frmStatus);
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
  }
  QLocale::setDefault(QLocale::c());
}

TEST_F(StatusTest, AWrongPasswordShowsOneBoxAndTheNextTicksTryAgain) {
  startAll(0, "the-server-wants-this");
  putWaterfall();
  startScan();
  frmStatus->tmrUpdateTimer();
  ASSERT_EQ(dialogs.failures.size(), 1);
  const QString box = dialogs.failures[0];
  EXPECT_EQ(box, QString("The status server 127.0.0.1:%1 refused the login").arg(ftp.port()));
  EXPECT_TRUE(statusText().startsWith("Upload failed at ")) << statusText().toStdString();
  EXPECT_TRUE(statusText().endsWith(": " + box));
  EXPECT_TRUE(lamp());
  frmStatus->tmrUpdateTimer();
  frmStatus->tmrUpdateTimer();
  EXPECT_EQ(ftp.journal().count("login failed"), 3) << "each tick tries again";
  EXPECT_EQ(dialogs.failures.size(), 1) << "one box for the streak";
  EXPECT_TRUE(ftp.stored().isEmpty());
  // The login is in no text the operator sees.
  for (const QString& text : dialogs.failures + progress + frmStatus->MemoLines()) {
    EXPECT_FALSE(text.contains(kPassword));
    EXPECT_FALSE(text.contains(kUser));
  }
}

TEST_F(StatusTest, WithItsFailureBoxStandingTheNextMinutesTryAgain) {
  startAll();
  putWaterfall();
  startScan();
  ftp.stop();
  // A real box would run a nested loop in which the minutes keep coming; the server is back
  // while it stands.
  NestedLoopDialogs boxes;
  boxes.holdMs = 1500;
  bool back = false;
  auto bringBack = [&] {
    if (back) return;
    back = true;
    ftp.start(kUser, kPassword);
    writeStatusSettings(ftp.port(), "/public_html/");
  };
  boxes.whileOpen = bringBack;
  SetDialogs(&boxes);
  frmStatus->tmrUpdate->setInterval(100);
  frmStatus->tmrUpdateTimer();
  ASSERT_TRUE(lamp());
  EXPECT_EQ(boxes.modalBoxes, 0) << "the failure box holds the minutes";
  ASSERT_EQ(boxes.failures.size(), 1);
  EXPECT_TRUE(boxes.failures[0].startsWith("Cannot reach the status server")) << boxes.failures[0].toStdString();

  // The box stands (nobody closes it) and the server comes back: a next minute uploads.
  bringBack();
  QElapsedTimer waited;
  waited.start();
  while (ftp.stored().isEmpty() && waited.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  frmStatus->tmrUpdate->stop();
  SetDialogs(&dialogs);
  EXPECT_EQ(ftp.stored(), kUploadOrder);
  EXPECT_FALSE(lamp());
  EXPECT_EQ(boxes.failures.size(), 1);
}

TEST_F(StatusTest, AFolderFailureStreakEndsWithASuccessfulConnect) {
  startAll();
  putWaterfall();
  startScan();
  writeStatusSettings(ftp.port(), "/no_such_folder/");
  frmStatus->tmrUpdateTimer();
  frmStatus->tmrUpdateTimer();
  ASSERT_EQ(dialogs.failures.size(), 1);
  EXPECT_TRUE(dialogs.failures[0].startsWith(
      QString("The status server 127.0.0.1:%1 refused the folder /no_such_folder/").arg(ftp.port())));
  writeStatusSettings(ftp.port(), "/public_html/");
  frmStatus->tmrUpdateTimer();
  EXPECT_EQ(ftp.stored(), kUploadOrder);
  writeStatusSettings(ftp.port(), "/no_such_folder/");
  frmStatus->tmrUpdateTimer();
  EXPECT_EQ(dialogs.failures.size(), 2) << "a new streak opens a new box";
}

TEST_F(StatusTest, AStatusFolderThatIsMissingIsCreated) {
  startAll();
  startScan();
  folder = analyser.snapshotDir() + "/fresh/";
  writeStatusSettings(ftp.port(), "/public_html/");
  frmStatus->tmrUpdateTimer();
  EXPECT_TRUE(progress.contains("Created the status folder " + folder));
  EXPECT_TRUE(QFile::exists(folder + "status.jpg"));
  EXPECT_TRUE(QFile::exists(folder + "skymap.jpg"));
  // The analyser may write there too (a folder inside one of its snapshot folders).
  EXPECT_TRUE(QFile::exists(folder + "specana.jpg"));
  EXPECT_EQ(statusText(), "Upload stopped at waterfall.jpg: is not in the status folder");
}

TEST_F(StatusTest, FailedPreparationStepsCountAndKeepTheLampLitThroughTheUpload) {
  startAll();
  startScan();
  putWaterfall();
  frmStatus->tmrUpdateTimer();
  ASSERT_EQ(ftp.stored(), kUploadOrder);
  ASSERT_FALSE(lamp());

  // Now the sky map cannot write its snapshot (a folder stands in the file's place), so the
  // conversion fails too and last cycle's skymap.jpg goes up again; the analyser's snapshot fails
  // in its wrapper, which reports it itself and does not count here.
  ASSERT_TRUE(QFile::remove(folder + "skymap.bmp"));
  ASSERT_TRUE(QDir().mkpath(folder + "skymap.bmp"));
  analyser.sim().AddRule({"setSnapShot", sim::TFault::Exception, 1, 0});
  progress.clear();
  frmStatus->tmrUpdateTimer();
  EXPECT_EQ(frmStatus->Fails, 2);
  EXPECT_TRUE(lamp()) << "the upload does not put out what the preparation lit";
  EXPECT_EQ(ftp.stored().mid(4), kUploadOrder);
  EXPECT_TRUE(progress.contains("Failed SkyMap Snapshot"));
  EXPECT_TRUE(progress.contains("Failed on BMP2JPG for SkyMap"));
  EXPECT_FALSE(progress.contains("Failed on SpecAna SnapShot"));
  EXPECT_FALSE(progress.contains("Failed on TBitmap.Create"));
  EXPECT_EQ(frmZOKI->panelText(5), "FailCollectSnapShot");
  // Each failure text stands until the next progress text.
  EXPECT_EQ(progress.indexOf("Failed SkyMap Snapshot") + 1,
            progress.indexOf("Try to convert SkyMap snap to JPG"));
  EXPECT_EQ(progress.indexOf("Failed on BMP2JPG for SkyMap") + 1,
            progress.indexOf("Send Status Complete"));

  // The next good cycle starts dark again.
  QDir(folder + "skymap.bmp").removeRecursively();
  frmStatus->tmrUpdateTimer();
  EXPECT_EQ(frmStatus->Fails, 0);
  EXPECT_FALSE(lamp());
}

TEST_F(StatusTest, EventsKeepFlowingDuringTheUploadAndASecondTickIsSkipped) {
  // A server that reads 16 KiB a second: the waterfall picture takes it about two seconds.
  startAll(16 * 1024);
  startScan();
  {
    QFile f(folder + "waterfall.jpg");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(40 * 1024, 'w'));
  }
  int fired = 0;
  bool busyMeanwhile = false;
  QTimer other;  // another window's timer
  other.setInterval(20);
  QObject::connect(&other, &QTimer::timeout, [&] {
    if (++fired == 1) {
      busyMeanwhile = frmStatus->Busy();
      frmStatus->tmrUpdateTimer();  // the next minute's tick, while the upload runs
    }
  });
  other.start();
  frmStatus->tmrUpdateTimer();
  other.stop();
  EXPECT_TRUE(busyMeanwhile);
  EXPECT_GT(fired, 5);
  EXPECT_EQ(logins(), 1) << "the tick during the upload was skipped, not stacked";
  EXPECT_EQ(ftp.stored(), kUploadOrder);
  EXPECT_FALSE(frmStatus->Busy());
}

TEST_F(StatusTest, AWideBinIsPrintedWithFourExponentDigits) {
  startAll();
  const std::pair<double, const char*> cases[] = {{10000.0, "1E0004"}, {12345.0, "1.235E0004"}};
  for (const auto& [width, text] : cases) {
    analyser.sim().SetBinWidth(width);
    frmStatus->LoadMemo();
    const QStringList lines = frmStatus->MemoLines().filter(QRegularExpression("^   Hz/Bin: "));
    EXPECT_EQ(lines, QStringList{QString("   Hz/Bin: ") + text});
  }
}

namespace {

// A certificate for 127.0.0.1, made for the test: `cert.pem`, and `server.pem` holding the
// certificate with its key for the server.
void MakeTestCertificate(const QTemporaryDir& dir) {
  QProcess openssl;
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                            "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                            dir.filePath("key.pem"), "-out", dir.filePath("cert.pem")});
  ASSERT_TRUE(openssl.waitForFinished(60000));
  ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
  QFile server(dir.filePath("server.pem"));
  ASSERT_TRUE(server.open(QIODevice::WriteOnly));
  server.write(readFile(dir.filePath("cert.pem")) + readFile(dir.filePath("key.pem")));
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

}  // namespace

TEST(StatusUpload, TheLoginGoesOnlyInsideTLSAndOnlyToAServerWhoseCertificateChecksOut) {
  QTemporaryDir certs;
  MakeTestCertificate(certs);
  FtpServer ftp;
  ftp.start(kUser, kPassword, 0, certs.filePath("server.pem"));
  QTemporaryDir local;
  const QString file = local.path() + "/status.jpg";
  WriteBytes(file, QByteArray("the status picture"));
  TStatusSettings settings;
  settings.Folder = local.path() + "/";
  settings.FtpPort = ftp.port();
  std::atomic<bool> abort{false};

  // A certificate nobody vouches for: no login at all, inside TLS or in the clear.
  EXPECT_THROW(UploadStatusFiles(settings, {kUser, kPassword}, {file}, abort), EStatusUpload);
  EXPECT_FALSE(ftp.journal().contains("credentials in the clear")) << ftp.journal().join('|').toStdString();
  EXPECT_FALSE(ftp.journal().contains("login"));
  EXPECT_TRUE(ftp.stored().isEmpty());

  // The test's certificate trusted: the login and the file go inside TLS.
  settings.FtpCAFile = certs.filePath("cert.pem");
  const TUploadResult result = UploadStatusFiles(settings, {kUser, kPassword}, {file}, abort);
  EXPECT_TRUE(result.Complete) << result.Reason.toStdString();
  const QStringList journal = ftp.journal();
  EXPECT_TRUE(journal.contains("credentials over TLS")) << journal.join('|').toStdString();
  EXPECT_FALSE(journal.contains("credentials in the clear"));
  EXPECT_TRUE(journal.contains("data over TLS public_html/status.jpg")) << journal.join('|').toStdString();
  EXPECT_EQ(readFile(ftp.home() + "/public_html/status.jpg"), QByteArray("the status picture"));
}

TEST(StatusUpload, EachUploadReplacesTheRemoteFileByteForByte) {
  FtpServer ftp;
  ftp.start(kUser, kPassword);
  QTemporaryDir local;
  const QString file = local.path() + "/waterfall.jpg";
  TStatusSettings settings;
  settings.Folder = local.path() + "/";
  settings.FtpPort = ftp.port();
  std::atomic<bool> abort{false};
  // Every byte value, line ends of both kinds and lone CR and LF: a text transfer would change
  // them; a second, shorter upload must not be appended nor leave the first one's tail.
  QByteArray first;
  for (int i = 0; i < 4096; ++i) first += char(i % 256);
  first += "line\r\nline\r\n\r\nlone\nlone\r";
  const QByteArray second = "second\r\nupload\r\n";
  for (const QByteArray& bytes : {first, second}) {
    WriteBytes(file, bytes);
    const TUploadResult result = UploadStatusFiles(settings, {kUser, kPassword}, {file}, abort);
    ASSERT_TRUE(result.Complete) << result.Reason.toStdString();
    EXPECT_EQ(readFile(ftp.home() + "/public_html/waterfall.jpg"), bytes);
  }
}

TEST(StatusUpload, AnAbortEndsTheUploadWithinAboutASecond) {
  // What the window does when the application quits in the middle of an upload.
  FtpServer ftp;
  ftp.start(kUser, kPassword, 16 * 1024);
  QTemporaryDir local;
  const QString file = local.path() + "/waterfall.jpg";
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(256 * 1024, 'w'));  // some 30 s at this server's pace
  }
  TStatusSettings settings;
  settings.Folder = local.path() + "/";
  settings.FtpPort = ftp.port();
  std::atomic<bool> abort{false};
  TUploadResult result;
  std::thread upload([&] { result = UploadStatusFiles(settings, {kUser, kPassword}, {file}, abort); });
  while (!ftp.journal().contains("login")) QThread::msleep(10);
  QThread::msleep(200);
  const auto start = std::chrono::steady_clock::now();
  abort = true;
  upload.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_FALSE(result.Complete);
  EXPECT_EQ(result.FailedFile, "waterfall.jpg");
}

TEST(StatusUpload, WithoutALoginNothingIsTried) {
  FtpServer ftp;
  ftp.start(kUser, kPassword);
  TStatusSettings settings;
  settings.FtpPort = ftp.port();
  std::atomic<bool> abort{false};
  try {
    UploadStatusFiles(settings, {QString(), QString()}, {}, abort);
    ADD_FAILURE() << "no exception";
  } catch (const EStatusUpload& e) {
    EXPECT_TRUE(QString(e.what()).startsWith("No FTP login for the status server")) << e.what();
  }
  EXPECT_TRUE(ftp.journal().isEmpty()) << "no anonymous login";
}

TEST(StatusPictures, APictureThatCannotBeWrittenWholeLeavesTheLastOneAndFails) {
  // The disk fills up while the sky map's picture is converted: last cycle's picture must stay as
  // it was (it goes up again), never a cut one in its place.
  QTemporaryDir dir;
  const QString bmp = dir.filePath("skymap.bmp");
  const QString jpg = dir.filePath("skymap.jpg");
  QImage img(64, 64, QImage::Format_RGB32);
  auto* rng = QRandomGenerator::global();
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, rng->generate() | 0xFF000000u);
  ASSERT_TRUE(img.save(bmp, "BMP"));
  const QByteArray last("last cycle's picture");
  {
    QFile f(jpg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(last);
  }
  {
    FileSizeLimit limit(1024);
    EXPECT_ANY_THROW(TfrmStatus::Bmp2Jpg(bmp, jpg));
  }
  const QByteArray now = readFile(jpg);
  EXPECT_TRUE(now == last) << "a picture of " << now.size() << " bytes took its place";
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"skymap.bmp", "skymap.jpg"}))
      << "nothing left beside the picture";
}

class StatusSettingsTest : public StationTest {};

TEST_F(StatusSettingsTest, DefaultsAndSettings) {
  TStatusSettings s = ReadStatusSettings();
  EXPECT_EQ(s.Folder, DataDir() + "/www/");
  EXPECT_EQ(s.FtpHost, "127.0.0.1");
  EXPECT_EQ(s.FtpPort, 21);
  EXPECT_EQ(s.FtpFolder, "/public_html/");
  EXPECT_EQ(s.FtpCAFile, "");
  writeSettings("[Status]\nfolder=/srv/www\nFTPHost=ftp.example.org\nftpport=2121\nFTPFolder=htdocs\n"
                "FTPCAFile=/etc/ssl/host-ca.pem\n");
  s = ReadStatusSettings();
  EXPECT_EQ(s.Folder, "/srv/www/");
  EXPECT_EQ(s.FtpHost, "ftp.example.org");
  EXPECT_EQ(s.FtpPort, 2121);
  EXPECT_EQ(s.FtpFolder, "htdocs");
  EXPECT_EQ(s.FtpCAFile, "/etc/ssl/host-ca.pem");
  writeSettings("[Status]\nFTPPort=lots\n");
  EXPECT_EQ(ReadStatusSettings().FtpPort, 21);
}
