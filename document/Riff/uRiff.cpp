#include "document/Riff/uRiff.h"

#include <QFile>
#include <sys/stat.h>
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
  return Stream(*FChunks[size_t(Index)]);
}

TFourCC TRiff::GetChunkName(std::int32_t Index) const {
  if (Index < 0 || Index >= GetChunkCount()) Fail("Index out of range", 95);
  return FChunks[size_t(Index)]->FourCC;
}

void TRiff::Clear() {
  while (!FChunks.empty()) DeleteChunkByIndex(0);
  FSource.reset();
}

namespace {

// Size and modification time of an open file: a write to it changes them.
QByteArray FileStamp(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  return QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
         QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

// Reads up to n bytes at an offset of an open file; returns how many were read.
qint64 ReadAt(int fd, char* dst, qint64 offset, qint64 n) {
  qint64 done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, dst + done, size_t(n - done), off_t(offset + done));
    if (got <= 0) break;
    done += got;
  }
  return done;
}

}  // namespace

void TRiff::CheckSource() const {
  if (!FSource || FSourceStamp.isEmpty() || FileStamp(FSource->handle()) != FSourceStamp)
    throw ERiffError(QStringLiteral("The file \"%1\" was changed after it was loaded; load it again")
                         .arg(FSource ? FSource->fileName() : QString())
                         .toStdString());
}

qint64 TRiff::ChunkSize(const TChunkInfo& chunk) { return chunk.Stream ? chunk.Stream->size() : chunk.SourceSize; }

QBuffer* TRiff::Stream(TChunkInfo& chunk) {
  if (chunk.Stream) return chunk.Stream.get();
  CheckSource();
  QByteArray data;
  data.resize(chunk.SourceSize);
  if (ReadAt(FSource->handle(), data.data(), chunk.SourceOffset, chunk.SourceSize) < chunk.SourceSize)
    RaiseOpenError(FSource->fileName(), FSource->errorString());
  auto stream = std::make_unique<QBuffer>();
  stream->setData(data);
  stream->open(QIODevice::ReadWrite);
  stream->seek(chunk.SourceSize);  // as if just copied in
  chunk.Stream = std::move(stream);
  return chunk.Stream.get();
}

void TRiff::LoadFromFile(const QString& Filename) {
  Clear();
  FSource = std::make_unique<QFile>(Filename);
  QFile& file = *FSource;
  if (!file.open(QIODevice::ReadOnly)) {
    const QString reason = file.errorString();
    FSource.reset();
    RaiseOpenError(Filename, reason);
  }
  const qint64 size = file.size();
  FSourceStamp = FileStamp(file.handle());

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
    auto chunk = std::make_unique<TChunkInfo>();
    chunk->FourCC = fourCC;
    chunk->SourceOffset = file.pos();
    chunk->SourceSize = n;
    FChunks.push_back(std::move(chunk));
    // A pad byte missing at the very end of the file is accepted.
    const qint64 next = file.pos() + n + (n & 1);
    if (!file.seek(qMin(next, size))) RaiseOpenError(Filename, file.errorString());
  }
}

void TRiff::SaveToFile(const QString& Filename) {
  qint64 total = 4;
  bool fromSource = false;
  for (const auto& chunk : FChunks) {
    const qint64 n = ChunkSize(*chunk);
    if (n > kMaxRiffSize)
      throw ERiffError(QStringLiteral("Chunk \"%1\" of %2 bytes is too large for a RIFF file")
                           .arg(chunk->FourCC.ToString())
                           .arg(n)
                           .toStdString());
    total += 8 + n + (n & 1);
    fromSource = fromSource || !chunk->Stream;
  }
  if (total > kMaxRiffSize)
    throw ERiffError(QStringLiteral("%1 bytes of chunks are too many for a RIFF file").arg(total).toStdString());
  if (fromSource) CheckSource();

  TAtomicFile file(Filename);
  char header[8] = {'R', 'I', 'F', 'F'};
  qToLittleEndian<quint32>(quint32(total), header + 4);
  if (!file.Write(header, 8)) Fail("Can't write riff header", 148);
  if (!file.Write(FFourCC.c.data(), 4)) Fail("Can't write riff type", 149);
  for (const auto& chunk : FChunks) {
    if (!file.Write(chunk->FourCC.c.data(), 4)) Fail("Can't write chunk type", 153);
    const qint64 n = ChunkSize(*chunk);
    char sizeField[4];
    qToLittleEndian<quint32>(quint32(n), sizeField);
    if (!file.Write(sizeField, 4)) Fail("Can't write chunk size", 155);
    if (chunk->Stream) {
      if (!file.Write(chunk->Stream->data().constData(), n)) Fail("Can't write chunk data", 156);
    } else {
      // In the kernel where the system can; the rest block by block through memory.
      qint64 done = file.CopyFrom(FSource->handle(), chunk->SourceOffset, n);
      QByteArray block;
      while (done < n) {
        block.resize(qMin<qint64>(n - done, 1 << 20));
        if (ReadAt(FSource->handle(), block.data(), chunk->SourceOffset + done, block.size()) < block.size())
          RaiseOpenError(FSource->fileName(), FSource->errorString());
        if (!file.Write(block.constData(), block.size())) Fail("Can't write chunk data", 156);
        done += block.size();
      }
    }
    if ((n & 1) && !file.Write("\0", 1)) Fail("Can't write chunk data", 156);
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
