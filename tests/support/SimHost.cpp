/*
 * Runs an in-process analyser simulator server in a temporary folder and picks loopback ports for
 * tests. start stops any earlier server, fills in default options (its own file and snapshot
 * folders, frames that end only on demand, a hit in every frame) and lets `tweak` override them
 * before starting the server.
 */
#include "tests/support/SimHost.h"

#include <QDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace zoki::test {

std::uint16_t FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address has port 0, so bind lets the kernel choose an unused port; getsockname then
  // reports which one, and the socket is closed.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

std::string URLForPort(std::uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/bin";
}

SimHost::SimHost() = default;
SimHost::~SimHost() { stop(); }

void SimHost::start(std::uint16_t port, const std::function<void(sim::TSimOptions&)>& tweak) {
  // Stopping first lets start be called again; the new server then replaces the old one in
  // server_.
  stop();
  sim::TSimOptions o;
  o.port = port;
  o.folder = folder().toStdString();
  QDir().mkpath(snapshotDir());
  o.snapshotDirs.push_back(snapshotDir().toStdString());
  // Frames end only when a test ends them.
  o.frameMs = 1000 * 1000;
  o.hitEvery = 1;
  // tweak runs after the defaults so it can override them, as StationRig does with frameMs and
  // hitEvery.
  if (tweak) tweak(o);
  server_ = std::make_unique<sim::TAnalyserSimServer>(o);
  server_->Start();
}

void SimHost::stop() {
  if (server_) server_->Stop();
}

// Returns an empty string before the first start.
std::string SimHost::url() const { return server_ ? server_->URL() : std::string(); }

}  // namespace zoki::test
