#pragma once
// A real FTP server for the status report's upload: Debian's pyftpdlib (tools/zoki-ftp-server.py)
// on a free loopback port, serving a temporary folder to one login, with a journal of what it saw.
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>

namespace zoki::test {

class FtpServer {
 public:
  FtpServer();
  ~FtpServer();
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  // Starts serving with this login; `throttle` limits each data transfer to that many bytes a
  // second (0: no limit); with `tlsCert` (a PEM file with the certificate and its key) it offers
  // TLS. The folder "public_html" exists in the login's home.
  void start(const QString& user, const QString& password, int throttle = 0,
             const QString& tlsCert = QString());
  void stop();
  std::uint16_t port() const { return port_; }
  // The login's home folder on disk.
  QString home() const { return dir_.path() + "/home"; }
  // The journal's lines: "connect", "login", "login failed", "stored PATH", "incomplete PATH",
  // "credentials over TLS", "credentials in the clear", "data over TLS PATH".
  QStringList journal() const;
  // Only the "stored PATH" lines, as the paths.
  QStringList stored() const;

 private:
  QTemporaryDir dir_;
  QProcess proc_;
  std::uint16_t port_ = 0;
};

}  // namespace zoki::test
