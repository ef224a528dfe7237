#pragma once
// The RIFF chunk store's interface and its four-character identifiers.
#include <QBuffer>
#include <QString>
#include <array>
#include <cstdint>

namespace zoki {

// Four 8-bit characters (a chunk identifier or a form type), compared byte for byte.
struct TFourCC {
  std::array<char, 4> c{};

  constexpr TFourCC() = default;
  // From a four-character literal: TFourCC("ZML ").
  constexpr TFourCC(const char (&s)[5]) : c{s[0], s[1], s[2], s[3]} {}
  static TFourCC FromBytes(const char* bytes);
  QString ToString() const;  // the four bytes as Latin-1 text
  friend bool operator==(const TFourCC&, const TFourCC&) = default;
};

class IRiff {
 public:
  virtual ~IRiff() = default;
  virtual TFourCC GetFourCC() const = 0;
  virtual void SetFourCC(TFourCC Value) = 0;
  virtual std::int32_t GetChunkCount() const = 0;
  // The chunk's data stream, still owned by the store.
  virtual QBuffer* GetChunk(std::int32_t Index) = 0;
  virtual TFourCC GetChunkName(std::int32_t Index) const = 0;
  virtual void Clear() = 0;
  virtual void LoadFromFile(const QString& Filename) = 0;
  virtual void SaveToFile(const QString& Filename) = 0;
  virtual std::int32_t IndexOf(TFourCC ChunkFourCC) const = 0;
  virtual QBuffer* AddChunk(TFourCC ChunkFourCC) = 0;
  virtual void DeleteChunkByIndex(std::int32_t Index) = 0;
  virtual void DeleteChunkByFourCC(TFourCC ChunkFourCC) = 0;
};

}  // namespace zoki
