// Tagging a large WAV file (load, replace the "ZML " chunk, save) against `cp` of the same file
// followed by `sync` of the copy (a tagged file is flushed to the disk before it replaces the old
// one, so the copy is made as durable), and the peak memory of the tagging: through the RIFF
// store alone (tag) and through the file manager's own path, OpenWAVfile then SaveWAV (save).
// Goals: time ratio <= 1.5 for both, peak resident memory of the tag <= 1.1 x file size + 20 MB
// (the file manager: far below the file).
// Loading files of many empty chunks (10k, 80k, 320k): the loader's time per chunk must not grow
// with the number of chunks. Goal: time per chunk at 320k <= 1.5 x that at 10k.
// The compared commands run in turns, round after round, on inputs written (and flushed to the
// disk) before any is timed; each round gives a ratio, and the summary prints their min, median
// and max.
//   ZOKI_BENCH_WAV_MB  size of the WAV file (default 200)
//   ZOKI_BENCH_ROUNDS  rounds of the tag against cp + sync (default 9)
//   ZOKI_BENCH_DIR     folder for the files (default: a new temporary folder)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "document/Riff/uRiff.h"
#include "document/XMLDoc.h"
#include "document/uFileManager.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "tests/support/Interleaved.h"

namespace {

using zoki::test::SecondsOf;
using zoki::test::TInterleaved;
using zoki::test::TSpread;

QString gIn, gOut, gCopy;
qint64 gFileBytes = 0;
qint64 gWavMb = 200;
int gRounds = 9;
QByteArray gZml;
const int kChunkCounts[] = {10000, 80000, 320000};
std::map<int, QString> gChunkFiles;

struct TResults {
  TSpread tagToCp, saveToCp, chunkGrowth;
  double tagPeakMb = 0, savePeakMb = 0;
  std::map<int, double> usPerChunk;
} g_results;

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

// Resets the peak resident size, so VmHWM shows the peak from here on.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Writes a benchmark's input and flushes it to the disk, so that no timed command pays for
// writing back what was made before it.
void WriteInput(const QString& path, const std::function<void(QFile&)>& fill) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) std::abort();
  fill(f);
  if (!f.flush() || ::fsync(f.handle()) != 0) std::abort();
}

void WriteWav(const QString& path, qint64 dataBytes) {
  WriteInput(path, [&](QFile& f) {
    auto le32 = [](quint32 v) {
      QByteArray b(4, 0);
      qToLittleEndian(v, b.data());
      return b;
    };
    f.write("RIFF" + le32(quint32(4 + 24 + 8 + dataBytes)) + "WAVE");
    f.write("fmt " + le32(16) + QByteArray::fromHex("01000200443100001088040004001000"));
    f.write("data" + le32(quint32(dataBytes)));
    QByteArray block(1 << 20, 0);
    for (int i = 0; i < block.size(); ++i) block[i] = char((i * 2654435761u) >> 24);
    for (qint64 left = dataBytes; left > 0; left -= block.size())
      f.write(block.constData(), qMin<qint64>(left, block.size()));
  });
}

// A RIFF file of n empty chunks, each with its own identifier.
void WriteManyChunks(const QString& path, int n) {
  QByteArray bytes = "RIFF" + QByteArray(4, 0) + "MANY";
  bytes.reserve(12 + qsizetype(n) * 8);
  for (int i = 0; i < n; ++i) {
    char chunk[8] = {};
    qToBigEndian(quint32(0x41000000u + quint32(i)), chunk);
    bytes.append(chunk, 8);
  }
  qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
  WriteInput(path, [&](QFile& f) {
    if (f.write(bytes) != bytes.size()) std::abort();
  });
}

void TagWav() {
  zoki::TRiff riff;
  riff.LoadFromFile(gIn);
  riff.DeleteChunkByFourCC(zoki::TFourCC("ZML "));
  riff.AddChunk(zoki::TFourCC("ZML "))->write(gZml);
  riff.SaveToFile(gOut);
}

double PeakMb() { return double(StatusKb("VmHWM:")) / 1024; }

void BM_TagInTurns(benchmark::State& state) {
  const std::string cpSync = "cp '" + gIn.toStdString() + "' '" + gCopy.toStdString() +
                             "' && sync '" + gCopy.toStdString() + "'";
  TfrmFileManager fm;
  bool failed = false;
  TInterleaved turns;
  const int tag = turns.Add("tag", [&] {
    ResetPeak();
    const double s = SecondsOf(TagWav);
    g_results.tagPeakMb = std::max(g_results.tagPeakMb, PeakMb());
    return s;
  });
  const int save = turns.Add("file manager save", [&] {
    ResetPeak();
    const double s = SecondsOf([&] {
      fm.OpenWAVfile(gIn);
      fm.SaveWAV(gOut);
    });
    failed = failed || fm.panelText(5) != "... WAV save complete";
    g_results.savePeakMb = std::max(g_results.savePeakMb, PeakMb());
    return s;
  });
  const int cp = turns.Add("cp + sync", [&] {
    return SecondsOf([&] { failed = std::system(cpSync.c_str()) != 0 || failed; });
  });
  for (auto _ : state) turns.Round();
  if (failed) state.SkipWithError("a save or the copy failed");
  g_results.tagToCp = turns.Ratio(tag, cp);
  g_results.saveToCp = turns.Ratio(save, cp);
  state.counters["tag_ms"] = turns.Seconds(tag).median * 1e3;
  state.counters["save_ms"] = turns.Seconds(save).median * 1e3;
  state.counters["cp_sync_ms"] = turns.Seconds(cp).median * 1e3;
  state.counters["peak_MB"] = g_results.tagPeakMb;
}

void BM_LoadManyChunksInTurns(benchmark::State& state) {
  TInterleaved turns;
  std::map<int, int> command;
  bool wrong = false;
  for (const int n : kChunkCounts) {
    command[n] = turns.Add(std::to_string(n) + " chunks", [&, n] {
      zoki::TRiff riff;
      const double s = SecondsOf([&] { riff.LoadFromFile(gChunkFiles[n]); });
      wrong = wrong || riff.GetChunkCount() != n;
      return s / n;
    });
  }
  for (auto _ : state) turns.Round();
  if (wrong) state.SkipWithError("wrong chunk count");
  for (const int n : kChunkCounts) g_results.usPerChunk[n] = turns.Seconds(command[n]).median * 1e6;
  g_results.chunkGrowth = turns.Ratio(command[kChunkCounts[2]], command[kChunkCounts[0]]);
}

}  // namespace

int main(int argc, char** argv) {
  zoki::DefaultToOffscreenWithoutDisplay();
  zoki::TApplication app(argc, argv);
  if (qEnvironmentVariableIsSet("ZOKI_BENCH_WAV_MB")) gWavMb = qEnvironmentVariableIntValue("ZOKI_BENCH_WAV_MB");
  if (qEnvironmentVariableIsSet("ZOKI_BENCH_ROUNDS")) gRounds = qEnvironmentVariableIntValue("ZOKI_BENCH_ROUNDS");
  QTemporaryDir tmp(qEnvironmentVariableIsSet("ZOKI_BENCH_DIR") ? qEnvironmentVariable("ZOKI_BENCH_DIR") + "/riff-XXXXXX"
                                                                 : QDir::tempPath() + "/riff-bench-XXXXXX");
  gIn = tmp.filePath("in.wav");
  gOut = tmp.filePath("out.wav");
  gCopy = tmp.filePath("copy.wav");
  // The file manager reads and writes its settings in a folder of its own.
  qputenv("ZOKI_CONFIG_DIR", tmp.filePath("config").toUtf8());
  zoki::TXMLDocument doc;
  doc.LoadFromStream(zoki::ReadWholeFile(":/GeneratedZML"));
  gZml = doc.AnsiXML();

  WriteWav(gIn, gWavMb << 20);
  gFileBytes = QFile(gIn).size();
  for (const int n : kChunkCounts) {
    gChunkFiles[n] = tmp.filePath(QStringLiteral("chunks-%1.riff").arg(n));
    WriteManyChunks(gChunkFiles[n], n);
  }

  benchmark::RegisterBenchmark("LoadManyChunksInTurns", BM_LoadManyChunksInTurns)
      ->Iterations(30)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("TagInTurns", BM_TagInTurns)
      ->Iterations(gRounds)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  const double fileMb = double(gFileBytes) / (1 << 20);
  if (g_results.tagToCp.valid()) {
    const double memGoal = 1.1 * fileMb + 20;
    std::printf("\nWAV file %.1f MB, %d rounds, against cp and sync of the copy:\n", fileMb, gRounds);
    zoki::test::PrintRatio("  tag through the store / cp + sync", g_results.tagToCp, 1.5);
    zoki::test::PrintRatio("  file manager OpenWAVfile + SaveWAV / cp + sync", g_results.saveToCp, 1.5);
    std::printf("  peak resident memory of the tag %.1f MB (goal <= %.1f MB) %s; of the file manager %.1f MB\n",
                g_results.tagPeakMb, memGoal, g_results.tagPeakMb <= memGoal ? "met" : "MISSED",
                g_results.savePeakMb);
  }
  if (g_results.chunkGrowth.valid()) {
    for (const auto& [n, us] : g_results.usPerChunk) std::printf("load %d chunks: %.3f us per chunk\n", n, us);
    zoki::test::PrintRatio("time per chunk at 320k chunks / at 10k", g_results.chunkGrowth, 1.5);
  }
  return 0;
}
