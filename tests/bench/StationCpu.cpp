// The station's own CPU while it idles in Off and while it scans, for the CPU benchmark
// (station-cpu-bench). It starts as the program does (the nine windows, then the message loop),
// waits, measures its CPU over several windows of idle Off, then does what the operator does to
// start a scan (ticks "Simulation", which connects the LocalHost database, and clicks the state
// lamp twice), waits until the scan runs and measures again. Everything else comes from its
// settings, logins and peers, as for the program.
//   bench_station_cpu [SECONDS [WINDOWS]]   the length of each window (default 20) and the
//                                           number of windows of each kind (default 5)
// Prints a line per window and the min / median / max of each kind; exits 1 when the scan does
// not start.
#include <sys/resource.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "control/ZOKIApp.h"
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "platform/Application.h"
#include "ui_uZOKI.h"

namespace {

double CpuSeconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Runs `then` once `ready` holds (checked every 100 ms), or fails after `seconds`.
void When(std::function<bool()> ready, int seconds, std::function<void()> then, const char* what) {
  auto* poll = new QTimer();
  auto* waited = new QElapsedTimer();
  waited->start();
  QObject::connect(poll, &QTimer::timeout, [=] {
    if (ready()) {
      poll->deleteLater();
      delete waited;
      then();
    } else if (waited->elapsed() > seconds * 1000) {
      std::fprintf(stderr, "bench_station_cpu: %s did not happen in %d s (alert: %s)\n", what, seconds,
                   qPrintable(frmZOKI->panelText(5)));
      QCoreApplication::exit(1);
    }
  });
  poll->start(100);
}

// Measures the CPU over `count` windows of `seconds` of the message loop each, prints each window
// and the min / median / max, then runs `then`.
void Measure(const char* name, int seconds, int count, std::function<QString()> extra,
             std::function<void()> then, std::vector<double> done = {}) {
  const double cpu0 = CpuSeconds();
  auto* wall = new QElapsedTimer();
  wall->start();
  QTimer::singleShot(seconds * 1000, [=]() mutable {
    const double cpu = CpuSeconds() - cpu0;
    const double s = wall->elapsed() / 1000.0;
    delete wall;
    done.push_back(100 * cpu / s);
    std::printf("%s %d: %.3f %% of one core (%.0f ms CPU over %.0f s)%s\n", name, int(done.size()),
                done.back(), cpu * 1000, s, qPrintable(extra()));
    if (int(done.size()) < count) {
      Measure(name, seconds, count, extra, then, done);
      return;
    }
    std::sort(done.begin(), done.end());
    const double median = done.size() % 2 ? done[done.size() / 2]
                                          : (done[done.size() / 2 - 1] + done[done.size() / 2]) / 2;
    std::printf("%s: min/median/max %.3f/%.3f/%.3f %% of one core\n", name, done.front(), median,
                done.back());
    std::fflush(stdout);
    then();
  });
}

}  // namespace

int main(int argc, char** argv) {
  zoki::TApplication app(argc, argv);
  app.setApplicationName("ZOKI");
  app.setOrganizationName("ZOKI Net");
  app.setQuitOnLastWindowClosed(false);
  const int window = argc > 1 ? std::atoi(argv[1]) : 20;
  const int windows = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  CreateWindows();
  QObject::connect(frmZOKI, &TfrmZOKI::formClosed, &app, &QCoreApplication::quit, Qt::QueuedConnection);

  int hits = 0;
  QObject::connect(frmZOKI->tmrRefresh, &QTimer::timeout, [&] {
    if (frmZOKI->getState() == EnterHit) ++hits;  // the tick that comes enters the hit
  });
  auto scanning = [&] {
    auto before = std::make_shared<int>(hits);
    Measure("scanning", window, windows,
            [&, before] {
              const int in = hits - *before;
              *before = hits;
              return QStringLiteral(", %1 hits").arg(in);
            },
            [] { frmZOKI->close(); });
  };
  auto startScan = [&] {
    frmZOKI->ui->cbSimulation->click();
    frmZOKI->btnStateMouseDown(Qt::LeftButton);
    When([] { return frmZOKI->getState() == ProcessSetup; }, 30,
         [&] {
           frmZOKI->btnStateMouseDown(Qt::LeftButton);
           When([] { const TState s = frmZOKI->getState(); return s >= ProcessScan; }, 30,
                [&] { QTimer::singleShot(5000, scanning); }, "the scan");
         },
         "Setup");
  };
  // Settled after the start, in Off.
  QTimer::singleShot(5000, [&] {
    Measure("idle", window, windows, [] { return QString(); }, startScan);
  });
  const int rc = app.exec();
  DestroyWindows();
  return rc;
}
