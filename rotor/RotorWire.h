#pragma once
// The frames on the rotor line (docs/rotor-wire-format.md): the library sends requests, a module
// answers each with one reply. Both have the same shape:
//
//   sync | address | command | status | length | payload (length bytes) | checksum
//
// sync is 0xA5 for a request and 0x5A for a reply; a request's status byte is 0; the checksum is
// the sum of the bytes from address to the payload's last, modulo 256. Numbers in the payload are
// little-endian. Both sides share this code: the library in rotor/, the simulator in tools/.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zoki::rotor {

inline constexpr std::uint8_t kRequestSync = 0xA5;
inline constexpr std::uint8_t kReplySync = 0x5A;
// The longest payload any command or reply carries (a gain set: 15 bytes).
inline constexpr std::size_t kMaxPayload = 16;
// sync, address, command, status, length, checksum.
inline constexpr std::size_t kFrameOverhead = 6;
inline constexpr std::size_t kMaxFrame = kFrameOverhead + kMaxPayload;

// Command codes.
enum TCommand : std::uint8_t {
  cmdNoOp = 0x00,        // -> status only
  cmdReadStatus = 0x01,  // items(1) -> status, then int32 position when SEND_POS was asked
  cmdSetPos = 0x02,      // int32 position
  cmdResetPos = 0x03,
  cmdLoadTraj = 0x04,    // control(1) position(4) velocity(4) acceleration(4) pwm(1)
  cmdStopMotor = 0x05,   // stop mode(1)
  cmdSetGain = 0x06,     // kp kd ki il (2 each) ol cl (1 each) el (2) sr dc sm (1 each)
  cmdIoBitDirOut = 0x07, // bit(1)
  cmdIoSetPwm = 0x08,    // pwm1(1) pwm2(1)
  cmdIoGetPwm = 0x09,    // number(1) -> value(1)
  cmdIdentify = 0x0A,    // -> kind(1) firmware version(1)
};

// Module kinds an identify reply names.
inline constexpr std::uint8_t kKindServo = 1;
inline constexpr std::uint8_t kKindIo = 2;

struct TFrame {
  std::uint8_t sync = kRequestSync;
  std::uint8_t address = 0;
  std::uint8_t command = 0;
  std::uint8_t status = 0;
  std::uint8_t length = 0;
  std::array<std::uint8_t, kMaxPayload> payload{};

  std::span<const std::uint8_t> data() const { return {payload.data(), length}; }
  bool operator==(const TFrame& o) const;
};

// A frame's bytes; a payload longer than kMaxPayload is cut there.
std::vector<std::uint8_t> Encode(const TFrame& f);
std::uint8_t Checksum(const TFrame& f);

enum class TDecode {
  Frame,     // `used` bytes at the front are this frame
  NeedMore,  // the bytes so far may still become a frame
  Skipped,   // `used` leading bytes cannot start a frame (no sync byte there)
  Corrupt,   // a sync byte starts something that is no frame (length too large, bad checksum):
             // drop that one byte (`used` is 1) and look again
};
// Looks for one frame with the given sync byte at the front of `in`.
TDecode Decode(std::span<const std::uint8_t> in, std::uint8_t sync, TFrame& out, std::size_t& used);

// Cuts a byte stream into frames of one direction. Holds at most one frame's worth of bytes.
class TFrameReader {
 public:
  explicit TFrameReader(std::uint8_t sync) : sync_(sync) {}
  // Takes the bytes; returns the frames they complete, in order.
  std::vector<TFrame> Feed(std::span<const std::uint8_t> bytes);
  void Clear() { buf_.clear(); }
  // Sync bytes that started no frame since the reader was made (a corrupted frame counts here).
  std::size_t corrupt() const { return corrupt_; }
  std::size_t pending() const { return buf_.size(); }

 private:
  std::uint8_t sync_;
  std::vector<std::uint8_t> buf_;
  std::size_t corrupt_ = 0;
};

// Little-endian payload fields.
class TPayloadWriter {
 public:
  explicit TPayloadWriter(TFrame& f) : f_(f) { f_.length = 0; }
  TPayloadWriter& u8(std::uint8_t v);
  TPayloadWriter& u16(std::uint16_t v);
  TPayloadWriter& i32(std::int32_t v);

 private:
  TFrame& f_;
};

class TPayloadReader {
 public:
  explicit TPayloadReader(const TFrame& f) : f_(f) {}
  std::uint8_t u8();
  std::uint16_t u16();
  std::int32_t i32();
  // False once a read went past the payload's end (those reads return 0).
  bool ok() const { return ok_; }
  bool atEnd() const { return pos_ == f_.length; }

 private:
  const TFrame& f_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// How many payload bytes a module's reply to `request` carries; -1 when the request itself is
// malformed (unknown command or wrong payload length).
int ReplyLength(const TFrame& request);
// Whether `reply` answers `request`: the same module and command, and the payload the command
// calls for (or an empty one with CMD_ERR, a module refusing it).
bool Answers(const TFrame& reply, const TFrame& request);

}  // namespace zoki::rotor
