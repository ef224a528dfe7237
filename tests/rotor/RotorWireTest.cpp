// The frames on the rotor line: the golden vectors of docs/rotor-wire-format.md, both ways, and
// the reader's resynchronisation.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "rotor/Rotor.h"
#include "rotor/RotorWire.h"

using namespace zoki::rotor;

namespace {

// Removes the spaces first, then QByteArray::fromHex reads the text two digits per byte, so the
// vectors can be written the way the bytes appear on the line.
std::vector<std::uint8_t> Bytes(const char* hex) {
  const QByteArray b = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
  return {b.begin(), b.end()};
}

// Sets the four header fields directly; the payload can only be added through the writer, which
// keeps the frame's length in step with what it writes (the 16-byte test checks this). The default
// empty fill leaves the payload empty.
TFrame Make(std::uint8_t sync, std::uint8_t addr, std::uint8_t cmd, std::uint8_t status,
            const std::function<void(TPayloadWriter&)>& fill = {}) {
  TFrame f;
  f.sync = sync;
  f.address = addr;
  f.command = cmd;
  f.status = status;
  TPayloadWriter w(f);
  if (fill) fill(w);
  return f;
}

// The name goes to SCOPED_TRACE, so a failure points at its vector rather than at a position in
// the list.
struct Golden {
  const char* name;
  TFrame frame;
  const char* hex;
};

std::vector<Golden> Vectors() {
  // Requests always carry status 0 and the request sync; only replies take a status argument, as
  // the module's answer bits.
  const auto req = [](std::uint8_t a, std::uint8_t c, const std::function<void(TPayloadWriter&)>& f = {}) {
    return Make(kRequestSync, a, c, 0, f);
  };
  const auto rep = [](std::uint8_t a, std::uint8_t c, std::uint8_t s,
                      const std::function<void(TPayloadWriter&)>& f = {}) {
    return Make(kReplySync, a, c, s, f);
  };
  // Each vector is built from fields and also written out as bytes. Encode has to produce the
  // bytes, and Decode has to return the same fields.
  return {
      {"identify 1", req(1, cmdIdentify), "A5 01 0A 00 00 0B"},
      {"identify reply", rep(1, cmdIdentify, 0, [](auto& w) { w.u8(2).u8(1); }), "5A 01 0A 00 02 02 01 10"},
      {"no-op 3", req(3, cmdNoOp), "A5 03 00 00 00 03"},
      {"no-op reply", rep(3, cmdNoOp, MOVE_DONE | POWER_ON), "5A 03 00 09 00 0C"},
      {"read status", req(3, cmdReadStatus, [](auto& w) { w.u8(SEND_POS); }), "A5 03 01 00 01 01 06"},
      {"position reply", rep(3, cmdReadStatus, 0x09, [](auto& w) { w.i32(31400); }),
       "5A 03 01 09 04 A8 7A 00 00 33"},
      {"set pos -1", req(2, cmdSetPos, [](auto& w) { w.i32(-1); }), "A5 02 02 00 04 FF FF FF FF 04"},
      {"reset pos", req(2, cmdResetPos), "A5 02 03 00 00 05"},
      {"position move",
       req(3, cmdLoadTraj, [](auto& w) { w.u8(0x97).i32(112412).i32(50000).i32(100).u8(150); }),
       "A5 03 04 00 0E 97 1C B7 01 00 50 C3 00 00 64 00 00 00 96 8D"},
      {"homing run", req(2, cmdLoadTraj, [](auto& w) { w.u8(0xC8).i32(0).i32(0).i32(0).u8(150); }),
       "A5 02 04 00 0E C8 00 00 00 00 00 00 00 00 00 00 00 00 96 72"},
      {"stop motor", req(3, cmdStopMotor, [](auto& w) { w.u8(3); }), "A5 03 05 00 01 03 0C"},
      {"gains",
       req(2, cmdSetGain,
           [](auto& w) { w.u16(100).u16(1000).u16(0).u16(0).u8(255).u8(0).u16(20000).u8(1).u8(0).u8(1); }),
       "A5 02 06 00 0F 64 00 E8 03 00 00 00 00 FF 00 20 4E 01 00 01 D5"},
      {"bit out", req(1, cmdIoBitDirOut, [](auto& w) { w.u8(11); }), "A5 01 07 00 01 0B 14"},
      {"set pwm", req(1, cmdIoSetPwm, [](auto& w) { w.u8(0).u8(255); }), "A5 01 08 00 02 00 FF 0A"},
      {"get pwm", req(1, cmdIoGetPwm, [](auto& w) { w.u8(2); }), "A5 01 09 00 01 02 0D"},
      {"pwm reply", rep(1, cmdIoGetPwm, 0, [](auto& w) { w.u8(255); }), "5A 01 09 00 01 FF 0A"},
      {"refused", rep(1, cmdLoadTraj, CMD_ERR), "5A 01 04 02 00 07"},
  };
}

}  // namespace

TEST(RotorWire, GoldenVectorsEncodeAndDecode) {
  for (const Golden& g : Vectors()) {
    SCOPED_TRACE(g.name);
    const auto bytes = Bytes(g.hex);
    EXPECT_EQ(Encode(g.frame), bytes);
    TFrame back;
    std::size_t used = 0;
    // This is an ASSERT because `back` and `used` mean nothing unless a whole frame was found.
    ASSERT_EQ(Decode(bytes, g.frame.sync, back, used), TDecode::Frame);
    EXPECT_EQ(used, bytes.size());
    EXPECT_TRUE(back == g.frame);
    // The other direction's reader does not take it.
    EXPECT_NE(Decode(bytes, g.frame.sync == kRequestSync ? kReplySync : kRequestSync, back, used),
              TDecode::Frame);
  }
}

// Writes the extremes of each width, then reads them back in the same order.
TEST(RotorWire, PayloadNumbersRoundTrip) {
  TFrame f;
  // The lowest int32 is written as -2147483647 - 1, because 2147483648 does not fit in an int; a
  // minus sign in front of it would start from a wider type.
  TPayloadWriter(f).i32(-2147483647 - 1).i32(2147483647).u16(65535).u8(7);
  TPayloadReader r(f);
  EXPECT_EQ(r.i32(), -2147483647 - 1);
  EXPECT_EQ(r.i32(), 2147483647);
  EXPECT_EQ(r.u16(), 65535);
  EXPECT_EQ(r.u8(), 7);
  EXPECT_TRUE(r.atEnd());
  EXPECT_TRUE(r.ok());
  // A read past the end returns 0 and clears ok() for good, even though atEnd() was already true
  // before it.
  EXPECT_EQ(r.u8(), 0);
  EXPECT_FALSE(r.ok());
}

// A reader fed a stream with noise, a damaged frame and frames cut anywhere finds exactly the
// good frames, and keeps no more than a frame's worth of bytes.
TEST(RotorWire, ReaderResynchronises) {
  // The stream holds three stray bytes, a header claiming too long a payload, a copy of good1 with
  // one bit flipped, the two good frames, and a lone sync byte.
  const std::vector<std::uint8_t> good1 = Bytes("5A 03 01 09 04 A8 7A 00 00 33");
  const std::vector<std::uint8_t> good2 = Bytes("5A 01 09 00 01 FF 0A");
  auto damaged = good1;
  // Byte 6 is in the payload, so the header still looks right and only the check byte can reveal
  // the damage.
  damaged[6] ^= 0x01;
  // The reader must reject this from its header alone; otherwise the bytes after it would be taken
  // as its payload and good1 would be lost.
  const std::vector<std::uint8_t> tooLong = Bytes("5A 03 00 00 11");  // length 17
  std::vector<std::uint8_t> stream = {0x00, 0xFF, 0xA5};
  for (const auto& part : {tooLong, damaged, good1, good2}) stream.insert(stream.end(), part.begin(), part.end());
  stream.push_back(0x5A);  // a frame's start, never finished

  // The chunk sizes 1, 3 and 7 cut the stream inside headers, payloads and check bytes, and the
  // last size feeds it whole. Every cut must give the same two frames.
  for (std::size_t chunk : {std::size_t(1), std::size_t(3), std::size_t(7), stream.size()}) {
    SCOPED_TRACE(chunk);
    TFrameReader reader(kReplySync);
    std::vector<TFrame> frames;
    for (std::size_t i = 0; i < stream.size(); i += chunk) {
      const auto got = reader.Feed(std::span(stream).subspan(i, std::min(chunk, stream.size() - i)));
      frames.insert(frames.end(), got.begin(), got.end());
      // The bound is checked after every feed, not only at the end.
      EXPECT_LT(reader.pending(), kMaxFrame);
    }
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(Encode(frames[0]), good1);
    EXPECT_EQ(Encode(frames[1]), good2);
    // Only the final unfinished sync byte is left waiting.
    EXPECT_EQ(reader.pending(), 1u);
    // The minimum is two, for the oversized header and the damaged copy; stray bytes may add to
    // the count.
    EXPECT_GE(reader.corrupt(), 2u);
  }
}

// The longest payload the page allows is a frame; one byte more is not.
TEST(RotorWire, PayloadsUpToSixteenBytes) {
  for (std::size_t length : {std::size_t(15), kMaxPayload}) {
    SCOPED_TRACE(length);
    TFrame f = Make(kReplySync, 3, cmdIdentify, 0, [&](TPayloadWriter& w) {
      // Each payload byte is distinct, so a byte out of place makes the round trip fail.
      for (std::size_t i = 0; i < length; ++i) w.u8(std::uint8_t(0xA0 + i));
    });
    ASSERT_EQ(f.length, length);
    const std::vector<std::uint8_t> bytes = Encode(f);
    ASSERT_EQ(bytes.size(), kFrameOverhead + length);
    TFrame back;
    std::size_t used = 0;
    ASSERT_EQ(Decode(bytes, kReplySync, back, used), TDecode::Frame);
    EXPECT_EQ(used, bytes.size());
    EXPECT_TRUE(back == f);
    TFrameReader reader(kReplySync);
    // The streaming reader has to accept the longest payload too, without counting anything
    // corrupt.
    EXPECT_EQ(reader.Feed(bytes).size(), 1u);
    EXPECT_EQ(reader.corrupt(), 0u);
  }
  // The length byte is one above the maximum. The buffer is padded to the full size such a frame
  // would have, so Corrupt comes from the length and not from running short of bytes.
  std::vector<std::uint8_t> tooLong = {kReplySync, 3, cmdIdentify, 0, std::uint8_t(kMaxPayload + 1)};
  tooLong.resize(5 + kMaxPayload + 1 + 1, 0);
  TFrame back;
  std::size_t used = 0;
  EXPECT_EQ(Decode(tooLong, kReplySync, back, used), TDecode::Corrupt);
}

// ReplyLength gives the payload length a reply must have, or -1 when the request is malformed or
// unknown. For example, ReadStatus gives 4 with SEND_POS, 0 with 0, and -1 with no payload byte at
// all.
TEST(RotorWire, ReplyLengthsByCommand) {
  struct Case {
    std::uint8_t command;
    std::vector<std::uint8_t> payload;
    int reply;
  };
  const std::vector<Case> cases = {
      {cmdNoOp, {}, 0},          {cmdReadStatus, {SEND_POS}, 4}, {cmdReadStatus, {0}, 0},
      {cmdReadStatus, {}, -1},   {cmdSetPos, {1, 2, 3, 4}, 0},   {cmdSetPos, {1}, -1},
      {cmdLoadTraj, std::vector<std::uint8_t>(14), 0},            {cmdLoadTraj, std::vector<std::uint8_t>(13), -1},
      {cmdSetGain, std::vector<std::uint8_t>(15), 0},             {cmdIoGetPwm, {2}, 1},
      {cmdIdentify, {}, 2},      {0x7F, {}, -1},
  };
  // Only the command and payload are set: the length comes from the request's own content, not its
  // address.
  for (const Case& c : cases) {
    TFrame f;
    f.command = c.command;
    TPayloadWriter w(f);
    for (auto b : c.payload) w.u8(b);
    EXPECT_EQ(ReplyLength(f), c.reply) << int(c.command) << " with " << c.payload.size();
  }
}
