// The sky map's costs: one whole redraw and tracking step (DrawSearchArea, run once per
// one-second tick, so it must stay well under 5 ms) and the clean chart drawn at start-up from the
// catalogue files (under 100 ms). Run by hand: build/tests/equipment/bench_skymap.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "control/ZOKIApp.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "equipment/uStarChart.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Sounds.h"
#include "tests/support/Fixtures.h"

namespace {

void BM_DrawSearchArea(benchmark::State& state) {
  frmSkyMap->setStarRa(5.5f);
  frmSkyMap->setStarDEC(40);
  frmSkyMap->setSearching(true);
  frmMount->setAzimuth(100);
  frmMount->setElevation(30);
  for (auto _ : state) {
    frmSkyMap->DrawSearchArea();
    benchmark::DoNotOptimize(frmSkyMap->Locked());
  }
}
BENCHMARK(BM_DrawSearchArea)->Unit(benchmark::kMillisecond);

void BM_CleanChartFromFiles(benchmark::State& state) {
  for (auto _ : state) {
    const skymap::TChartData data = skymap::LoadChartData(zoki::ChartDataDir());
    benchmark::DoNotOptimize(skymap::DrawCleanChart(data, skymap::kChartWidth, skymap::kChartHeight));
  }
}
BENCHMARK(BM_CleanChartFromFiles)->Unit(benchmark::kMillisecond);

void BM_ReadCatalogueFiles(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(skymap::LoadChartData(zoki::ChartDataDir()));
}
BENCHMARK(BM_ReadCatalogueFiles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  zoki::DefaultToOffscreenWithoutDisplay();
  zoki::TApplication app(argc, argv);
  QTemporaryDir config, data;
  qputenv("ZOKI_CONFIG_DIR", config.path().toUtf8());
  qputenv("ZOKI_DATA_DIR", data.path().toUtf8());
  zoki::test::ScriptedDialogs dialogs;
  zoki::test::RecordingSounds sounds;
  zoki::SetDialogs(&dialogs);
  zoki::SetSounds(&sounds);
  CreateWindows();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  DestroyWindows();
  zoki::SetDialogs(nullptr);
  zoki::SetSounds(nullptr);
  return 0;
}
