/*
 * ProcessState reads the state letter from a /proc stat file. FreezeProcess sends SIGSTOP, then
 * polls every 5 ms, for up to 10 s, until each thread under /proc/PID/task shows 'T'.
 */
#include "tests/support/Processes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <stdexcept>

namespace zoki::test {

char ProcessState(const QString& statFile) {
  QFile stat(statFile);
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray text = stat.readAll();
  // The command name in parentheses may itself hold ')' or spaces, so the last ')' is taken. In
  // "42 (a) b) T 1", the letter two past it is 'T'.
  const qsizetype close = text.lastIndexOf(')');
  return close < 0 || close + 2 >= text.size() ? 0 : text[close + 2];
}

void FreezeProcess(pid_t pid) {
  ::kill(pid, SIGSTOP);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    bool allStopped = true;
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      if (ProcessState(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(task)) != 'T') allStopped = false;
    }
    if (allStopped) return;
    QThread::msleep(5);
  }
  throw std::runtime_error("the process " + std::to_string(pid) + " did not stop");
}

}  // namespace zoki::test
