// The main window's analyser wrappers with the real windows against the simulator: every
// wrapper's failure text, fallback state and fallback value with the analyser down and with the
// analyser raising, getET, FRun, the reference-frequency display and the test buttons.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QVariant>
#include <chrono>
#include <functional>
#include <optional>

#include "analyser/NewLibrary_Intf.h"
#include "control/uZOKI.h"
#include "platform/Controls.h"
#include "tests/support/SimHost.h"
#include "tests/support/Fixtures.h"

using namespace zoki;
using namespace zoki::test;
using sim::TFault;

namespace {

class WrappersTest : public WindowsTest {
 protected:
  // Windows are not made in SetUp, so each test first writes settings that point at its analyser
  // and only then creates the windows through openWindows.
  WrappersTest() { createInSetUp = false; }

  // Points the main window at `url` and creates the windows.
  void openWindows(const std::string& url, const QString& extra = QString()) {
    // Writes an INI text with an [Analyser] section whose URL line comes first and `extra` lines
    // follow, e.g. "SendTimeout=500\nReceiveTimeout=500\n" for the hostile-answer test.
    writeSettings(QString("[Analyser]\nURL=%1\n%2").arg(QString::fromStdString(url), extra));
    createWindows();
  }
  void openWithSimulator() {
    // The simulator is started before the windows exist, so host.url() already names its listening
    // address when the settings are written.
    host.start();
    openWindows(host.url());
  }
  void openWithNothingListening() {
    // The free port is kept in `port` so a later host.start(port) can bring the analyser up at the
    // very URL the windows were given.
    port = FreePort();
    openWindows(URLForPort(port));
  }
  // A state and alert no wrapper sets, so a change (or none) shows.
  void mark() {
    // ProcessHit is also what expectFailure expects when a case has no fallback state, so a
    // wrapper that leaves the state alone passes only if it really did not touch it.
    frmZOKI->setState(ProcessHit);
    frmZOKI->setAlert("before");
  }

  // A control of the main window, by its name on the form.
  template <class T>
  T* control(const char* name) {
    // A missing control records a non-fatal failure naming it; the pointer is returned either way.
    T* c = frmZOKI->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
  }

  // The analyser simulator with its HTTP server; its call log, fault rules and frame control are
  // what the tests inspect.
  SimHost host;
  std::uint16_t port = 0;
};

// Where the setSnapShot case asks for its picture (a folder the simulator may write into).
QString snapshotTarget = QDir::tempPath() + "/zoki-never-written.jpg";

// One row per wrapper: `operation` is the name the simulator logs, which differs from `wrapper`
// where the wrapper calls a differently spelled operation (getIntegration asks getIntegeration,
// setFrequencyReference asks setReferenceFrequency).
struct WrapperCase {
  const char* wrapper;
  const char* operation;
  // Runs the wrapper on the window and wraps its result in a QVariant of the wrapper's own return
  // type, or an invalid QVariant for void wrappers.
  std::function<QVariant(TfrmZOKI&)> call;
  // Compared exactly against panel 5, trailing spaces included, e.g. "Fail getAmbiant ".
  const char* failure;
  // nullopt means the wrapper must leave the state as mark() set it.
  std::optional<TState> fallbackState;
  QVariant fallback;  // invalid for wrappers without a value
};

const std::vector<WrapperCase>& wrapperCases() {
  // Built once on first use; the first test asserts 26 entries so every wrapper on the main window
  // stays covered.
  static const std::vector<WrapperCase> cases = {
      {"setDelFiles", "setDelFiles", [](TfrmZOKI& w) { return QVariant(w.setDelFiles()); },
       "Fail DelFiles. SpecAna off line?", EnterOff, QVariant(false)},
      {"getJPGFileName", "getJPGFileName", [](TfrmZOKI& w) { return QVariant(w.getJPGFileName()); },
       "Fail getJPGFile", EnterSetup, QVariant(QString())},
      {"getWAVFileName", "getWAVFileName", [](TfrmZOKI& w) { return QVariant(w.getWAVFileName()); },
       "Fail getWAVFile", EnterSetup, QVariant(QString())},
      {"getLinesPerFrame", "getLinesPerFrame", [](TfrmZOKI& w) { return QVariant(w.getLinesPerFrame()); },
       "Fail getLinesPerFrame", EnterSetup, QVariant(std::int32_t{0})},
      {"getIntegration", "getIntegeration", [](TfrmZOKI& w) { return QVariant(w.getIntegration()); },
       "Fail getIntegeration", EnterSetup, QVariant(std::int32_t{0})},
      {"getAmbiant", "getAmbiant", [](TfrmZOKI& w) { return QVariant::fromValue(w.getAmbiant()); },
       "Fail getAmbiant ", EnterSetup, QVariant::fromValue(std::int64_t{0})},
      {"getAmplitude", "getAmplitude", [](TfrmZOKI& w) { return QVariant(w.getAmplitude()); },
       "Fail getAmplitude ", EnterSetup, QVariant(0.0f)},
      {"getAudioFreq", "getAudioFreq", [](TfrmZOKI& w) { return QVariant(w.getAudioFreq()); },
       "Fail getAudioFreq", EnterSetup, QVariant(std::int32_t{0})},
      {"getBin", "getBin", [](TfrmZOKI& w) { return QVariant(w.getBin()); },
       "Fail getBin. SpecAna off line?", EnterSetup, QVariant(std::int32_t{0})},
      {"getRun", "getRun", [](TfrmZOKI& w) { return QVariant(w.getRun()); },
       "Fail getRun. ", EnterSetup, QVariant(false)},
      {"setRun", "setRun", [](TfrmZOKI& w) { w.setRun(true); return QVariant(); },
       "Fail setRun. SpecAna off line?", EnterOff, QVariant()},
      {"getWaterRun", "getWaterRun", [](TfrmZOKI& w) { return QVariant(w.getWaterRun()); },
       "Fail getWaterRunning. ", EnterSetup, QVariant(false)},
      {"setWaterRun", "setWaterRun", [](TfrmZOKI& w) { w.setWaterRun(true); return QVariant(); },
       "Fail setWaterRunning.  ", EnterSetup, QVariant()},
      {"setFrequencyReference", "setReferenceFrequency",
       [](TfrmZOKI& w) { w.setFrequencyReference(1420405751); return QVariant(); },
       "Fail setReferenceFrequency. ", EnterSetup, QVariant()},
      {"getScan", "getScan", [](TfrmZOKI& w) { return QVariant(w.getScan()); },
       "Fail getDetectRange", EnterSetup, QVariant(false)},
      {"setScan", "setScan", [](TfrmZOKI& w) { w.setScan(true); return QVariant(); },
       "Fail setDetecting", EnterSetup, QVariant()},
      {"setReset", "setReset", [](TfrmZOKI& w) { w.setReset(true); return QVariant(); },
       "Fail setReset", EnterSetup, QVariant()},
      {"setWavZML", "setWavZML", [](TfrmZOKI& w) { return QVariant(w.setWavZML("<ZOKI_Station/>")); },
       "Fail setZML", std::nullopt, QVariant(false)},
      {"getVerticalRange", "getVerticalRange", [](TfrmZOKI& w) { return QVariant(w.getVerticalRange()); },
       "Fail getVerticalRange", EnterSetup, QVariant(0.0f)},
      {"getThreshold", "getThreshold", [](TfrmZOKI& w) { return QVariant(w.getThreshold()); },
       "Fail getThreshold", EnterSetup, QVariant(std::int32_t{0})},
      {"getFFTSize", "getFFTSize", [](TfrmZOKI& w) { return QVariant(w.getFFTSize()); },
       "Fail getFFTSize", EnterSetup, QVariant(std::int32_t{0})},
      {"getFrequencyET", "getFrequencyET", [](TfrmZOKI& w) { return QVariant::fromValue(w.getFrequencyET()); },
       "Fail getFrequencyET  ", EnterSetup, QVariant::fromValue(std::int64_t{0})},
      {"getSegmentSize", "getSegmentSize", [](TfrmZOKI& w) { return QVariant(w.getSegmentSize()); },
       "Fail getSegmentSize", EnterSetup, QVariant(std::int32_t{0})},
      {"getBinWidth", "getBinWidth", [](TfrmZOKI& w) { return QVariant(w.getBinWidth()); },
       "Fail: getHzPerBin", EnterSetup, QVariant(0.01f)},
      {"getHit", "getHit", [](TfrmZOKI& w) { return QVariant(w.getHit()); },
       "Fail getHit. SpecAna off line?", EnterSetup, QVariant(false)},
      {"setSnapShot", "setSnapShot",
       [](TfrmZOKI& w) { w.setSnapShot(snapshotTarget); return QVariant(); },
       "FailCollectSnapShot", EnterSetup, QVariant()},
  };
  return cases;
}

// Checks the alert text, the state and the returned value; for cases with a value it also pins the
// exact type, so a float fallback of 0.0f cannot be met by a double or an int64 fallback by an
// int.
void expectFailure(const WrapperCase& c, const QVariant& got) {
  EXPECT_EQ(frmZOKI->panelText(5), QString(c.failure));
  EXPECT_EQ(frmZOKI->getState(), c.fallbackState.value_or(ProcessHit));
  EXPECT_EQ(got, c.fallback);
  // For void wrappers both `got` and `fallback` are invalid QVariants, so the equality above
  // already covers them and there is no type to compare.
  if (c.fallback.isValid()) {
    EXPECT_EQ(got.metaType(), c.fallback.metaType());
  }
}

}  // namespace

TEST_F(WrappersTest, EveryWrapperFallsBackWithTheAnalyserDown) {
  // Nothing listens on the chosen port, so every call fails at connecting rather than through any
  // answer.
  openWithNothingListening();
  ASSERT_EQ(wrapperCases().size(), 26u);
  for (const WrapperCase& c : wrapperCases()) {
    SCOPED_TRACE(c.wrapper);
    mark();
    expectFailure(c, c.call(*frmZOKI));
  }
}

TEST_F(WrappersTest, EveryWrapperFallsBackWhenTheAnalyserRaises) {
  openWithSimulator();
  // The global is read by the setSnapShot lambda at call time, so pointing it into the simulator's
  // snapshot folder here changes where that case asks for its picture.
  snapshotTarget = host.snapshotDir() + "/specana.jpg";
  for (const WrapperCase& c : wrapperCases()) {
    SCOPED_TRACE(c.wrapper);
    // The count of 1 lets only the first matching call raise, which is why the second call below
    // goes through.
    host.sim().AddRule({c.operation, TFault::Exception, 1, 0});
    mark();
    expectFailure(c, c.call(*frmZOKI));
    // The next call of the same wrapper goes through and touches neither alert nor state.
    mark();
    // Clearing the log first means Calls() afterwards holds exactly what the second call sent: one
    // request and no retry.
    host.sim().ClearCalls();
    c.call(*frmZOKI);
    EXPECT_EQ(host.sim().Calls(), std::vector<std::string>{c.operation});
    EXPECT_EQ(frmZOKI->panelText(5), "before");
    EXPECT_EQ(frmZOKI->getState(), ProcessHit);
  }
}

TEST_F(WrappersTest, WrappersReturnTheAnalysersAnswers) {
  openWithSimulator();
  TBinMessage message;
  TAnalyserSettings settings;
  settings.URL = QString::fromStdString(host.url());
  // A client built straight on the same URL gives the reference answers the wrappers must match.
  THTTPChannel channel(settings);
  auto direct = CoNewService::Create(message, channel);
  // Sets the reference and starts detection, then FinishFrame completes a frame so hit, bin and
  // file names exist before the wrappers ask.
  direct->setReferenceFrequency(1420000000);
  direct->setScan(true);
  ASSERT_TRUE(host.sim().FinishFrame());

  mark();
  EXPECT_TRUE(frmZOKI->getHit());
  EXPECT_EQ(frmZOKI->getBin(), direct->getBin());
  EXPECT_GT(frmZOKI->getBin(), 0);
  EXPECT_EQ(frmZOKI->getAudioFreq(), direct->getAudioFreq());
  EXPECT_EQ(frmZOKI->getFrequencyET(), direct->getFrequencyET());
  // The wrapper hands back a float, so the direct double answer is narrowed before comparing.
  EXPECT_EQ(frmZOKI->getAmplitude(), static_cast<float>(direct->getAmplitude()));
  EXPECT_EQ(frmZOKI->getAmbiant(), direct->getAmbiant());
  // Bin width is the sample rate over the FFT size, 11025 / 8192 ≈ 1.3458 Hz, narrowed to float as
  // the wrapper returns it.
  EXPECT_EQ(frmZOKI->getBinWidth(), static_cast<float>(11025.0 / 8192.0));
  EXPECT_EQ(frmZOKI->getVerticalRange(), 60.0f);
  EXPECT_EQ(frmZOKI->getFFTSize(), 8192);
  EXPECT_EQ(frmZOKI->getThreshold(), direct->getThreshold());
  EXPECT_EQ(frmZOKI->getSegmentSize(), direct->getSegmentSize());
  EXPECT_EQ(frmZOKI->getIntegration(), direct->getIntegeration());
  EXPECT_EQ(frmZOKI->getLinesPerFrame(), direct->getLinesPerFrame());
  EXPECT_EQ(frmZOKI->getWAVFileName(), direct->getWAVFileName());
  EXPECT_EQ(frmZOKI->getJPGFileName(), direct->getJPGFileName());
  EXPECT_TRUE(QFile::exists(frmZOKI->getWAVFileName()));
  EXPECT_EQ(frmZOKI->panelText(5), "before");
  EXPECT_EQ(frmZOKI->getState(), ProcessHit);

  // A single high byte must reach the simulator unchanged, so the text travels as bytes and not
  // through a re-encoding.
  EXPECT_TRUE(frmZOKI->setWavZML("Caf\xE9"));
  EXPECT_EQ(host.sim().LastZML(), "Caf\xE9");
  frmZOKI->setSnapShot(host.snapshotDir() + "/specana.jpg");
  EXPECT_TRUE(QFile::exists(host.snapshotDir() + "/specana.jpg"));
  // The frame held a hit: the analyser keeps its files, and the names are no longer the frame's.
  EXPECT_TRUE(frmZOKI->setDelFiles());
  EXPECT_EQ(frmZOKI->getWAVFileName(), "");
}

TEST_F(WrappersTest, HostileAnswersEndInTheFailureTextAndFallbackState) {
  host.start();
  // Half-second time-outs keep the Delay fault from holding each iteration for long.
  openWindows(host.url(), "SendTimeout=500\nReceiveTimeout=500\n");
  const std::vector<TFault> faults = {
      TFault::Exception, TFault::Http500,    TFault::Garbage,   TFault::Truncated,
      TFault::Oversized, TFault::Bomb,       TFault::Trailing,  TFault::WrongOperation,
      TFault::WrongResult, TFault::WrongType, TFault::WrongKind, TFault::CloseMidReply,
      TFault::Huge,      TFault::Delay};
  for (TFault f : faults) {
    SCOPED_TRACE(sim::FaultName(f));
    host.sim().AddRule({"getHit", f, 1, 20000});
    mark();
    // Each fault is set on getHit alone, so the wrapper must fail with its own text and state
    // whatever the broken answer looks like.
    EXPECT_FALSE(frmZOKI->getHit());
    EXPECT_EQ(frmZOKI->panelText(5), "Fail getHit. SpecAna off line?");
    EXPECT_EQ(frmZOKI->getState(), EnterSetup);
    mark();
    // A different operation right after the fault must succeed with the alert untouched, so a
    // broken exchange leaves the channel usable.
    EXPECT_TRUE(frmZOKI->getRun());
    EXPECT_EQ(frmZOKI->panelText(5), "before");
  }
}

TEST_F(WrappersTest, ATricklingAnalyserEndsWithinTheLowSpeedBound) {
  // One byte a second: each byte comes well within any time-out, so only a low-speed limit ends
  // the exchange before the whole-exchange bound (30 s here, 20 minutes by default).
  host.start();
  // Fifteen-second time-outs sit far above the eight-second bound checked below, so only the
  // one-second low-speed limit can end the call in time.
  openWindows(host.url(), "SendTimeout=15000\nReceiveTimeout=15000\nLowSpeedTime=1\n");
  host.sim().AddRule({"getRun", TFault::Trickle, 1, 1000});
  mark();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(frmZOKI->getRun());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(8));
  EXPECT_EQ(frmZOKI->panelText(5), "Fail getRun. ");
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  mark();
  EXPECT_TRUE(frmZOKI->getRun());
  EXPECT_EQ(frmZOKI->panelText(5), "before");
}

TEST_F(WrappersTest, TheNextCallSucceedsOnceTheAnalyserIsUp) {
  openWithNothingListening();
  mark();
  EXPECT_FALSE(frmZOKI->getRun());
  EXPECT_EQ(frmZOKI->panelText(5), "Fail getRun. ");
  // Same port, same URL: the already open windows reach the analyser without being recreated.
  host.start(port);
  mark();
  EXPECT_TRUE(frmZOKI->getRun());
  EXPECT_EQ(frmZOKI->panelText(5), "before");
}

TEST_F(WrappersTest, GetETWithTheAnalyserDownHoldsEveryFallback) {
  openWithNothingListening();
  mark();
  // Every step fails; the alert ends on "Fail getJPGFile" because getJPGFileName is the last of
  // the steps and each failure overwrites the text.
  const TET et = frmZOKI->getET();
  EXPECT_FALSE(et.Hit);
  EXPECT_EQ(et.Bin, 0);
  EXPECT_EQ(et.AudioFreq, 0);
  EXPECT_EQ(et.FrequencyET, 0);
  EXPECT_EQ(et.Amplitude, 0.0f);
  EXPECT_EQ(et.Ambiant, 0);
  // FFTSize and Threshold are floats in TET, hence float zeros, while HzPerBin falls back to 0.01
  // like getBinWidth.
  EXPECT_EQ(et.FFTSize, 0.0f);
  EXPECT_EQ(et.HzPerBin, 0.01f);
  EXPECT_EQ(et.Threshold, 0.0f);
  EXPECT_EQ(et.SegmentSize, 0);
  EXPECT_EQ(et.Integration, 0);
  EXPECT_EQ(et.LinesPerFrame, 0);
  EXPECT_TRUE(et.WAVFileName.isEmpty());
  EXPECT_TRUE(et.JPGFileName.isEmpty());
  EXPECT_EQ(frmZOKI->panelText(5), "Fail getJPGFile");
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
}

TEST_F(WrappersTest, GetETAsksFourteenThingsInOrderOnOneConnection) {
  openWithSimulator();
  frmZOKI->setScan(true);
  ASSERT_TRUE(host.sim().FinishFrame());
  host.sim().ClearCalls();
  // The server's connection count taken before getET must be unchanged after it, so all fourteen
  // requests reuse the open connection.
  const int connections = host.server().Connections();
  const TET et = frmZOKI->getET();
  const std::vector<std::string> order = {
      "getHit", "getBin", "getAudioFreq", "getFrequencyET", "getAmplitude", "getAmbiant",
      "getFFTSize", "getBinWidth", "getThreshold", "getSegmentSize", "getIntegeration",
      "getLinesPerFrame", "getWAVFileName", "getJPGFileName"};
  EXPECT_EQ(host.sim().Calls(), order);
  EXPECT_EQ(host.server().Connections(), connections);
  EXPECT_TRUE(et.Hit);
  EXPECT_GT(et.Bin, 0);
  EXPECT_EQ(et.FFTSize, 8192.0f);
  EXPECT_EQ(et.HzPerBin, static_cast<float>(11025.0 / 8192.0));
  EXPECT_EQ(et.Threshold, static_cast<float>(frmZOKI->getThreshold()));
  // The ET frequency equals the reference of 1420000000 plus the audio frequency of the hit's bin.
  EXPECT_EQ(et.FrequencyET, 1420000000 + et.AudioFreq);
  EXPECT_TRUE(et.WAVFileName.endsWith(".wav"));
  EXPECT_TRUE(et.JPGFileName.endsWith(".jpg"));
}

TEST_F(WrappersTest, GetETStepsStandAlone) {
  openWithSimulator();
  frmZOKI->setScan(true);
  ASSERT_TRUE(host.sim().FinishFrame());
  // Two steps fail in different ways; the others must still fill their fields, so one failing step
  // does not abandon the rest.
  host.sim().AddRule({"getAmplitude", TFault::Http500, 1, 0});
  host.sim().AddRule({"getBinWidth", TFault::Garbage, 1, 0});
  mark();
  const TET et = frmZOKI->getET();
  EXPECT_EQ(et.Amplitude, 0.0f);
  EXPECT_EQ(et.HzPerBin, 0.01f);
  EXPECT_TRUE(et.Hit);
  EXPECT_GT(et.Ambiant, 0);
  EXPECT_FALSE(et.JPGFileName.isEmpty());
  // The last failing step's text stays.
  EXPECT_EQ(frmZOKI->panelText(5), "Fail: getHzPerBin");
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
}

TEST_F(WrappersTest, GetRunKeepsItsAnswerInFRun) {
  openWithSimulator();
  EXPECT_TRUE(frmZOKI->getRun());
  // FRun follows the last getRun answer: true, then false when the simulator stops, and false
  // again when the call raises.
  EXPECT_TRUE(frmZOKI->FRun);
  host.sim().SetRunning(false);
  EXPECT_FALSE(frmZOKI->getRun());
  EXPECT_FALSE(frmZOKI->FRun);
  host.sim().SetRunning(true);
  EXPECT_TRUE(frmZOKI->getRun());
  host.sim().AddRule({"getRun", TFault::Exception, 1, 0});
  EXPECT_FALSE(frmZOKI->getRun());
  EXPECT_FALSE(frmZOKI->FRun);
}

TEST_F(WrappersTest, ReferenceFrequencyIsShownWholeEvenWhenTheCallFails) {
  openWithNothingListening();
  // 2,400,000,000 is above the largest 32-bit signed value, so the display must hold it without
  // wrapping even though the analyser call fails.
  frmZOKI->setFrequencyReference(2400000000LL);
  EXPECT_EQ(frmZOKI->panelText(5), "Fail setReferenceFrequency. ");
  EXPECT_EQ(control<TNumEdit>("neReceiverFrequency")->value(), 2400000000.0);
  EXPECT_EQ(control<TNumEdit>("neReceiverFrequency")->text(), "02,400,000,000");  // the mask shows eleven digits at least
}

TEST_F(WrappersTest, ReferenceFrequencyReachesTheAnalyserAndTheDisplay) {
  openWithSimulator();
  frmZOKI->setFrequencyReference(1420405751);
  EXPECT_EQ(host.sim().ReferenceFrequency(), 1420405751);
  EXPECT_EQ(control<TNumEdit>("neReceiverFrequency")->text(), "01,420,405,751");
}

TEST_F(WrappersTest, TestButtonsCallTheirWrappers) {
  openWithSimulator();
  frmZOKI->setScan(true);
  ASSERT_TRUE(host.sim().FinishFrame());
  host.sim().ClearCalls();

  // The tag button asks both file names and then sends one ZML text; ZMLCount confirms exactly one
  // reached the simulator.
  control<QPushButton>("btnTagFile")->click();
  // The file manager's document is still the placeholder: an empty text is handed over.
  EXPECT_EQ(host.sim().Calls(),
            (std::vector<std::string>{"getWAVFileName", "getJPGFileName", "setWavZML"}));
  EXPECT_EQ(host.sim().ZMLCount(), 1);

  frmZOKI->setScan(true);
  EXPECT_TRUE(host.sim().Detecting());
  // btnF turns detection off, as Detecting() shows after being true just before.
  control<QPushButton>("btnF")->click();
  EXPECT_FALSE(host.sim().Detecting());

  // One click gives exactly one reset in the simulator's count.
  control<QPushButton>("btnReset")->click();
  EXPECT_EQ(host.sim().Resets(), 1);

  // A frame without a hit: its files are the analyser's to delete.
  host.sim().SetHitEvery(0);
  frmZOKI->setScan(true);
  ASSERT_TRUE(host.sim().FinishFrame());
  const QString jpg = frmZOKI->getJPGFileName();
  ASSERT_TRUE(QFile::exists(jpg));
  // The JPG made by the hitless frame exists before the click and is gone after it.
  control<QPushButton>("btnDelFiles")->click();
  EXPECT_FALSE(QFile::exists(jpg));
}

TEST_F(WrappersTest, DelFilesButtonWithTheAnalyserDownFallsBackToOff) {
  openWithNothingListening();
  mark();
  // The button goes through the setDelFiles wrapper, so it takes that case's text and its EnterOff
  // fallback rather than EnterSetup.
  control<QPushButton>("btnDelFiles")->click();
  EXPECT_EQ(frmZOKI->panelText(5), "Fail DelFiles. SpecAna off line?");
  EXPECT_EQ(frmZOKI->getState(), EnterOff);
}

TEST_F(WrappersTest, ReceiverFrequencyMakesNoAnalyserCall) {
  openWithSimulator();
  // Setting and reading the receiver frequency stays in the window; the empty call log shows
  // neither reaches the analyser.
  frmZOKI->setFrequencyReceiver(1420000000);
  frmZOKI->getFrequencyReceiver();
  EXPECT_TRUE(host.sim().Calls().empty());
}

TEST_F(WrappersTest, CaptionNamesTheAnalyserChannel) {
  openWithSimulator();
  // The caption ends with the channel's URL, here the simulator's address.
  EXPECT_TRUE(frmZOKI->windowTitle().endsWith(" SpecAna at: " + QString::fromStdString(host.url())));
}

TEST_F(WrappersTest, TheRunsAnalyserAddressTakesThePlaceOfTheSetting) {
  // scripts/run moves the simulator to another port and tells the station so for that run only.
  host.start();
  // The variable is set only while the windows are created and removed right after, so the address
  // is taken at creation and kept.
  qputenv("ZOKI_ANALYSER_URL", QByteArray::fromStdString(host.url()));
  // The settings name an unused port; getRun succeeding below shows the variable's address won.
  openWindows(URLForPort(FreePort()));
  qunsetenv("ZOKI_ANALYSER_URL");
  EXPECT_TRUE(frmZOKI->windowTitle().endsWith(" SpecAna at: " + QString::fromStdString(host.url())));
  mark();
  EXPECT_TRUE(frmZOKI->getRun());
  EXPECT_EQ(frmZOKI->panelText(5), "before");
  // The run's address is not written back into the settings file.
  EXPECT_FALSE(settingsText().contains(QString::fromStdString(host.url())));
}
