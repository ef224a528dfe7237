// Storing a hit data record with a 20 KB station document: the store's setZOKIData against the
// same INSERT sent by the mariadb command-line client to the same server in the same run.
// Needs a test server: `. scripts/services.sh; zoki_start_mariadb /tmp/zoki-bench` exports its
// login (ZOKI_TEST_MYSQL_*); then run build/tests/database/bench_database. The client sends
// its INSERTs in batches through one process, so its start-up does not count. Prints the ratio of
// the medians.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdio>
#include <map>
#include <memory>

#include "control/ZOKIApp.h"
#include "database/uDatabase.h"
#include "platform/Ansi.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "tests/support/Database.h"
#include "tests/support/Fixtures.h"

namespace {

constexpr int kStatementsPerClientRun = 200;

std::unique_ptr<zoki::test::ScratchDatabase> g_db;
TZOKIData g_record;

// A station document of about 20 KB, as GetZML hands it over: ANSI text with CR LF line ends.
QByteArray StationDocument() {
  QByteArray doc = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<ZOKI_Station>\r\n";
  int i = 0;
  while (doc.size() < 20 * 1024) {
    doc += QByteArray("  <Observation Index=\"") + QByteArray::number(i++) +
           "\" Frequency=\"1420405752\" Amplitude=\"-71.25\" Notes=\"caf\xE9 \xB0 ok\"/>\r\n";
  }
  doc += "</ZOKI_Station>\r\n";
  return doc;
}

QString SqlLiteral(const QString& s) {
  QString out = s;
  out.replace('\\', "\\\\").replace('\'', "\\'");
  return '\'' + out + '\'';
}

void BM_setZOKIData(benchmark::State& state) {
  for (auto _ : state) {
    if (frmDB->setZOKIData(g_record) <= 0) state.SkipWithError("setZOKIData failed");
  }
}

void BM_ClientInsert(benchmark::State& state) {
  const TConnection login = g_db->login();
  QTemporaryFile script;
  script.open();
  const QString insert =
      QStringLiteral(
          "INSERT INTO zoki_data (hit_id, date_time, amplitude, jpg_file_name, wav_file_name, "
          "zml) VALUES (%1, '2026-06-21 12:00:00', %2, %3, %4, %5);\n")
          .arg(g_record.hit_id)
          .arg(g_record.Amplitude)
          .arg(SqlLiteral(g_record.jpg_file_name), SqlLiteral(g_record.wav_file_name),
               SqlLiteral(zoki::FromAnsi(g_record.zml)));
  for (int i = 0; i < kStatementsPerClientRun; ++i) script.write(insert.toUtf8());
  script.flush();
  for (auto _ : state) {
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MYSQL_PWD", login.Password);
    client.setProcessEnvironment(env);
    client.setStandardInputFile(script.fileName());
    QElapsedTimer t;
    t.start();
    client.start("mariadb", {"--no-defaults", "--default-character-set=utf8mb4",
                             "-h" + login.Host, "-P" + QString::number(login.Port),
                             "-u" + login.UserID, login.Database});
    client.waitForFinished(-1);
    const double seconds = t.nsecsElapsed() / 1e9;
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
      state.SkipWithError(client.readAllStandardError().constData());
      break;
    }
    state.SetIterationTime(seconds / kStatementsPerClientRun);
  }
}

// Keeps the median of each benchmark to print the ratio at the end.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.aggregate_name == "median") medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

BENCHMARK(BM_setZOKIData)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClientInsert)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  zoki::DefaultToOffscreenWithoutDisplay();
  zoki::TApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  QTemporaryDir config, data;
  qputenv("ZOKI_CONFIG_DIR", config.path().toUtf8());
  qputenv("ZOKI_DATA_DIR", data.path().toUtf8());
  zoki::test::ScriptedDialogs dialogs;
  zoki::SetDialogs(&dialogs);

  try {
    g_db = std::make_unique<zoki::test::ScratchDatabase>();
    CreateWindows();
    frmDB->setLogIn(g_db->login());
    frmDB->conDB.Connect();
    TScan scan;
    scan.target_id = frmDB->getTarget().target_id;
    scan.start_freq = 1420405752;
    THit hit;
    hit.scan_id = frmDB->setScan(scan);
    hit.freq = 1420405752;
    g_record.hit_id = frmDB->setHit(hit);
    g_record.Amplitude = -71.25;
    g_record.date_time = zoki::ToDateTime(QDateTime(QDate(2026, 6, 21), QTime(12, 0), Qt::UTC));
    g_record.jpg_file_name = "/home/station/ZOKI/jpg/20260621_120000.jpg";
    g_record.wav_file_name = "/home/station/ZOKI/wav/20260621_120000.wav";
    g_record.zml = StationDocument();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_database: %s\n", e.what());
    return 1;
  }

  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto store = reporter.medians.find("BM_setZOKIData");
  const auto client = reporter.medians.find("BM_ClientInsert");
  if (store != reporter.medians.end() && client != reporter.medians.end() && client->second > 0) {
    std::printf("\nstation document: %lld bytes\n", qlonglong(g_record.zml.size()));
    std::printf("setZOKIData median / client INSERT median = %.2f (goal <= 2)\n",
                store->second / client->second);
  }
  frmDB->conDB.Disconnect();
  DestroyWindows();
  g_db.reset();
  zoki::SetDialogs(nullptr);
  return 0;
}
