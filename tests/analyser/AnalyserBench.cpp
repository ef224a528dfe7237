// What the analyser link costs over the bare HTTP exchange, against the simulator on loopback:
// the getRun wrapper (proxy, message, channel, catch-and-fallback) against a bare libcurl POST of
// the same request bytes on a kept-alive connection, and getET's fourteen calls against one
// getRun. The commands are timed in turns, so that load on the machine falls on all of them
// alike; each round gives a ratio, and the summary prints their min, median and max.
// Goals: getRun within 1.1 times the bare POST; getET within 15 times one getRun.
//   ZOKI_BENCH_SIM_SCRIPT  faults for the simulator to play, as its --script takes them
//                          ("getBin=exception:1"): a call that fails stops the timed rounds.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "analyser/WireFormat.h"
#include "control/uZOKI.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "tests/support/Interleaved.h"
#include "tests/support/StderrDialogs.h"
#include "tools/AnalyserSim.h"

namespace {

std::unique_ptr<zoki::sim::TAnalyserSimServer> server;
TfrmZOKI* window = nullptr;

constexpr int kCallsPerRound = 56;
constexpr int kRounds = 100;

struct TRatios {
  zoki::test::TSpread wrapperToBare, etToGetRun;
} g_ratios;
// The first call of the timed rounds that failed, and how; empty while none did.
std::string g_failure;

size_t discard(char*, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(size * n, ' ');
  return size * n;
}

// A bare libcurl POST of getRun's request, on a connection of its own that stays open, with the
// transport settings the channel uses (no signals, HTTP/1.1, no "Expect:"), so that what the
// ratio shows is the link's own work.
class TBarePost {
 public:
  TBarePost() {
    zoki::wire::TMessage m;
    m.library = "NewLibrary";
    m.service = "NewService";
    m.operation = "getRun";
    body_ = zoki::wire::Encode(m);
    url_ = server->URL();
    curl_ = curl_easy_init();
    headers_ = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
    headers_ = curl_slist_append(headers_, "Expect:");
    curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(curl_, CURLOPT_PROXY, "");
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body_.data());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &answer_);
  }
  ~TBarePost() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(curl_);
  }
  // True when the simulator answered with success; an HTTP error is an answer too, to libcurl.
  bool Post() {
    answer_.clear();
    long status = 0;
    return curl_easy_perform(curl_) == CURLE_OK &&
           curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
  }

 private:
  std::string body_, url_, answer_;
  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
};

// A call that failed returns at once with its fallback: timed on, it would pull its command's
// seconds, and the ratio, down unseen. Every call of the timed rounds is checked; the first one
// that fails ends its command's turn and the rounds, and is what the benchmark reports.
void BM_AnalyserCallsInTurns(benchmark::State& state) {
  TBarePost bare;
  // A failed wrapper leaves its text in the alert panel, and no call that succeeds writes there:
  // the panel holds this until a call of the turn fails.
  const QString untouched = QStringLiteral("bench: no call failed");
  auto failedWrapper = [&](const char* command) {
    g_failure = std::string(command) + ": " + window->panelText(5).toStdString();
  };
  zoki::test::TInterleaved turns;
  const int wrapper = turns.Add("getRun wrapper", [&] {
    window->setAlert(untouched);
    return zoki::test::SecondsOf([&] {
             for (int i = 0; i < kCallsPerRound && g_failure.empty(); ++i) {
               if (!window->getRun()) {
                 if (window->panelText(5) == untouched) window->setAlert("the analyser does not run");
                 failedWrapper("getRun wrapper");
               }
             }
           }) / kCallsPerRound;
  });
  const int post = turns.Add("bare libcurl POST", [&] {
    return zoki::test::SecondsOf([&] {
             for (int i = 0; i < kCallsPerRound && g_failure.empty(); ++i)
               if (!bare.Post()) g_failure = "bare libcurl POST: no answer of HTTP status 200";
           }) / kCallsPerRound;
  });
  constexpr int kSnapshots = kCallsPerRound / 14;
  const int et = turns.Add("getET", [&] {
    window->setAlert(untouched);
    return zoki::test::SecondsOf([&] {
             for (int i = 0; i < kSnapshots && g_failure.empty(); ++i) {
               benchmark::DoNotOptimize(window->getET());
               if (window->panelText(5) != untouched) failedWrapper("getET");
             }
           }) / kSnapshots;
  });
  for (auto _ : state) {
    turns.Round();
    if (!g_failure.empty()) {
      state.SkipWithError(g_failure.c_str());
      break;
    }
  }
  if (!g_failure.empty()) return;

  g_ratios = {turns.Ratio(wrapper, post), turns.Ratio(et, wrapper)};
  state.counters["getRun_us"] = turns.Seconds(wrapper).median * 1e6;
  state.counters["post_us"] = turns.Seconds(post).median * 1e6;
  state.counters["getET_us"] = turns.Seconds(et).median * 1e6;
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

  zoki::sim::TSimOptions o;
  o.port = 0;
  o.folder = (dir.path() + "/sim").toStdString();
  try {
    o.rules = zoki::sim::ParseScript(qEnvironmentVariable("ZOKI_BENCH_SIM_SCRIPT").toStdString());
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "bench_analyser: ZOKI_BENCH_SIM_SCRIPT: %s\n", e.what());
    return 2;
  }
  server = std::make_unique<zoki::sim::TAnalyserSimServer>(o);
  server->Start();
  {
    QDir().mkpath(dir.path() + "/config");
    QFile f(zoki::SettingsFile());
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(("[Analyser]\nURL=" + server->URL() + "\n").c_str());
  }
  window = new TfrmZOKI();

  benchmark::RegisterBenchmark("AnalyserCallsInTurns", BM_AnalyserCallsInTurns)
      ->Iterations(kRounds)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  if (!g_failure.empty()) {
    std::printf("\nThe timed rounds stopped at a failed call, %s; no ratio.\n", g_failure.c_str());
  } else if (g_ratios.wrapperToBare.valid()) {
    std::printf("\n%d rounds of %d calls:\n", kRounds, kCallsPerRound);
    zoki::test::PrintRatio("getRun wrapper / bare libcurl POST", g_ratios.wrapperToBare, 1.1);
    zoki::test::PrintRatio("getET (14 calls) / one getRun", g_ratios.etToGetRun, 15);
  }
  delete window;
  server->Stop();
  zoki::SetDialogs(nullptr);
  return g_failure.empty() ? 0 : 1;
}
