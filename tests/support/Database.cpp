/*
 * Test helpers for a MariaDB server reached through Qt's MySQL driver. Login details come from
 * environment variables, and every failure becomes a std::runtime_error carrying the driver's
 * text. AdminConnection owns one uniquely named Qt connection. ScratchDatabase builds a throwaway
 * database from the source tree's schema script, optionally adding the catalogue, and drops it
 * again on destruction. EnsureStationSchema does the same for the fixed station database but keeps
 * it.
 */
#include "tests/support/Database.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <atomic>
#include <stdexcept>

#include "database/SqlText.h"

namespace zoki::test {
namespace {

// Shared by both AdminConnection and ScratchDatabase so that names never repeat within the
// process; Qt registers connections globally by name, and a repeated name would replace a
// connection still in use.
std::atomic<int> g_counter{0};

[[noreturn]] void fail(const QString& what, const QSqlError& e) {
  throw std::runtime_error((what + ": " + e.text()).toStdString());
}

}  // namespace

QString SourceDir() {
  const QString env = qEnvironmentVariable("ZOKI_SOURCE_DIR");
  return env.isEmpty() ? QStringLiteral(ZOKI_SOURCE_DIR_DEFAULT) : env;
}

TConnection TestServerLogin(const QString& database) {
  TConnection c;
  c.Host = qEnvironmentVariable("ZOKI_TEST_MYSQL_HOST");
  c.Port = qEnvironmentVariableIntValue("ZOKI_TEST_MYSQL_PORT");
  c.UserID = qEnvironmentVariable("ZOKI_TEST_MYSQL_USER");
  c.Password = qEnvironmentVariable("ZOKI_TEST_MYSQL_PASSWORD");
  c.Database = database;
  return c;
}

QString SchemaFile() { return SourceDir() + "/database/schema.sql"; }
QString CatalogueFile() { return SourceDir() + "/database/catalogue.sql"; }

// Runs the statements in order and stops at the first failure, leaving the earlier ones applied;
// the error names the file and the statement's first 60 characters.
void RunSqlScript(QSqlDatabase& db, const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("cannot read " + path).toStdString());
  const QString script = QString::fromUtf8(f.readAll());
  for (const QString& statement : sql::SplitStatements(script)) {
    QSqlQuery q(db);
    if (!q.exec(statement)) fail(path + ": " + statement.left(60), q.lastError());
  }
}

AdminConnection::AdminConnection(const QString& database)
    : name_(QStringLiteral("zoki-test-admin-%1").arg(g_counter++)) {
  const TConnection login = TestServerLogin(database);
  // An unset host means no server was started, so this stops early with instructions instead of a
  // driver error.
  if (login.Host.isEmpty()) {
    throw std::runtime_error(
        "No test database server: ZOKI_TEST_MYSQL_HOST is not set. Run scripts/test, or source "
        "scripts/services.sh and call zoki_start_mariadb.");
  }
  db_ = QSqlDatabase::addDatabase("QMYSQL", name_);
  db_.setHostName(login.Host);
  db_.setPort(login.Port);
  db_.setUserName(login.UserID);
  db_.setPassword(login.Password);
  db_.setDatabaseName(database);
  if (!db_.open()) fail("cannot connect to the test server", db_.lastError());
}

AdminConnection::~AdminConnection() {
  db_.close();
  // The handle is reset first because Qt warns when removing a connection that a QSqlDatabase
  // still refers to.
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(name_);
}

void AdminConnection::exec(const QString& sql, const QVariantList& values) {
  QSqlQuery q(db_);
  bool ok;
  if (values.isEmpty()) {
    ok = q.exec(sql);
  } else {
    if (!q.prepare(sql)) fail(sql, q.lastError());
    for (const QVariant& v : values) q.addBindValue(v);
    ok = q.exec();
  }
  if (!ok) fail(sql, q.lastError());
}

// Returns column 0 of the first row, or a null QVariant when the query yields no rows.
QVariant AdminConnection::value(const QString& sql, const QVariantList& values) {
  QSqlQuery q(db_);
  q.prepare(sql);
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) fail(sql, q.lastError());
  return q.next() ? q.value(0) : QVariant();
}

ScratchDatabase::ScratchDatabase(bool withCatalogue) {
  name_ = QStringLiteral("zt_%1_%2")
              .arg(QUuid::createUuid().toString(QUuid::Id128).left(16))
              .arg(g_counter++);
  {
    AdminConnection server;
    server.exec("CREATE DATABASE `" + name_ + "` CHARACTER SET utf8mb4");
  }
  try {
    admin_ = new AdminConnection(name_);
    RunSqlScript(admin_->db(), SchemaFile());
    if (withCatalogue) RunSqlScript(admin_->db(), CatalogueFile());
  } catch (...) {
    delete admin_;
    AdminConnection server;
    server.exec("DROP DATABASE IF EXISTS `" + name_ + "`");
    throw;
  }
}

ScratchDatabase::~ScratchDatabase() {
  // Errors are swallowed here because a destructor must not throw.
  try {
    admin_->exec("DROP DATABASE IF EXISTS `" + name_ + "`");
  } catch (const std::exception&) {
  }
  delete admin_;
}

void EnsureStationSchema() {
  {
    AdminConnection server;
    server.exec("CREATE DATABASE IF NOT EXISTS zokiac7_zoki CHARACTER SET utf8mb4");
  }
  AdminConnection station("zokiac7_zoki");
  RunSqlScript(station.db(), SchemaFile());
  RunSqlScript(station.db(), CatalogueFile());
}

}  // namespace zoki::test
