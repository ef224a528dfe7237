// A hung analyser: the simulator runs as a process of its own and is frozen with SIGSTOP, so it
// keeps its connections and its listening socket and answers nothing. The window must go on
// painting while a call waits, a tick must not wait again once one of its calls has found the
// analyser silent, no tick may run inside the wait, and closing during the wait must end cleanly.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <atomic>
#include <chrono>
#include <thread>

#include "analyser/Remoting.h"
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "platform/Settings.h"
#include "status/uStatus.h"
#include "tests/support/SimProcess.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

// Counts the paints of a window and its controls.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && w->window() == window_) ++paints;
    }
    return false;
  }

 private:
  QWidget* window_;
};

// Asks for a repaint of the main window every 20 ms from another thread, as the window system's
// expose events come: each request is a posted event, handled only where events flow.
class RepaintRequests {
 public:
  RepaintRequests()
      : thread_([this] {
          while (!stop_) {
            QMetaObject::invokeMethod(frmZOKI, [] { frmZOKI->update(); }, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~RepaintRequests() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs `work` on this thread once, `ms` after now, from a posted event (so only where events
// flow); the request has been posted when the object goes.
class PostLater {
 public:
  PostLater(int ms, std::function<void()> work)
      : thread_([ms, target = frmZOKI, work = std::move(work)]() mutable {
          std::this_thread::sleep_for(std::chrono::milliseconds(ms));
          QMetaObject::invokeMethod(target, std::move(work), Qt::QueuedConnection);
        }) {}
  ~PostLater() { thread_.join(); }

 private:
  std::thread thread_;
};

class AnalyserOutage : public StationRig {
 protected:
  // Points the station at a simulator process whose frames end only when a test says so, with
  // small time-outs: a silent analyser fails a call after about `silentSeconds`.
  void start(int silentSeconds) {
    sim.start({"--frame-ms", "86400000", "--hit-every", "0"});
    analyserURL = sim.url();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\Analyser", true));
    reg.WriteInteger("ConnectTimeout", 1000);
    reg.WriteInteger("LowSpeedTime", silentSeconds);
    reg.CloseKey();
    startStation();
    frmZOKI->ui->rgOpMode->click(AutoScan);
    startScan();
  }
  void TearDown() override {
    sim.stop();
    StationRig::TearDown();
  }
  qint64 timedTick() {
    QElapsedTimer t;
    t.start();
    tick();
    return t.elapsed();
  }
  SimProcess sim;
};

}  // namespace

TEST_F(AnalyserOutage, ATickWaitsOnceWhileTheWindowPaintsAndNoOtherTickRunsInsideIt) {
  start(1);
  sim.pause();
  PaintCounter counter(frmZOKI);
  // A tick that the refresh timer would start during the wait: it must not run inside it.
  bool waiting = false;
  QString nestedPanel;
  PostLater nested(300, [&] {
    waiting = frmZOKI->ROChannel->Busy();
    frmZOKI->setPanelText(3, "(marker)");
    frmZOKI->tmrRefreshTimer();
    nestedPanel = frmZOKI->panelText(3);
  });
  // The status minute comes due during the wait: its cycle, which calls the analyser too, must
  // not start inside it.
  const QStringList memo = frmStatus->MemoLines();
  frmStatus->tmrUpdate->setInterval(50);
  frmStatus->tmrUpdate->start();
  qint64 ms;
  {
    RepaintRequests requests;
    ms = timedTick();
  }
  frmStatus->tmrUpdate->stop();
  EXPECT_TRUE(waiting) << "the posted call ran only after the exchange";
  EXPECT_EQ(nestedPanel, "(marker)") << "a tick ran inside the wait";
  EXPECT_EQ(frmStatus->MemoLines(), memo) << "the status cycle ran inside the wait";
  EXPECT_GT(counter.paints, 5) << "the window did not paint while the call waited";
  // Every call of the tick failed with its own text: the frame read as ended without a hit, and
  // the file deletion's fallback stands. Only the first call waited.
  EXPECT_EQ(alert(), "Fail DelFiles. SpecAna off line?");
  EXPECT_EQ(frmZOKI->getState(), EnterOff);
  EXPECT_LT(ms, 8000) << "the tick's later calls waited for the silent analyser too";

  // The next tick tries the analyser again (and finds it back).
  sim.resume();
  frmZOKI->btnStateMouseDown(Qt::LeftButton);
  tick();  // EnterOff
  tick();  // EnterSetup
  EXPECT_EQ(frmZOKI->getState(), ProcessSetup) << alert().toStdString();
}

TEST_F(AnalyserOutage, ClosingWhileACallWaitsEndsTheCallAndClosesOnceTheTickIsOver) {
  // The analyser would be waited for 10 s: only the closing can end the call early.
  start(10);
  const int scanId = frmZOKI->OpenScanId;
  sim.pause();
  int closed = 0;
  QObject context;
  QObject::connect(frmZOKI, &TfrmZOKI::formClosed, &context, [&] { ++closed; });
  bool visibleAfterClose = false;
  PostLater closing(300, [&] {
    frmZOKI->close();
    visibleAfterClose = frmZOKI->isVisible();
  });
  const qint64 ms = timedTick();
  EXPECT_LT(ms, 6000) << "the closing did not end the waiting call";
  EXPECT_TRUE(visibleAfterClose) << "the window closed under the running tick";
  EXPECT_EQ(closed, 0);

  // The closing comes as soon as the tick is over; its own analyser call is not waited for.
  QElapsedTimer t;
  t.start();
  while (frmZOKI->isVisible() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(frmZOKI->isVisible());
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(settingsText().contains("DBItemIndex=1"));
  EXPECT_NE(scalar("SELECT CAST(end_date_time AS CHAR) FROM scans WHERE scan_id = ?", {scanId}).toString(),
            "0001-01-01 00:00:00");
}
