/*
 * Encodes and decodes the analyser's binary messages. Each message is a fixed header (magic,
 * version, kind, flags, a zero reserved byte, then the body length and the stored length as 4-byte
 * little-endian numbers) followed by the body, which is deflated with zlib once the message
 * reaches the compression threshold. A request or response body holds three length-prefixed names
 * and a count of typed, named parameters, while an exception body holds a class name and a
 * length-prefixed text. Writer and Reader apply the same rules for names, UTF-8 and limits in both
 * directions, and every breach raises EMessageError through fail.
 */
#include "analyser/WireFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "analyser/AnalyserErrors.h"

namespace zoki::wire {

// Used only to build the text of error messages.
const char* TypeName(TType t) {
  switch (t) {
    case TType::Boolean: return "Boolean";
    case TType::Integer: return "Integer";
    case TType::Int64: return "Int64";
    case TType::Double: return "Double";
    case TType::String: return "String";
    case TType::AnsiString: return "AnsiString";
  }
  return "unknown";
}

TValue TValue::Bool(bool v) {
  TValue x;
  x.type = TType::Boolean;
  x.b = v;
  return x;
}
TValue TValue::Int(std::int32_t v) {
  TValue x;
  x.type = TType::Integer;
  x.i = v;
  return x;
}
TValue TValue::Int64(std::int64_t v) {
  TValue x;
  x.type = TType::Int64;
  x.l = v;
  return x;
}
TValue TValue::Dbl(double v) {
  TValue x;
  x.type = TType::Double;
  x.d = v;
  return x;
}
TValue TValue::Str(std::string utf8) {
  TValue x;
  x.type = TType::String;
  x.s = std::move(utf8);
  return x;
}
TValue TValue::Ansi(std::string bytes) {
  TValue x;
  x.type = TType::AnsiString;
  x.s = std::move(bytes);
  return x;
}

// Values of different types are never equal, even when their numbers match.
bool TValue::operator==(const TValue& o) const {
  if (type != o.type) return false;
  switch (type) {
    case TType::Boolean: return b == o.b;
    case TType::Integer: return i == o.i;
    case TType::Int64: return l == o.l;
    // Bitwise, so that a NaN read back equals the NaN that was written.
    case TType::Double: return std::memcmp(&d, &o.d, sizeof d) == 0;
    case TType::String:
    case TType::AnsiString: return s == o.s;
  }
  return false;
}

// A linear search that returns the first match; Decode uses it to refuse duplicate names.
const TParam* TMessage::find(std::string_view name) const {
  for (const TParam& p : params)
    if (p.name == name) return &p;
  return nullptr;
}

bool TMessage::operator==(const TMessage& o) const {
  return kind == o.kind && library == o.library && service == o.service &&
         operation == o.operation && params == o.params && exceptionClass == o.exceptionClass &&
         exceptionMessage == o.exceptionMessage;
}

// A name is 1 to 255 bytes, so it fits a one-byte length; it starts with a letter or an underscore
// and goes on with letters, digits, underscores or dots, so "New.Lib_2" passes and "2Lib" fails.
bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!alpha(name[0])) return false;
  for (char c : name)
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '.') return false;
  return true;
}

// Refuses truncated sequences, stray continuation bytes, overlong forms, surrogates and anything
// above U+10FFFF.
bool ValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int n;
    std::uint32_t cp;
    // The lead byte decides n, the number of continuation bytes that must follow it.
    if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence needs n + 1 bytes from p onward; a two-byte lead that is the last byte gives end
    // - p = 1 <= 1 and fails.
    if (end - p <= n) return false;
    for (int k = 1; k <= n; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3F);
    }
    // The smallest code point each length may carry, so overlong forms fail; e.g. C0 80 decodes to
    // 0, which is below 0x80.
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += n + 1;
  }
  return true;
}

namespace {

// Every decoding or encoding failure is raised as EMessageError with this common prefix.
[[noreturn]] void fail(const std::string& what) { throw EMessageError("analyser message: " + what); }

// ---- Writing

class Writer {
 public:
  std::string out;
  void u8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
  // Lowest byte first: le(0x0102, 2) appends the bytes 02 and 01.
  void le(std::uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  }
  // One length byte and then the name's bytes; ValidName caps the length at 255, so the cast
  // cannot truncate it.
  void name(const std::string& n, const char* what) {
    if (!ValidName(n)) fail(std::string("invalid ") + what + " name \"" + n + "\"");
    u8(static_cast<std::uint8_t>(n.size()));
    out += n;
  }
  // A 4-byte length and then the raw bytes.
  void text(const std::string& s) {
    if (s.size() > kMaxBody) fail("text too long");
    le(s.size(), 4);
    out += s;
  }
  void value(const TValue& v) {
    // The type tag is the enum's own value, in one byte.
    u8(static_cast<std::uint8_t>(v.type));
    switch (v.type) {
      case TType::Boolean: u8(v.b ? 1 : 0); break;
      // A negative int goes as two's complement, so -1 becomes FF FF FF FF.
      case TType::Integer: le(static_cast<std::uint32_t>(v.i), 4); break;
      case TType::Int64: le(static_cast<std::uint64_t>(v.l), 8); break;
      case TType::Double: {
        std::uint64_t bits;
        static_assert(sizeof bits == sizeof v.d);
        // The double's bit pattern is sent unchanged, NaN included.
        std::memcpy(&bits, &v.d, sizeof bits);
        le(bits, 8);
        break;
      }
      case TType::String:
        if (!ValidUtf8(v.s)) fail("text is not UTF-8");
        text(v.s);
        break;
      // AnsiString bytes are sent as they are, without a UTF-8 check.
      case TType::AnsiString: text(v.s); break;
      default: fail("unknown value type");
    }
  }
};

// Encodes everything after the header; the header and the compression are added by Encode.
std::string encodeBody(const TMessage& m) {
  Writer w;
  if (m.kind == TKind::Exception) {
    w.name(m.exceptionClass, "exception class");
    if (!ValidUtf8(m.exceptionMessage)) fail("exception message is not UTF-8");
    w.text(m.exceptionMessage);
    return std::move(w.out);
  }
  if (m.kind != TKind::Request && m.kind != TKind::Response) fail("unknown message kind");
  w.name(m.library, "library");
  w.name(m.service, "service");
  w.name(m.operation, "operation");
  // Checked before the count is cast down to the single byte that carries it.
  if (m.params.size() > kMaxParams) fail("too many parameters");
  w.u8(static_cast<std::uint8_t>(m.params.size()));
  for (std::size_t k = 0; k < m.params.size(); ++k) {
    // Each name is compared with every earlier one, so a duplicate fails before it is written.
    for (std::size_t j = 0; j < k; ++j)
      if (m.params[j].name == m.params[k].name) fail("parameter \"" + m.params[k].name + "\" twice");
    w.name(m.params[k].name, "parameter");
    w.value(m.params[k].value);
  }
  return std::move(w.out);
}

// ---- Reading

class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}
  std::size_t left() const { return b_.size() - pos_; }
  // Fails before any byte past the end could be read.
  void need(std::size_t n, const char* what) {
    if (n > left()) fail(std::string("truncated ") + what);
  }
  std::uint8_t u8(const char* what) {
    need(1, what);
    return static_cast<std::uint8_t>(b_[pos_++]);
  }
  std::uint64_t le(int bytes, const char* what) {
    need(static_cast<std::size_t>(bytes), what);
    std::uint64_t v = 0;
    for (int k = 0; k < bytes; ++k)
      v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(b_[pos_ + k])) << (8 * k);
    pos_ += static_cast<std::size_t>(bytes);
    return v;
  }
  std::string bytes(std::size_t n, const char* what) {
    need(n, what);
    std::string s(b_.substr(pos_, n));
    pos_ += n;
    return s;
  }
  std::string name(const char* what) {
    const std::size_t n = u8(what);
    std::string s = bytes(n, what);
    if (!ValidName(s)) fail(std::string("invalid ") + what);
    return s;
  }
  std::string text(const char* what) {
    // The 4-byte length is read as a 64-bit number, so even a huge declared length is compared
    // without overflow.
    const std::uint64_t n = le(4, what);
    // Checked against what is left before anything is allocated.
    if (n > left()) fail(std::string("length of ") + what + " exceeds the message");
    return bytes(static_cast<std::size_t>(n), what);
  }
  TValue value() {
    const std::uint8_t tag = u8("value type");
    switch (static_cast<TType>(tag)) {
      case TType::Boolean: {
        const std::uint8_t x = u8("Boolean");
        // Only 0 and 1 are accepted, so that a value decoded and then encoded again yields the
        // same bytes.
        if (x > 1) fail("Boolean is neither 0 nor 1");
        return TValue::Bool(x == 1);
      }
      case TType::Integer:
        return TValue::Int(static_cast<std::int32_t>(static_cast<std::uint32_t>(le(4, "Integer"))));
      case TType::Int64: return TValue::Int64(static_cast<std::int64_t>(le(8, "Int64")));
      case TType::Double: {
        const std::uint64_t bits = le(8, "Double");
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return TValue::Dbl(d);
      }
      case TType::String: {
        std::string s = text("String");
        if (!ValidUtf8(s)) fail("String is not UTF-8");
        return TValue::Str(std::move(s));
      }
      case TType::AnsiString: return TValue::Ansi(text("AnsiString"));
    }
    // Every known tag returns inside the switch, so only an unknown tag gets this far.
    fail("unknown value type " + std::to_string(tag));
  }

 private:
  std::string_view b_;
  std::size_t pos_ = 0;
};

std::string deflateBody(const std::string& body) {
  // compressBound gives the worst-case size, and compress2 sets `size` to the length it really
  // produced.
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(body.data()), static_cast<uLong>(body.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK)
    fail("compression failed");
  out.resize(size);
  return out;
}

// Inflates exactly `rawLength` bytes from exactly all of `stored`; anything else is an error.
// The output grows with what the stream really yields, never by the declared length up front: a
// message of a few bytes that declares a large body costs only what it inflates to, and inflating
// stops one byte past the declared length.
std::string inflateBody(std::string_view stored, std::size_t rawLength) {
  // The output grows by at most this much per inflate call.
  constexpr std::size_t kStep = 64 * 1024;
  std::string out;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) fail("decompression failed to start");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
  z.avail_in = static_cast<uInt>(stored.size());
  int rc = Z_OK;
  // For rawLength 100000, the first pass offers 65536 bytes of room and the second min(65536,
  // 100001 - 65536) = 34465; a stream that yields more fills 100001 bytes and ends the loop.
  while (rc == Z_OK && out.size() <= rawLength) {
    const std::size_t have = out.size();
    const std::size_t room = std::min(kStep, rawLength + 1 - have);
    out.resize(have + room);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
    z.avail_out = static_cast<uInt>(room);
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(have + room - z.avail_out);
  }
  // Taken before inflateEnd, since the stream is no longer used after it.
  const std::size_t leftIn = z.avail_in;
  inflateEnd(&z);
  // Overrun is checked first, because inflating stopped early then and rc may not be Z_STREAM_END.
  if (out.size() > rawLength) fail("compressed body inflates beyond its declared length");
  if (rc != Z_STREAM_END) fail("compressed body is corrupt or truncated");
  if (out.size() != rawLength) fail("compressed body inflates to less than its declared length");
  if (leftIn != 0) fail("bytes after the compressed body");
  return out;
}

}  // namespace

// Builds the header in front of the body, deflating the body first when the threshold asks for it.
std::string Encode(const TMessage& m, std::size_t compressThreshold) {
  std::string body = encodeBody(m);
  if (body.size() > kMaxBody) fail("message too large");
  std::uint8_t flags = 0;
  std::string stored;
  // The threshold is compared with the whole uncompressed message, header included.
  if (kHeaderSize + body.size() >= compressThreshold) {
    stored = deflateBody(body);
    flags |= kFlagCompressed;
  }
  Writer w;
  w.out.reserve(kHeaderSize + (flags ? stored.size() : body.size()));
  w.out.append(kMagic, sizeof kMagic);
  w.u8(kVersion);
  w.u8(static_cast<std::uint8_t>(m.kind));
  w.u8(flags);
  // The reserved byte is always 0, which Decode requires.
  w.u8(0);
  // The raw length is written even for a compressed body, so Decode knows exactly how much it must
  // inflate.
  w.le(body.size(), 4);
  w.le(flags ? stored.size() : body.size(), 4);
  w.out += flags ? stored : body;
  return std::move(w.out);
}

TMessage Decode(std::string_view bytes) {
  if (bytes.size() < kHeaderSize) fail("truncated header");
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) fail("not a ZOKI binary message");
  // The header is read through its own Reader, limited to the header's bytes.
  Reader h(bytes.substr(0, kHeaderSize));
  h.bytes(sizeof kMagic, "magic");
  const std::uint8_t version = h.u8("version");
  if (version != kVersion) fail("unsupported version " + std::to_string(version));
  const std::uint8_t kind = h.u8("kind");
  // Only kinds 1 to 3 are known.
  if (kind < 1 || kind > 3) fail("unknown message kind " + std::to_string(kind));
  const std::uint8_t flags = h.u8("flags");
  // Any flag bit other than compression is refused.
  if (flags & ~kFlagCompressed) fail("unknown flags");
  if (h.u8("reserved") != 0) fail("reserved byte is not 0");
  const std::uint64_t rawLength = h.le(4, "body length");
  const std::uint64_t storedLength = h.le(4, "stored length");
  // Both lengths are bounded before anything is allocated for them.
  if (rawLength > kMaxBody || storedLength > kMaxBody) fail("length field over the limit");
  const std::string_view stored = bytes.substr(kHeaderSize);
  // The stored length must match the rest of the input exactly, neither shorter nor longer.
  if (stored.size() < storedLength) fail("truncated body");
  if (stored.size() > storedLength) fail("bytes after the message");

  std::string inflated;
  std::string_view body = stored;
  if (flags & kFlagCompressed) {
    inflated = inflateBody(stored, static_cast<std::size_t>(rawLength));
    body = inflated;
  } else if (rawLength != storedLength) {
    fail("body length and stored length differ in an uncompressed message");
  }

  TMessage m;
  m.kind = static_cast<TKind>(kind);
  Reader r(body);
  if (m.kind == TKind::Exception) {
    m.exceptionClass = r.name("exception class");
    m.exceptionMessage = r.text("exception message");
    if (!ValidUtf8(m.exceptionMessage)) fail("exception message is not UTF-8");
  } else {
    m.library = r.name("library name");
    m.service = r.name("service name");
    m.operation = r.name("operation name");
    const std::size_t count = r.u8("parameter count");
    if (count > kMaxParams) fail("too many parameters");
    m.params.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
      TParam p;
      p.name = r.name("parameter name");
      // A repeated name is refused, so find always returns the one parameter of that name.
      if (m.find(p.name)) fail("parameter \"" + p.name + "\" twice");
      p.value = r.value();
      m.params.push_back(std::move(p));
    }
  }
  // A body must be used up completely; trailing bytes fail even inside a well-formed message.
  if (r.left() != 0) fail("bytes after the body");
  return m;
}

}  // namespace zoki::wire
