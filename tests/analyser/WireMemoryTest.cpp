// What decoding a hostile message costs in memory. Its own program, because it counts every
// allocation through a replaced global operator new.
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "analyser/AnalyserErrors.h"
#include "analyser/WireFormat.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<std::size_t> g_largest{0};

void* allocate(std::size_t size) {
  if (g_counting) {
    std::size_t seen = g_largest;
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace zoki;

void putLE32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// A message whose body is `stored` (a zlib stream) and whose header declares `rawLength`.
std::string compressedMessage(const std::string& stored, std::uint32_t rawLength) {
  std::string m(wire::kMagic, sizeof wire::kMagic);
  m += static_cast<char>(wire::kVersion);
  m += static_cast<char>(wire::TKind::Request);
  m += static_cast<char>(wire::kFlagCompressed);
  m += '\0';
  m.append(8, '\0');
  putLE32(m, 8, rawLength);
  putLE32(m, 12, static_cast<std::uint32_t>(stored.size()));
  return m + stored;
}

std::string deflate(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string z(size, '\0');
  compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  z.resize(size);
  return z;
}

// The largest single allocation made while decoding `bytes`.
std::size_t largestAllocationDecoding(const std::string& bytes) {
  g_largest = 0;
  g_counting = true;
  try {
    wire::Decode(bytes);
  } catch (const EMessageError&) {
  }
  g_counting = false;
  return g_largest;
}

}  // namespace

TEST(WireMemory, AMessageThatDeclaresMoreThanItHoldsCostsWhatItHolds) {
  // A request of a few dozen bytes whose header claims the largest body allowed.
  wire::TMessage m;
  m.library = "NewLibrary";
  m.service = "NewService";
  m.operation = "getHit";
  const std::string plain = wire::Encode(m, 1u << 30);
  const std::string small = compressedMessage(deflate(plain.substr(wire::kHeaderSize)),
                                              static_cast<std::uint32_t>(wire::kMaxBody));
  ASSERT_LT(small.size(), 64u);
  EXPECT_THROW(wire::Decode(small), EMessageError);
  EXPECT_LT(largestAllocationDecoding(small), 256u * 1024);

  // A stream that inflates far beyond what it declares is stopped just past the declared length.
  const std::string bomb = compressedMessage(deflate(std::string(8u << 20, '\0')), 1024);
  EXPECT_LT(largestAllocationDecoding(bomb), 256u * 1024);
}

TEST(WireMemory, ALargeHonestBodyStillDecodes) {
  wire::TMessage m;
  m.library = "NewLibrary";
  m.service = "NewService";
  m.operation = "setWavZML";
  m.params.push_back({"value", wire::TValue::Ansi(std::string(3u << 20, 'x'))});
  EXPECT_EQ(wire::Decode(wire::Encode(m)), m);
}
