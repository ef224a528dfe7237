// Readings the analyser did not give. A failed call returns its fallback (zero, false, empty), which
// is no measurement: nothing is stored, counted or shown from it. The tick in which a call failed
// writes no hit and no hit data record and counts nothing; its failure's state takes the machine
// on, and a hit or scan it leaves is closed with what was really recorded. One call at a time
// fails on a healthy simulator; a stalled one (SIGSTOP) fails a whole tick.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QRegularExpression>
#include <QThread>
#include <QWindow>
#include <chrono>
#include <functional>
#include <thread>

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "status/uStatus.h"
#include "tests/support/SimProcess.h"
#include "tests/support/StationRig.h"
#include "ui_uFileManager.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

struct TFailedCall {
  const char* operation;  // as the analyser names it
  const char* failure;    // the text the failure shows
};

std::ostream& operator<<(std::ostream& os, const TFailedCall& c) { return os << c.operation; }

// The detection values' calls, in getET's order.
const TFailedCall kDetectionCalls[] = {
    {"getHit", "Fail getHit. SpecAna off line?"},
    {"getBin", "Fail getBin. SpecAna off line?"},
    {"getAudioFreq", "Fail getAudioFreq"},
    {"getFrequencyET", "Fail getFrequencyET  "},
    {"getAmplitude", "Fail getAmplitude "},
    {"getAmbiant", "Fail getAmbiant "},
    {"getFFTSize", "Fail getFFTSize"},
    {"getBinWidth", "Fail: getHzPerBin"},
    {"getThreshold", "Fail getThreshold"},
    {"getSegmentSize", "Fail getSegmentSize"},
    {"getIntegeration", "Fail getIntegeration"},
    {"getLinesPerFrame", "Fail getLinesPerFrame"},
    {"getWAVFileName", "Fail getWAVFile"},
    {"getJPGFileName", "Fail getJPGFile"},
};

// The calls of a tick that records a hit data record besides the detection values: the frame's
// end, and the station document's analyser settings.
const TFailedCall kRecordTickCalls[] = {
    {"getScan", "Fail getDetectRange"},
    {"getVerticalRange", "Fail getVerticalRange"},
};

class MissingReading : public StationRig {
 protected:
  sim::TAnalyserSim& sim() { return analyser.sim(); }
  void failOnce(const char* operation) { sim().AddRule({operation, sim::TFault::Exception, 1, 0}); }
  void frame() {
    sim().FinishFrame();
    tick();
  }
  int rows(const char* table) { return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(); }
  // Records that carry a fallback for a reading.
  int madeUpRecords() {
    return scalar("SELECT COUNT(*) FROM zoki_data WHERE amplitude = 0 OR wav_file_name = '' OR jpg_file_name = ''")
        .toInt();
  }
  QString scanColumn(const char* column, int scanId) {
    return scalar(QStringLiteral("SELECT CAST(%1 AS CHAR) FROM scans WHERE scan_id = ?").arg(column), {scanId})
        .toString();
  }
};

class ARecordTickCall : public MissingReading, public ::testing::WithParamInterface<TFailedCall> {};
class AHitEntryCall : public MissingReading, public ::testing::WithParamInterface<TFailedCall> {};
class AFrameEndCall : public MissingReading, public ::testing::WithParamInterface<TFailedCall> {};

}  // namespace

TEST_P(ARecordTickCall, ThatFailsStoresAndCountsNoRecordAndTheHitIsLeftWithWhatWasRecorded) {
  const TFailedCall call = GetParam();
  startStation();
  hitIn(AutoScan);
  tick();  // EnterHit
  ASSERT_EQ(frmZOKI->getState(), ProcessHit) << alert().toStdString();
  frame();
  frame();  // two records
  ASSERT_EQ(rows("zoki_data"), 2);
  const int scanId = frmZOKI->OpenScanId;
  const TET before = frmZOKI->ET;

  failOnce(call.operation);
  frame();
  EXPECT_EQ(alert(), call.failure);
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  EXPECT_EQ(rows("zoki_data"), 2);
  EXPECT_EQ(frmDB->quScans->Tag, 2) << "a record that was not stored was counted for the scan";
  EXPECT_EQ(frmZOKI->getRemainingData(), 3) << "a record that was not stored was counted down";
  EXPECT_EQ(frmZOKI->ET.Amplitude, before.Amplitude) << "a fallback became the last detection";
  EXPECT_EQ(frmZOKI->ET.WAVFileName, before.WAVFileName);

  tick();  // the fallback leaves the hit and the scan
  EXPECT_EQ(frmZOKI->OpenHitId, 0);
  EXPECT_EQ(frmZOKI->OpenScanId, 0);
  EXPECT_EQ(frmZOKI->getRemainingData(), TfrmZOKI::kRemainingData);
  EXPECT_EQ(frmDB->quScans->Tag, 0);
  EXPECT_EQ(scanColumn("hits", scanId), "2");
  EXPECT_NE(scanColumn("end_date_time", scanId), "0001-01-01 00:00:00");
  EXPECT_EQ(madeUpRecords(), 0);
}

INSTANTIATE_TEST_SUITE_P(DetectionValues, ARecordTickCall, ::testing::ValuesIn(kDetectionCalls));
INSTANTIATE_TEST_SUITE_P(FrameAndDocument, ARecordTickCall, ::testing::ValuesIn(kRecordTickCalls));

TEST_P(AHitEntryCall, ThatFailsStoresNoHitAndTheScanIsClosedWithoutOne) {
  const TFailedCall call = GetParam();
  startStation();
  hitIn(AutoScan);
  const int scanId = frmZOKI->OpenScanId;
  failOnce(call.operation);
  tick();  // EnterHit
  EXPECT_EQ(alert(), call.failure);
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  EXPECT_EQ(rows("hits"), 0);
  EXPECT_EQ(frmZOKI->OpenHitId, 0);
  EXPECT_EQ(frmZOKI->ET.FrequencyET, 0) << "a fallback became the detection";

  tick();
  EXPECT_EQ(frmZOKI->OpenScanId, 0);
  EXPECT_EQ(scanColumn("hits", scanId), "0");
  EXPECT_NE(scanColumn("end_date_time", scanId), "0001-01-01 00:00:00");
  EXPECT_EQ(rows("hits"), 0);
  EXPECT_EQ(rows("zoki_data"), 0);
}

INSTANTIATE_TEST_SUITE_P(DetectionValues, AHitEntryCall, ::testing::ValuesIn(kDetectionCalls));

TEST_P(AFrameEndCall, ThatFailsEndsNoFrameAndEntersNoHit) {
  // The frame has ended and holds a hit; the call that would tell fails.
  const TFailedCall call = GetParam();
  startStation();
  frmZOKI->ui->rgOpMode->click(AutoScan);
  startScan();
  const int scans = rows("scans");
  sim().SetHitEvery(1);
  ASSERT_TRUE(sim().FinishFrame());
  failOnce(call.operation);
  peer.commands.clear();
  tick();
  EXPECT_EQ(alert(), call.failure);
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  EXPECT_TRUE(peer.commands.filter(QRegularExpression("^FA\\d+;$")).isEmpty())
      << "the frame end retuned the receiver: " << peer.commands.join(' ').toStdString();
  EXPECT_EQ(rows("scans"), scans) << "the frame end started a new scan";
  tick();
  EXPECT_EQ(frmZOKI->getState(), ProcessSetup);
  EXPECT_EQ(rows("hits"), 0);
}

INSTANTIATE_TEST_SUITE_P(FrameEnd, AFrameEndCall,
                         ::testing::Values(TFailedCall{"getScan", "Fail getDetectRange"},
                                           TFailedCall{"getHit", "Fail getHit. SpecAna off line?"}));

TEST_F(MissingReading, TheStationDocumentKeepsWhatTheAnalyserLastGave) {
  struct Case {
    TFailedCall call;
    std::function<QString()> shown;
  };
  const auto ui = [] { return frmFileManager->ui.get(); };
  const Case cases[] = {
      {{"getIntegeration", "Fail getIntegeration"}, [&] { return QString::number(ui()->neIntegeration->value()); }},
      {{"getThreshold", "Fail getThreshold"}, [&] { return QString::number(ui()->neThreshold->value()); }},
      {{"getSegmentSize", "Fail getSegmentSize"}, [&] { return QString::number(ui()->neSegmentSize->value()); }},
      {{"getFFTSize", "Fail getFFTSize"}, [&] { return ui()->edSpectrumSize->text(); }},
      {{"getVerticalRange", "Fail getVerticalRange"}, [&] { return ui()->edVerticalRange->text(); }},
      {{"getLinesPerFrame", "Fail getLinesPerFrame"}, [&] { return QString::number(ui()->neLinesPerFrame->value()); }},
      {{"getBinWidth", "Fail: getHzPerBin"}, [&] { return QString::number(ui()->neBinWidth->value()); }},
  };
  startStation();
  startScan();
  tick();  // the frame runs: the document takes the analyser's settings
  ASSERT_EQ(frmZOKI->getState(), ProcessScan);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call.operation);
    const QString given = c.shown();
    EXPECT_NE(given.toDouble(), 0.0);
    EXPECT_NE(given, "0.01");
    failOnce(c.call.operation);
    tick();
    EXPECT_EQ(alert(), "Waiting for Frame Complete");
    EXPECT_EQ(c.shown(), given) << "the call's fallback went into the station document";
  }
}

TEST_F(MissingReading, TheStatusReportSaysWhichSettingsTheAnalyserDidNotGive) {
  const std::pair<TFailedCall, const char*> cases[] = {
      {{"getThreshold", "Fail getThreshold"}, "   Threshhold: "},
      {{"getSegmentSize", "Fail getSegmentSize"}, "   Segment Size: "},
      {{"getFFTSize", "Fail getFFTSize"}, "   FFT Size: "},
      {{"getIntegeration", "Fail getIntegeration"}, "   Integration: "},
      {{"getBinWidth", "Fail: getHzPerBin"}, "   Hz/Bin: "},
      {{"getLinesPerFrame", "Fail getLinesPerFrame"}, "   Lines/Frame: "},
  };
  startStation();
  for (const auto& [call, line] : cases) {
    SCOPED_TRACE(call.operation);
    frmStatus->LoadMemo();
    const QStringList answered = frmStatus->MemoLines();
    failOnce(call.operation);
    frmStatus->LoadMemo();
    const QStringList lines = frmStatus->MemoLines();
    EXPECT_EQ(alert(), call.failure);
    ASSERT_EQ(lines.size(), answered.size());
    for (int i = 0; i < lines.size(); ++i) {
      if (answered[i].startsWith(line)) {
        EXPECT_EQ(lines[i], QString(line) + TfrmStatus::kNoAnswer);
      } else {
        EXPECT_EQ(lines[i], answered[i]);
      }
    }
  }
}

// ---- A stalled analyser: the simulator process frozen mid-hit

namespace {

class StalledMidHit : public StationRig {
 protected:
  static constexpr int kFrameMs = 300;
  void SetUp() override {
    StationRig::SetUp();
    useSimulatorProcess(sim, {"--frame-ms", QString::number(kFrameMs), "--hit-every", "1"}, 1);
  }
  void TearDown() override {
    sim.stop();
    StationRig::TearDown();
  }
  // Runs a hit in AutoScan until `records` hit data records are stored. The simulator's frames end
  // by its own clock: the test waits for it, not for a tick.
  void hitWithRecords(int records) {
    startStation();
    frmZOKI->ui->rgOpMode->click(AutoScan);
    startScan();
    for (int frame = 0; frame < 4 * records + 8 && recorded() < records; ++frame) {
      QThread::msleep(kFrameMs + 50);
      tick();
    }
    ASSERT_EQ(recorded(), records) << alert().toStdString();
    ASSERT_EQ(frmZOKI->getState(), ProcessHit);
  }
  int recorded() { return scalar("SELECT COUNT(*) FROM zoki_data").toInt(); }
  void checkTheRows(int scanId, int records) {
    EXPECT_EQ(recorded(), records);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM zoki_data WHERE amplitude = 0 OR wav_file_name = '' OR "
                     "jpg_file_name = ''")
                  .toInt(),
              0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM hits").toInt(), 1);
    EXPECT_EQ(scalar("SELECT hits FROM scans WHERE scan_id = ?", {scanId}).toInt(), records);
    EXPECT_NE(scalar("SELECT CAST(end_date_time AS CHAR) FROM scans WHERE scan_id = ?", {scanId}).toString(),
              "0001-01-01 00:00:00");
  }
  SimProcess sim;
};

}  // namespace

TEST_F(StalledMidHit, TheLowSpeedLimitEndsTheCallAndNoRecordIsMadeUp) {
  hitWithRecords(2);
  const int scanId = frmZOKI->OpenScanId;
  QThread::msleep(kFrameMs + 50);  // the frame has ended when the analyser stalls
  sim.pause();
  tick();
  EXPECT_EQ(alert(), "Fail getDetectRange");
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  EXPECT_EQ(frmDB->quScans->Tag, 2);
  sim.resume();
  tick();  // the hit and the scan are left
  EXPECT_EQ(frmZOKI->OpenHitId, 0);
  checkTheRows(scanId, 2);
}

TEST_F(StalledMidHit, TheCloseButtonEndsTheCallAndNoRecordIsMadeUp) {
  hitWithRecords(2);
  const int scanId = frmZOKI->OpenScanId;
  QThread::msleep(kFrameMs + 50);
  sim.pause();
  int closed = 0;
  QObject context;
  QObject::connect(frmZOKI, &TfrmZOKI::formClosed, &context, [&] { ++closed; });
  {
    QWindow* window = frmZOKI->windowHandle();
    std::thread button([window] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      QCoreApplication::postEvent(window, new QCloseEvent);
    });
    tick();
    button.join();
  }
  for (int i = 0; i < 200 && closed == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(closed, 1);
  checkTheRows(scanId, 2);
}
