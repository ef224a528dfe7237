#include "document/Riff/uRiff.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

#include "document/DocFiles.h"

namespace zoki {
namespace {

[[noreturn]] void Fail(const char* text, int line) {
  throw EAssertionFailed(std::string(text) + " (Riff\\uRiff, line " + std::to_string(line) + ")");
}

constexpr qint64 kMaxRiffSize = 0xFFFFFFFFLL;

// Reads up to n bytes; returns how many were read.
qint64 ReadUpTo(QFile& file, char* dst, qint64 n) {
  qint64 done = 0;
  while (done < n) {
    const qint64 got = file.read(dst + done, n - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

}  // namespace

TRiff::~TRiff() { Clear(); }

QBuffer* TRiff::GetChunk(std::int32_t Index) {
  if (Index < 0 || Index >= GetChunkCount()) Fail("Index out of range", 89);
  return FChunks[size_t(Index)]->Stream.get();
}

TFourCC TRiff::GetChunkName(std::int32_t Index) const {
  if (Index < 0 || Index >= GetChunkCount()) Fail("Index out of range", 95);
  return FChunks[size_t(Index)]->FourCC;
}

void TRiff::Clear() {
  while (!FChunks.empty()) DeleteChunkByIndex(0);
}

void TRiff::LoadFromFile(const QString& Filename) {
  Clear();
  QFile file(Filename);
  if (!file.open(QIODevice::ReadOnly)) RaiseOpenError(Filename, file.errorString());
  const qint64 size = file.size();

  char header[8];
  if (ReadUpTo(file, header, 8) < 8) Fail("Can't read riff header", 116);
  char form[4];
  const qint64 formRead = ReadUpTo(file, form, 4);
  std::memcpy(FFourCC.c.data(), form, size_t(formRead));
  if (formRead < 4) Fail("Can't read riff type", 117);

  // The size field is not trusted: parsing runs to the end of the file.
  while (file.pos() < size) {
    char id[4];
    if (ReadUpTo(file, id, 4) < 4) Fail("Can't read chunk type", 120);
    char sizeField[4];
    if (ReadUpTo(file, sizeField, 4) < 4) Fail("Can't read chunk size", 121);
    const TFourCC fourCC = TFourCC::FromBytes(id);
    if (IndexOf(fourCC) >= 0) Fail("Chunk already exists", 180);
    const qint64 n = qFromLittleEndian<quint32>(sizeField);
    if (n > size - file.pos())
      throw ERiffError(QStringLiteral("Chunk \"%1\" of %2 bytes runs past the end of the file")
                           .arg(fourCC.ToString())
                           .arg(n)
                           .toStdString());
    QByteArray data;
    data.resize(n);
    if (ReadUpTo(file, data.data(), n) < n) RaiseOpenError(Filename, file.errorString());
    auto chunk = std::make_unique<TChunkInfo>();
    chunk->FourCC = fourCC;
    chunk->Stream = std::make_unique<QBuffer>();
    chunk->Stream->setData(data);
    chunk->Stream->open(QIODevice::ReadWrite);
    chunk->Stream->seek(n);
    FChunks.push_back(std::move(chunk));
    // A pad byte missing at the very end of the file is accepted.
    if ((n & 1) && file.pos() < size) file.seek(file.pos() + 1);
  }
}

void TRiff::SaveToFile(const QString& Filename) {
  qint64 total = 4;
  for (const auto& chunk : FChunks) {
    const qint64 n = chunk->Stream->size();
    if (n > kMaxRiffSize)
      throw ERiffError(QStringLiteral("Chunk \"%1\" of %2 bytes is too large for a RIFF file")
                           .arg(chunk->FourCC.ToString())
                           .arg(n)
                           .toStdString());
    total += 8 + n + (n & 1);
  }
  if (total > kMaxRiffSize)
    throw ERiffError(QStringLiteral("%1 bytes of chunks are too many for a RIFF file").arg(total).toStdString());

  TAtomicFile file(Filename);
  char header[8] = {'R', 'I', 'F', 'F'};
  qToLittleEndian<quint32>(quint32(total), header + 4);
  if (!file.Write(header, 8)) Fail("Can't write riff header", 148);
  if (!file.Write(FFourCC.c.data(), 4)) Fail("Can't write riff type", 149);
  for (const auto& chunk : FChunks) {
    if (!file.Write(chunk->FourCC.c.data(), 4)) Fail("Can't write chunk type", 153);
    const QByteArray& data = chunk->Stream->data();
    char sizeField[4];
    qToLittleEndian<quint32>(quint32(data.size()), sizeField);
    if (!file.Write(sizeField, 4)) Fail("Can't write chunk size", 155);
    if (!file.Write(data.constData(), data.size())) Fail("Can't write chunk data", 156);
    if ((data.size() & 1) && !file.Write("\0", 1)) Fail("Can't write chunk data", 156);
  }
  file.Commit();
}

std::int32_t TRiff::IndexOf(TFourCC ChunkFourCC) const {
  for (size_t i = 0; i < FChunks.size(); ++i)
    if (FChunks[i]->FourCC == ChunkFourCC) return std::int32_t(i);
  return -1;
}

QBuffer* TRiff::AddChunk(TFourCC ChunkFourCC) {
  if (IndexOf(ChunkFourCC) >= 0) Fail("Chunk already exists", 180);
  auto chunk = std::make_unique<TChunkInfo>();
  chunk->FourCC = ChunkFourCC;
  chunk->Stream = std::make_unique<QBuffer>();
  chunk->Stream->open(QIODevice::ReadWrite);
  QBuffer* stream = chunk->Stream.get();
  FChunks.push_back(std::move(chunk));
  return stream;
}

void TRiff::DeleteChunkByIndex(std::int32_t Index) {
  if (Index < 0 || Index >= GetChunkCount()) Fail("Index out of range", 192);
  FChunks.erase(FChunks.begin() + Index);
}

void TRiff::DeleteChunkByFourCC(TFourCC ChunkFourCC) {
  const std::int32_t index = IndexOf(ChunkFourCC);
  if (index >= 0) DeleteChunkByIndex(index);
}

}  // namespace zoki
