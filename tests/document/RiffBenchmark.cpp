// Tagging a large WAV file (load, replace the "ZML " chunk, save) against a plain `cp` of the
// same file, and the peak memory of the tagging. Goals: time ratio <= 1.5, peak resident memory
// <= 1.1 x file size + 20 MB.
//   ZOKI_BENCH_WAV_MB  size of the WAV file (default 200)
//   ZOKI_BENCH_DIR     folder for the files (default: a new temporary folder)
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "document/DocFiles.h"
#include "document/Riff/uRiff.h"
#include "document/XMLDoc.h"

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

void BM_TagWav(benchmark::State& state) {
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

void BM_Cp(benchmark::State& state) {
  const std::string cmd = "cp '" + gIn.toStdString() + "' '" + gCopy.toStdString() + "'";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("cp failed");
  }
}

BENCHMARK(BM_TagWav)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Cp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

class Collect : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.benchmark_name().rfind("BM_TagWav", 0) == 0) {
        tagMs = run.GetAdjustedRealTime();
        peakMb = run.counters.at("peak_MB");
      }
      if (run.benchmark_name().rfind("BM_Cp", 0) == 0) cpMs = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double tagMs = 0, cpMs = 0, peakMb = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const qint64 mb = qEnvironmentVariableIsSet("ZOKI_BENCH_WAV_MB") ? qEnvironmentVariableIntValue("ZOKI_BENCH_WAV_MB") : 200;
  QTemporaryDir tmp(qEnvironmentVariableIsSet("ZOKI_BENCH_DIR") ? qEnvironmentVariable("ZOKI_BENCH_DIR") + "/riff-XXXXXX"
                                                                 : QDir::tempPath() + "/riff-bench-XXXXXX");
  gIn = tmp.filePath("in.wav");
  gOut = tmp.filePath("out.wav");
  gCopy = tmp.filePath("copy.wav");
  WriteWav(gIn, mb << 20);
  gFileBytes = QFile(gIn).size();
  zoki::TXMLDocument doc;
  doc.LoadFromStream(zoki::ReadWholeFile(":/GeneratedZML"));
  gZml = doc.AnsiXML();

  benchmark::Initialize(&argc, argv);
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double fileMb = double(gFileBytes) / (1 << 20);
  const double ratio = reporter.cpMs > 0 ? reporter.tagMs / reporter.cpMs : 0;
  const double memGoal = 1.1 * fileMb + 20;
  std::printf("\nWAV file %.1f MB: tag %.1f ms, cp %.1f ms, ratio %.2f (goal <= 1.5) %s\n", fileMb, reporter.tagMs,
              reporter.cpMs, ratio, ratio <= 1.5 ? "met" : "MISSED");
  std::printf("peak resident memory %.1f MB (goal <= %.1f MB) %s\n", reporter.peakMb, memGoal,
              reporter.peakMb <= memGoal ? "met" : "MISSED");
  return 0;
}
