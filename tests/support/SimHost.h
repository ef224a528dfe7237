#pragma once
// The analyser simulator started in this process on a free loopback port, with its own folder.
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "tools/AnalyserSim.h"

namespace zoki::test {

// A loopback port with nothing listening on it (bound once and released).
std::uint16_t FreePort();
std::string URLForPort(std::uint16_t port);

class SimHost {
 public:
  SimHost();
  ~SimHost();
  // Starts a simulator (port 0: a free one). `tweak` may change the options first.
  void start(std::uint16_t port = 0, const std::function<void(sim::TSimOptions&)>& tweak = {});
  void stop();
  sim::TAnalyserSimServer& server() { return *server_; }
  sim::TAnalyserSim& sim() { return server_->sim; }
  std::string url() const;
  QString folder() const { return dir_.path() + "/sim"; }
  QString snapshotDir() const { return dir_.path() + "/www"; }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<sim::TAnalyserSimServer> server_;
};

}  // namespace zoki::test
