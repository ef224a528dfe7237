#pragma once
// The rotor network's far side: an I/O module at address 1, the elevation servo at 2 and the
// azimuth servo at 3 (more or fewer on request), answering the frames of
// docs/rotor-wire-format.md. The servos have real mechanics: a shaft between two end stops, moved
// by a position profile (velocity and acceleration) or an open-loop PWM run that stalls at a stop.
// TRotorNetwork is the modules alone (no line, no clock); TRotorSim serves them on a
// pseudo-terminal from a thread, which is what the station and the tests talk to.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "rotor/RotorWire.h"

namespace zoki::rotorsim {

using rotor::TFrame;

// Mechanics of the simulated servos.
inline constexpr double kTravelDeg = 181;           // forward stop, degrees past the reverse stop
inline constexpr double kPwmCountsPerSecond = 20;   // open-loop speed per PWM unit
inline constexpr double kVelocityUnit = 1.0 / 32;   // counts per second per velocity unit
inline constexpr double kAccelerationUnit = 64;     // counts per second squared per unit

class TServo {
 public:
  TServo(double countsPerDeg, double startDeg, bool neverStalls);

  void Handle(const TFrame& request, TFrame& reply);
  void Advance(double seconds);

  // Where the shaft stands, in degrees past the reverse stop.
  double shaftDeg() const { return p_ / cpd_; }
  std::int32_t counter() const;
  std::uint8_t status() const;

 private:
  enum class TDrive { Off, Pwm, Position };
  void Step(double dt);
  bool moveDone() const;

  double cpd_;
  double p_;         // shaft position, counts past the reverse stop
  double v_ = 0;     // counts per second
  std::int64_t offset_ = 0;  // counter = round(p_) + offset_
  bool neverStalls_;
  bool amp_ = false;
  bool servo_ = false;
  bool reverse_ = false;
  bool posErr_ = false;
  bool cmdErr_ = false;
  TDrive drive_ = TDrive::Off;
  std::int32_t loadedPos_ = 0;
  std::int32_t target_ = 0;
  double vmax_ = 0, amax_ = 0;
  std::uint8_t pwm_ = 0;
  std::uint16_t kp_ = 0;
};

class TIoModule {
 public:
  void Handle(const TFrame& request, TFrame& reply);
  // The band-pass filter relay follows PWM output 2: low puts the filter in, high takes it out.
  bool filterIn() const { return pwm2_ < 128; }
  std::uint16_t outputs() const { return outputs_; }

 private:
  std::uint16_t outputs_ = 0;
  std::uint8_t pwm1_ = 0, pwm2_ = 0;
  bool cmdErr_ = false;
};

struct TNetworkOptions {
  int modules = 3;            // addresses 1..modules answer
  double azStartDeg = 90;     // where the shafts stand at power-on
  double elStartDeg = 45;
  bool azNeverStalls = false; // the reverse run finds no stop
  bool elNeverStalls = false;
  bool keepLog = true;        // keep every request (tests read the log)
};

class TRotorNetwork {
 public:
  static constexpr std::uint8_t kIoAddr = 1, kElAddr = 2, kAzAddr = 3;
  static constexpr double kAzCountsPerDeg = 628, kElCountsPerDeg = 1321;

  explicit TRotorNetwork(const TNetworkOptions& o = {});
  // Runs one request; false when no module has that address (nothing answers).
  bool Handle(const TFrame& request, TFrame& reply);
  void Advance(double seconds);

  // The modules, or nullptr when the network has none at that address.
  TServo* az() { return servo(kAzAddr); }
  TServo* el() { return servo(kElAddr); }
  TIoModule* io() { return ioModule(kIoAddr); }
  TServo* servo(std::uint8_t addr);
  TIoModule* ioModule(std::uint8_t addr);

  std::vector<TFrame> log;  // requests that reached a module, in order (keepLog)
  double seconds = 0;       // time the network has run

 private:
  bool keepLog_;
  std::map<std::uint8_t, TServo> servos_;
  std::map<std::uint8_t, TIoModule> ios_;
};

// Serves a network on a line from its own thread. Time: by default real time (times a scale);
// in manual time only Advance moves the motors, besides the time each exchange takes on the line
// at the rate the line is set to, which both modes count.
class TRotorSim {
 public:
  explicit TRotorSim(const TNetworkOptions& o = {});
  ~TRotorSim();
  TRotorSim(const TRotorSim&) = delete;
  TRotorSim& operator=(const TRotorSim&) = delete;

  // Makes a pseudo-terminal and serves its master side; device() is the path to open.
  bool Start();
  // Serves a device that is already there (the other end of a line) instead.
  bool StartOn(const std::string& path);
  void Stop();
  std::string device() const { return device_; }
  // The line goes away under the library's feet: the serving side closes.
  void HangUp();

  void SetManualTime(bool on);
  void SetTimeScale(double scale);
  void Advance(double seconds);
  // In real time, each reply waits as long as the frames would take on the line.
  void SetLinePacing(bool on) { pacing_ = on; }

  // Faults of the following replies.
  void DropReplies(int n) { drop_ = n; }
  void CorruptReplies(int n) { corrupt_ = n; }
  // The next n replies are held back until ReleaseReplies (the modules keep silent meanwhile):
  // they come late, after the library has given up on them.
  void HoldReplies(int n) { hold_ = n; }
  void ReleaseReplies() { released_ = true; }
  // Every module keeps silent (and does nothing) while on.
  void SetSilent(bool on) { silent_ = on; }
  // The module at `addr` keeps silent (and does nothing) while on; the others answer.
  void SetModuleSilent(std::uint8_t addr, bool on);
  // The module at `addr` answers `n` more requests, then falls silent.
  void SilenceModuleAfter(std::uint8_t addr, int n) {
    silenceAfter_ = n;
    silenceAddr_ = addr;
  }
  // Requests a silent module or network left unanswered, and replies written to the line.
  int unanswered() const { return unanswered_; }
  int repliesSent() const { return sent_; }

  // Runs f on the network under the lock.
  template <class F>
  auto With(F&& f) {
    std::lock_guard<std::mutex> l(mu_);
    return f(net_);
  }

 private:
  void Serve();
  void Catch(std::span<const std::uint8_t> bytes);
  void CatchUpRealTime();
  std::uint32_t LineBaud() const;

  TRotorNetwork net_;
  std::mutex mu_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  int fd_ = -1;     // the side we serve
  int slave_ = -1;  // kept open, so the master never sees a hang-up between the library's opens
  std::string device_;
  rotor::TFrameReader reader_{rotor::kRequestSync};
  std::atomic<bool> manual_{false};
  std::atomic<bool> pacing_{true};
  double scale_ = 1;
  std::int64_t lastNs_ = 0;
  std::atomic<int> drop_{0}, corrupt_{0}, hold_{0};
  std::atomic<bool> released_{false};
  std::atomic<bool> silent_{false};
  std::atomic<std::uint32_t> silentModules_{0};  // bit n: address n keeps silent
  std::atomic<int> silenceAddr_{-1}, silenceAfter_{0};
  std::atomic<int> unanswered_{0}, sent_{0};
};

}  // namespace zoki::rotorsim
