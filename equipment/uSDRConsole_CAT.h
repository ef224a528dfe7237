#pragma once
// The CAT text the SDR program speaks on the serial line, as plain functions: building the set
// and query commands, cutting the received byte stream into replies, and reading a reply's
// frequency. No Qt here, so the parser can be fuzzed on its own.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoki::cat {

// The query for the tuned frequency.
inline constexpr std::string_view kQuery = "FA;";
// A reply's frequency is in its last kFrequencyDigits characters.
inline constexpr std::size_t kFrequencyDigits = 10;

// "FA" + the frequency in hertz padded with zeros to at least ten digits + ";". A frequency of
// 10 GHz or more keeps all its digits. A negative frequency has no CAT form: the result is empty
// and nothing is to be sent.
std::string EncodeSetFrequency(std::int64_t hertz);

// The frequency of one reply (the text before its terminator): its last ten characters, or the
// whole text when shorter, read as a signed decimal integer (leading blanks allowed). Empty when
// they do not convert; the leading characters are never examined.
std::optional<std::int64_t> ParseReply(std::string_view reply);

// How the dot-matrix display shows a frequency: "Zero Boss" for 0, otherwise the decimal text
// padded with zeros to ten characters, of which the first ten fill "1.234.567.890".
std::string DisplayText(std::int64_t hertz);

// Cuts the received bytes into replies at the terminator. Replies may be split over several
// blocks and several may arrive in one block. Only the last characters of a reply are ever read,
// so an endless run of bytes without a terminator is kept to its tail instead of growing without
// bound.
class TFramer {
 public:
  explicit TFramer(std::string endOfPacket = ";") : EndOfPacket(std::move(endOfPacket)) {}

  // Feeds one received block; returns the replies completed by it, in order.
  std::vector<std::string> Feed(std::string_view block);
  void Reset();

  // The terminator, the 1-based position in it of the next character to match, and the
  // characters received since the last complete terminator.
  std::string EndOfPacket;
  std::size_t idxEOP = 1;
  std::string DataPacket;

  // DataPacket is trimmed to its last kKeep characters once it grows past twice that.
  static constexpr std::size_t kKeep = 64;
};

}  // namespace zoki::cat
