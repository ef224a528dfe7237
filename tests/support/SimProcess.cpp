/*
 * Runs the analyser simulator executable as a child process on port 0 with its own folder. start
 * learns the URL from the first line of standard output and throws if no URL appears. pause
 * freezes the process through FreezeProcess and resume sends SIGCONT. stop resumes before
 * terminating, so a frozen simulator can still be ended.
 */
#include "tests/support/SimProcess.h"

#include <QRegularExpression>
#include <csignal>
#include <stdexcept>

#include "tests/support/Processes.h"

namespace zoki::test {

SimProcess::~SimProcess() { stop(); }

void SimProcess::start(const QStringList& options) {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder for the simulator");
  proc_.setProgram(QStringLiteral(ZOKI_ANALYSER_SIM));
  proc_.setArguments(QStringList{"--port", "0", "--dir", dir_.path() + "/files"} + options);
  proc_.start();
  if (!proc_.waitForStarted(10000)) throw std::runtime_error("the simulator did not start");
  QByteArray out;
  while (!out.contains('\n') && proc_.waitForReadyRead(10000)) out += proc_.readAllStandardOutput();
  // Reading stops at the first newline or after ten seconds without output; the URL is taken from
  // that text.
  const auto match = QRegularExpression("listening on (http://127\\.0\\.0\\.1:\\d+/bin)").match(QString(out));
  if (!match.hasMatch()) throw std::runtime_error("the simulator does not serve: " + out.toStdString());
  url_ = match.captured(1).toStdString();
}

bool SimProcess::stop() {
  if (proc_.state() == QProcess::NotRunning) return false;
  // A stopped process keeps SIGTERM pending until it continues, so resuming first lets terminate
  // end it within the wait.
  resume();
  proc_.terminate();
  if (!proc_.waitForFinished(10000)) {
    // After ten seconds SIGKILL is sent; stop then reports false even if the process ends.
    proc_.kill();
    proc_.waitForFinished(10000);
    return false;
  }
  return proc_.exitStatus() == QProcess::NormalExit && proc_.exitCode() == 0;
}

void SimProcess::pause() { FreezeProcess(pid_t(proc_.processId())); }

void SimProcess::resume() {
  if (proc_.state() != QProcess::NotRunning) ::kill(pid_t(proc_.processId()), SIGCONT);
}

}  // namespace zoki::test
