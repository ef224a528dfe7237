// The servo-controller network library over a serial line (termios). One network per process,
// called from one thread at a time.
#include "rotor/Rotor.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/Ansi.h"
#include "platform/Dialogs.h"
#include "rotor/LineRates.h"
#include "rotor/RotorLine.h"
#include "rotor/RotorWire.h"

namespace zoki::rotor {
namespace {

using Clock = std::chrono::steady_clock;

struct TModuleCache {
  std::uint8_t status = 0;
  std::int32_t position = 0;
};

struct TNetwork {
  int fd = -1;
  std::uint32_t baud = 0;
  std::array<TModuleCache, 256> modules{};
  TFrameReader reader{kReplySync};
};

TNetwork& net() {
  static TNetwork n;
  return n;
}

speed_t SpeedCode(std::uint32_t baud) {
  for (const auto& [rate, code] : kLineRates)
    if (rate == baud) return code;
  return B0;
}

void CloseLine() {
  TNetwork& n = net();
  if (n.fd >= 0) ::close(n.fd);
  n.fd = -1;
  n.reader.Clear();
}

enum class TWait { Ready, TimedOut, Lost };

// Waits until the line can be read (POLLIN) or written (POLLOUT), or the deadline passes.
TWait WaitLine(short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{net().fd, events, 0};
    const int r = ::poll(&p, 1, int(std::max<std::int64_t>(0, left.count())));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return TWait::Lost;
    if (r == 0) return TWait::TimedOut;
    if (p.revents & events) return TWait::Ready;
    return TWait::Lost;  // POLLHUP, POLLERR, POLLNVAL: the far end or the device is gone
  }
}

enum class TExchange { Ok, NoReply, Lost };

// One attempt: the request out, the matching reply in, within the deadline.
TExchange Attempt(const std::vector<std::uint8_t>& request, const TFrame& req, std::size_t replyLength,
                  TFrame& reply) {
  TNetwork& n = net();
  const auto deadline = Clock::now() + ExchangeTimeout(request.size(), kFrameOverhead + replyLength, n.baud);
  ::tcflush(n.fd, TCIFLUSH);  // a late reply to an earlier request must not answer this one
  n.reader.Clear();
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t w = ::write(n.fd, request.data() + sent, request.size() - sent);
    if (w > 0) {
      sent += std::size_t(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) return TExchange::Lost;
    const TWait r = WaitLine(POLLOUT, deadline);
    if (r != TWait::Ready) return r == TWait::Lost ? TExchange::Lost : TExchange::NoReply;
  }
  const std::size_t corruptBefore = n.reader.corrupt();
  for (;;) {
    const TWait r = WaitLine(POLLIN, deadline);
    if (r != TWait::Ready) return r == TWait::Lost ? TExchange::Lost : TExchange::NoReply;
    std::uint8_t buf[256];
    const ssize_t got = ::read(n.fd, buf, sizeof buf);
    if (got == 0) return TExchange::Lost;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return TExchange::Lost;
    }
    for (const TFrame& f : n.reader.Feed(std::span(buf, std::size_t(got)))) {
      if (Answers(f, req)) {
        reply = f;
        return TExchange::Ok;
      }
      // Another module's or another command's reply: a late answer to an earlier request.
    }
    // A damaged reply is not worth waiting out the time-out for: try again at once.
    if (n.reader.corrupt() != corruptBefore) return TExchange::NoReply;
  }
}

// Sends the request and takes the reply into the module's cache. False when no valid reply came;
// the module's status then carries NO_REPLY. A line that failed is closed: the calls that follow
// return at once until the next NmcInit.
bool Exchange(const TFrame& req, TFrame& reply) {
  TNetwork& n = net();
  TModuleCache& m = n.modules[req.address];
  const int replyLength = ReplyLength(req);
  if (n.fd < 0 || replyLength < 0) {
    m.status |= NO_REPLY;
    return false;
  }
  const std::vector<std::uint8_t> bytes = Encode(req);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const TExchange r = Attempt(bytes, req, std::size_t(replyLength), reply);
    if (r == TExchange::Ok) {
      m.status = static_cast<std::uint8_t>(reply.status & ~NO_REPLY);
      return true;
    }
    if (r == TExchange::Lost) {
      CloseLine();
      break;
    }
  }
  m.status |= NO_REPLY;
  return false;
}

TFrame Request(std::uint8_t addr, std::uint8_t command) {
  TFrame f;
  f.sync = kRequestSync;
  f.address = addr;
  f.command = command;
  return f;
}

bool Send(const TFrame& req) {
  TFrame reply;
  return Exchange(req, reply);
}

}  // namespace

std::chrono::milliseconds ExchangeTimeout(std::size_t requestBytes, std::size_t replyBytes,
                                          std::uint32_t baud) {
  // Ten bits per byte on the line (start, eight data, stop), rounded up to whole milliseconds.
  const std::uint64_t bits = 10ull * (requestBytes + replyBytes);
  const std::uint64_t wireMs = baud ? (bits * 1000 + baud - 1) / baud : 0;
  return std::chrono::milliseconds(kReplyTimeoutMs + wireMs);
}

bool LineOpen() { return net().fd >= 0; }

}  // namespace zoki::rotor

using namespace zoki::rotor;

extern "C" {

int32_t NmcInit(const char* portname, uint32_t baudrate) {
  NmcShutdown();
  TNetwork& n = net();
  n.modules = {};
  const speed_t speed = SpeedCode(baudrate);
  if (!portname || !*portname || speed == B0) return 0;
  n.fd = ::open(portname, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (n.fd < 0) return 0;
  termios t{};
  if (::tcgetattr(n.fd, &t) != 0) {
    CloseLine();
    return 0;
  }
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  if (::tcsetattr(n.fd, TCSANOW, &t) != 0) {
    CloseLine();
    return 0;
  }
  n.baud = baudrate;
  // The modules take consecutive addresses from 1: the first that keeps silent ends the search.
  int32_t found = 0;
  for (int addr = 1; addr <= kMaxModules && LineOpen(); ++addr) {
    if (!Send(Request(std::uint8_t(addr), cmdIdentify))) break;
    ++found;
  }
  if (found == 0) CloseLine();
  return found;
}

void NmcShutdown(void) { CloseLine(); }

void NmcNoOp(uint8_t addr) { Send(Request(addr, cmdNoOp)); }

uint8_t NmcGetStat(uint8_t addr) { return net().modules[addr].status; }

void NmcReadStatus(uint8_t addr, uint8_t statusitems) {
  TFrame req = Request(addr, cmdReadStatus);
  TPayloadWriter(req).u8(statusitems);
  TFrame reply;
  if (Exchange(req, reply) && (statusitems & SEND_POS) && reply.length == 4)
    net().modules[addr].position = TPayloadReader(reply).i32();
}

int32_t ServoGetPos(uint8_t addr) { return net().modules[addr].position; }

void ServoSetPos(uint8_t addr, int32_t pos) {
  TFrame req = Request(addr, cmdSetPos);
  TPayloadWriter(req).i32(pos);
  Send(req);
}

void ServoResetPos(uint8_t addr) { Send(Request(addr, cmdResetPos)); }

bool ServoLoadTraj(uint8_t addr, uint8_t mode, int32_t pos, int32_t vel, int32_t acc, uint8_t pwm) {
  TFrame req = Request(addr, cmdLoadTraj);
  TPayloadWriter(req).u8(mode).i32(pos).i32(vel).i32(acc).u8(pwm);
  TFrame reply;
  return Exchange(req, reply) && !(reply.status & CMD_ERR);
}

void ServoStopMotor(uint8_t addr, uint8_t mode) {
  TFrame req = Request(addr, cmdStopMotor);
  TPayloadWriter(req).u8(mode);
  Send(req);
}

void ServoSetGain2(uint8_t addr, int16_t kp, int16_t kd, int16_t ki, int16_t il, uint8_t ol, uint8_t cl,
                   int16_t el, uint8_t sr, uint8_t dc, uint8_t sm) {
  TFrame req = Request(addr, cmdSetGain);
  TPayloadWriter(req)
      .u16(uint16_t(kp)).u16(uint16_t(kd)).u16(uint16_t(ki)).u16(uint16_t(il))
      .u8(ol).u8(cl).u16(uint16_t(el)).u8(sr).u8(dc).u8(sm);
  Send(req);
}

void IoBitDirOut(uint8_t addr, uint8_t bitnum) {
  TFrame req = Request(addr, cmdIoBitDirOut);
  TPayloadWriter(req).u8(bitnum);
  Send(req);
}

void IoSetPWMVal(uint8_t addr, uint8_t pwm1, uint8_t pwm2) {
  TFrame req = Request(addr, cmdIoSetPwm);
  TPayloadWriter(req).u8(pwm1).u8(pwm2);
  Send(req);
}

uint8_t IoGetPWMVal(uint8_t addr, uint8_t pwmnum) {
  TFrame req = Request(addr, cmdIoGetPwm);
  TPayloadWriter(req).u8(pwmnum);
  TFrame reply;
  if (!Exchange(req, reply) || reply.length != 1) return 0;
  return reply.payload[0];
}

void Version(char* buffer) {
  if (!buffer) return;
  std::strncpy(buffer, kVersionText, 255);
  buffer[255] = '\0';
}

void SimpleMsgBox(const char* text) { zoki::ShowMessage(zoki::FromAnsi(QByteArray(text ? text : ""))); }

float PowerOf2(float value) { return value * value; }

}  // extern "C"
