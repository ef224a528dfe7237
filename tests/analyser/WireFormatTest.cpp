// The binary message against bytes written down independently of the codec (golden vectors),
// and the decoder against every kind of broken or hostile input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "analyser/AnalyserErrors.h"
#include "analyser/WireFormat.h"

using namespace zoki;
using namespace zoki::wire;

namespace {

// Reads pairs of hex digits and skips blanks, so the byte strings in this file can be written
// spaced and split over lines. Each value must be written as exactly two digits.
std::string hex(const char* text) {
  std::string out;
  for (const char* p = text; *p;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

// Every test message names the same library and service, so only the operation and parameters
// vary.
TMessage request(const std::string& op, std::vector<TParam> params = {}) {
  TMessage m;
  m.kind = TKind::Request;
  m.library = "NewLibrary";
  m.service = "NewService";
  m.operation = op;
  m.params = std::move(params);
  return m;
}

// A response carries its value as the single parameter `Result`.
TMessage response(const std::string& op, TValue result) {
  TMessage m = request(op, {{"Result", std::move(result)}});
  m.kind = TKind::Response;
  return m;
}

struct Golden {
  const char* name;
  TMessage message;
  const char* bytes;
};

// Built once and shared. Later tests take entries by position (3 and 7), so the order of this list
// matters.
const std::vector<Golden>& goldens() {
  static const std::vector<Golden> g = {
      {"getHit request", request("getHit"),
       "5A 4B 42 4D 01 01 00 00 1E 00 00 00 1E 00 00 00 0A 4E 65 77 4C 69 62 72 61 72 79 0A 4E 65 "
       "77 53 65 72 76 69 63 65 06 67 65 74 48 69 74 00"},
      {"setReferenceFrequency request", request("setReferenceFrequency", {{"value", TValue::Int64(2400000000)}}),
       "5A 4B 42 4D 01 01 00 00 3C 00 00 00 3C 00 00 00 0A 4E 65 77 4C 69 62 72 61 72 79 0A 4E 65 "
       "77 53 65 72 76 69 63 65 15 73 65 74 52 65 66 65 72 65 6E 63 65 46 72 65 71 75 65 6E 63 79 "
       "01 05 76 61 6C 75 65 03 00 18 0D 8F 00 00 00 00"},
      {"getBinWidth response", response("getBinWidth", TValue::Dbl(11025.0 / 8192.0)),
       "5A 4B 42 4D 01 02 00 00 33 00 00 00 33 00 00 00 0A 4E 65 77 4C 69 62 72 61 72 79 0A 4E 65 "
       "77 53 65 72 76 69 63 65 0B 67 65 74 42 69 6E 57 69 64 74 68 01 06 52 65 73 75 6C 74 04 00 "
       "00 00 00 80 88 F5 3F"},
      {"getBin response", response("getBin", TValue::Int(-5)),
       "5A 4B 42 4D 01 02 00 00 2A 00 00 00 2A 00 00 00 0A 4E 65 77 4C 69 62 72 61 72 79 0A 4E 65 "
       "77 53 65 72 76 69 63 65 06 67 65 74 42 69 6E 01 06 52 65 73 75 6C 74 02 FB FF FF FF"},
      {"getSum request", request("getSum", {{"A", TValue::Int(2)}, {"B", TValue::Int(40)}}),
       "5A 4B 42 4D 01 01 00 00 2C 00 00 00 2C 00 00 00 0A 4E 65 77 4C 69 62 72 61 72 79 0A 4E 65 "
       "77 53 65 72 76 69 63 65 06 67 65 74 53 75 6D 02 01 41 02 02 00 00 00 01 42 02 28 00 00 00"},
      {"setScan request", request("setScan", {{"value", TValue::Bool(true)}}),
       "5A 4B 42 4D 01 01 00 00 27 00 00 00 27 00 00 00 0A 4E 65 77 4C 69 62 72 61 72 79 0A 4E 65 "
       "77 53 65 72 76 69 63 65 07 73 65 74 53 63 61 6E 01 05 76 61 6C 75 65 01 01"},
      {"getJPGFileName response", response("getJPGFileName", TValue::Str("Bild_\xC3\xA4.jpg")),
       "5A 4B 42 4D 01 02 00 00 3D 00 00 00 3D 00 00 00 0A 4E 65 77 4C 69 62 72 61 72 79 0A 4E 65 "
       "77 53 65 72 76 69 63 65 0E 67 65 74 4A 50 47 46 69 6C 65 4E 61 6D 65 01 06 52 65 73 75 6C "
       "74 05 0B 00 00 00 42 69 6C 64 5F C3 A4 2E 6A 70 67"},
      {"setWavZML request (ANSI bytes unchanged)",
       request("setWavZML", {{"value", TValue::Ansi("Caf\xE9\r\n")}}),
       "5A 4B 42 4D 01 01 00 00 32 00 00 00 32 00 00 00 0A 4E 65 77 4C 69 62 72 61 72 79 0A 4E 65 "
       "77 53 65 72 76 69 63 65 09 73 65 74 57 61 76 5A 4D 4C 01 05 76 61 6C 75 65 06 06 00 00 00 "
       "43 61 66 E9 0D 0A"},
      {"exception",
       [] {
         TMessage m;
         m.kind = TKind::Exception;
         m.exceptionClass = "EAnalyserSimFault";
         m.exceptionMessage = "\xC3\x9C" "berlauf";
         return m;
       }(),
       "5A 4B 42 4D 01 03 00 00 1F 00 00 00 1F 00 00 00 11 45 41 6E 61 6C 79 73 65 72 53 69 6D 46 "
       "61 75 6C 74 09 00 00 00 C3 9C 62 65 72 6C 61 75 66"},
  };
  return g;
}

// The station document of the compressed vector.
std::string longDocument() {
  std::string doc = "<ZOKI_Station>";
  // Each row is 14 characters, so the document is 400 × 14 + 14 + 15 = 5629 characters, far over
  // the 4096-byte compression threshold.
  for (int k = 0; k < 400; ++k) doc += "<Row a=\"1\"/>\r\n";
  return doc + "</ZOKI_Station>";
}

// Written by another zlib user (level 6), not by our encoder.
const char* kCompressedGolden =
    "5A 4B 42 4D 01 01 01 00 29 16 00 00 7A 00 00 00 78 9C ED D8 31 0A C2 30 18 40 E1 3A 28 18 70 "
    "74 97 5E 20 74 AF DD 8B 55 C1 0E 85 2C F2 2B FF 10 28 2D A4 69 8A 87 17 74 F5 08 C2 DB DE 77 "
    "85 67 2E BA 34 FE 11 24 BC CC 37 5B 0D C9 3F 75 3B 69 EC 24 B9 73 B3 5A 27 E9 67 DD BC F7 59 "
    "56 BA EB A9 BE B7 51 A2 1F 87 AA BC 8D CB 41 8E 79 91 DB 6A 67 10 42 08 21 84 10 42 08 21 84 "
    "10 42 08 FD 8D EC CF EE FD 00 81 48 0C 5A";

}  // namespace

// Each vector is checked both ways: encoding must give the exact bytes, and decoding must give the
// message back.
TEST(WireFormat, EncodesAndDecodesTheGoldenVectors) {
  for (const Golden& g : goldens()) {
    SCOPED_TRACE(g.name);
    EXPECT_EQ(Encode(g.message), hex(g.bytes));
    EXPECT_EQ(Decode(hex(g.bytes)), g.message);
  }
}

TEST(WireFormat, DecodesACompressedMessageFromAnotherEncoder) {
  const TMessage expected = request("setWavZML", {{"value", TValue::Ansi(longDocument())}});
  // The decoder must accept another zlib encoder's output, not only streams our encoder makes.
  EXPECT_EQ(Decode(hex(kCompressedGolden)), expected);
  // Our own compressed form of the same message reads back the same, flagged, with the raw length.
  const std::string ours = Encode(expected);
  // Byte 6 is the flags byte, whose value 1 marks a compressed body.
  EXPECT_EQ(ours[6], 1);
  // The raw-length field at bytes 8 to 11 must equal the one in the other encoder's message, since
  // both encode the same message.
  EXPECT_EQ(ours.substr(8, 4), hex("29 16 00 00"));
  EXPECT_EQ(Decode(ours), expected);
}

TEST(WireFormat, CompressesFrom4096BytesOn) {
  // A setWavZML request is 60 bytes plus its document.
  const std::string below = Encode(request("setWavZML", {{"value", TValue::Ansi(std::string(4035, 'x'))}}));
  // 60 + 4036 = 4096 reaches the threshold. The repeated character then shrinks the message to
  // under 200 bytes.
  const std::string at = Encode(request("setWavZML", {{"value", TValue::Ansi(std::string(4036, 'x'))}}));
  EXPECT_EQ(below.size(), 4095u);
  EXPECT_EQ(below[6], 0);
  EXPECT_EQ(at[6], 1);
  EXPECT_LT(at.size(), 200u);
}

TEST(WireFormat, RoundTripsEveryTypeAtItsEdges) {
  const std::vector<TValue> values = {
      TValue::Bool(false),
      TValue::Bool(true),
      TValue::Int(std::numeric_limits<std::int32_t>::min()),
      TValue::Int(std::numeric_limits<std::int32_t>::max()),
      TValue::Int64(std::numeric_limits<std::int64_t>::min()),
      TValue::Int64(std::numeric_limits<std::int64_t>::max()),
      TValue::Dbl(-0.0),
      TValue::Dbl(std::numeric_limits<double>::quiet_NaN()),
      TValue::Dbl(std::numeric_limits<double>::infinity()),
      TValue::Dbl(std::numeric_limits<double>::denorm_min()),
      TValue::Str(""),
      TValue::Str("\xF0\x9F\x93\xA1 d:\\www\\specana.jpg"),
      TValue::Ansi(std::string("\0\x81\xFF\r\n", 5)),
      TValue::Ansi(std::string(100000, '\xE9')),
  };
  for (const TValue& v : values) {
    SCOPED_TRACE(TypeName(v.type));
    // A 255-character operation is the longest name allowed, as the 256-character case of the next
    // test shows.
    const TMessage m = response(std::string(255, 'r'), v);
    EXPECT_EQ(Decode(Encode(m)), m);
  }
}

TEST(WireFormat, RefusesToEncodeWhatCouldNotBeRead) {
  // The encoder refuses an empty name, a name with a blank, a 256-character name, text that is not
  // UTF-8, a repeated parameter name and too many parameters.
  EXPECT_THROW(Encode(request("")), EMessageError);
  EXPECT_THROW(Encode(request("get Hit")), EMessageError);
  EXPECT_THROW(Encode(request(std::string(256, 'a'))), EMessageError);
  EXPECT_THROW(Encode(request("op", {{"value", TValue::Str("\xFF")}})), EMessageError);
  EXPECT_THROW(Encode(request("op", {{"A", TValue::Int(1)}, {"A", TValue::Int(2)}})),
               EMessageError);
  std::vector<TParam> many;
  // 33 parameters is one too many for the encoder.
  for (int k = 0; k < 33; ++k) many.push_back({"p" + std::to_string(k), TValue::Int(k)});
  EXPECT_THROW(Encode(request("op", many)), EMessageError);
}

namespace {

// A message around `body`, framed by hand so broken bodies can be built.
std::string frame(const std::string& body, std::uint8_t kind = 2, std::uint8_t flags = 0,
                  std::uint32_t rawLength = 0xFFFFFFFF, std::uint32_t storedLength = 0xFFFFFFFF) {
  // The value 0xFFFFFFFF marks a length left to the body's real size, so most cases give only the
  // body.
  if (rawLength == 0xFFFFFFFF) rawLength = static_cast<std::uint32_t>(body.size());
  if (storedLength == 0xFFFFFFFF) storedLength = static_cast<std::uint32_t>(body.size());
  std::string m = "ZKBM";
  m += '\x01';
  m += static_cast<char>(kind);
  m += static_cast<char>(flags);
  m += '\0';
  // Both lengths are written low byte first after the 8 fixed bytes, which makes a 16-byte header.
  for (std::uint32_t v : {rawLength, storedLength})
    for (int k = 0; k < 4; ++k) m += static_cast<char>((v >> (8 * k)) & 0xFF);
  return m + body;
}

// Makes a zlib stream with the given level. The result code of `compress2` is not checked, and the
// buffer is cut to the size actually written.
std::string deflate(const std::string& raw, int level = Z_DEFAULT_COMPRESSION) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::string z(n, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), level);
  z.resize(n);
  return z;
}

// Byte prefixes from which the hand-built broken bodies below are assembled.
const std::string kNames = hex("0A 4E 65 77 4C 69 62 72 61 72 79 0A 4E 65 77 53 65 72 76 69 63 65 06 67 65 74 42 69 6E");
const std::string kResult = hex("06 52 65 73 75 6C 74");

struct BadCase {
  const char* name;
  std::string bytes;
};

}  // namespace

TEST(WireFormat, DecoderRejectsBrokenAndHostileInput) {
  // The getBin response is the base message: `patched` changes one byte of it and `frame` rebuilds
  // it around a changed body.
  const std::string good = hex(goldens()[3].bytes);  // getBin response
  // The body starts after the 16-byte header that `frame` writes.
  const std::string goodBody = good.substr(16);
  auto patched = [&](std::size_t at, char c) {
    std::string s = good;
    s[at] = c;
    return s;
  };
  // 8u << 20 is 8,388,608 zero bytes packed tightly, but the header declares 1024 raw bytes, so
  // the decoder must stop inflating at the declared size.
  const std::string bomb = deflate(std::string(8u << 20, '\0'), Z_BEST_COMPRESSION);
  // A valid compressed form of the good body. The compressed cases break only its flag, lengths or
  // tail.
  const std::string packed = deflate(goodBody);
  const std::vector<BadCase> cases = {
      {"empty", ""},
      {"header cut short", good.substr(0, 15)},
      {"wrong magic", patched(0, 'X')},
      {"unknown version", patched(4, 2)},
      {"kind 0", patched(5, 0)},
      {"kind 4", patched(5, 4)},
      {"unknown flag", patched(6, 2)},
      {"reserved byte set", patched(7, 1)},
      {"body cut short", good.substr(0, good.size() - 1)},
      {"trailing byte after the message", good + '\0'},
      {"body length over the limit", frame(goodBody, 2, 0, 0xFFFFFFF0u, 0xFFFFFFF0u)},
      {"stored length larger than what came", frame(goodBody, 2, 0, 1000, 1000)},
      {"raw and stored length differ uncompressed", frame(goodBody, 2, 0, 10, static_cast<std::uint32_t>(goodBody.size()))},
      {"name of length 0", frame(hex("00") + goodBody.substr(11))},
      {"name with a blank", frame(hex("03 61 20 62") + goodBody.substr(11))},
      {"name longer than the body", frame(hex("FF 41"))},
      {"parameter count over the limit", frame(kNames + hex("21"))},
      {"parameter missing", frame(kNames + hex("01"))},
      {"unknown type tag", frame(kNames + hex("01") + kResult + hex("07 00"))},
      {"Boolean neither 0 nor 1", frame(kNames + hex("01") + kResult + hex("01 02"))},
      {"Integer cut short", frame(kNames + hex("01") + kResult + hex("02 01 02"))},
      {"text length over the message", frame(kNames + hex("01") + kResult + hex("05 FF FF FF FF 41"))},
      {"text not UTF-8", frame(kNames + hex("01") + kResult + hex("05 02 00 00 00 C3 28"))},
      {"overlong UTF-8", frame(kNames + hex("01") + kResult + hex("05 02 00 00 00 C0 AF"))},
      {"UTF-8 surrogate", frame(kNames + hex("01") + kResult + hex("05 03 00 00 00 ED A0 80"))},
      {"parameter twice", frame(kNames + hex("02") + kResult + hex("01 01") + kResult + hex("01 00"))},
      {"bytes after the body", frame(goodBody + "x")},
      {"exception message not UTF-8", frame(hex("01 45 01 00 00 00 FF"), 3)},
      {"exception cut short", frame(hex("01 45 09 00 00 00 41"), 3)},
      {"corrupt compressed body", frame(std::string(20, 'x'), 2, 1, static_cast<std::uint32_t>(goodBody.size()), 20)},
      {"compression bomb", frame(bomb, 2, 1, 1024, static_cast<std::uint32_t>(bomb.size()))},
      {"inflates to less than declared", frame(packed, 2, 1, static_cast<std::uint32_t>(goodBody.size() + 1), static_cast<std::uint32_t>(packed.size()))},
      {"compressed stream cut short", frame(packed.substr(0, packed.size() - 4), 2, 1, static_cast<std::uint32_t>(goodBody.size()), static_cast<std::uint32_t>(packed.size() - 4))},
      {"bytes after the compressed stream", frame(packed + "zz", 2, 1, static_cast<std::uint32_t>(goodBody.size()), static_cast<std::uint32_t>(packed.size() + 2))},
  };
  // The framing helper itself makes good messages.
  ASSERT_EQ(frame(goodBody), good);
  // The unbroken compressed frame must decode, so each compressed failure below comes from its one
  // defect.
  ASSERT_NO_THROW(Decode(frame(packed, 2, 1, static_cast<std::uint32_t>(goodBody.size()), static_cast<std::uint32_t>(packed.size()))));
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every defect must come out as `EMessageError`, never as a crash or another exception type.
    EXPECT_THROW(Decode(c.bytes), EMessageError);
  }
}

TEST(WireFormat, EveryCutOfAGoodMessageIsRejected) {
  // Entry 7 is the setWavZML request with ANSI bytes, so the cuts also fall inside its text value.
  const std::string good = hex(goldens()[7].bytes);
  // Every prefix, from empty up to one byte short of the full message, must be rejected.
  for (std::size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_THROW(Decode(good.substr(0, n)), EMessageError);
  }
}
