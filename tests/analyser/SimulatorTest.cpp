// The analyser simulator as the peer the tests and the local station rely on: frames, hits and
// the files it writes, snapshots only where allowed, its fault script, and the program itself.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>

#include "analyser/NewLibrary_Intf.h"
#include "tests/support/SimHost.h"

using namespace zoki;
using namespace zoki::test;
using sim::TFault;

namespace {

class SimulatorTest : public ::testing::Test {
 protected:
  void connect(const std::string& url) {
    TAnalyserSettings s;
    s.URL = QString::fromStdString(url);
    channel = std::make_unique<THTTPChannel>(s);
  }
  std::unique_ptr<INewService> proxy() { return CoNewService::Create(message, *channel); }

  SimHost host;
  TBinMessage message;
  std::unique_ptr<THTTPChannel> channel;
};

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(SimulatorTest, AFrameRunsForItsTimeAndEveryNthHolds_aHit) {
  host.start(0, [](sim::TSimOptions& o) {
    o.frameMs = 0;
    o.hitEvery = 2;
  });
  connect(host.url());
  auto p = proxy();
  p->setReferenceFrequency(1420000000);
  for (int frame = 1; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    p->setScan(true);
    EXPECT_FALSE(p->getScan());  // a frame of 0 ms is over at the first look
    const bool hit = frame % 2 == 0;
    EXPECT_EQ(p->getHit(), hit);
    if (hit) {
      const std::int32_t bin = p->getBin();
      EXPECT_GT(bin, 0);
      EXPECT_LT(bin, 4096);
      EXPECT_NEAR(p->getAudioFreq(), bin * p->getBinWidth(), 1.0);
      EXPECT_EQ(p->getFrequencyET(), 1420000000 + p->getAudioFreq());
      EXPECT_GT(p->getAmplitude(), static_cast<double>(p->getAmbiant()));
    } else {
      EXPECT_EQ(p->getBin(), 0);
      EXPECT_EQ(p->getFrequencyET(), 0);
    }
  }
  EXPECT_EQ(host.sim().FramesFinished(), 4);
}

TEST_F(SimulatorTest, FrameFilesAreRealWavAndJpegFilesThatDelFilesRemoves) {
  host.start();
  connect(host.url());
  auto p = proxy();
  EXPECT_EQ(p->getWAVFileName(), "");
  p->setScan(true);
  EXPECT_TRUE(p->getScan());
  ASSERT_TRUE(host.sim().FinishFrame());
  const QString wav = p->getWAVFileName();
  const QString jpg = p->getJPGFileName();
  EXPECT_TRUE(wav.startsWith(host.folder() + "/"));
  const QByteArray w = readFile(wav);
  ASSERT_GT(w.size(), 44);
  EXPECT_EQ(w.left(4), "RIFF");
  EXPECT_EQ(w.mid(8, 8), "WAVEfmt ");
  EXPECT_EQ(qFromLittleEndian<quint32>(w.constData() + 4), static_cast<quint32>(w.size() - 8));
  QImage img;
  ASSERT_TRUE(img.load(jpg, "JPG"));
  EXPECT_EQ(img.width(), 128);
  EXPECT_TRUE(p->setDelFiles());
  EXPECT_FALSE(QFile::exists(wav));
  EXPECT_FALSE(QFile::exists(jpg));
  EXPECT_EQ(p->getWAVFileName(), "");
}

TEST_F(SimulatorTest, ResetStopsTheFrameAndClearsTheHit) {
  host.start();
  connect(host.url());
  auto p = proxy();
  p->setScan(true);
  host.sim().FinishFrame();
  ASSERT_TRUE(p->getHit());
  p->setScan(true);
  p->setReset(true);
  EXPECT_FALSE(p->getScan());
  EXPECT_FALSE(p->getHit());
  EXPECT_EQ(p->getBin(), 0);
  EXPECT_EQ(host.sim().Resets(), 1);
}

TEST_F(SimulatorTest, RunTerminateAndWaterfallFlags) {
  host.start();
  connect(host.url());
  auto p = proxy();
  EXPECT_TRUE(p->getRun());
  p->setTerminate(true);
  EXPECT_FALSE(p->getRun());
  p->setRun(true);
  EXPECT_TRUE(p->getRun());
  EXPECT_FALSE(p->getWaterRun());
  p->setWaterRun(true);
  EXPECT_TRUE(p->getWaterRun());
}

TEST_F(SimulatorTest, SnapShotIsWrittenOnlyIntoItsFolders) {
  host.start();
  connect(host.url());
  const QString good = host.snapshotDir() + "/specana.jpg";
  proxy()->setSnapShot(good);
  QImage img;
  EXPECT_TRUE(img.load(good, "JPG"));
  EXPECT_EQ(proxy()->getSnapShot(), good);

  QTemporaryDir outside;
  const QStringList refused = {
      outside.path() + "/specana.jpg",                 // not one of its folders
      host.snapshotDir() + "/../outside.jpg",           // climbs out
      host.snapshotDir() + "/specana.txt",              // not a picture
      "specana.jpg",                                    // relative
      host.snapshotDir() + "/missing/specana.jpg",      // no such folder
  };
  for (const QString& path : refused) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_THROW(proxy()->setSnapShot(path), EServerException);
    EXPECT_FALSE(QFile::exists(path));
  }
  EXPECT_EQ(proxy()->getSnapShot(), good);
}

TEST_F(SimulatorTest, ScriptedRefusalCountsDown) {
  host.start(0, [](sim::TSimOptions& o) { o.rules = sim::ParseScript("setWavZML=refuse:2"); });
  connect(host.url());
  EXPECT_FALSE(proxy()->setWavZML("a"));
  EXPECT_FALSE(proxy()->setWavZML("b"));
  EXPECT_TRUE(proxy()->setWavZML("c"));
  EXPECT_EQ(host.sim().LastZML(), "c");
  EXPECT_EQ(host.sim().ZMLCount(), 1);
}

TEST(SimulatorScript, ParsesRulesAndRejectsNonsense) {
  const auto rules = sim::ParseScript("setWavZML=refuse:3,*=delay@250,getHit=exception");
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].operation, "setWavZML");
  EXPECT_EQ(rules[0].fault, TFault::Refuse);
  EXPECT_EQ(rules[0].count, 3);
  EXPECT_EQ(rules[1].operation, "*");
  EXPECT_EQ(rules[1].fault, TFault::Delay);
  EXPECT_EQ(rules[1].delayMs, 250);
  EXPECT_EQ(rules[1].count, -1);
  EXPECT_EQ(rules[2].fault, TFault::Exception);
  for (const char* bad : {"getHit", "=refuse", "getHit=explode", "getHit=refuse:x"}) {
    SCOPED_TRACE(bad);
    EXPECT_ANY_THROW(sim::ParseScript(bad));
  }
}

TEST_F(SimulatorTest, TheProgramServesOnTheGivenPortUntilTerminated) {
  QTemporaryDir dir;
  QProcess proc;
  proc.setProgram(ZOKI_ANALYSER_SIM);
  proc.setArguments({"--port", "0", "--dir", dir.path() + "/files", "--frame-ms", "0",
                     "--hit-every", "1", "--script", "getBin=exception:1"});
  proc.start();
  ASSERT_TRUE(proc.waitForStarted());
  QByteArray out;
  while (!out.contains('\n') && proc.waitForReadyRead(10000)) out += proc.readAllStandardOutput();
  const auto match = QRegularExpression("listening on (http://127\\.0\\.0\\.1:\\d+/bin)").match(QString(out));
  ASSERT_TRUE(match.hasMatch()) << out.toStdString();
  connect(match.captured(1).toStdString());
  auto p = proxy();
  p->setScan(true);
  EXPECT_TRUE(p->getHit());
  EXPECT_THROW(p->getBin(), EServerException);
  EXPECT_GT(p->getBin(), 0);
  EXPECT_TRUE(QFile::exists(p->getJPGFileName()));
  proc.terminate();
  ASSERT_TRUE(proc.waitForFinished(10000));
  EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(proc.exitCode(), 0);
  EXPECT_THROW(p->getRun(), ETransportError);
}

TEST(SimulatorProgram, RejectsUnknownOptions) {
  QProcess proc;
  proc.start(ZOKI_ANALYSER_SIM, {"--frobnicate"});
  ASSERT_TRUE(proc.waitForFinished(10000));
  EXPECT_EQ(proc.exitCode(), 2);
}
