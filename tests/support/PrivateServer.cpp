/*
 * Starts MariaDB through a bash call of zoki_start_mariadb from scripts/services.sh and takes the
 * pid and port it prints. kill and restart reuse the same data folder and port_, while stop and
 * resume freeze and continue it by signals. The destructor continues, terminates and, if needed,
 * kills it. Queries go through a short-lived named Qt connection opened for each call.
 */
#include "tests/support/PrivateServer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <csignal>
#include <stdexcept>

#include "tests/support/Database.h"
#include "tests/support/Processes.h"

namespace zoki::test {
namespace {

QString sourceDir() {
  const QString env = qEnvironmentVariable("ZOKI_SOURCE_DIR");
  return env.isEmpty() ? QStringLiteral(ZOKI_SOURCE_DIR_DEFAULT) : env;
}

// Whether the process still runs (a zombie no longer counts: it is not our child to reap).
bool running(pid_t pid) {
  // Signal 0 only checks that the pid exists; it sends nothing.
  if (::kill(pid, 0) != 0) return false;
  // An unreadable stat file gives state 0, which also counts as not running.
  const char state = ProcessState(QStringLiteral("/proc/%1/stat").arg(pid));
  return state != 0 && state != 'Z';
}

}  // namespace

PrivateMariaDB::PrivateMariaDB() {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder for the private server");
  launch();
}

void PrivateMariaDB::launch() {
  QProcess start;
  // $0 is the source tree, $1 the data folder and $2 the port. $2 is unquoted, so on the first
  // launch (port_ 0) it passes no argument at all. The function's own output goes to stderr, so
  // stdout holds only the "pid port" line.
  start.start("bash", {"-c",
                       ". \"$0/scripts/services.sh\" && zoki_start_mariadb \"$1\" $2 >&2 && "
                       "echo \"$ZOKI_MARIADB_PID $ZOKI_TEST_MYSQL_PORT\"",
                       sourceDir(), dir_.path() + "/mariadb", port_ > 0 ? QString::number(port_) : QString()});
  if (!start.waitForFinished(120000) || start.exitCode() != 0) {
    throw std::runtime_error("the private MariaDB did not start: " +
                             start.readAllStandardError().toStdString());
  }
  // For example, "12345 3307" gives pid 12345 and port 3307.
  const QList<QByteArray> out = start.readAllStandardOutput().trimmed().split(' ');
  if (out.size() != 2) throw std::runtime_error("the private MariaDB gave no pid and port");
  pid_ = out[0].toInt();
  port_ = out[1].toInt();
}

void PrivateMariaDB::kill() {
  ::kill(pid_, SIGKILL);
  QElapsedTimer t;
  t.start();
  while (running(pid_) && t.elapsed() < 20000) QThread::msleep(20);
  if (running(pid_)) throw std::runtime_error("the private MariaDB did not end");
}

// launch passes the port_ from the first start, so the server comes back on the same port and the
// same data folder.
void PrivateMariaDB::restart() { launch(); }

PrivateMariaDB::~PrivateMariaDB() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  ::kill(pid_, SIGTERM);
  QElapsedTimer t;
  t.start();
  while (running(pid_) && t.elapsed() < 20000) QThread::msleep(50);
  // Falls back to SIGKILL when SIGTERM has not ended the server within 20 s.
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

void PrivateMariaDB::withConnection(const QString& database,
                                    const std::function<void(QSqlDatabase&)>& work) {
  // The connection is named after the server's pid, so two private servers never share it. The
  // inner scope ends `db` before removeDatabase, because Qt wants no handle to the connection left
  // alive at that point.
  const QString connection = "zoki-private-" + QString::number(pid_);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", connection);
    const TConnection l = login(database);
    db.setHostName(l.Host);
    db.setPort(l.Port);
    db.setUserName(l.UserID);
    db.setPassword(l.Password);
    db.setDatabaseName(l.Database);
    if (!db.open()) throw std::runtime_error(db.lastError().text().toStdString());
    work(db);
    db.close();
  }
  QSqlDatabase::removeDatabase(connection);
}

void PrivateMariaDB::createStationDatabase(const QString& name) {
  withConnection(QString(), [&](QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec("CREATE DATABASE `" + name + "` CHARACTER SET utf8mb4") || !q.exec("USE `" + name + "`")) {
      throw std::runtime_error(q.lastError().text().toStdString());
    }
    // The schema runs before the catalogue, both in the new database that USE selected.
    RunSqlScript(db, SchemaFile());
    RunSqlScript(db, CatalogueFile());
  });
}

QVariant PrivateMariaDB::value(const QString& database, const QString& sql, const QVariantList& values) {
  QVariant result;
  withConnection(database, [&](QSqlDatabase& db) {
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) throw std::runtime_error(q.lastError().text().toStdString());
    // When there is no row, `result` stays an invalid QVariant.
    if (q.next()) result = q.value(0);
  });
  return result;
}

void PrivateMariaDB::asAdministrator(const QString& sql) {
  QProcess client;
  // The client logs in as root over the server's own socket in the data folder; --no-defaults
  // keeps option files from changing the login.
  client.start("mariadb", {"--no-defaults", "--socket=" + dir_.path() + "/mariadb/mysql.sock", "-uroot",
                           "-e", sql});
  if (!client.waitForFinished(60000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
    throw std::runtime_error("the administrator's statement failed: " + client.readAllStandardError().toStdString());
  }
}

// FreezeProcess returns only once every thread of the server is stopped, so the server answers no
// request that comes after.
void PrivateMariaDB::stop() { FreezeProcess(pid_); }

void PrivateMariaDB::resume() { ::kill(pid_, SIGCONT); }

}  // namespace zoki::test
