// Tagging a large WAV file (load, replace the "ZML " chunk, save) against a plain `cp` of the
// same file, and the peak memory of the tagging: through the RIFF store alone (BM_TagWav) and
// through the file manager's own path, OpenWAVfile then SaveWAV (BM_SaveWAV). Goals: time ratio
// <= 1.5, peak resident memory <= 1.1 x file size + 20 MB (the file manager: far below the file).
// Loading files of many empty chunks (10k, 80k, 320k): the loader's time per chunk must not grow
// with the number of chunks. Goal: time per chunk at 320k <= 1.5 x that at 10k.
//   ZOKI_BENCH_WAV_MB  size of the WAV file (default 200)
//   ZOKI_BENCH_DIR     folder for the files (default: a new temporary folder)
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <fstream>
#include <string>

#include "document/Riff/uRiff.h"
#include "document/XMLDoc.h"
#include "document/uFileManager.h"
#include "platform/Application.h"
#include "platform/Files.h"

namespace {

QString gIn, gOut, gCopy;
qint64 gFileBytes = 0;
QByteArray gZml;

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  return -1;
}

// Resets the peak resident size, so VmHWM shows the peak from here on.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void WriteWav(const QString& path, qint64 dataBytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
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
  for (qint64 left = dataBytes; left > 0; left -= block.size()) f.write(block.constData(), qMin<qint64>(left, block.size()));
}

qint64 gWavMb = 200;

// The large WAV file, written when a benchmark first needs it.
void EnsureWav() {
  if (gFileBytes > 0) return;
  WriteWav(gIn, gWavMb << 20);
  gFileBytes = QFile(gIn).size();
}

void BM_TagWav(benchmark::State& state) {
  EnsureWav();
  long peakKb = 0;
  for (auto _ : state) {
    ResetPeak();
    zoki::TRiff riff;
    riff.LoadFromFile(gIn);
    riff.DeleteChunkByFourCC(zoki::TFourCC("ZML "));
    riff.AddChunk(zoki::TFourCC("ZML "))->write(gZml);
    riff.SaveToFile(gOut);
    peakKb = std::max(peakKb, StatusKb("VmHWM:"));
  }
  state.counters["peak_MB"] = double(peakKb) / 1024;
  state.counters["file_MB"] = double(gFileBytes) / (1 << 20);
}

void BM_SaveWAV(benchmark::State& state) {
  EnsureWav();
  TfrmFileManager fm;
  long peakKb = 0;
  for (auto _ : state) {
    ResetPeak();
    fm.OpenWAVfile(gIn);
    fm.SaveWAV(gOut);
    peakKb = std::max(peakKb, StatusKb("VmHWM:"));
  }
  if (fm.panelText(5) != "... WAV save complete") state.SkipWithError("the save did not complete");
  state.counters["peak_MB"] = double(peakKb) / 1024;
}

void BM_Cp(benchmark::State& state) {
  EnsureWav();
  const std::string cmd = "cp '" + gIn.toStdString() + "' '" + gCopy.toStdString() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp failed");
  }
}

// A RIFF file of n empty chunks, each with its own identifier.
QString ManyChunksFile(int n) {
  static std::map<int, QString> made;
  if (made.count(n)) return made[n];
  const QString path = QFileInfo(gIn).dir().filePath(QStringLiteral("chunks-%1.riff").arg(n));
  QByteArray bytes = "RIFF" + QByteArray(4, 0) + "MANY";
  bytes.reserve(12 + qsizetype(n) * 8);
  for (int i = 0; i < n; ++i) {
    char chunk[8] = {};
    qToBigEndian(quint32(0x41000000u + quint32(i)), chunk);
    bytes.append(chunk, 8);
  }
  qToLittleEndian(quint32(bytes.size() - 8), bytes.data() + 4);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
  return made[n] = path;
}

void BM_LoadManyChunks(benchmark::State& state) {
  const QString path = ManyChunksFile(int(state.range(0)));
  for (auto _ : state) {
    zoki::TRiff riff;
    riff.LoadFromFile(path);
    if (riff.GetChunkCount() != state.range(0)) state.SkipWithError("wrong chunk count");
  }
  state.SetComplexityN(state.range(0));
  state.counters["us_per_chunk"] =
      benchmark::Counter(double(state.range(0)) * double(state.iterations()) / 1e6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_LoadManyChunks)->Arg(10000)->Arg(80000)->Arg(320000)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Complexity();
BENCHMARK(BM_TagWav)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SaveWAV)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// The copy made as durable as a tagged file is: the saves flush the new file to the disk before
// they rename it over the old one, so a power failure cannot leave an empty file behind.
void BM_CpSync(benchmark::State& state) {
  EnsureWav();
  const std::string cmd = "cp '" + gIn.toStdString() + "' '" + gCopy.toStdString() + "' && sync '" + gCopy.toStdString() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp failed");
  }
}

BENCHMARK(BM_CpSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

class Collect : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.benchmark_name().rfind("BM_TagWav", 0) == 0) {
        tagMs = run.GetAdjustedRealTime();
        peakMb = run.counters.at("peak_MB");
      }
      if (run.benchmark_name().rfind("BM_Cp/", 0) == 0) cpMs = run.GetAdjustedRealTime();
      if (run.benchmark_name().rfind("BM_CpSync", 0) == 0) cpSyncMs = run.GetAdjustedRealTime();
      if (run.benchmark_name().rfind("BM_SaveWAV", 0) == 0) {
        saveMs = run.GetAdjustedRealTime();
        savePeakMb = run.counters.at("peak_MB");
      }
      if (run.benchmark_name().rfind("BM_LoadManyChunks/", 0) == 0 && run.counters.count("us_per_chunk"))
        perChunkUs[run.complexity_n] = run.counters.at("us_per_chunk");
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double tagMs = 0, cpMs = 0, cpSyncMs = 0, peakMb = 0, saveMs = 0, savePeakMb = 0;
  std::map<std::int64_t, double> perChunkUs;
};

}  // namespace

int main(int argc, char** argv) {
  zoki::DefaultToOffscreenWithoutDisplay();
  zoki::TApplication app(argc, argv);
  if (qEnvironmentVariableIsSet("ZOKI_BENCH_WAV_MB")) gWavMb = qEnvironmentVariableIntValue("ZOKI_BENCH_WAV_MB");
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

  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.tagMs > 0 && reporter.cpMs > 0) {
    const double fileMb = double(gFileBytes) / (1 << 20);
    const double ratio = reporter.tagMs / reporter.cpMs;
    const double memGoal = 1.1 * fileMb + 20;
    std::printf("\nWAV file %.1f MB: tag %.1f ms, cp %.1f ms, ratio %.2f (goal <= 1.5) %s\n", fileMb, reporter.tagMs,
                reporter.cpMs, ratio, ratio <= 1.5 ? "met" : "MISSED");
    std::printf("peak resident memory %.1f MB (goal <= %.1f MB) %s\n", reporter.peakMb, memGoal,
                reporter.peakMb <= memGoal ? "met" : "MISSED");
  }
  if (reporter.saveMs > 0 && reporter.cpMs > 0) {
    const double fileMb = double(gFileBytes) / (1 << 20);
    const double ratio = reporter.saveMs / reporter.cpMs;
    std::printf("file manager OpenWAVfile + SaveWAV: %.1f ms, ratio to cp %.2f (goal <= 1.5) %s; peak %.1f MB of a %.1f MB file\n",
                reporter.saveMs, ratio, ratio <= 1.5 ? "met" : "MISSED", reporter.savePeakMb, fileMb);
    if (reporter.cpSyncMs > 0)
      std::printf("  against cp then sync of the copy (%.1f ms): ratio %.2f; tag through the store alone: ratio %.2f\n",
                  reporter.cpSyncMs, reporter.saveMs / reporter.cpSyncMs, reporter.tagMs / reporter.cpSyncMs);
  }
  if (reporter.perChunkUs.size() >= 2) {
    const double first = reporter.perChunkUs.begin()->second, last = reporter.perChunkUs.rbegin()->second;
    const double growth = first > 0 ? last / first : 0;
    for (const auto& [n, us] : reporter.perChunkUs) std::printf("load %lld chunks: %.3f us per chunk\n", (long long)n, us);
    std::printf("time per chunk from %lld to %lld chunks grows %.2fx (goal <= 1.5) %s\n",
                (long long)reporter.perChunkUs.begin()->first, (long long)reporter.perChunkUs.rbegin()->first, growth,
                growth <= 1.5 ? "met" : "MISSED");
  }
  return 0;
}
