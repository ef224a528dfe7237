// libFuzzer target: the RIFF loader on arbitrary file bytes. A file that loads must save, and the
// saved file must load back to the same chunks.
#include <QByteArray>
#include <QFile>
#include <cstdint>
#include <exception>

#include "document/Riff/uRiff.h"
#include "tests/document/fuzz/FuzzFiles.h"

namespace {
void Write(const QString& path, const char* data, qint64 size) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(data, size) != size) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const QTemporaryDir& dir = zoki::fuzz::FilesDir();
  const QString in = dir.filePath("in.riff"), out = dir.filePath("out.riff");
  Write(in, reinterpret_cast<const char*>(data), qint64(size));
  zoki::TRiff riff;
  try {
    riff.LoadFromFile(in);
  } catch (const std::exception&) {
    return 0;
  }
  riff.SaveToFile(out);
  zoki::TRiff back;
  back.LoadFromFile(out);
  if (back.GetChunkCount() != riff.GetChunkCount() || !(back.GetFourCC() == riff.GetFourCC())) __builtin_trap();
  for (int i = 0; i < riff.GetChunkCount(); ++i) {
    if (!(back.GetChunkName(i) == riff.GetChunkName(i))) __builtin_trap();
    if (back.GetChunk(i)->data() != riff.GetChunk(i)->data()) __builtin_trap();
  }
  return 0;
}
