// What a Delay costs the machine while it waits on the real clock: the CPU time of Delay(2000)
// against its wall time. Run by hand: build/tests/model/bench_delay (prints the ratio; the goal
// is at most 2 %).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "model/uTime.h"

namespace {

double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double g_ratio = 0;

void BM_Delay2000(benchmark::State& state) {
  // A window timer keeps firing during the wait, as the station's timers do.
  QTimer tick;
  int ticks = 0;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(150);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = cpuSeconds();
    const auto w0 = std::chrono::steady_clock::now();
    Delay(2000);
    cpu += cpuSeconds() - c0;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
  }
  g_ratio = cpu / wall;
  state.counters["cpu_per_wall_percent"] = 100 * g_ratio;
  state.counters["timer_ticks"] = ticks;
}
BENCHMARK(BM_Delay2000)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("Delay(2000): CPU time is %.3f %% of the wall time (goal: at most 2 %%)\n", 100 * g_ratio);
  return 0;
}
