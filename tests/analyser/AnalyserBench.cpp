// What the analyser link costs over the bare HTTP exchange, against the simulator on loopback:
// the getRun wrapper (proxy, message, channel, catch-and-fallback) and a bare libcurl POST of the
// same request bytes on a kept-alive connection; and getET's fourteen calls against one call.
// Prints both medians and the ratios at the end.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>

#include "analyser/WireFormat.h"
#include "control/uZOKI.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "tests/support/StderrDialogs.h"
#include "platform/Paths.h"
#include "tools/AnalyserSim.h"

namespace {

std::unique_ptr<zoki::sim::TAnalyserSimServer> server;
TfrmZOKI* window = nullptr;

void BM_getRunWrapper(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(window->getRun());
  if (!window->FRun) state.SkipWithError("getRun failed");
}

size_t discard(char*, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(size * n, ' ');
  return size * n;
}

void BM_bareCurlPost(benchmark::State& state) {
  zoki::wire::TMessage m;
  m.library = "NewLibrary";
  m.service = "NewService";
  m.operation = "getRun";
  const std::string body = zoki::wire::Encode(m);
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
  const std::string url = server->URL();
  std::string answer;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  for (auto _ : state) {
    answer.clear();
    if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("POST failed");
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
}

void BM_getET(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(window->getET());
}


// Keeps the median of every benchmark besides printing as usual.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.aggregate_name == "median") medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  zoki::DefaultToOffscreenWithoutDisplay();
  zoki::TApplication app(argc, argv);
  zoki::test::StderrDialogs dialogs;
  zoki::SetDialogs(&dialogs);
  QTemporaryDir dir;
  qputenv("ZOKI_CONFIG_DIR", (dir.path() + "/config").toUtf8());
  qputenv("ZOKI_DATA_DIR", (dir.path() + "/data").toUtf8());

  zoki::sim::TSimOptions o;
  o.port = 0;
  o.folder = (dir.path() + "/sim").toStdString();
  server = std::make_unique<zoki::sim::TAnalyserSimServer>(o);
  server->Start();
  {
    QDir().mkpath(dir.path() + "/config");
    QFile f(zoki::SettingsFile());
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(("[Analyser]\nURL=" + server->URL() + "\n").c_str());
  }
  window = new TfrmZOKI();

  benchmark::RegisterBenchmark("getRunWrapper", BM_getRunWrapper)->Repetitions(10)->ReportAggregatesOnly();
  benchmark::RegisterBenchmark("bareCurlPost", BM_bareCurlPost)->Repetitions(10)->ReportAggregatesOnly();
  benchmark::RegisterBenchmark("getET", BM_getET)->Repetitions(10)->ReportAggregatesOnly();
  benchmark::Initialize(&argc, argv);
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const auto& m = reporter.medians;
  if (m.count("getRunWrapper") && m.count("bareCurlPost") && m.count("getET")) {
    const double wrapper = m.at("getRunWrapper"), bare = m.at("bareCurlPost"), et = m.at("getET");
    std::printf("\nmedian getRun wrapper: %.1f us, bare libcurl POST: %.1f us, ratio %.2f (goal <= 1.5)\n",
                wrapper / 1000, bare / 1000, wrapper / bare);
    std::printf("median getET: %.1f us = %.2f x one getRun (goal <= 15)\n", et / 1000, et / wrapper);
  }
  delete window;
  server->Stop();
  zoki::SetDialogs(nullptr);
  return 0;
}
