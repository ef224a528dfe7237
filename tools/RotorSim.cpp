/*
 * Simulates a serial network of rotor modules, elevation and azimuth servos plus I/O modules,
 * behind a pseudo-terminal or an existing device. TRotorSim owns the line. Serve polls and reads
 * bytes, and Catch turns them into whole requests. TRotorNetwork::Handle routes each request to
 * the module at its address, which acts on it and fills a reply that echoes the address and
 * command with a status byte. Simulated time is guarded by mu_. In real time, CatchUpRealTime
 * advances the servos by elapsed clock time times the scale before each request. In manual mode
 * only Advance and each exchange's line time move it. Scripted silence, drops, corruption and
 * holds change what goes back on the line.
 */
#include "tools/RotorSim.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>

#include "rotor/LineRates.h"
#include "rotor/Rotor.h"
#include "rotor/RotorLine.h"

namespace zoki::rotorsim {

using namespace zoki::rotor;

namespace {
// Physics step: short enough that a profile ends within a count of its target.
constexpr double kStep = 0.001;

// Uses the steady clock, so elapsed differences never go negative when the wall clock is changed.
std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Clears the whole reply first so no payload from an earlier use survives, then echoes address and
// command so the host can pair the reply with its request.
void Answer(const TFrame& request, TFrame& reply, std::uint8_t status) {
  reply = TFrame{};
  reply.sync = kReplySync;
  reply.address = request.address;
  reply.command = request.command;
  reply.status = status;
}
}  // namespace

// ---- Servo

TServo::TServo(double countsPerDeg, double startDeg, bool neverStalls)
    : cpd_(countsPerDeg), p_(startDeg * countsPerDeg), offset_(-std::llround(p_)), neverStalls_(neverStalls) {}

// Rounds the position and adds the offset, then wraps through 32 bits the way a hardware register
// would; p_ 1000.4 with offset -500 reads 500.
std::int32_t TServo::counter() const {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::llround(p_) + offset_));
}

// A PWM drive never reports done, a position move is done only when stopped exactly on target, and
// an idle motor is always done.
bool TServo::moveDone() const {
  if (drive_ == TDrive::Pwm) return false;
  if (drive_ == TDrive::Position) return v_ == 0 && counter() == target_;
  return true;
}

std::uint8_t TServo::status() const {
  std::uint8_t s = 0;
  if (moveDone()) s |= MOVE_DONE;
  if (cmdErr_) s |= CMD_ERR;
  if (amp_) s |= POWER_ON;
  if (posErr_) s |= POS_ERR;
  return s;
}

// Status is taken after the command has acted, so it shows the new state; an unknown command gets
// the error bit and no payload.
void TServo::Handle(const TFrame& req, TFrame& reply) {
  TPayloadReader in(req);
  const int replyLength = ReplyLength(req);
  cmdErr_ = replyLength < 0;
  std::int32_t position = 0;
  bool sendPos = false;
  if (!cmdErr_) {
    switch (req.command) {
      case cmdNoOp: break;
      case cmdIdentify: break;
      case cmdReadStatus: sendPos = in.u8() & SEND_POS; position = counter(); break;
      case cmdSetPos:
      case cmdResetPos: {
        // The offset is chosen so the counter reads the requested value without moving p_: with p_
        // 1234.6, setting 0 gives offset -1235.
        const std::int32_t value = req.command == cmdSetPos ? in.i32() : 0;
        offset_ = std::int64_t(value) - std::llround(p_);
        // The servo holds where it stands: its target moves with the counter.
        if (drive_ == TDrive::Position) target_ = counter();
        break;
      }
      case cmdLoadTraj: {
        const std::uint8_t mode = in.u8();
        const std::int32_t pos = in.i32(), vel = in.i32(), acc = in.i32();
        const std::uint8_t pwm = in.u8();
        // Loaded values stay until replaced; they only take effect when START_NOW is also set,
        // which also clears a position error.
        if (mode & LOAD_POS) loadedPos_ = pos;
        if (mode & LOAD_VEL) vmax_ = std::abs(double(vel)) * kVelocityUnit;
        if (mode & LOAD_ACC) amax_ = std::abs(double(acc)) * kAccelerationUnit;
        if (mode & LOAD_PWM) pwm_ = pwm;
        servo_ = mode & ENABLE_SERVO;
        reverse_ = mode & REVERSE;
        if (mode & START_NOW) {
          posErr_ = false;
          if (servo_) {
            drive_ = TDrive::Position;
            target_ = loadedPos_;
          } else {
            drive_ = TDrive::Pwm;
          }
        }
        break;
      }
      case cmdStopMotor: {
        const std::uint8_t mode = in.u8();
        amp_ = mode & AMP_ENABLE;
        // MOTOR_OFF wins over the stop bits; either stop halts at once and holds the current
        // counter as target.
        if (mode & MOTOR_OFF) {
          drive_ = TDrive::Off;
          v_ = 0;
        } else if (mode & (ABRUPT_STOP | SMOOTH_STOP)) {
          drive_ = TDrive::Position;
          servo_ = true;
          v_ = 0;
          target_ = counter();
        }
        break;
      }
      // Only this gain is modelled; while it is zero, Step keeps a position drive still.
      case cmdSetGain: kp_ = in.u16(); break;
      default: cmdErr_ = true;  // an I/O command
    }
  }
  Answer(req, reply, status());
  if (cmdErr_) return;
  TPayloadWriter out(reply);
  if (req.command == cmdIdentify) out.u8(kKindServo).u8(1);
  if (sendPos) out.i32(position);
}

// Splits the interval into steps of at most kStep: 0.0025 s runs as 0.001, 0.001 and 0.0005.
void TServo::Advance(double seconds) {
  while (seconds > 0) {
    const double dt = std::min(seconds, kStep);
    Step(dt);
    seconds -= dt;
  }
}

void TServo::Step(double dt) {
  // The low stop is 0 unless the axis never stalls; the high stop is the full travel in counts.
  const double low = neverStalls_ ? -std::numeric_limits<double>::infinity() : 0.0;
  const double high = kTravelDeg * cpd_;
  if (!amp_ || drive_ == TDrive::Off) {
    v_ = 0;
    return;
  }
  if (drive_ == TDrive::Pwm) {
    v_ = (reverse_ ? -1 : 1) * pwm_ * kPwmCountsPerSecond;
  } else {
    // No gain, no output: a servo whose gains were never loaded does not move.
    if (!servo_ || kp_ == 0) {
      v_ = 0;
      return;
    }
    // The target is in counter units, so removing the offset gives the goal in raw position.
    const double goal = double(target_) - double(offset_);
    const double dist = goal - p_;
    // Snaps onto the goal when within half a count and the speed can be shed in one step, so the
    // counter settles exactly.
    if (std::abs(dist) < 0.5 && std::abs(v_) <= amax_ * dt) {
      p_ = goal;
      v_ = 0;
      return;
    }
    // Trapezoid: the speed that still stops at the goal, capped by the profile's velocity.
    const double want = std::copysign(std::min(vmax_, std::sqrt(2 * amax_ * std::abs(dist))), dist);
    const double dv = std::clamp(want - v_, -amax_ * dt, amax_ * dt);
    v_ += dv;
    const double next = p_ + v_ * dt;
    // A product of zero or below means the goal lies between the old and the new position.
    if ((goal - p_) * (goal - next) <= 0) {  // reached or passed within this step
      p_ = goal;
      v_ = 0;
      return;
    }
    p_ = next;
    // Running past a stop flags a position error, pins the position there and stops the motion.
    if (p_ < low || p_ > high) posErr_ = true;
    p_ = std::clamp(p_, low, high);
    if (p_ == low || p_ == high) v_ = 0;
    return;
  }
  // A PWM drive stalled at a stop raises no position error; the next step sets its speed again and
  // it pushes on.
  p_ += v_ * dt;
  if (p_ < low || p_ > high) {
    p_ = std::clamp(p_, low, high);
    v_ = 0;  // stalled against the stop
  }
}

// ---- I/O module

void TIoModule::Handle(const TFrame& req, TFrame& reply) {
  TPayloadReader in(req);
  cmdErr_ = ReplyLength(req) < 0;
  std::uint8_t value = 0;
  bool sendValue = false;
  if (!cmdErr_) {
    switch (req.command) {
      case cmdNoOp:
      case cmdIdentify: break;
      // An I/O module has no position, so asking for one is an error.
      case cmdReadStatus: cmdErr_ = in.u8() & SEND_POS; break;  // no position here
      case cmdIoBitDirOut: {
        const std::uint8_t bit = in.u8();
        // Only bits 0 to 11 exist; each bit once set stays an output.
        if (bit < 12) outputs_ |= std::uint16_t(1u << bit);
        else cmdErr_ = true;
        break;
      }
      case cmdIoSetPwm: pwm1_ = in.u8(); pwm2_ = in.u8(); break;
      case cmdIoGetPwm: {
        const std::uint8_t n = in.u8();
        if (n == 1 || n == 2) {
          value = n == 1 ? pwm1_ : pwm2_;
          sendValue = true;
        } else {
          cmdErr_ = true;
        }
        break;
      }
      default: cmdErr_ = true;  // a servo command
    }
  }
  // This module reports only the error bit, never power or move status.
  Answer(req, reply, cmdErr_ ? CMD_ERR : 0);
  if (cmdErr_) return;
  TPayloadWriter out(reply);
  if (req.command == cmdIdentify) out.u8(kKindIo).u8(1);
  if (sendValue) out.u8(value);
}

// ---- Network

TRotorNetwork::TRotorNetwork(const TNetworkOptions& o) : keepLog_(o.keepLog) {
  // Addresses run from 1 to the smaller of the two limits; the elevation and azimuth addresses get
  // servos and every other address gets an I/O module.
  for (int a = 1; a <= std::min(o.modules, kMaxModules); ++a) {
    if (a == kElAddr) servos_.emplace(a, TServo(kElCountsPerDeg, o.elStartDeg, o.elNeverStalls));
    else if (a == kAzAddr) servos_.emplace(a, TServo(kAzCountsPerDeg, o.azStartDeg, o.azNeverStalls));
    else ios_.emplace(a, TIoModule());
  }
}

TServo* TRotorNetwork::servo(std::uint8_t addr) {
  const auto it = servos_.find(addr);
  return it == servos_.end() ? nullptr : &it->second;
}

TIoModule* TRotorNetwork::ioModule(std::uint8_t addr) {
  const auto it = ios_.find(addr);
  return it == ios_.end() ? nullptr : &it->second;
}

// Returns false when no module sits at the address, and then nothing is logged.
bool TRotorNetwork::Handle(const TFrame& request, TFrame& reply) {
  if (TServo* s = servo(request.address)) s->Handle(request, reply);
  else if (TIoModule* m = ioModule(request.address)) m->Handle(request, reply);
  else return false;
  if (keepLog_) log.push_back(request);
  return true;
}

void TRotorNetwork::Advance(double s) {
  // Zero or negative spans are ignored; seconds accumulates the simulated time.
  if (s <= 0) return;
  seconds += s;
  for (auto& [addr, servo] : servos_) servo.Advance(s);
}

// ---- Serving a line

TRotorSim::TRotorSim(const TNetworkOptions& o) : net_(o) {}

TRotorSim::~TRotorSim() { HangUp(); }

bool TRotorSim::Start() {
  termios raw{};
  cfmakeraw(&raw);
  cfsetispeed(&raw, B19200);
  cfsetospeed(&raw, B19200);
  char name[256] = {};
  int master = -1;
  // The slave end stays open until HangUp, and device_ is the name clients open.
  if (::openpty(&master, &slave_, name, &raw, nullptr) != 0) return false;
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  fd_ = master;
  device_ = name;
  lastNs_ = NowNs();
  stop_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

bool TRotorSim::StartOn(const std::string& path) {
  // Serves an existing device; it is made raw only if its attributes can be read, and its speed is
  // left as found.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return false;
  termios t{};
  if (::tcgetattr(fd_, &t) == 0) {
    cfmakeraw(&t);
    ::tcsetattr(fd_, TCSANOW, &t);
  }
  device_ = path;
  lastNs_ = NowNs();
  stop_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void TRotorSim::Stop() {
  // Serve sees the flag within one 20 ms poll.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void TRotorSim::HangUp() {
  Stop();
  if (fd_ >= 0) ::close(fd_);
  if (slave_ >= 0) ::close(slave_);
  fd_ = slave_ = -1;
}

void TRotorSim::SetModuleSilent(std::uint8_t addr, bool on) {
  // Addresses of 32 and above do not fit the 32-bit mask.
  if (addr >= 32) return;  // no module answers there anyway
  const std::uint32_t bit = 1u << addr;
  if (on) silentModules_ |= bit;
  else silentModules_ &= ~bit;
}

void TRotorSim::SetManualTime(bool on) {
  std::lock_guard<std::mutex> l(mu_);
  manual_ = on;
  // Restarting the clock stops time spent in manual mode from being credited when real time
  // resumes.
  lastNs_ = NowNs();
}

void TRotorSim::SetTimeScale(double scale) {
  std::lock_guard<std::mutex> l(mu_);
  // Time elapsed so far is counted at the old scale before the new one applies.
  CatchUpRealTime();
  scale_ = scale;
}

void TRotorSim::Advance(double seconds) {
  std::lock_guard<std::mutex> l(mu_);
  net_.Advance(seconds);
}

// Under the lock: in real time, the network catches up with the clock.
void TRotorSim::CatchUpRealTime() {
  const std::int64_t now = NowNs();
  // 50 ms elapsed at scale 2 advances the servos by 0.1 s.
  if (!manual_) net_.Advance(double(now - lastNs_) * 1e-9 * scale_);
  lastNs_ = now;
}

std::uint32_t TRotorSim::LineBaud() const {
  termios t{};
  // Maps the line's termios speed code back to bits per second, defaulting to 19200.
  const speed_t speed = ::tcgetattr(fd_, &t) == 0 ? cfgetospeed(&t) : B19200;
  for (const auto& [rate, code] : kLineRates)
    if (code == speed) return rate;
  return 19200;
}

void TRotorSim::Serve() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, 20);
    if (r < 0 && errno != EINTR) break;
    if (r <= 0) continue;
    if (!(p.revents & POLLIN)) {
      // The line is gone (a served device closed at the far end): nothing more to do.
      if (p.revents & (POLLERR | POLLNVAL)) break;
      ::usleep(5000);
      continue;
    }
    std::uint8_t buf[256];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      ::usleep(5000);  // a pty whose other side is not open reads EIO until it is opened again
      continue;
    }
    Catch(std::span(buf, std::size_t(n)));
  }
}

void TRotorSim::Catch(std::span<const std::uint8_t> bytes) {
  for (const TFrame& req : reader_.Feed(bytes)) {
    // silenceAfter_ counts requests to that address: at 2, two are answered and the third and all
    // later ones go unanswered.
    if (req.address == silenceAddr_ && silenceAfter_-- <= 0) {
      SetModuleSilent(req.address, true);
      silenceAddr_ = -1;
    }
    // Silenced requests are never handed to the module, so they change no state.
    if (silent_ || (req.address < 32 && (silentModules_ & (1u << req.address)))) {
      ++unanswered_;
      continue;
    }
    TFrame reply;
    bool answered = false;
    double lineSeconds = 0;
    {
      std::lock_guard<std::mutex> l(mu_);
      CatchUpRealTime();
      answered = net_.Handle(req, reply);
      // Both frames' time on the line, 10 bits a byte.
      lineSeconds = 10.0 * double(kFrameOverhead * 2 + req.length + reply.length) / LineBaud();
      // In manual mode the exchange itself moves simulated time.
      if (manual_) net_.Advance(lineSeconds);
    }
    if (!answered) continue;
    // Pacing sleeps outside the lock, so other callers are not blocked.
    if (!manual_ && pacing_)
      std::this_thread::sleep_for(std::chrono::duration<double>(lineSeconds));
    // A dropped reply has still been acted on by the module.
    if (drop_ > 0) {
      --drop_;
      continue;
    }
    std::vector<std::uint8_t> out = Encode(reply);
    if (corrupt_ > 0) {
      --corrupt_;
      // Flips bits in the last byte.
      out.back() ^= 0x5A;  // a damaged checksum
    }
    if (hold_ > 0) {
      --hold_;
      while (!released_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (hold_ == 0) released_ = false;
    }
    // Keeps writing until every byte is out, waiting for room when the nonblocking write would
    // block.
    for (std::size_t sent = 0; sent < out.size() && !stop_;) {
      const ssize_t w = ::write(fd_, out.data() + sent, out.size() - sent);
      if (w > 0) {
        sent += std::size_t(w);
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        break;
      } else {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, 20);
      }
    }
    ++sent_;
  }
}

}  // namespace zoki::rotorsim
