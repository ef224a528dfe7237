// The station is closed while a tick talks to a healthy analyser that answers each call late
// (every call waits), near or far away, at several moments of the tick: as a call's answer goes
// out, whether the close is the window system's (the close button), the program's own or a stop
// signal's. Whatever the moment and however far the analyser, the tick finishes its work (its hit
// data record is stored), the window closes once, after the tick, and the closing still asks the
// analyser what it needs: the analyser is left not detecting and the scan row is closed with every
// record. Nothing of the closing runs inside a wait.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QWindow>
#include <atomic>
#include <csignal>
#include <string>
#include <unistd.h>

#include "control/ZOKIApp.h"
#include "control/uZOKI.h"
#include "platform/EventWait.h"
#include "platform/Sounds.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

enum class TRequest { CloseButton, ProgramClose, StopSignal };

struct TMoment {
  const char* operation;  // the close comes as this operation's answer of the tick goes out
  TRequest request;
  int lateMs;  // how late the analyser answers each call
};

std::ostream& operator<<(std::ostream& os, const TMoment& m) {
  const char* request = m.request == TRequest::CloseButton    ? "the close button"
                        : m.request == TRequest::ProgramClose ? "the program's close"
                                                              : "SIGTERM";
  return os << request << " as " << m.operation << " is answered, every call " << m.lateMs << " ms late";
}

std::vector<TMoment> moments() {
  std::vector<TMoment> all;
  for (const int lateMs : {5, 100}) {  // on the machine; on a far network
    for (const TRequest request : {TRequest::CloseButton, TRequest::ProgramClose, TRequest::StopSignal}) {
      // The tick's first call, one amid the frame's values, and its last call.
      for (const char* operation : {"getScan", "getFrequencyET", "setScan"}) all.push_back({operation, request, lateMs});
    }
  }
  return all;
}

class CloseMidTick : public StationRig, public ::testing::WithParamInterface<TMoment> {
 protected:
  void TearDown() override {
    analyser.server().SetBeforeAnswer({});
    StationRig::TearDown();
  }
  int records() { return scalar("SELECT COUNT(*) FROM zoki_data").toInt(); }
};

}  // namespace

TEST_P(CloseMidTick, TheTickFinishesAndTheClosingStillStopsTheAnalyser) {
  const TMoment moment = GetParam();
  startStation();
  if (moment.request == TRequest::StopSignal) WatchStopSignals();
  hitIn(AutoScan);
  tick();  // the hit is entered
  for (int record = 0; record < 2; ++record) {
    analyser.sim().FinishFrame();
    tick();
  }
  ASSERT_EQ(frmZOKI->getState(), ProcessHit) << alert().toStdString();
  ASSERT_EQ(records(), 2);
  const int scanId = frmZOKI->OpenScanId;
  int closed = 0;
  bool closedInTick = false;
  QObject context;
  QObject::connect(frmZOKI, &TfrmZOKI::formClosed, &context, [&] {
    ++closed;
    closedInTick = frmZOKI->InTick();
  });

  // The analyser is away on the network: every call of the tick waits for its answer.
  analyser.sim().AddRule({"*", sim::TFault::Delay, -1, moment.lateMs});
  std::atomic<bool> asked{false};
  QWindow* window = frmZOKI->windowHandle();
  analyser.server().SetBeforeAnswer([&, window](const std::string& operation) {
    if (operation != moment.operation || asked.exchange(true)) return;
    switch (moment.request) {
      case TRequest::CloseButton: QCoreApplication::postEvent(window, new QCloseEvent); break;
      case TRequest::ProgramClose:
        QMetaObject::invokeMethod(frmZOKI, [] { frmZOKI->close(); }, Qt::QueuedConnection);
        break;
      case TRequest::StopSignal: ::kill(::getpid(), SIGTERM); break;
    }
  });
  analyser.sim().FinishFrame();
  tick();  // the third record's tick
  ASSERT_TRUE(asked) << "the tick made no " << moment.operation;
  EXPECT_EQ(closed, 0) << "the window closed under the running tick";
  EXPECT_EQ(records(), 3) << "the tick's record was lost: " << alert().toStdString();

  QElapsedTimer t;
  t.start();
  while (closed == 0 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(closed, 1);
  EXPECT_FALSE(closedInTick);
  EXPECT_FALSE(frmZOKI->isVisible());
  EXPECT_EQ(records(), 3);
  EXPECT_FALSE(analyser.sim().Detecting()) << "the closing did not stop the analyser's detection";
  EXPECT_EQ(scalar("SELECT hits FROM scans WHERE scan_id = ?", {scanId}).toInt(), 3);
  EXPECT_NE(scalar("SELECT CAST(end_date_time AS CHAR) FROM scans WHERE scan_id = ?", {scanId}).toString(),
            "0001-01-01 00:00:00");
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseMidTick, ::testing::ValuesIn(moments()));

TEST_F(CloseMidTick, AnAnalyserSlowerThanASecondACallStillHearsTheClosing) {
  // Every call takes 1.2 s: slow, but the analyser answers each one in its usual time. The close
  // comes outside a tick; the closing's setScan(false) is waited for, not given up on.
  startStation();
  frmZOKI->ui->rgOpMode->click(AutoScan);
  startScan();
  ASSERT_TRUE(analyser.sim().Detecting());
  analyser.sim().AddRule({"*", sim::TFault::Delay, -1, 1200});
  for (int call = 0; call < 3; ++call) ASSERT_TRUE(frmZOKI->getRun()) << alert().toStdString();
  int closed = 0;
  QObject context;
  QObject::connect(frmZOKI, &TfrmZOKI::formClosed, &context, [&] { ++closed; });
  frmZOKI->close();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(analyser.sim().Detecting()) << "the closing gave up on the slow analyser's setScan(false): "
                                           << alert().toStdString();
}

namespace {

// The hit sound, played as a tick enters a hit, before the tick asks the analyser for the frame's
// values: the program closes its window right there, as its own code may in a tick.
class ClosingSounds : public ISounds {
 public:
  void Play(const QString&) override {
    if (frmZOKI && frmZOKI->InTick()) frmZOKI->close();
  }
};

class CloseInATick : public StationRig {
 protected:
  void TearDown() override {
    SetSounds(&sounds);
    StationRig::TearDown();
  }
};

}  // namespace

TEST_F(CloseInATick, WaitsForTheTicksEndNotForItsNextWait) {
  startStation();
  hitIn(AutoScan);
  ASSERT_EQ(frmZOKI->getState(), EnterHit);
  const int scanId = frmZOKI->OpenScanId;
  int closed = 0;
  QObject context;
  QObject::connect(frmZOKI, &TfrmZOKI::formClosed, &context, [&] { ++closed; });
  // Where the window is asked to close: a request heard inside a wait came through one.
  int askedInsideAWait = 0;
  WatchCloseRequests(frmZOKI, [&] { ++askedInsideAWait; });
  ClosingSounds closing;
  SetSounds(&closing);
  analyser.sim().AddRule({"*", sim::TFault::Delay, -1, 5});  // every call of the tick waits
  tick();  // the hit is entered: the sound, then the frame's fourteen values
  EXPECT_EQ(closed, 0) << "the window closed under the running tick";
  EXPECT_EQ(askedInsideAWait, 0) << "the closing the program asked for ran inside the tick's next wait";
  EXPECT_NE(frmZOKI->OpenHitId, 0) << "the tick's hit was lost: " << alert().toStdString();

  for (int i = 0; i < 100 && closed == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(askedInsideAWait, 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM hits WHERE scan_id = ?", {scanId}).toInt(), 1);
  EXPECT_NE(scalar("SELECT CAST(end_date_time AS CHAR) FROM scans WHERE scan_id = ?", {scanId}).toString(),
            "0001-01-01 00:00:00");
}
