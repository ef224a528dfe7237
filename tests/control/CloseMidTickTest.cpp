// The station is closed while a tick talks to a healthy analyser that answers each call a little
// late (every call waits), at several moments of the tick: as a call's answer goes out, whether
// the close is the window system's (the close button) or the program's own. Whatever the moment,
// the tick finishes its work (its hit data record is stored), the window closes once, after the
// tick, and the closing still asks the analyser what it needs: the analyser is left not detecting
// and the scan row is closed with every record. Nothing of the closing runs inside a wait.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QWindow>
#include <atomic>
#include <string>

#include "control/uZOKI.h"
#include "platform/EventWait.h"
#include "platform/Sounds.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

struct TMoment {
  const char* operation;  // the close comes as this operation's answer of the tick goes out
  const char* request;
  bool windowSystem;  // the close button (the window system's request), else the program's close()
};

std::ostream& operator<<(std::ostream& os, const TMoment& m) {
  return os << m.request << " as " << m.operation << " is answered";
}

const TMoment kMoments[] = {
    {"getScan", "the close button", true},      // the tick's first call
    {"getFrequencyET", "the close button", true},  // amid the frame's values
    {"setScan", "the close button", true},      // the tick's last call
    {"getScan", "the program's close", false},
    {"getFrequencyET", "the program's close", false},
    {"setScan", "the program's close", false},
};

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
  analyser.sim().AddRule({"*", sim::TFault::Delay, -1, 5});
  std::atomic<bool> asked{false};
  QWindow* window = frmZOKI->windowHandle();
  analyser.server().SetBeforeAnswer([&, window](const std::string& operation) {
    if (operation != moment.operation || asked.exchange(true)) return;
    if (moment.windowSystem) {
      QCoreApplication::postEvent(window, new QCloseEvent);
    } else {
      QMetaObject::invokeMethod(frmZOKI, [] { frmZOKI->close(); }, Qt::QueuedConnection);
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
  EXPECT_FALSE(analyser.sim().Detecting()) << "the closing did not stop the analyser's detection";
  EXPECT_EQ(scalar("SELECT hits FROM scans WHERE scan_id = ?", {scanId}).toInt(), 3);
  EXPECT_NE(scalar("SELECT CAST(end_date_time AS CHAR) FROM scans WHERE scan_id = ?", {scanId}).toString(),
            "0001-01-01 00:00:00");
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseMidTick, ::testing::ValuesIn(kMoments));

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
