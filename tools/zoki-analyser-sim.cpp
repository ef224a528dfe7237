// zoki-analyser-sim: the spectrum-analyser simulator as a program, for the local station and for
// tests that want the analyser in another process. Serves until SIGINT or SIGTERM.
#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/AnalyserSim.h"

namespace {

// Printed on --help and after any bad option.
void usage() {
  std::cout <<
      R"(usage: zoki-analyser-sim [options]
  --host ADDR          IPv4 address to listen on (default 127.0.0.1)
  --port N             port (default 8099; 0 picks a free one)
  --path P             URL path of the service (default /bin)
  --dir FOLDER         folder for the frame files (default $ZOKI_DATA_DIR/analyser-sim,
                       else ~/.local/share/ZOKI/analyser-sim)
  --frame-ms N         length of one detection frame in ms (default 2000)
  --hit-every N        every Nth frame holds a hit; 0 never (default 5)
  --snapshot-dir D     a folder setSnapShot may write into (repeatable; the frame folder and
                       the data folder's www/ are always allowed)
  --waterfall FILE     after every frame while the waterfall runs, its picture goes to FILE
  --script RULES       scripted faults: op=fault[:count][@ms],... (@ms: the fault comes that
                       late; a trickle's bytes that far apart)  faults: refuse exception
                       http500 garbage truncated oversized bomb trailing wrongoperation
                       wrongresult wrongtype wrongkind close huge delay trickle; op * is any
                       operation
Prints "listening on URL" once it serves.
)";
}

std::string dataDir() {
  // The first non-empty of ZOKI_DATA_DIR, then XDG_DATA_HOME with /ZOKI appended, then
  // ~/.local/share/ZOKI.
  if (const char* d = std::getenv("ZOKI_DATA_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/ZOKI";
  return QDir::homePath().toStdString() + "/.local/share/ZOKI";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  zoki::sim::TSimOptions o;
  // Defaults are set before the options are read, so --dir replaces the frame folder while
  // --snapshot-dir adds to the list that already holds www/.
  o.folder = dataDir() + "/analyser-sim";
  o.snapshotDirs.push_back(dataDir() + "/www");
  try {
    for (int k = 1; k < argc; ++k) {
      const std::string a = argv[k];
      // Takes the following argument as this option's value and throws when there is none; a
      // non-numeric value for a number option also throws from stoi, and both end with exit status
      // 2.
      auto next = [&]() -> std::string {
        if (k + 1 >= argc) throw std::invalid_argument(a + " needs a value");
        return argv[++k];
      };
      if (a == "--host") o.host = next();
      else if (a == "--port") o.port = static_cast<std::uint16_t>(std::stoi(next()));
      else if (a == "--path") o.path = next();
      else if (a == "--dir") o.folder = next();
      else if (a == "--frame-ms") o.frameMs = std::stoi(next());
      else if (a == "--hit-every") o.hitEvery = std::stoi(next());
      else if (a == "--snapshot-dir") o.snapshotDirs.push_back(next());
      else if (a == "--waterfall") o.waterfallFile = next();
      else if (a == "--script") {
        // --script may be given more than once; its rules are appended in order.
        for (const auto& r : zoki::sim::ParseScript(next())) o.rules.push_back(r);
      } else if (a == "--help" || a == "-h") {
        usage();
        return 0;
      } else {
        throw std::invalid_argument("unknown option " + a);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "zoki-analyser-sim: " << e.what() << "\n";
    usage();
    return 2;
  }

  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  // Blocked before any thread starts, so only sigwait below sees them.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  try {
    zoki::sim::TAnalyserSimServer server(o);
    server.Start();
    std::cout << "zoki-analyser-sim: listening on " << server.URL() << "; files in "
              << server.sim.Folder() << std::endl;
    int sig = 0;
    // Waits for either SIGINT or SIGTERM, then stops the server before it goes out of scope.
    sigwait(&set, &sig);
    server.Stop();
  } catch (const std::exception& e) {
    std::cerr << "zoki-analyser-sim: " << e.what() << "\n";
    // Failures to start, such as an address that will not parse or a port already in use, exit
    // with 1, apart from the 2 for bad options.
    return 1;
  }
  return 0;
}
