#include "tests/support/PrivateServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <csignal>
#include <stdexcept>

#include "tests/support/Database.h"

namespace zoki::test {
namespace {

QString sourceDir() {
  const QString env = qEnvironmentVariable("ZOKI_SOURCE_DIR");
  return env.isEmpty() ? QStringLiteral(ZOKI_SOURCE_DIR_DEFAULT) : env;
}

// The state letter of a process or thread from its stat file ('R', 'S', 'T', 'Z', ...); 0 when
// it is gone.
char processState(const QString& statFile) {
  QFile stat(statFile);
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  return close < 0 || close + 2 >= text.size() ? 0 : text[close + 2];
}

// Whether the process still runs (a zombie no longer counts: it is not our child to reap).
bool running(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  const char state = processState(QStringLiteral("/proc/%1/stat").arg(pid));
  return state != 0 && state != 'Z';
}

}  // namespace

PrivateMariaDB::PrivateMariaDB() {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder for the private server");
  QProcess start;
  start.start("bash", {"-c",
                       ". \"$0/scripts/services.sh\" && zoki_start_mariadb \"$1\" >&2 && "
                       "echo \"$ZOKI_MARIADB_PID $ZOKI_TEST_MYSQL_PORT\"",
                       sourceDir(), dir_.path() + "/mariadb"});
  if (!start.waitForFinished(120000) || start.exitCode() != 0) {
    throw std::runtime_error("the private MariaDB did not start: " +
                             start.readAllStandardError().toStdString());
  }
  const QList<QByteArray> out = start.readAllStandardOutput().trimmed().split(' ');
  if (out.size() != 2) throw std::runtime_error("the private MariaDB gave no pid and port");
  pid_ = out[0].toInt();
  port_ = out[1].toInt();
}

PrivateMariaDB::~PrivateMariaDB() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  ::kill(pid_, SIGTERM);
  QElapsedTimer t;
  t.start();
  while (running(pid_) && t.elapsed() < 20000) QThread::msleep(50);
  if (running(pid_)) ::kill(pid_, SIGKILL);
}

TConnection PrivateMariaDB::login(const QString& database) const {
  TConnection c;
  c.Host = "127.0.0.1";
  c.Port = port_;
  c.UserID = "zoki";
  c.Password = "zoki-test";
  c.Database = database;
  return c;
}

void PrivateMariaDB::createStationDatabase(const QString& name) {
  const QString connection = "zoki-private-" + QString::number(pid_);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", connection);
    const TConnection l = login(QString());
    db.setHostName(l.Host);
    db.setPort(l.Port);
    db.setUserName(l.UserID);
    db.setPassword(l.Password);
    if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
    QSqlQuery q(db);
    if (!q.exec("CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4") || !q.exec("USE `" + name + "`")) {
      throw std::runtime_error(q.lastError().text().toStdString());
    }
    RunSqlScript(db, SchemaFile());
    RunSqlScript(db, CatalogueFile());
    db.close();
  }
  QSqlDatabase::removeDatabase(connection);
}

void PrivateMariaDB::stop() {
  ::kill(pid_, SIGSTOP);
  // The stop reaches each thread of the server when it is next scheduled: wait until all of them
  // have stopped, or a request sent now might still be answered.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    bool allStopped = true;
    for (const QString& task : QDir(QStringLiteral("/proc/%1/task").arg(pid_)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      if (processState(QStringLiteral("/proc/%1/task/%2/stat").arg(pid_).arg(task)) != 'T') allStopped = false;
    }
    if (allStopped) return;
    QThread::msleep(5);
  }
  throw std::runtime_error("the private MariaDB did not stop");
}

void PrivateMariaDB::resume() { ::kill(pid_, SIGCONT); }

}  // namespace zoki::test
