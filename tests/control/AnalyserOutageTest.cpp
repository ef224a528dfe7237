// A hung analyser: the simulator runs as a process of its own and is frozen with SIGSTOP, so it
// keeps its connections and its listening socket and answers nothing. The window must go on
// painting while a call waits, a tick must not wait again once one of its calls has found the
// analyser silent, no tick may run inside the wait, and closing during the wait must end cleanly.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "analyser/Remoting.h"
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "platform/Controls.h"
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
    useSimulatorProcess(sim, {"--frame-ms", "86400000", "--hit-every", "0"}, silentSeconds);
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
  // A scan whose analyser would keep a call waiting 10 s is closed by `request` 300 ms into the
  // wait: the call ends at once, the window stays until the tick is over and then closes, its
  // closing work done once and its own analyser call not waited for.
  void closeDuringAWait(const std::function<void()>& request) {
    start(10);
    const int scanId = frmZOKI->OpenScanId;
    sim.pause();
    int closed = 0;
    QObject context;
    QObject::connect(frmZOKI, &TfrmZOKI::formClosed, &context, [&] { ++closed; });
    qint64 ms;
    {
      PostLater closing(300, request);
      ms = timedTick();
    }
    EXPECT_LT(ms, 6000) << "the close did not end the waiting call";
    EXPECT_TRUE(frmZOKI->isVisible()) << "the window closed under the running tick";
    EXPECT_EQ(closed, 0);

    QElapsedTimer t;
    t.start();
    while (closed == 0 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(closed, 1);
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_FALSE(frmZOKI->isVisible());
    EXPECT_TRUE(settingsText().contains("DBItemIndex=1"));
    EXPECT_NE(scalar("SELECT CAST(end_date_time AS CHAR) FROM scans WHERE scan_id = ?", {scanId}).toString(),
              "0001-01-01 00:00:00");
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
  // Every call of the tick failed with its own text, the frame read last: whether the frame
  // ended cannot be told, so its fallback stands. Only the first call waited.
  EXPECT_EQ(alert(), "Fail getDetectRange");
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
  EXPECT_LT(ms, 8000) << "the tick's later calls waited for the silent analyser too";

  // The next tick tries the analyser again (and finds it back).
  sim.resume();
  tick();  // EnterSetup
  EXPECT_EQ(frmZOKI->getState(), ProcessSetup) << alert().toStdString();
}

TEST_F(AnalyserOutage, TheOperatorsClickDuringAWaitIsDroppedNotHandedOnAfterTheTick) {
  start(1);
  sim.pause();
  // A left click on the state lamp, as the window system hands it to the window.
  QList<bool> clickInTick;
  QObject context;
  QObject::connect(frmZOKI->ui->btnState, &TLampButton::mouseDown, &context,
                   [&](Qt::MouseButton) { clickInTick << frmZOKI->InTick(); });
  QWindow* window = frmZOKI->windowHandle();
  const QPointF at = frmZOKI->ui->btnState->mapTo(frmZOKI, QPointF(5, 5));
  {
    PostLater click(300, [&] {
      for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QCoreApplication::postEvent(window, new QMouseEvent(type, at, frmZOKI->mapToGlobal(at), Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                            Qt::NoModifier));
      }
    });
    tick();
  }
  EXPECT_TRUE(clickInTick.isEmpty()) << "the click ran inside the tick";
  ASSERT_EQ(frmZOKI->getState(), EnterSetup);
  QCoreApplication::processEvents();
  EXPECT_TRUE(clickInTick.isEmpty()) << "the click was handed on after the tick";
  EXPECT_EQ(frmZOKI->getState(), EnterSetup);
}

TEST_F(AnalyserOutage, TheCloseButtonDuringAWaitEndsTheCallAndClosesOnceTheTickIsOver) {
  // The window system's close request, as the close button sends it.
  closeDuringAWait([] { QCoreApplication::postEvent(frmZOKI->windowHandle(), new QCloseEvent); });
}

TEST_F(AnalyserOutage, AClosingByTheProgramDuringAWaitEndsTheCallAndClosesOnceTheTickIsOver) {
  closeDuringAWait([] { frmZOKI->close(); });
}

TEST_F(AnalyserOutage, AClosingThatEndedACallLeavesTheAnalyserToBeAskedAgain) {
  closeDuringAWait([] { QCoreApplication::postEvent(frmZOKI->windowHandle(), new QCloseEvent); });
  // What still runs until the program has ended (the status minute) reaches the analyser again.
  sim.resume();
  TfrmZOKI::TAnalyserRound round(*frmZOKI);
  frmZOKI->getRun();
  EXPECT_FALSE(frmZOKI->LastAnalyserCallFailed) << alert().toStdString();
}

TEST_F(AnalyserOutage, TheCloseButtonOfAnX11WindowManagerDuringAWait) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) GTEST_SKIP() << "needs an X11 display: the tests' xvfb entry runs it";
  xcb_connection_t* c = x11->connection();
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
  };
  const xcb_atom_t protocols = atom("WM_PROTOCOLS");
  const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
  // The request goes to the window the way a window manager sends it.
  closeDuringAWait([=] {
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = xcb_window_t(frmZOKI->winId());
    ask.type = protocols;
    ask.data.data32[0] = deleteWindow;
    ask.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, ask.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ask));
    xcb_flush(c);
  });
}
