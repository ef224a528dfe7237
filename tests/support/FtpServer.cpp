/*
 * Runs the pyftpdlib script as a child process. start writes the server's logins file, launches
 * the script on port 0 and reads the real port from its first line of output. The script writes a
 * journal file in the temporary folder; journal and stored parse that file after the fact.
 */
#include "tests/support/FtpServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>
#include <sys/stat.h>

#include "tests/support/Database.h"

namespace zoki::test {

FtpServer::FtpServer() = default;
FtpServer::~FtpServer() { stop(); }

void FtpServer::start(const QString& user, const QString& password, int throttle,
                      const QString& tlsCert) {
  // A second start first ends the running server; the temporary folder and the journal path stay
  // the same.
  stop();
  QDir().mkpath(home() + "/public_html");
  // The server reads its login from a logins file of its own, as the local run's does.
  const QString logins = dir_.path() + "/logins.ini";
  {
    QFile f(logins);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
      throw std::runtime_error("cannot write the FTP server's logins");
    f.write(QStringLiteral("[Passwords]\nFTP\\UserName=%1\nFTP\\Password=%2\n")
                .arg(user, password)
                .toUtf8());
  }
  ::chmod(QFile::encodeName(logins).constData(), 0600);
  proc_.setProgram("/usr/bin/python3");
  // Port 0 lets the system pick a free port, which the server then announces on stdout.
  QStringList args = {SourceDir() + "/tools/zoki-ftp-server.py", "--port", "0", "--dir", home(),
                      "--logins", logins, "--throttle", QString::number(throttle), "--login-delay", "0.1", "--journal",
                      dir_.path() + "/journal"};
  if (!tlsCert.isEmpty()) args << "--tls-cert" << tlsCert;
  proc_.setArguments(args);
  proc_.setProcessChannelMode(QProcess::SeparateChannels);
  proc_.start();
  if (!proc_.waitForStarted(10000)) throw std::runtime_error("the FTP server did not start");
  QByteArray out;
  while (!out.contains('\n') && proc_.waitForReadyRead(10000)) out += proc_.readAllStandardOutput();
  const auto m = QRegularExpression("listening on 127\\.0\\.0\\.1:(\\d+)").match(QString(out));
  // The error includes both stdout and stderr, so a crash of the script shows its traceback.
  if (!m.hasMatch())
    throw std::runtime_error("the FTP server did not come up: " + out.toStdString() +
                             proc_.readAllStandardError().toStdString());
  port_ = static_cast<std::uint16_t>(m.captured(1).toUInt());
}

void FtpServer::stop() {
  // Does nothing when the server never started or has already ended, so the destructor and start
  // may always call it.
  if (proc_.state() == QProcess::NotRunning) return;
  proc_.terminate();
  // SIGTERM gets 5 s to work; only then is the process killed.
  if (!proc_.waitForFinished(5000)) {
    proc_.kill();
    proc_.waitForFinished(5000);
  }
}

QStringList FtpServer::journal() const {
  QFile f(dir_.path() + "/journal");
  // No journal file yet (nothing connected) gives an empty list.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

QStringList FtpServer::stored() const {
  QStringList paths;
  // "stored " is 7 characters, so "stored public_html/a.html" yields "public_html/a.html".
  for (const QString& line : journal())
    if (line.startsWith("stored ")) paths << line.mid(7);
  return paths;
}

}  // namespace zoki::test
