#pragma once
// The binary message of the analyser link (docs/analyser-wire-format.md), both directions.
// Plain C++ and zlib only, so the analyser simulator and the fuzz target use the very same code.
//
// The decoder trusts nothing: every length is checked against what is left and against fixed
// caps, decompression stops at the declared size, and bytes after the message are an error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zoki::wire {

inline constexpr char kMagic[4] = {'Z', 'K', 'B', 'M'};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 16;
// Messages whose uncompressed size (header included) reaches this are sent compressed.
inline constexpr std::size_t kCompressThreshold = 4096;
// Largest body accepted, before and after compression. A station document is a few tens of
// kilobytes; this leaves ample room and bounds what a hostile peer can make us allocate.
inline constexpr std::size_t kMaxBody = 16u << 20;
inline constexpr std::size_t kMaxMessage = kHeaderSize + kMaxBody;
inline constexpr std::size_t kMaxParams = 32;
inline constexpr std::uint8_t kFlagCompressed = 0x01;

enum class TKind : std::uint8_t { Request = 1, Response = 2, Exception = 3 };

enum class TType : std::uint8_t {
  Boolean = 1,
  Integer = 2,     // 32-bit signed
  Int64 = 3,       // 64-bit signed
  Double = 4,      // IEEE 754 binary64
  String = 5,      // Unicode text, UTF-8 on the wire
  AnsiString = 6,  // 8-bit text, bytes passed through unchanged
};

const char* TypeName(TType t);

struct TValue {
  TType type = TType::Boolean;
  bool b = false;
  std::int32_t i = 0;
  std::int64_t l = 0;
  double d = 0;
  std::string s;  // String (UTF-8) and AnsiString (raw bytes)

  static TValue Bool(bool v);
  static TValue Int(std::int32_t v);
  static TValue Int64(std::int64_t v);
  static TValue Dbl(double v);
  static TValue Str(std::string utf8);
  static TValue Ansi(std::string bytes);
  bool operator==(const TValue& o) const;
};

struct TParam {
  std::string name;
  TValue value;
  bool operator==(const TParam& o) const { return name == o.name && value == o.value; }
};

struct TMessage {
  TKind kind = TKind::Request;
  // Request and Response.
  std::string library;
  std::string service;
  std::string operation;
  std::vector<TParam> params;
  // Exception.
  std::string exceptionClass;
  std::string exceptionMessage;

  const TParam* find(std::string_view name) const;
  bool operator==(const TMessage& o) const;
};

// Names (library, service, operation, parameter, exception class): 1 to 255 bytes of
// [A-Za-z_][A-Za-z0-9_.]*.
bool ValidName(std::string_view name);
bool ValidUtf8(std::string_view text);

// Throws EMessageError when the message cannot be put on the wire (bad name, too large).
std::string Encode(const TMessage& m, std::size_t compressThreshold = kCompressThreshold);
// Throws EMessageError for anything that is not exactly one well-formed message.
TMessage Decode(std::string_view bytes);

}  // namespace zoki::wire
