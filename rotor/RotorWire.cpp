/*
 * Builds, parses and matches the rotor line's frames. Encode lays a TFrame out byte by byte with
 * its checksum, and Decode finds one frame at the front of a byte stream. TFrameReader runs its
 * growing buffer through Decode until more bytes are needed. The payload writer and reader move
 * little-endian fields, bounded by kMaxPayload or the frame's length. ReplyLength and Answers
 * decide whether a decoded reply belongs to the request that was sent.
 */
#include "rotor/RotorWire.h"

#include <algorithm>
#include <cstring>

#include "rotor/Rotor.h"

namespace zoki::rotor {

bool TFrame::operator==(const TFrame& o) const {
  return sync == o.sync && address == o.address && command == o.command && status == o.status &&
         length == o.length && std::equal(payload.begin(), payload.begin() + length, o.payload.begin());
}

std::uint8_t Checksum(const TFrame& f) {
  // The sum is kept in an unsigned int and the cast keeps its low byte, which is the modulo 256.
  // The loop also stops at kMaxPayload when `length` claims more, so the payload array is never
  // read past its end.
  unsigned sum = f.address + f.command + f.status + f.length;
  for (std::size_t i = 0; i < f.length && i < kMaxPayload; ++i) sum += f.payload[i];
  return static_cast<std::uint8_t>(sum);
}

std::vector<std::uint8_t> Encode(const TFrame& f) {
  TFrame g = f;
  g.length = static_cast<std::uint8_t>(std::min<std::size_t>(f.length, kMaxPayload));
  std::vector<std::uint8_t> out;
  out.reserve(kFrameOverhead + g.length);
  out.insert(out.end(), {g.sync, g.address, g.command, g.status, g.length});
  out.insert(out.end(), g.payload.begin(), g.payload.begin() + g.length);
  out.push_back(Checksum(g));
  return out;
}

TDecode Decode(std::span<const std::uint8_t> in, std::uint8_t sync, TFrame& out, std::size_t& used) {
  used = 0;
  if (in.empty()) return TDecode::NeedMore;
  // Without a sync byte in front, everything up to the next sync byte is skipped in one step, or
  // the whole input when there is none; bytes 01 02 A5 with sync A5 give used 2.
  if (in[0] != sync) {
    const auto next = std::find(in.begin() + 1, in.end(), sync);
    used = static_cast<std::size_t>(next - in.begin());
    return TDecode::Skipped;
  }
  if (in.size() < 5) return TDecode::NeedMore;
  const std::size_t length = in[4];
  // A length above kMaxPayload cannot be a frame, but only the sync byte is dropped, because a
  // real frame may start among the bytes after it.
  if (length > kMaxPayload) {
    used = 1;
    return TDecode::Corrupt;
  }
  if (in.size() < kFrameOverhead + length) return TDecode::NeedMore;
  TFrame f;
  f.sync = in[0];
  f.address = in[1];
  f.command = in[2];
  f.status = in[3];
  f.length = static_cast<std::uint8_t>(length);
  std::memcpy(f.payload.data(), in.data() + 5, length);
  // A bad checksum likewise drops just the sync byte, so damage to one frame does not swallow a
  // frame that follows it.
  if (Checksum(f) != in[5 + length]) {
    used = 1;
    return TDecode::Corrupt;
  }
  out = f;
  used = kFrameOverhead + length;
  return TDecode::Frame;
}

std::vector<TFrame> TFrameReader::Feed(std::span<const std::uint8_t> bytes) {
  std::vector<TFrame> frames;
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
  std::size_t pos = 0;
  for (;;) {
    TFrame f;
    std::size_t used = 0;
    const TDecode r = Decode(std::span(buf_).subspan(pos), sync_, f, used);
    if (r == TDecode::NeedMore) break;
    if (r == TDecode::Frame) frames.push_back(f);
    if (r == TDecode::Corrupt) ++corrupt_;
    pos += used;
  }
  // Frame, Skipped and Corrupt each advance pos by at least one byte, so the loop ends; NeedMore
  // leaves the unfinished tail, which this erase moves to the front of buf_ for the next Feed.
  buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos));
  return frames;
}

TPayloadWriter& TPayloadWriter::u8(std::uint8_t v) {
  if (f_.length < kMaxPayload) f_.payload[f_.length++] = v;
  return *this;
}

TPayloadWriter& TPayloadWriter::u16(std::uint16_t v) {
  return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
}

TPayloadWriter& TPayloadWriter::i32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return u16(static_cast<std::uint16_t>(u)).u16(static_cast<std::uint16_t>(u >> 16));
}

std::uint8_t TPayloadReader::u8() {
  // A read past `length` clears ok_ for good and yields 0, so a caller can check ok() once after
  // all its reads.
  if (pos_ >= f_.length) {
    ok_ = false;
    return 0;
  }
  return f_.payload[pos_++];
}

std::uint16_t TPayloadReader::u16() {
  // The low byte is read in its own statement because the two u8 calls in one expression would be
  // unsequenced; bytes 34 12 give 0x1234.
  const std::uint16_t lo = u8();
  return static_cast<std::uint16_t>(lo | (u8() << 8));
}

std::int32_t TPayloadReader::i32() {
  const std::uint32_t lo = u16();
  return static_cast<std::int32_t>(lo | (std::uint32_t(u16()) << 16));
}

int ReplyLength(const TFrame& request) {
  auto expect = [&](int requestLength, int replyLength) {
    return request.length == requestLength ? replyLength : -1;
  };
  switch (request.command) {
    case cmdNoOp: return expect(0, 0);
    case cmdReadStatus:
      return request.length == 1 ? ((request.payload[0] & SEND_POS) ? 4 : 0) : -1;
    case cmdSetPos: return expect(4, 0);
    case cmdResetPos: return expect(0, 0);
    case cmdLoadTraj: return expect(14, 0);
    case cmdStopMotor: return expect(1, 0);
    case cmdSetGain: return expect(15, 0);
    case cmdIoBitDirOut: return expect(1, 0);
    case cmdIoSetPwm: return expect(2, 0);
    case cmdIoGetPwm: return expect(1, 1);
    case cmdIdentify: return expect(0, 2);
    default: return -1;
  }
}

bool Answers(const TFrame& reply, const TFrame& request) {
  if (reply.sync != kReplySync || reply.address != request.address || reply.command != request.command)
    return false;
  const int length = ReplyLength(request);
  // A refusal is accepted only with CMD_ERR and an empty payload, and a malformed request (-1)
  // matches no reply at all.
  return length >= 0 && (reply.length == length || ((reply.status & CMD_ERR) && reply.length == 0));
}

}  // namespace zoki::rotor
