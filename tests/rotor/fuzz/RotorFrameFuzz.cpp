// Fuzz target for the rotor line's frame reading, both ends: any bytes, cut into blocks of any
// size, as replies reach the library and as requests reach the simulated modules.
// Checks that cutting never changes the frames, that the reader holds less than a frame, that
// every frame read encodes back to bytes that read as the same frame, that the library's reply
// test accepts only what the request calls for, and that the modules survive any request.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "rotor/Rotor.h"
#include "rotor/RotorWire.h"
#include "tools/RotorSim.h"

using namespace zoki::rotor;

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}

std::vector<TFrame> ReadWhole(std::span<const std::uint8_t> in, std::uint8_t sync) {
  TFrameReader r(sync);
  auto frames = r.Feed(in);
  check(r.pending() < kMaxFrame);
  return frames;
}

std::vector<TFrame> ReadSplit(std::span<const std::uint8_t> in, std::uint8_t sync) {
  TFrameReader r(sync);
  std::vector<TFrame> frames;
  for (std::size_t pos = 0, k = 0; pos < in.size(); ++k) {
    const std::size_t n = std::min<std::size_t>(in[k % in.size()] % 9 + 1, in.size() - pos);
    for (const TFrame& f : r.Feed(in.subspan(pos, n))) frames.push_back(f);
    check(r.pending() < kMaxFrame);
    pos += n;
  }
  return frames;
}

void CheckFrame(const TFrame& f, std::uint8_t sync) {
  check(f.sync == sync);
  check(f.length <= kMaxPayload);
  const std::vector<std::uint8_t> bytes = Encode(f);
  check(bytes.size() == kFrameOverhead + f.length);
  TFrame back;
  std::size_t used = 0;
  check(Decode(bytes, sync, back, used) == TDecode::Frame && used == bytes.size() && back == f);
  // The payload reads to its end and says so when a read goes past it.
  TPayloadReader r(f);
  for (std::size_t i = 0; i < f.length; ++i) r.u8();
  check(r.ok() && r.atEnd());
  r.u8();
  check(!r.ok());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> in(data, size);

  const std::vector<TFrame> replies = ReadWhole(in, kReplySync);
  const std::vector<TFrame> split = ReadSplit(in, kReplySync);
  check(replies.size() == split.size());
  for (std::size_t i = 0; i < replies.size(); ++i) {
    check(replies[i] == split[i]);
    CheckFrame(replies[i], kReplySync);
    // A request this reply would answer: accepted exactly when its payload is the one asked for.
    TFrame request;
    request.address = replies[i].address;
    request.command = replies[i].command;
    TPayloadWriter w(request);
    if (request.command == cmdReadStatus) w.u8(SEND_POS);
    if (request.command == cmdIoGetPwm) w.u8(2);
    const int want = ReplyLength(request);
    const bool refused = (replies[i].status & CMD_ERR) && replies[i].length == 0;
    check(Answers(replies[i], request) == (want >= 0 && (replies[i].length == want || refused)));
    TFrame other = request;
    other.address = static_cast<std::uint8_t>(request.address + 1);
    check(!Answers(replies[i], other));
  }

  // The same bytes as requests to a network: every request gets a well-formed reply from a module
  // that is there, and the motors' state stays finite.
  zoki::rotorsim::TNetworkOptions o;
  o.keepLog = false;
  zoki::rotorsim::TRotorNetwork net(o);
  for (const TFrame& req : ReadWhole(in, kRequestSync)) {
    CheckFrame(req, kRequestSync);
    TFrame reply;
    if (!net.Handle(req, reply)) {
      check(req.address == 0 || req.address > 3);
      continue;
    }
    CheckFrame(reply, kReplySync);
    check(Answers(reply, req) == (ReplyLength(req) >= 0));
    net.Advance(0.01);
  }
  for (auto* s : {net.az(), net.el()}) check(s->shaftDeg() == s->shaftDeg());
  return 0;
}
