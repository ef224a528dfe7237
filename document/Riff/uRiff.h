#pragma once
// TRiff holds one RIFF file in memory: its form type and its top-level chunks in file order,
// each chunk's data in a memory stream of its own. It knows nothing of WAV or of the station
// document; identifiers pass through unchanged.
#include <QBuffer>
#include <QFile>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "document/Riff/uRiffIF.h"

namespace zoki {

// A failed check of the store; the message ends with the check's place, for example
// "Chunk already exists (Riff\uRiff, line 180)".
class EAssertionFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Sizes that a RIFF file cannot describe, and chunks that run past the end of the file.
class ERiffError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TChunkInfo {
  TFourCC FourCC;
  std::unique_ptr<QBuffer> Stream;  // the data, without header and pad byte
  // A chunk read from a file gets its stream on first use: a small chunk from the bytes read with
  // the file (Loaded), a large one from SourceSize bytes at SourceOffset of the store's source
  // file, which it leaves there until then.
  qint64 SourceOffset = -1;
  qint64 SourceSize = 0;
  bool IsLoaded = false;
  QByteArray Loaded;
};
using PChunkInfo = TChunkInfo*;

struct TRiffHeader {
  TFourCC cSignature;
  std::uint32_t dwSize = 0;
};

// A set of chunk identifiers, open-addressed in one flat table: looking an identifier up costs
// the same however many chunks a file has.
class TFourCCSet {
 public:
  bool contains(TFourCC id) const;
  void insert(TFourCC id);
  void erase(TFourCC id);
  void clear();

 private:
  size_t find(std::uint32_t key) const;  // the key's slot, or the empty slot that ends its probe
  void rehash(size_t count);
  std::vector<std::uint64_t> slots_;  // 0 empty, kUsed | key, or kGone
  size_t size_ = 0, taken_ = 0;       // keys held; slots not empty (keys and gone)
};

class TRiff : public IRiff {
 public:
  TRiff() = default;
  ~TRiff() override;
  TRiff(const TRiff&) = delete;
  TRiff& operator=(const TRiff&) = delete;

  TFourCC GetFourCC() const override { return FFourCC; }
  void SetFourCC(TFourCC Value) override { FFourCC = Value; }
  std::int32_t GetChunkCount() const override { return std::int32_t(FChunks.size()); }
  QBuffer* GetChunk(std::int32_t Index) override;
  TFourCC GetChunkName(std::int32_t Index) const override;
  void Clear() override;
  // Replaces the whole content by the file's. The file stays open, and a chunk's bytes are read
  // from it when its stream is first asked for; a save copies the chunks never asked for from it
  // in the kernel. Either raises ERiffError when the file was written to since it was loaded.
  // A failed load leaves the chunks read before the failure.
  void LoadFromFile(const QString& Filename) override;
  // Writes the whole content as a RIFF file, replacing the file atomically: a failed save leaves
  // an existing file as it was.
  void SaveToFile(const QString& Filename) override;
  std::int32_t IndexOf(TFourCC ChunkFourCC) const override;
  // Appends an empty chunk (its stream open, at position 0) and returns its stream.
  QBuffer* AddChunk(TFourCC ChunkFourCC) override;
  void DeleteChunkByIndex(std::int32_t Index) override;
  void DeleteChunkByFourCC(TFourCC ChunkFourCC) override;

 private:
  void CheckSource() const;
  QBuffer* Stream(TChunkInfo& chunk);
  static qint64 ChunkSize(const TChunkInfo& chunk);

  TFourCC FFourCC;
  std::vector<std::unique_ptr<TChunkInfo>> FChunks;
  // The identifiers in FChunks, so that adding a chunk (and loading a file of many) does not
  // compare it with every chunk before it.
  TFourCCSet FIds;
  // The file read last, kept open (so even a file renamed over its name or deleted stays
  // readable): tagging a large WAV file then costs about what copying it does.
  std::unique_ptr<QFile> FSource;
  QByteArray FSourceStamp;
};

}  // namespace zoki
