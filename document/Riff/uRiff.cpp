/*
 * Keeps a RIFF file as an ordered list of top-level chunks and a hash set of their identifiers,
 * which TRiff updates together on every load, add and delete so that a duplicate is refused
 * without a scan. Loading reads the headers through a 64 KiB window, copies small chunks at once
 * and leaves large ones in the source file, which stays open. A chunk's memory stream is made on
 * first request. Saving sums the sizes first and checks that the source file is unchanged when any
 * chunk still lives there. It then writes through an atomic file, gathering small pieces and
 * copying untouched large chunks from the source.
 */
#include "document/Riff/uRiff.h"

#include <QFile>
#include <sys/stat.h>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "platform/Files.h"

namespace zoki {
namespace {

// Packs the four identifier bytes into one 32-bit key in the machine's byte order; the set only
// compares keys for equality, so the order does not matter.
std::uint32_t Key(TFourCC id) {
  std::uint32_t k;
  std::memcpy(&k, id.c.data(), 4);
  return k;
}

// Slot tags above the 32 key bits: a used slot holds kUsed with the key in its low half, a removed
// one holds kGone alone, and an empty one is 0, so no used slot can equal kGone.
constexpr std::uint64_t kUsed = 1ULL << 32, kGone = 2ULL << 32;

// Multiplies the key into 64 bits and keeps bits 32 to 63, masked to the table; count must be a
// power of two, which the sizes rehash is given (16 or a bit_ceil) ensure.
size_t Hash(std::uint32_t key, size_t count) { return size_t((key * 0x9E3779B97F4A7C15ULL) >> 32) & (count - 1); }

[[noreturn]] void Fail(const char* text, int line) {
  throw EAssertionFailed(std::string(text) + " (Riff\\uRiff, line " + std::to_string(line) + ")");
}

constexpr qint64 kMaxRiffSize = 0xFFFFFFFFLL;
// Chunks up to this size are read while loading; larger ones (a WAV file's samples) stay in the
// file until asked for.
constexpr qint64 kEagerChunk = 64 * 1024;
// Small pieces of a save are gathered into writes of up to this size.
constexpr qint64 kWriteBlock = 1 << 20;

}  // namespace

// Linear probing from the hash stops at the key's own slot or at an empty one, passing over kGone
// slots so keys placed beyond a removed one stay reachable; it ends because insert keeps at least
// half the slots empty.
size_t TFourCCSet::find(std::uint32_t key) const {
  size_t i = Hash(key, slots_.size());
  while (slots_[i] != 0 && slots_[i] != (kUsed | key)) i = (i + 1) & (slots_.size() - 1);
  return i;
}

bool TFourCCSet::contains(TFourCC id) const { return size_ > 0 && slots_[find(Key(id))] != 0; }

void TFourCCSet::insert(TFourCC id) {
  // Grows before an insert would fill more than half the slots, removed ones included, to four
  // times the live keys rounded to a power of two, at least 16. Example: the first insert rehashes
  // to 16 slots; with taken_ 7, (7+1)*2 = 16 is not above 16, so the eighth key fits; the ninth
  // gives 18 and a rehash to bit_ceil(36) = 64.
  if ((taken_ + 1) * 2 > slots_.size()) rehash(std::max<size_t>(16, std::bit_ceil((size_ + 1) * 4)));
  const size_t i = find(Key(id));
  if (slots_[i] != 0) return;
  slots_[i] = kUsed | Key(id);
  ++size_;
  ++taken_;
}

void TFourCCSet::erase(TFourCC id) {
  if (size_ == 0) return;
  const size_t i = find(Key(id));
  if (slots_[i] == 0) return;
  // Marked kGone rather than 0 so probes for later keys go on past it; taken_ is kept, so removed
  // slots count toward the next growth, whose rehash copies only used slots and drops them.
  slots_[i] = kGone;
  --size_;
}

void TFourCCSet::clear() {
  slots_.clear();
  size_ = taken_ = 0;
}

void TFourCCSet::rehash(size_t count) {
  std::vector<std::uint64_t> old = std::exchange(slots_, std::vector<std::uint64_t>(count, 0));
  size_ = taken_ = 0;
  for (const std::uint64_t v : old)
    if (v & kUsed) {
      slots_[find(std::uint32_t(v))] = v;
      ++size_;
      ++taken_;
    }
}

TRiff::~TRiff() { Clear(); }

QBuffer* TRiff::GetChunk(std::int32_t Index) {
  if (Index < 0 || Index >= GetChunkCount()) Fail("Index out of range", 89);
  return Stream(*FChunks[size_t(Index)]);
}

TFourCC TRiff::GetChunkName(std::int32_t Index) const {
  if (Index < 0 || Index >= GetChunkCount()) Fail("Index out of range", 95);
  return FChunks[size_t(Index)]->FourCC;
}

// Releases every chunk with its stream, so pointers from GetChunk or AddChunk stop being valid,
// and closes the source file.
void TRiff::Clear() {
  FChunks.clear();
  FIds.clear();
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
    // pread may return fewer bytes than asked, so the loop goes on; it stops at end of file (0) or
    // an error (-1) and leaves the shortfall for the caller to detect.
    const ssize_t got = ::pread(fd, dst + done, size_t(n - done), off_t(offset + done));
    if (got <= 0) break;
    done += got;
  }
  return done;
}

// Reads the small fields of a file front to back through a window of its bytes, so that a file of
// many small chunks costs one system call per window rather than one per chunk.
class THeaderReader {
 public:
  THeaderReader(int fd, qint64 size) : fd_(fd), size_(size) {}
  qint64 pos() const { return pos_; }
  void skipTo(qint64 pos) { pos_ = qMin(pos, size_); }
  // Reads up to n bytes at the position and moves on by what was read; returns how many.
  qint64 read(char* dst, qint64 n) {
    n = qMin(n, size_ - pos_);
    // Reloads the window at the current position when the requested bytes are not all inside it,
    // at the cost of one pread of up to 64 KiB; a short pread shrinks the window and so the count
    // returned.
    if (pos_ < at_ || pos_ + n > at_ + window_.size()) {
      window_.resize(qMin<qint64>(kWindow, size_ - pos_));
      at_ = pos_;
      window_.resize(ReadAt(fd_, window_.data(), at_, window_.size()));
      n = qMin<qint64>(n, window_.size());
    }
    std::memcpy(dst, window_.constData() + (pos_ - at_), size_t(n));
    pos_ += n;
    return n;
  }

 private:
  static constexpr qint64 kWindow = 64 * 1024;
  int fd_;
  qint64 size_;
  qint64 pos_ = 0;
  qint64 at_ = 0;
  QByteArray window_;
};

}  // namespace

void TRiff::CheckSource() const {
  // The source must still be open and have the stamp taken at load; a file written to since then
  // may no longer hold the bytes the stored chunk offsets describe.
  if (!FSource || FSourceStamp.isEmpty() || FileStamp(FSource->handle()) != FSourceStamp)
    throw ERiffError(QStringLiteral("The file \"%1\" was changed after it was loaded; load it again")
                         .arg(FSource ? FSource->fileName() : QString())
                         .toStdString());
}

qint64 TRiff::ChunkSize(const TChunkInfo& chunk) { return chunk.Stream ? chunk.Stream->size() : chunk.SourceSize; }

QBuffer* TRiff::Stream(TChunkInfo& chunk) {
  if (chunk.Stream) return chunk.Stream.get();
  QByteArray data;
  if (chunk.IsLoaded) {
    data = std::exchange(chunk.Loaded, QByteArray());
  } else {
    CheckSource();
    data.resize(chunk.SourceSize);
    if (ReadAt(FSource->handle(), data.data(), chunk.SourceOffset, chunk.SourceSize) < chunk.SourceSize)
      RaiseOpenError(FSource->fileName(), FSource->errorString());
  }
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

  THeaderReader reader(file.handle(), size);
  char header[8];
  if (reader.read(header, 8) < 8) Fail("Can't read riff header", 116);
  char form[4];
  const qint64 formRead = reader.read(form, 4);
  std::memcpy(FFourCC.c.data(), form, size_t(formRead));
  if (formRead < 4) Fail("Can't read riff type", 117);

  // The size field is not trusted: parsing runs to the end of the file.
  while (reader.pos() < size) {
    char id[4];
    if (reader.read(id, 4) < 4) Fail("Can't read chunk type", 120);
    char sizeField[4];
    if (reader.read(sizeField, 4) < 4) Fail("Can't read chunk size", 121);
    const TFourCC fourCC = TFourCC::FromBytes(id);
    if (FIds.contains(fourCC)) Fail("Chunk already exists", 180);
    const qint64 n = qFromLittleEndian<quint32>(sizeField);
    if (n > size - reader.pos())
      throw ERiffError(QStringLiteral("Chunk \"%1\" of %2 bytes runs past the end of the file")
                           .arg(fourCC.ToString())
                           .arg(n)
                           .toStdString());
    auto chunk = std::make_unique<TChunkInfo>();
    chunk->FourCC = fourCC;
    chunk->SourceOffset = reader.pos();
    chunk->SourceSize = n;
    // Chunks of up to 64 KiB are copied now; a larger one is only skipped. Example: a 40-byte
    // chunk is read into Loaded, a 1 MiB one keeps just its offset and size.
    if (n <= kEagerChunk) {
      chunk->Loaded.resize(n);
      if (reader.read(chunk->Loaded.data(), n) < n) RaiseOpenError(Filename, file.errorString());
      chunk->IsLoaded = true;
    }
    FChunks.push_back(std::move(chunk));
    FIds.insert(fourCC);
    // A pad byte missing at the very end of the file is accepted.
    reader.skipTo(FChunks.back()->SourceOffset + n + (n & 1));
  }
}

void TRiff::SaveToFile(const QString& Filename) {
  // Starts at 4 for the form type, since the RIFF size counts everything after its own field.
  // Example: chunks of 5 and 10 bytes give 4 + (8+5+1) + (8+10) = 36.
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
    // A chunk with neither stream nor loaded bytes still lives in the source file, which is
    // checked once, before anything is written.
    fromSource = fromSource || (!chunk->Stream && !chunk->IsLoaded);
  }
  if (total > kMaxRiffSize)
    throw ERiffError(QStringLiteral("%1 bytes of chunks are too many for a RIFF file").arg(total).toStdString());
  if (fromSource) CheckSource();

  TAtomicFile file(Filename);
  // Headers and small chunks are gathered into large writes; a write that fails fails the step
  // whose bytes it carried.
  QByteArray pending;
  auto flush = [&] {
    const bool ok = file.Write(pending.constData(), pending.size());
    pending.clear();
    return ok;
  };
  auto put = [&](const char* data, qint64 n) {
    // Flushes first when this piece would overflow the block, so bytes leave in order; a piece of
    // a whole block or more then goes straight to the file. Example: with 100 bytes pending, a 2
    // MiB chunk flushes those 100 bytes and is then written directly.
    if (pending.size() + n > kWriteBlock && !flush()) return false;
    if (n >= kWriteBlock) return file.Write(data, n);
    pending.append(data, n);
    return true;
  };
  char header[8] = {'R', 'I', 'F', 'F'};
  qToLittleEndian<quint32>(quint32(total), header + 4);
  if (!put(header, 8)) Fail("Can't write riff header", 148);
  if (!put(FFourCC.c.data(), 4)) Fail("Can't write riff type", 149);
  for (const auto& chunk : FChunks) {
    if (!put(chunk->FourCC.c.data(), 4)) Fail("Can't write chunk type", 153);
    const qint64 n = ChunkSize(*chunk);
    char sizeField[4];
    qToLittleEndian<quint32>(quint32(n), sizeField);
    if (!put(sizeField, 4)) Fail("Can't write chunk size", 155);
    if (chunk->Stream || chunk->IsLoaded) {
      const QByteArray& data = chunk->Stream ? chunk->Stream->data() : chunk->Loaded;
      if (!put(data.constData(), n)) Fail("Can't write chunk data", 156);
    } else {
      // Pending holds this chunk's header, which must reach the file before CopyFrom writes the
      // data; the message names the size field, the last piece gathered.
      if (!flush()) Fail("Can't write chunk size", 155);
      // In the kernel where the system can; the rest block by block through memory.
      qint64 done = file.CopyFrom(FSource->handle(), chunk->SourceOffset, n);
      QByteArray block;
      while (done < n) {
        block.resize(qMin<qint64>(n - done, kWriteBlock));
        if (ReadAt(FSource->handle(), block.data(), chunk->SourceOffset + done, block.size()) < block.size())
          RaiseOpenError(FSource->fileName(), FSource->errorString());
        if (!file.Write(block.constData(), block.size())) Fail("Can't write chunk data", 156);
        done += block.size();
      }
    }
    // An odd size gets one zero pad byte so the next chunk starts on an even offset; the size
    // field keeps the unpadded n.
    if ((n & 1) && !put("\0", 1)) Fail("Can't write chunk data", 156);
  }
  if (!flush()) {
    if (FChunks.empty()) Fail("Can't write riff type", 149);
    Fail("Can't write chunk data", 156);
  }
  file.Commit();
}

std::int32_t TRiff::IndexOf(TFourCC ChunkFourCC) const {
  // The set answers absence without a scan; for a present identifier the position still needs the
  // linear search.
  if (!FIds.contains(ChunkFourCC)) return -1;
  for (size_t i = 0; i < FChunks.size(); ++i)
    if (FChunks[i]->FourCC == ChunkFourCC) return std::int32_t(i);
  return -1;
}

QBuffer* TRiff::AddChunk(TFourCC ChunkFourCC) {
  if (FIds.contains(ChunkFourCC)) Fail("Chunk already exists", 180);
  auto chunk = std::make_unique<TChunkInfo>();
  chunk->FourCC = ChunkFourCC;
  chunk->Stream = std::make_unique<QBuffer>();
  chunk->Stream->open(QIODevice::ReadWrite);
  QBuffer* stream = chunk->Stream.get();
  FChunks.push_back(std::move(chunk));
  FIds.insert(ChunkFourCC);
  return stream;
}

void TRiff::DeleteChunkByIndex(std::int32_t Index) {
  if (Index < 0 || Index >= GetChunkCount()) Fail("Index out of range", 192);
  FIds.erase(FChunks[size_t(Index)]->FourCC);
  FChunks.erase(FChunks.begin() + Index);
}

void TRiff::DeleteChunkByFourCC(TFourCC ChunkFourCC) {
  const std::int32_t index = IndexOf(ChunkFourCC);
  if (index >= 0) DeleteChunkByIndex(index);
}

}  // namespace zoki
