// What driving the rotor network costs, against the simulated network on a pseudo-terminal: one
// library call's round trip, and one Run status tick of the antenna window (two trajectories, two
// position readings, two move-done queries), also the one that finds a servo silent and must hold
// the window no longer than one call's wait. Both with the simulator answering at once, which is
// our own cost; the tick also with the simulator taking the frames' time on a 19200-baud line, as
// the real line does. The tick must stay well inside its 150 ms interval; the simulation tick, with
// its repaints, well inside its 5 ms. And the window's creation, which start-up and every window
// test pay.
// Run by hand: build/tests/equipment/bench_antenna
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "tests/support/StderrDialogs.h"
#include "rotor/Rotor.h"
#include "tools/RotorSim.h"
#include "ui_uAntenna.h"

namespace {

std::unique_ptr<zoki::rotorsim::TRotorSim> sim;

void BM_LibraryRoundTrip(benchmark::State& state) {
  for (auto _ : state) NmcNoOp(3);
  if (NmcGetStat(3) & NO_REPLY) state.SkipWithError("no reply");
}

void BM_RunStatusTick(benchmark::State& state) {
  sim->SetManualTime(state.range(0) == 0);
  for (auto _ : state) frmAntenna->tmrStatusTimer();
  if (frmAntenna->Mode() != antRun) state.SkipWithError("Run ended");
  state.SetLabel(state.range(0) == 0 ? "simulator answers at once" : "19200-baud line time");
}

// The tick that finds one servo silent (the others answering): how long it holds the window before
// it ends Run. Each time the line is opened again and Run taken up where it was, untimed.
void BM_RunStatusTickOneSilentServo(benchmark::State& state) {
  sim->SetManualTime(true);
  for (auto _ : state) {
    state.PauseTiming();
    sim->SetModuleSilent(3, false);
    NmcInit(sim->device().c_str(), 19200);
    frmAntenna->setMode(antRun);
    frmAntenna->SetReady(true);
    sim->SetModuleSilent(3, true);
    state.ResumeTiming();
    frmAntenna->tmrStatusTimer();
    if (frmAntenna->Mode() != antOff) state.SkipWithError("Run did not end");
  }
  sim->SetModuleSilent(3, false);
  state.SetLabel("azimuth servo silent, 19200 baud");
}

// Creating the window, as start-up and every window test do (it starts hidden).
void BM_CreateWindow(benchmark::State& state) {
  for (auto _ : state) delete new TfrmAntenna();
}

// The simulation tick, every 5 ms, with the window shown and the event loop's turn after each
// tick, so what the tick makes repaint is counted too. Motors standing still: nothing on the
// window changes but the tick lamp. Runs last: it leaves the window in simulation.
void BM_SimStatusTick(benchmark::State& state) {
  if (frmAntenna->Mode() != antSim) {
    frmAntenna->ui->swOnOff->click(antSim);
    frmAntenna->tmrStatus->stop();
    frmAntenna->show();
    for (int i = 0; i < 400; ++i) frmAntenna->tmrStatusTimer();  // the motors reach their targets
    zoki::ProcessMessages();
  }
  for (auto _ : state) {
    frmAntenna->tmrStatusTimer();
    zoki::ProcessMessages();
  }
}

}  // namespace

int main(int argc, char** argv) {
  zoki::DefaultToOffscreenWithoutDisplay();
  zoki::TApplication app(argc, argv);
  zoki::test::StderrDialogs dialogs;
  zoki::SetDialogs(&dialogs);
  QTemporaryDir dir;
  qputenv("ZOKI_CONFIG_DIR", (dir.path() + "/config").toUtf8());
  qputenv("ZOKI_DATA_DIR", (dir.path() + "/data").toUtf8());

  zoki::rotorsim::TNetworkOptions o;
  o.keepLog = false;
  o.azStartDeg = 5;
  o.elStartDeg = 5;
  sim = std::make_unique<zoki::rotorsim::TRotorSim>(o);
  sim->SetManualTime(true);
  if (!sim->Start()) return 1;

  frmMount = new TfrmMount();
  frmSkyMap = new TfrmSkyMap();
  frmAntenna = new TfrmAntenna();
  frmAntenna->nrComm1.Device = QString::fromStdString(sim->device());
  frmAntenna->ui->swOnOff->click(antRun);
  for (int i = 0; i < 400 && frmAntenna->tmrHoming->isActive(); ++i) {
    sim->Advance(0.25);
    frmAntenna->tmrHomingTimer();
  }
  if (!frmAntenna->Ready()) {
    std::fprintf(stderr, "the antenna did not home\n");
    return 1;
  }
  frmAntenna->tmrStatus->stop();
  frmAntenna->SetAzYellow(100);
  frmAntenna->SetElYellow(30);

  benchmark::RegisterBenchmark("LibraryRoundTrip", BM_LibraryRoundTrip)->Repetitions(5)->ReportAggregatesOnly();
  benchmark::RegisterBenchmark("RunStatusTick", BM_RunStatusTick)
      ->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
  benchmark::RegisterBenchmark("RunStatusTickOneSilentServo", BM_RunStatusTickOneSilentServo)
      ->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly();
  benchmark::RegisterBenchmark("CreateWindow", BM_CreateWindow)
      ->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
  benchmark::RegisterBenchmark("SimStatusTick", BM_SimStatusTick)
      ->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete frmAntenna;
  NmcShutdown();
  sim->HangUp();
  return 0;
}
