// Measures how the station's window behaves while the analyser hangs (run by hand:
// build/tests/control/bench_outage, with the tests' MariaDB as scripts/test starts it).
//
// The station runs on its real refresh timer with the analyser simulator frozen by SIGSTOP after
// a scan was started; the operator sends the machine back to Setup whenever it falls to Off, so
// that it asks the analyser every second. Repaint requests come every 16 ms from another thread,
// as a window system's expose events would. Printed: the longest stretch without a paint of the
// main window, the ticks and their longest one, and how long the close button takes to close the
// window when it is pressed during a waiting call.
//   ZOKI_BENCH_SILENT_S  the analyser's low-speed time, seconds (default 15, the setting's default)
//   ZOKI_BENCH_SECONDS   how long the outage is watched (default 60)
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "analyser/Remoting.h"
#include "control/uZOKI.h"
#include "platform/Settings.h"
#include "tests/support/SimProcess.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

int envInt(const char* name, int fallback) {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue(name, &ok);
  return ok && v > 0 ? v : fallback;
}

// The times of the paints of the main window and its controls, and of its refresh ticks.
class Watch : public QObject {
 public:
  Watch() { qApp->installEventFilter(this); }
  ~Watch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && w->window() == frmZOKI) paints.push_back(clock.elapsed());
    } else if (e->type() == QEvent::Timer && o == frmZOKI->tmrRefresh) {
      tickStart = clock.elapsed();
    }
    return false;
  }
  QElapsedTimer clock;
  std::vector<qint64> paints;
  qint64 tickStart = 0;
};

class OutageBench : public StationRig {
 protected:
  void TearDown() override {
    sim.stop();
    StationRig::TearDown();
  }
  SimProcess sim;
};

}  // namespace

TEST_F(OutageBench, LongestStretchWithoutRepaint) {
  const int silent = envInt("ZOKI_BENCH_SILENT_S", 15);
  const int seconds = envInt("ZOKI_BENCH_SECONDS", 60);
  sim.start({"--frame-ms", "86400000", "--hit-every", "0"});
  analyserURL = sim.url();
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\Analyser", true));
    reg.WriteInteger("LowSpeedTime", silent);
  }
  startStation();
  frmZOKI->ui->rgOpMode->click(AutoScan);
  startScan();
  sim.pause();

  Watch watch;
  watch.clock.start();
  int ticks = 0;
  qint64 longestTick = 0;
  QObject context;
  QObject::connect(frmZOKI->tmrRefresh, &QTimer::timeout, &context, [&] {
    ++ticks;
    longestTick = std::max(longestTick, watch.clock.elapsed() - watch.tickStart);
    // The operator sends the machine back to Setup whenever a failure took it to Off.
    if (frmZOKI->getState() == ProcessOff) frmZOKI->btnStateMouseDown(Qt::LeftButton);
  });
  std::atomic<bool> stop{false};
  std::thread requests([&] {
    while (!stop) {
      QMetaObject::invokeMethod(frmZOKI, [] { frmZOKI->update(); }, Qt::QueuedConnection);
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  });
  frmZOKI->tmrRefresh->start();
  QEventLoop loop;
  QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
  loop.exec();

  // The close button, pressed while a call waits (looked for every 100 ms, on this thread).
  std::atomic<qint64> asked{-1};
  std::atomic<qint64> closedAt{-1};
  QObject::connect(frmZOKI, &TfrmZOKI::formClosed, &context, [&] { closedAt = watch.clock.elapsed(); });
  std::thread button([&] {
    while (asked < 0 && closedAt < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      QMetaObject::invokeMethod(frmZOKI, [&] {
        if (asked >= 0 || !frmZOKI->ROChannel->Busy()) return;
        asked = watch.clock.elapsed();
        QCoreApplication::postEvent(frmZOKI->windowHandle(), new QCloseEvent);
      }, Qt::QueuedConnection);
    }
  });
  QElapsedTimer closing;
  closing.start();
  while (closedAt < 0 && closing.elapsed() < (silent + 60) * 1000LL)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  asked = asked < 0 ? 0 : asked.load();
  button.join();
  stop = true;
  requests.join();

  qint64 longestGap = 0;
  for (std::size_t i = 1; i < watch.paints.size(); ++i)
    longestGap = std::max(longestGap, watch.paints[i] - watch.paints[i - 1]);
  std::printf("analyser silent for %d s before a call fails; outage watched %d s\n", silent, seconds);
  std::printf("paints of the main window: %zu\n", watch.paints.size());
  std::printf("longest stretch without repaint: %lld ms\n", static_cast<long long>(longestGap));
  std::printf("refresh ticks: %d, longest tick: %lld ms\n", ticks, static_cast<long long>(longestTick));
  std::printf("close button pressed during a waiting call: closed after %lld ms\n",
              static_cast<long long>(closedAt < 0 ? -1 : closedAt - asked));
  EXPECT_GE(closedAt, 0);
}
