// zoki-rotor-sim: the three-module rotor network (I/O 1, elevation 2, azimuth 3) on a
// pseudo-terminal, for the local station. Prints the device to open and serves until SIGINT or
// SIGTERM. SIGUSR1 drops the next reply (or --drop N of them), SIGUSR2 damages the next one, and
// SIGHUP silences the module of --silence-module, or lets it answer again.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <stdexcept>
#include <string>

#include "tools/RotorSim.h"

namespace {

// Prints the option summary to standard output; it serves both --help (exit 0) and a rejected
// command line (exit 2).
void usage() {
  std::cout <<
      R"(usage: zoki-rotor-sim [options]
  --device PATH        serve this device (the far end of a line) instead of a new pseudo-terminal
  --link PATH          make PATH a symbolic link to the pseudo-terminal (removed at exit)
  --modules N          modules on the line, at addresses 1..N (default 3; 2 = azimuth missing,
                       4 = one extra I/O module)
  --az-start DEG       where the azimuth shaft stands at start, degrees past its reverse stop
                       (default 90)
  --el-start DEG       the same for the elevation shaft (default 45)
  --az-never-stalls    the azimuth motor finds no reverse stop: its homing never ends
  --el-never-stalls    the same for the elevation motor
  --speed X            motors run X times faster than real time (default 1)
  --no-pacing          answer at once instead of taking the frames' time on the line
  --close-after S      close the line after S seconds
  --drop N             SIGUSR1 drops the next N replies (default 1)
  --silence-module A   SIGHUP silences the module at address A while the others keep answering;
                       the next SIGHUP lets it answer again
  --silence-after S    the module of --silence-module falls silent S seconds after the start
  --verbose            print the shafts' positions once a second
Prints "device PATH" once it serves.
)";
}

// Parses the whole text as a double: std::stod throws on text with no leading number or one out of
// range, and the check below rejects trailing characters. For example, "90x" stops at 2 of 3
// characters and throws. Callers that need an int truncate, so "--modules 2.7" gives 2.
double number(const std::string& option, const std::string& text) {
  std::size_t used = 0;
  const double v = std::stod(text, &used);
  if (used != text.size()) throw std::invalid_argument(option + ": not a number: " + text);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  zoki::rotorsim::TNetworkOptions o;
  o.keepLog = false;
  std::string device, link;
  // A negative closeAfter or silenceAfter, and a silenceModule of -1, mean the feature is off.
  double speed = 1, closeAfter = -1, silenceAfter = -1;
  int drop = 1, silenceModule = -1;
  bool silenced = false;
  bool pacing = true, verbose = false;
  try {
    for (int k = 1; k < argc; ++k) {
      const std::string a = argv[k];
      // Moves k past the value it returns, so the value is never read again as an option; a flag
      // given last with no value throws.
      auto next = [&]() -> std::string {
        if (k + 1 >= argc) throw std::invalid_argument(a + " needs a value");
        return argv[++k];
      };
      if (a == "--device") device = next();
      else if (a == "--link") link = next();
      else if (a == "--modules") o.modules = int(number(a, next()));
      else if (a == "--az-start") o.azStartDeg = number(a, next());
      else if (a == "--el-start") o.elStartDeg = number(a, next());
      else if (a == "--az-never-stalls") o.azNeverStalls = true;
      else if (a == "--el-never-stalls") o.elNeverStalls = true;
      else if (a == "--speed") speed = number(a, next());
      else if (a == "--no-pacing") pacing = false;
      else if (a == "--close-after") closeAfter = number(a, next());
      else if (a == "--drop") drop = int(number(a, next()));
      else if (a == "--silence-module") silenceModule = int(number(a, next()));
      else if (a == "--silence-after") silenceAfter = number(a, next());
      else if (a == "--verbose") verbose = true;
      else if (a == "--help" || a == "-h") {
        usage();
        return 0;
      } else {
        throw std::invalid_argument("unknown option " + a);
      }
    }
  } catch (const std::exception& e) {
    // Every parse failure, including the exceptions from std::stod, ends here with exit status 2.
    std::cerr << "zoki-rotor-sim: " << e.what() << "\n";
    usage();
    return 2;
  }

  sigset_t set;
  sigemptyset(&set);
  // SIGUSR1, SIGUSR2 and SIGHUP are in the set too, so their default action of ending the process
  // never runs; they only wake the loop below.
  for (int s : {SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGHUP}) sigaddset(&set, s);
  // Blocked before the serving thread starts, so only the wait below sees them.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);

  zoki::rotorsim::TRotorSim sim(o);
  sim.SetTimeScale(speed);
  sim.SetLinePacing(pacing);
  // With no --device a new pseudo-terminal is opened; otherwise the given path is served.
  if (!(device.empty() ? sim.Start() : sim.StartOn(device))) {
    std::cerr << "zoki-rotor-sim: cannot open " << (device.empty() ? "a pseudo-terminal" : device)
              << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  if (!link.empty()) {
    ::unlink(link.c_str());
    if (::symlink(sim.device().c_str(), link.c_str()) != 0) {
      std::cerr << "zoki-rotor-sim: cannot link " << link << ": " << std::strerror(errno) << "\n";
      return 1;
    }
  }
  // std::endl flushes, so a program reading this output through a pipe sees the device path at
  // once.
  std::cout << "device " << sim.device() << std::endl;

  double elapsed = 0;
  for (;;) {
    timespec second{1, 0};
    // Returns the signal number, or a negative value when the second passes with none, which is
    // the only case counted as elapsed time.
    const int sig = sigtimedwait(&set, nullptr, &second);
    if (sig == SIGINT || sig == SIGTERM) break;
    if (sig == SIGUSR1) {
      sim.DropReplies(drop);
      std::cout << "dropping " << drop << (drop == 1 ? " reply" : " replies") << std::endl;
    }
    if (sig == SIGUSR2) {
      sim.CorruptReplies(1);
      std::cout << "damaging 1 reply" << std::endl;
    }
    // Wakeups by a signal do not advance elapsed, so each signal delays the timed close and
    // silencing by up to a second.
    if (sig < 0) elapsed += 1;
    // A SIGHUP always toggles. The timed case fires only while the module answers and elapsed has
    // reached silenceAfter; for example, --silence-after 3 fires on the third timeout.
    const bool silenceNow = sig == SIGHUP || (silenceAfter >= 0 && !silenced && elapsed >= silenceAfter);
    // Without --silence-module both SIGHUP and --silence-after do nothing.
    if (silenceModule > 0 && silenceNow) {
      silenced = !silenced;
      // Clearing the timer stops it from silencing the module again after a later SIGHUP lets it
      // answer.
      if (sig != SIGHUP) silenceAfter = -1;  // once
      sim.SetModuleSilent(std::uint8_t(silenceModule), silenced);
      std::cout << "module " << silenceModule << (silenced ? " silent" : " answers") << std::endl;
    }
    // With --close-after 0 the line closes on the first pass, after the first timeout or signal.
    if (closeAfter >= 0 && elapsed >= closeAfter) {
      std::cout << "line closed" << std::endl;
      sim.HangUp();
      break;
    }
    // Printed only on timeouts, so at most about once a second.
    if (verbose && sig < 0) {
      sim.With([](zoki::rotorsim::TRotorNetwork& n) {
        for (auto [name, s] : {std::pair{"az", n.az()}, std::pair{"el", n.el()}}) {
          // A shaft may be absent, as with --modules 2, so each pointer is checked before use.
          if (s) std::printf("%s %.2f deg counter %d  ", name, s->shaftDeg(), s->counter());
        }
        if (n.io()) std::printf("filter %s", n.io()->filterIn() ? "in" : "out");
        std::printf("\n");
        std::fflush(stdout);
        return 0;
      });
    }
  }
  // Only the normal exit path removes the link.
  if (!link.empty()) ::unlink(link.c_str());
  return 0;
}
