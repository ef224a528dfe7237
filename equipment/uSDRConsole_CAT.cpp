/*
 * Builds and reads the CAT text without any Qt types. EncodeSetFrequency and kQuery produce
 * outgoing commands. TFramer splits the incoming stream at the terminator, and ParseReply reads
 * each reply's frequency.
 */
#include "equipment/uSDRConsole_CAT.h"

namespace zoki::cat {

std::string EncodeSetFrequency(std::int64_t hertz) {
  if (hertz < 0) return {};
  std::string digits = std::to_string(hertz);
  // For example, 7 MHz goes out as FA0007000000;.
  if (digits.size() < kFrequencyDigits) digits.insert(0, kFrequencyDigits - digits.size(), '0');
  return "FA" + digits + ";";
}

std::optional<std::int64_t> ParseReply(std::string_view reply) {
  std::string_view s =
      reply.size() > kFrequencyDigits ? reply.substr(reply.size() - kFrequencyDigits) : reply;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // At most ten digits: the value always fits.
  std::int64_t value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

std::string DisplayText(std::int64_t hertz) {
  if (hertz == 0) return "Zero Boss";
  std::string t = std::to_string(hertz);
  if (t.size() < 10) t.insert(0, 10 - t.size(), '0');
  std::string out;
  out.reserve(13);
  for (std::size_t i = 0; i < 10; ++i) {
    // Dots go before the second, fifth and eighth digits, so 1420000000 shows as 1.420.000.000.
    if (i == 1 || i == 4 || i == 7) out += '.';
    out += t[i];
  }
  return out;
}

std::vector<std::string> TFramer::Feed(std::string_view block) {
  std::vector<std::string> replies;
  for (const char c : block) {
    // idxEOP is 1-based, so the character expected next is EndOfPacket[idxEOP - 1]. A full match
    // emits the packet without its terminator.
    if (!EndOfPacket.empty() && c == EndOfPacket[idxEOP - 1]) {
      if (idxEOP >= EndOfPacket.size()) {
        replies.push_back(std::move(DataPacket));
        DataPacket.clear();
        idxEOP = 1;
      } else {
        ++idxEOP;
      }
    } else {
      idxEOP = 1;
      DataPacket += c;
      // Once past 128 characters, only the last 64 are kept.
      if (DataPacket.size() > 2 * kKeep) DataPacket.erase(0, DataPacket.size() - kKeep);
    }
  }
  return replies;
}

void TFramer::Reset() {
  idxEOP = 1;
  DataPacket.clear();
}

}  // namespace zoki::cat
