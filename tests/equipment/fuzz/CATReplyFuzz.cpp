// Fuzz target for the receiver's reply reading: any bytes from the serial line, cut into blocks
// of any size. Checks that cutting never changes the replies, that the framer's bounded tail
// reads exactly as the whole reply would, and that every frequency read is one the set command
// can carry back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "equipment/uSDRConsole_CAT.h"

using namespace zoki::cat;

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);

  TFramer whole;
  const std::vector<std::string> replies = whole.Feed(in);

  // The same bytes in blocks of 1..8 bytes, the block sizes taken from the bytes themselves.
  TFramer split;
  std::vector<std::string> splitReplies;
  for (std::size_t pos = 0, k = 0; pos < size; ++k) {
    const std::size_t n = std::min<std::size_t>(data[k % size] % 8 + 1, size - pos);
    for (std::string& r : split.Feed(in.substr(pos, n))) splitReplies.push_back(std::move(r));
    pos += n;
  }
  check(replies == splitReplies);
  check(whole.DataPacket == split.DataPacket);
  check(whole.DataPacket.size() <= 2 * TFramer::kKeep);

  // The replies as a naive reader sees them: the text between terminators, kept whole.
  std::vector<std::string_view> naive;
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (in[i] == ';') {
      naive.push_back(in.substr(start, i - start));
      start = i + 1;
    }
  }
  check(naive.size() == replies.size());
  for (std::size_t i = 0; i < replies.size(); ++i) {
    const auto f = ParseReply(replies[i]);
    check(f == ParseReply(naive[i]));
    if (f && *f >= 0) {
      std::string set = EncodeSetFrequency(*f);
      check(set.size() >= 13 && set.compare(0, 2, "FA") == 0 && set.back() == ';');
      set.pop_back();
      check(ParseReply(set) == f);
    }
    DisplayText(f.value_or(0));
  }
  return 0;
}
