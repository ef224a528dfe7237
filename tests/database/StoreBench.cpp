// The store's costs against the real server.
// - Storing a hit data record with a 20 KB station document: the store's setZOKIData against the
//   same INSERT sent by the mariadb command-line client to the same server in the same run. The
//   client sends its INSERTs in batches through one process, so its start-up does not count.
// - Growth: connecting, and a scan's insert plus close, with 0, 10k, 100k and 1M scans of the
//   target a connect makes current; and connecting with a hit of 10,000 hit data records. Each
//   reports the heap the program holds after the connect (heap_MB) and the rows the store's
//   queries keep (rows_held); the connect also the time the window's turns then take to read the
//   scans to their end or bound (read_all_ms), after which the program holds them (64 MB at
//   most). The goal is flat: the 1M case within 1.5 times the empty one (the event loop's turn
//   after a connect, ev_ms, reads a slice of a large result; con_ms is the connect alone).
// - A scan's insert plus close (setScan, then ScanPost) against the mariadb client sending the
//   same two statements (the INSERT, and the UPDATE of the row it made), at 0 and at 1M scans:
//   timed in turns, the client's start-up (an empty script, timed in the same round) taken off,
//   and the event loop's work for the views between two scans left untimed. Goal: within 1.2
//   times the client, and 1M within 1.5 times 0 scans.
// - The browser: running the hits grid's text over 100,000 hits of one scan and painting the
//   grid, and sorting it by a title click, against the mariadb client running the same select
//   (every row sent). Goal: within 2 times the client.
// - Rows read into a grid: 200,000 hit data records of 1 KB, the birds grid's "SELECT * FROM
//   zoki_data" read to the grid's bound and the grid painted at its end, against the mariadb
//   client reading the same rows (a LIMIT of as many), in turns, its start-up taken off. Goal:
//   no slower per row than 2 times the client.
// - A text of 64 KB to 16 MB on one line pasted into a memo, and run: the times of each.
// - The largest memo texts: the hit-data grid's text over the 10,000 records of 20 KB of the hit a
//   connect makes current, as the operator writes it with a LIMIT of its own
//   ("SELECT * FROM zoki_data LIMIT 1000000") and as a UNION ALL of the table with itself, each
//   in a fresh process of its own (a process's peak memory is never reset): the time from
//   "Execute" to the grid's first painted rows, the peak resident memory then, and again once the
//   grid has asked for every row it will hold; against the mariadb client running the same text,
//   as it does by default (the whole result stored before it prints) and with --quick (printed as
//   it comes): the time to its first output and its peak resident memory.
// Needs a test server: `. scripts/services.sh; zoki_start_mariadb /tmp/zoki-bench` exports its
// login (ZOKI_TEST_MYSQL_*); then run build/tests/database/bench_database. Prints the ratios of
// the medians at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QFile>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>

#include "control/ZOKIApp.h"
#include "database/DBGrid.h"
#include "database/SqlMemo.h"
#include "database/uDatabase.h"
#include "platform/Ansi.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "tests/support/Database.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Interleaved.h"
#include "ui_uDatabase.h"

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

// Bytes the program's heap holds now.
double HeapMB() {
  malloc_trim(0);
  return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// One database per table size, filled once and kept for the run.
std::map<int, std::unique_ptr<zoki::test::ScratchDatabase>> g_sized;
std::unique_ptr<zoki::test::ScratchDatabase> g_largeHit;

void ConnectTo(zoki::test::ScratchDatabase& db) {
  frmDB->conDB.Disconnect();
  frmDB->setLogIn(db.login());
  frmDB->conDB.Connect();
}

// The target a connect makes current (the first target of the first constellation).
std::int32_t CurrentTargetAfterConnect(zoki::test::ScratchDatabase& db) {
  ConnectTo(db);
  return frmDB->getTarget().target_id;
}

zoki::test::ScratchDatabase& SizedDatabase(int scans) {
  std::unique_ptr<zoki::test::ScratchDatabase>& db = g_sized[scans];
  if (!db) {
    db = std::make_unique<zoki::test::ScratchDatabase>();
    const std::int32_t target = CurrentTargetAfterConnect(*db);
    frmDB->conDB.Disconnect();
    if (scans > 0) {
      // Closed scans of that target, as years of observing leave them.
      db->admin().exec(
          QStringLiteral(
              "INSERT INTO scans (target_id, grid_square, start_date_time, end_date_time, "
              "start_freq, end_freq, hits, notes) SELECT ?, 'JN58td', '2026-06-21 12:00:00', "
              "'2026-06-21 12:10:00', 1420000000 + seq, 1420000000 + seq, 0, '' "
              "FROM seq_1_to_%1")
              .arg(scans),
          {target});
    }
  }
  return *db;
}

double RowsHeld() {
  double rows = 0;
  for (zoki::TDBQuery* q : {frmDB->quConstellations, frmDB->quTargets, frmDB->quScans,
                            frmDB->quHits, frmDB->quZOKIData, frmDB->quBirds, frmDB->quRetest}) {
    rows += q->RowsHeld();
  }
  return rows;
}

void BM_Connect(benchmark::State& state) {
  zoki::test::ScratchDatabase& db = SizedDatabase(int(state.range(0)));
  frmDB->conDB.Disconnect();
  frmDB->setLogIn(db.login());
  double dis = 0, con = 0, ev = 0;
  for (auto _ : state) {
    QElapsedTimer t; t.start();
    frmDB->conDB.Disconnect();
    dis += t.nsecsElapsed(); t.restart();
    frmDB->conDB.Connect();
    con += t.nsecsElapsed(); t.restart();
    // What the event loop does between two ticks (the hidden grids' resets are posted there).
    QApplication::processEvents();
    ev += t.nsecsElapsed();
  }
  state.counters["dis_ms"] = dis / 1e6 / state.iterations();
  state.counters["con_ms"] = con / 1e6 / state.iterations();
  state.counters["ev_ms"] = ev / 1e6 / state.iterations();
  // The time the window's turns take to read the grids' results to their ends or bounds (their
  // rows no longer wait on the server), and what they then hold.
  state.counters["read_all_ms"] = zoki::test::SecondsOf([] {
                                    for (int turn = 0; turn < 100000 && frmDB->quScans->CanFetchMore(); ++turn) {
                                      QApplication::processEvents();
                                    }
                                  }) * 1e3;
  state.counters["heap_MB"] = HeapMB();
  state.counters["rows_held"] = RowsHeld();
  frmDB->conDB.Disconnect();
}

void BM_ScanInsertClose(benchmark::State& state) {
  ConnectTo(SizedDatabase(int(state.range(0))));
  TScan scan;
  scan.target_id = frmDB->getTarget().target_id;
  scan.grid_square = "JN58td";
  scan.start_freq = 1420405752;
  for (auto _ : state) {
    const std::int32_t id = frmDB->setScan(scan);
    frmDB->quScans->Tag = 3;
    frmDB->ScanPost(id);
    QApplication::processEvents();
  }
  state.counters["heap_MB"] = HeapMB();
  state.counters["rows_held"] = RowsHeld();
  frmDB->conDB.Disconnect();
}

// A hit with 10,000 hit data records of 20 KB each: the connect makes it current.
zoki::test::ScratchDatabase& LargeHitDatabase() {
  std::unique_ptr<zoki::test::ScratchDatabase>& db = g_largeHit;
  if (!db) {
    db = std::make_unique<zoki::test::ScratchDatabase>();
    const std::int32_t target = CurrentTargetAfterConnect(*db);
    frmDB->conDB.Disconnect();
    db->admin().exec("INSERT INTO scans (target_id, start_freq) VALUES (?, 1420000000)", {target});
    db->admin().exec("INSERT INTO hits (scan_id, freq) SELECT MAX(scan_id), 1420000000 FROM scans");
    db->admin().exec(
        "INSERT INTO zoki_data (hit_id, date_time, amplitude, jpg_file_name, wav_file_name, zml) "
        "SELECT (SELECT MAX(hit_id) FROM hits), '2026-06-21 12:00:00', -71.25, 'a.jpg', 'a.wav', "
        "REPEAT('<ZOKI_Station Notes=\"x\"/>', 800) FROM seq_1_to_10000");
  }
  return *db;
}

void BM_ConnectWithLargeHit(benchmark::State& state) {
  zoki::test::ScratchDatabase& db = LargeHitDatabase();
  const double before = HeapMB();
  ConnectTo(db);
  for (auto _ : state) {
    frmDB->conDB.Disconnect();
    frmDB->conDB.Connect();
  }
  state.counters["heap_MB"] = HeapMB() - before;
  state.counters["rows_held"] = RowsHeld();
  frmDB->conDB.Disconnect();
}

// The memo texts of the hit-data grid, over the large hit.
const char* const kMemoTexts[] = {
    "SELECT * FROM zoki_data LIMIT 1000000",
    "SELECT * FROM zoki_data UNION ALL SELECT * FROM zoki_data",
};

// A figure of /proc/self/status, in MB.
double StatusMB(const char* field) {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n')) {
    if (line.startsWith(field)) return line.mid(qsizetype(strlen(field))).trimmed().split(' ')[0].toDouble() / 1024.0;
  }
  return -1;
}

// Sets the process's peak resident memory back to what it holds now.
void ResetPeak() {
  QFile f("/proc/self/clear_refs");
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The child: the station connected to the large hit's database, its database window shown; the
// text runs in the hit-data grid. Prints its figures on one line.
int MemoChild(int textIndex, const QString& database) {
  frmDB->setLogIn(zoki::test::TestServerLogin(database));
  frmDB->conDB.Connect();
  frmDB->show();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  const double base = StatusMB("VmRSS:");
  ResetPeak();
  zoki::TDBGrid* grid = frmDB->ui->gridZOKIData;
  QElapsedTimer t;
  t.start();
  frmDB->ui->moZOKIDataSQL->setPlainText(kMemoTexts[textIndex]);
  frmDB->ExecuteZOKIDataSQL();
  QApplication::processEvents();
  grid->grab();
  const double firstMs = t.nsecsElapsed() / 1e6;
  const double firstPeak = StatusMB("VmHWM:");
  // Every row the grid will hold, as scrolling to the end asks for them.
  while (grid->model()->canFetchMore({})) grid->model()->fetchMore({});
  QApplication::processEvents();
  grid->scrollToBottom();
  grid->grab();
  const double endMs = t.nsecsElapsed() / 1e6;
  std::printf("first_ms=%.1f base_MB=%.1f first_peak_MB=%.1f end_ms=%.1f end_peak_MB=%.1f "
              "rows=%d cut=%d\n",
              firstMs, base, firstPeak, endMs, StatusMB("VmHWM:"), grid->model()->rowCount(),
              frmDB->quZOKIData->Cut() ? 1 : 0);
  std::fflush(stdout);
  frmDB->conDB.Disconnect();
  return 0;
}

// Runs a program; its standard output is read and dropped. The milliseconds to its first output
// and to its end, and its peak resident memory in MB; negative times when it failed.
struct TChildFigures {
  double firstMs = -1, endMs = -1, peakMB = -1;
  QByteArray firstLine;
};
TChildFigures RunChild(const QStringList& args, const QList<QByteArray>& extraEnv = {}) {
  TChildFigures out;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return out;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<QByteArray> argBytes, envBytes;
  for (const QString& a : args) argBytes.push_back(a.toLocal8Bit());
  std::vector<char*> argv, envp;
  for (QByteArray& a : argBytes) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (char** e = environ; *e; ++e) envBytes.emplace_back(*e);
  for (const QByteArray& e : extraEnv) envBytes.push_back(e);
  for (QByteArray& e : envBytes) envp.push_back(e.data());
  envp.push_back(nullptr);
  QElapsedTimer t;
  t.start();
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return out;
  }
  char buffer[65536];
  bool first = true;
  for (;;) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    if (first) {
      out.firstMs = t.nsecsElapsed() / 1e6;
      first = false;
    }
    if (out.firstLine.size() < 4096 && !out.firstLine.contains('\n')) out.firstLine += QByteArray(buffer, n);
  }
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  out.endMs = t.nsecsElapsed() / 1e6;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    out.firstMs = out.endMs = -1;
    return out;
  }
  out.peakMB = double(usage.ru_maxrss) / 1024.0;
  out.firstLine = out.firstLine.left(out.firstLine.indexOf('\n'));
  return out;
}

double Figure(const QByteArray& line, const char* name) {
  for (const QByteArray& part : line.split(' ')) {
    if (part.startsWith(QByteArray(name) + '=')) return part.mid(qsizetype(strlen(name)) + 1).toDouble();
  }
  return -1;
}

// The figures of the largest memo texts, printed at the end.
struct TMemoFigures {
  QByteArray grid;
  TChildFigures client, quick;
};
std::map<int, TMemoFigures> g_memoFigures;

void BM_LargestMemoText(benchmark::State& state) {
  zoki::test::ScratchDatabase& db = LargeHitDatabase();
  const int text = int(state.range(0));
  const TConnection login = db.login();
  const QStringList client = {"mariadb", "--no-defaults", "--default-character-set=utf8mb4",
                              "-h" + login.Host, "-P" + QString::number(login.Port),
                              "-u" + login.UserID, login.Database, "-e", kMemoTexts[text]};
  const QList<QByteArray> password = {"MYSQL_PWD=" + login.Password.toUtf8()};
  TMemoFigures figures;
  for (auto _ : state) {
    const TChildFigures ours = RunChild({QCoreApplication::applicationFilePath(), "--memo-child",
                                         QString::number(text), login.Database});
    if (ours.firstMs < 0) {
      state.SkipWithError("the station's child process failed");
      return;
    }
    figures.grid = ours.firstLine;
    figures.client = RunChild(client, password);
    figures.quick = RunChild(QStringList(client) << "--quick", password);
    state.SetIterationTime(Figure(ours.firstLine, "first_ms") / 1e3);
  }
  state.counters["first_ms"] = Figure(figures.grid, "first_ms");
  state.counters["first_peak_MB"] = Figure(figures.grid, "first_peak_MB");
  state.counters["end_peak_MB"] = Figure(figures.grid, "end_peak_MB");
  state.counters["client_first_ms"] = figures.client.firstMs;
  state.counters["client_peak_MB"] = figures.client.peakMB;
  state.SetLabel(kMemoTexts[text]);
  g_memoFigures[text] = figures;
}

void BM_setZOKIData(benchmark::State& state) {
  ConnectTo(*g_db);
  for (auto _ : state) {
    if (frmDB->setZOKIData(g_record) <= 0) state.SkipWithError("setZOKIData failed");
  }
}

// Runs a script through the mariadb command-line client in one process, its output thrown away;
// the seconds it took, or a negative number with the client's complaint in `error`.
double RunClient(const TConnection& login, const QString& scriptFile, QByteArray* error) {
  QProcess client;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MYSQL_PWD", login.Password);
  client.setProcessEnvironment(env);
  client.setStandardInputFile(scriptFile);
  client.setStandardOutputFile(QProcess::nullDevice());
  QElapsedTimer t;
  t.start();
  client.start("mariadb", {"--no-defaults", "--default-character-set=utf8mb4",
                           "-h" + login.Host, "-P" + QString::number(login.Port),
                           "-u" + login.UserID, login.Database});
  client.waitForFinished(-1);
  const double seconds = t.nsecsElapsed() / 1e9;
  if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
    *error = client.readAllStandardError();
    return -1;
  }
  return seconds;
}

// The client running `statement` `times` times in one process: the time of one statement.
void ClientStatement(benchmark::State& state, const TConnection& login, const QString& statement,
                     int times) {
  QTemporaryFile script;
  script.open();
  for (int i = 0; i < times; ++i) script.write((statement + ";\n").toUtf8());
  script.flush();
  for (auto _ : state) {
    QByteArray error;
    const double seconds = RunClient(login, script.fileName(), &error);
    if (seconds < 0) {
      state.SkipWithError(error.constData());
      break;
    }
    state.SetIterationTime(seconds / times);
  }
}

void BM_ClientInsert(benchmark::State& state) {
  const QString insert =
      QStringLiteral(
          "INSERT INTO zoki_data (hit_id, date_time, amplitude, jpg_file_name, wav_file_name, "
          "zml) VALUES (%1, '2026-06-21 12:00:00', %2, %3, %4, %5)")
          .arg(g_record.hit_id)
          .arg(g_record.Amplitude)
          .arg(SqlLiteral(g_record.jpg_file_name), SqlLiteral(g_record.wav_file_name),
               SqlLiteral(zoki::FromAnsi(g_record.zml)));
  ClientStatement(state, g_db->login(), insert, kStatementsPerClientRun);
}

// ---- A scan's insert plus close, in turns with the mariadb client.

constexpr int kScansPerRound = 100;
constexpr int kScanRounds = 25;

struct TScanRatios {
  zoki::test::TSpread emptyTable, fullTable, growth;
} g_scanRatios;

// The store opening and closing scans of the target a connect makes current, as the station's
// AutoScan mode does hit after hit; the connect is not timed.
double StoreScans(zoki::test::ScratchDatabase& db) {
  ConnectTo(db);
  TScan scan;
  scan.target_id = frmDB->getTarget().target_id;
  scan.grid_square = "JN58td";
  scan.start_date_time = zoki::ToDateTime(QDateTime(QDate(2026, 6, 21), QTime(12, 0), Qt::UTC));
  scan.start_freq = 1420405752;
  // The store's statements are timed; what the event loop then does for the views (as it does
  // between two ticks) runs untimed, so that it does not pile up.
  double seconds = 0;
  for (int i = 0; i < kScansPerRound; ++i) {
    seconds += zoki::test::SecondsOf([&] {
      const std::int32_t id = frmDB->setScan(scan);
      frmDB->quScans->Tag = 3;
      frmDB->ScanPost(id);
    });
    QApplication::processEvents();
  }
  frmDB->conDB.Disconnect();
  return seconds;
}

// The same statements as the client sends them: the INSERT and the UPDATE of the row it made.
std::unique_ptr<QTemporaryFile> ClientScansScript(std::int32_t target) {
  auto script = std::make_unique<QTemporaryFile>();
  script->open();
  for (int i = 0; i < kScansPerRound; ++i) {
    script->write(QStringLiteral(
                      "INSERT INTO scans (target_id, grid_square, start_date_time, end_date_time, "
                      "start_freq, end_freq, hits, notes) VALUES (%1, 'JN58td', "
                      "'2026-06-21 12:00:00', '0001-01-01 00:00:00', 1420405752, 0, 0, '');\n"
                      "UPDATE scans SET end_date_time = '2026-06-21 12:10:00', "
                      "end_freq = 1420000000, hits = 3 WHERE scan_id = LAST_INSERT_ID() AND "
                      "end_date_time = '0001-01-01 00:00:00';\n")
                      .arg(target)
                      .toUtf8());
  }
  script->flush();
  return script;
}

double Client(const TConnection& login, const QTemporaryFile& script, benchmark::State& state) {
  QByteArray error;
  const double seconds = RunClient(login, script.fileName(), &error);
  if (seconds < 0) state.SkipWithError(error.constData());
  return seconds > 0 ? seconds : 0;
}

void BM_ScanInsertCloseInTurns(benchmark::State& state) {
  zoki::test::ScratchDatabase& empty = SizedDatabase(0);
  zoki::test::ScratchDatabase& full = SizedDatabase(1000000);
  const auto emptyScript = ClientScansScript(CurrentTargetAfterConnect(empty));
  const auto fullScript = ClientScansScript(CurrentTargetAfterConnect(full));
  frmDB->conDB.Disconnect();
  QTemporaryFile nothing;
  nothing.open();

  zoki::test::TInterleaved turns;
  const int storeEmpty = turns.Add("store, 0 scans", [&] { return StoreScans(empty); });
  const int clientEmpty =
      turns.Add("client, 0 scans", [&] { return Client(empty.login(), *emptyScript, state); });
  const int storeFull = turns.Add("store, 1M scans", [&] { return StoreScans(full); });
  const int clientFull =
      turns.Add("client, 1M scans", [&] { return Client(full.login(), *fullScript, state); });
  const int start = turns.Add("client start-up", [&] { return Client(empty.login(), nothing, state); });
  for (auto _ : state) turns.Round();

  g_scanRatios = {turns.Ratio(storeEmpty, clientEmpty, start),
                  turns.Ratio(storeFull, clientFull, start), turns.Ratio(storeFull, storeEmpty)};
  state.counters["store_ms"] = turns.Seconds(storeEmpty).median * 1e3 / kScansPerRound;
  state.counters["client_ms"] =
      (turns.Seconds(clientEmpty).median - turns.Seconds(start).median) * 1e3 / kScansPerRound;
  state.counters["ratio"] = g_scanRatios.emptyTable.median;
}

// ---- The browser: the hits grid over 100,000 hits of the scan a connect makes current.

constexpr int kBrowseHits = 100000;
std::unique_ptr<zoki::test::ScratchDatabase> g_browse;
std::int32_t g_browseScan = 0;

zoki::test::ScratchDatabase& BrowseDatabase() {
  if (!g_browse) {
    g_browse = std::make_unique<zoki::test::ScratchDatabase>();
    const std::int32_t target = CurrentTargetAfterConnect(*g_browse);
    frmDB->conDB.Disconnect();
    g_browse->admin().exec("INSERT INTO scans (target_id, start_freq) VALUES (?, 1420000000)",
                           {target});
    g_browseScan = g_browse->admin().value("SELECT MAX(scan_id) FROM scans").toInt();
    g_browse->admin().exec(
        QStringLiteral(
            "INSERT INTO hits (scan_id, date_time, freq, amplitude, et_bin, declination, "
            "right_ascension, notes) SELECT ?, '2026-06-21 12:00:00', "
            "1420000000 + (seq * 7919) %% 1000003, -70.0 - (seq %% 17), seq %% 2048, -15.9375, "
            "1.734467, CONCAT('hit ', seq) FROM seq_1_to_%1")
            .arg(kBrowseHits)
            .replace("%%", "%"),
        {g_browseScan});
  }
  return *g_browse;
}

// What the operator sees: the window shown, the grid painted (its model fetching the rows it
// paints).
void ShowHitsGrid() {
  QApplication::processEvents();
  frmDB->ui->gridHits->grab();
}

void BrowseCounters(benchmark::State& state) {
  state.counters["heap_MB"] = HeapMB();
  state.counters["rows_held"] = frmDB->quHits->RowsHeld();
  state.counters["rows"] = frmDB->quHits->RecordCount();
}

void BM_OpenHitsGrid(benchmark::State& state) {
  ConnectTo(BrowseDatabase());
  frmDB->show();
  for (auto _ : state) {
    frmDB->ExecuteHitsSQL();
    ShowHitsGrid();
  }
  BrowseCounters(state);
  frmDB->hide();
  frmDB->conDB.Disconnect();
}

void BM_SortHitsGrid(benchmark::State& state) {
  ConnectTo(BrowseDatabase());
  frmDB->show();
  zoki::TDBGrid* grid = frmDB->ui->gridHits;
  for (auto _ : state) {
    emit grid->horizontalHeader()->sectionClicked(frmDB->quHits->FieldIndex("freq"));
    ShowHitsGrid();
  }
  BrowseCounters(state);
  frmDB->hide();
  frmDB->conDB.Disconnect();
}

void BM_ClientOpenHits(benchmark::State& state) {
  ClientStatement(state, BrowseDatabase().login(),
                  QStringLiteral("SELECT * FROM hits WHERE scan_id = %1").arg(g_browseScan), 5);
}

void BM_ClientSortHits(benchmark::State& state) {
  ClientStatement(state, BrowseDatabase().login(),
                  QStringLiteral("SELECT * FROM hits WHERE scan_id = %1 ORDER BY freq ASC")
                      .arg(g_browseScan),
                  5);
}

// ---- Rows read into a grid, in turns with the mariadb client reading the same rows.

constexpr int kReadRecords = 200000;
constexpr int kReadRounds = 5;
std::unique_ptr<zoki::test::ScratchDatabase> g_read;

// 200,000 hit data records of 1 KB each.
zoki::test::ScratchDatabase& ReadDatabase() {
  if (!g_read) {
    g_read = std::make_unique<zoki::test::ScratchDatabase>();
    g_read->admin().exec(
        QStringLiteral("INSERT INTO zoki_data (hit_id, date_time, amplitude, jpg_file_name, "
                       "wav_file_name, zml) SELECT 1 + seq DIV 6, '2026-06-21 12:00:00', "
                       "-71.25, 'a.jpg', 'a.wav', REPEAT('x', 1000) FROM seq_1_to_%1")
            .arg(kReadRecords));
  }
  return *g_read;
}

struct TReadFigures {
  zoki::test::TSpread ratio;
  int rows = 0;
  double gridMs = 0, clientMs = 0;
} g_readFigures;

// The operator's "Execute" of a text in the birds grid of the shown window, until every row the
// grid will hold is read and the grid is painted at its end.
double GridReadsRows(const QString& text) {
  zoki::TDBGrid* grid = frmDB->ui->gridBirds;
  return zoki::test::SecondsOf([&] {
    frmDB->ui->moBirdsSQL->setPlainText(text);
    frmDB->ExecuteBirdsSQL();
    QApplication::processEvents();
    while (grid->model()->canFetchMore({})) {
      grid->model()->fetchMore({});
      QApplication::processEvents();
    }
    grid->scrollToBottom();
    grid->grab();
  });
}

void BM_GridReadsRowsInTurns(benchmark::State& state) {
  zoki::test::ScratchDatabase& db = ReadDatabase();
  ConnectTo(db);
  frmDB->show();
  const QString text = "SELECT * FROM zoki_data";
  // The grid holds the rows up to its bound; the client reads the same rows.
  GridReadsRows(text);
  const int rows = frmDB->ui->gridBirds->model()->rowCount();
  QTemporaryFile script, nothing;
  script.open();
  script.write(QStringLiteral("SELECT * FROM zoki_data LIMIT %1;\n").arg(rows).toUtf8());
  script.flush();
  nothing.open();

  zoki::test::TInterleaved turns;
  const int grid = turns.Add("grid", [&] { return GridReadsRows(text); });
  const int client = turns.Add("client", [&] { return Client(db.login(), script, state); });
  const int start = turns.Add("client start-up", [&] { return Client(db.login(), nothing, state); });
  for (auto _ : state) turns.Round();
  g_readFigures = {turns.Ratio(grid, client, start), rows, turns.Seconds(grid).median * 1e3,
                   (turns.Seconds(client).median - turns.Seconds(start).median) * 1e3};
  state.counters["rows"] = rows;
  state.counters["grid_us_per_row"] = g_readFigures.gridMs * 1e3 / rows;
  state.counters["client_us_per_row"] = g_readFigures.clientMs * 1e3 / rows;
  state.counters["ratio"] = g_readFigures.ratio.median;
  frmDB->hide();
  frmDB->conDB.Disconnect();
}

// ---- A long text pasted into a memo on one line, and run.

struct TPasteFigures {
  double pasteMs = 0, runMs = 0;
  qint64 chars = 0;
};
std::map<int, TPasteFigures> g_pasteFigures;

// A select of one text literal of `bytes` in all (the server's packet limit is 16 MB): pasted into
// the birds memo as the operator pastes it, then run, until the grid shows its row.
void BM_PasteAndRun(benchmark::State& state) {
  ConnectTo(*g_db);
  frmDB->show();
  const qint64 bytes = state.range(0);
  const QString head = "SELECT LENGTH('", tail = "') AS n";
  const QString text = head + QString(bytes - head.size() - tail.size(), QChar('x')) + tail;
  zoki::TSqlMemo* memo = frmDB->ui->moBirdsSQL;
  TPasteFigures figures;
  for (auto _ : state) {
    memo->clear();
    QApplication::processEvents();
    figures.pasteMs = zoki::test::SecondsOf([&] {
                        QApplication::clipboard()->setText(text);
                        memo->paste();
                        QApplication::processEvents();
                        memo->grab();
                      }) * 1e3;
    figures.runMs = zoki::test::SecondsOf([&] {
                      frmDB->ui->btnExecuteBirdsQuerySQL->click();
                      QApplication::processEvents();
                      frmDB->ui->gridBirds->grab();
                    }) * 1e3;
    if (frmDB->quBirds->Value(0, 0).toLongLong() != bytes - head.size() - tail.size()) {
      state.SkipWithError("the text did not run as it was pasted");
      break;
    }
    state.SetIterationTime((figures.pasteMs + figures.runMs) / 1e3);
  }
  figures.chars = text.size();
  g_pasteFigures[int(bytes)] = figures;
  state.counters["paste_ms"] = figures.pasteMs;
  state.counters["run_ms"] = figures.runMs;
  frmDB->hide();
  frmDB->conDB.Disconnect();
}

// Keeps the median of each benchmark to print the ratio at the end.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> medians;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.aggregate_name == "median") {
        medians[r.run_name.function_name +
                (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

BENCHMARK(BM_Connect)
    ->Arg(0)->Arg(10000)->Arg(100000)->Arg(1000000)
    ->Iterations(100)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanInsertClose)
    ->Arg(0)->Arg(10000)->Arg(100000)->Arg(1000000)
    ->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanInsertCloseInTurns)->Iterations(kScanRounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConnectWithLargeHit)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargestMemoText)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHitsGrid)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortHitsGrid)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientOpenHits)->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(true)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientSortHits)->Iterations(2)->Repetitions(3)->ReportAggregatesOnly(true)
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteAndRun)
    ->Arg(64 * 1024)->Arg(1024 * 1024)->Arg(4 * 1024 * 1024)->Arg(16 * 1024 * 1024 - 1024)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridReadsRowsInTurns)->Iterations(kReadRounds)->Unit(benchmark::kMillisecond);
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
  QTemporaryDir config, data;
  qputenv("ZOKI_CONFIG_DIR", config.path().toUtf8());
  qputenv("ZOKI_DATA_DIR", data.path().toUtf8());
  zoki::test::ScriptedDialogs dialogs;
  zoki::SetDialogs(&dialogs);
  if (argc == 4 && QByteArray(argv[1]) == "--memo-child") {
    CreateWindows();
    int rc = 1;
    try {
      rc = MemoChild(QByteArray(argv[2]).toInt(), QString::fromUtf8(argv[3]));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench_database child: %s\n", e.what());
    }
    DestroyWindows();
    zoki::SetDialogs(nullptr);
    return rc;
  }
  benchmark::Initialize(&argc, argv);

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
  const auto ratio = [&](const char* ours, const char* client, const char* what) {
    const auto a = reporter.medians.find(ours);
    const auto b = reporter.medians.find(client);
    if (a != reporter.medians.end() && b != reporter.medians.end() && b->second > 0) {
      std::printf("%s: grid / mariadb client = %.2f (goal <= 2)\n", what, a->second / b->second);
    }
  };
  ratio("BM_OpenHitsGrid", "BM_ClientOpenHits", "open the hits grid (100k hits)");
  ratio("BM_SortHitsGrid", "BM_ClientSortHits", "sort the hits grid (100k hits)");
  const auto empty = reporter.medians.find("BM_Connect/0");
  const auto full = reporter.medians.find("BM_Connect/1000000");
  if (empty != reporter.medians.end() && full != reporter.medians.end() && empty->second > 0) {
    std::printf("BM_Connect: 1M scans / no scans = %.2f (goal <= 1.5)\n",
                full->second / empty->second);
  }
  if (g_scanRatios.emptyTable.valid()) {
    std::printf("scan insert + close, %d rounds of %d scans:\n", kScanRounds, kScansPerRound);
    zoki::test::PrintRatio("  store / mariadb client, 0 scans", g_scanRatios.emptyTable, 1.2);
    zoki::test::PrintRatio("  store / mariadb client, 1M scans", g_scanRatios.fullTable, 1.2);
    zoki::test::PrintRatio("  store at 1M scans / at 0 scans", g_scanRatios.growth, 1.5);
  }
  if (g_readFigures.ratio.valid()) {
    std::printf("rows read into a grid (%d rows of 1 KB, to the bound): grid %.1f ms, client %.1f ms\n",
                g_readFigures.rows, g_readFigures.gridMs, g_readFigures.clientMs);
    zoki::test::PrintRatio("  grid / mariadb client, per row", g_readFigures.ratio, 2.0);
  }
  for (const auto& [bytes, f] : g_pasteFigures) {
    std::printf("a text of %lld characters on one line: pasted into a memo %.1f ms, run %.1f ms\n",
                f.chars, f.pasteMs, f.runMs);
  }
  for (const auto& [text, f] : g_memoFigures) {
    std::printf("\n%s (10,000 records of 20 KB):\n", kMemoTexts[text]);
    std::printf("  grid:                      first rows %8.1f ms, peak %7.1f MB (%.1f MB before "
                "Execute); all %d rows it holds %8.1f ms, peak %7.1f MB%s\n",
                Figure(f.grid, "first_ms"), Figure(f.grid, "first_peak_MB"), Figure(f.grid, "base_MB"),
                int(Figure(f.grid, "rows")), Figure(f.grid, "end_ms"), Figure(f.grid, "end_peak_MB"),
                Figure(f.grid, "cut") > 0 ? " (cut at the bound)" : "");
    std::printf("  mariadb client:            first rows %8.1f ms, peak %7.1f MB; all rows %8.1f ms\n",
                f.client.firstMs, f.client.peakMB, f.client.endMs);
    std::printf("  mariadb client --quick:    first rows %8.1f ms, peak %7.1f MB; all rows %8.1f ms\n",
                f.quick.firstMs, f.quick.peakMB, f.quick.endMs);
  }
  frmDB->conDB.Disconnect();
  DestroyWindows();
  // The databases go while the application (and its SQL driver) still exists.
  g_sized.clear();
  g_largeHit.reset();
  g_browse.reset();
  g_read.reset();
  g_db.reset();
  zoki::SetDialogs(nullptr);
  return 0;
}
