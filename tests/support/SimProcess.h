#pragma once
// The analyser simulator as a process of its own (zoki-analyser-sim), for tests that stop it with
// SIGSTOP: a stopped process keeps its connections and its listening socket but answers nothing,
// as a hung analyser does.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

namespace zoki::test {

class SimProcess {
 public:
  SimProcess() = default;
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // Starts the simulator on a free loopback port with these options besides its folder; throws
  // std::runtime_error when it does not serve.
  void start(const QStringList& options = {});
  // Ends it with SIGTERM; true when it ended by itself with exit code 0.
  bool stop();
  // Freezes the process (SIGSTOP, all its threads stopped) and lets it go on (SIGCONT).
  void pause();
  void resume();
  std::string url() const { return url_; }

 private:
  QTemporaryDir dir_;
  QProcess proc_;
  std::string url_;
};

}  // namespace zoki::test
