#pragma once
// The real MariaDB of the tests: scripts/test starts one and exports its TCP login as
// ZOKI_TEST_MYSQL_HOST/PORT/USER/PASSWORD. Tests run in parallel, so each makes its own
// uniquely named database and drops it again.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "model/uZOKICommon.h"

namespace zoki::test {

// The source tree ($ZOKI_SOURCE_DIR, else the one this build came from).
QString SourceDir();

// The test server's login with the given database; Host is empty when no server was started.
TConnection TestServerLogin(const QString& database = QString());

// Runs the statements of a script file (the station's schema or catalogue) on a connection.
// Throws std::runtime_error naming the statement that failed.
void RunSqlScript(QSqlDatabase& db, const QString& path);

// The station's schema and catalogue files in the source tree.
QString SchemaFile();
QString CatalogueFile();

// A connection to the test server beside the program's own, for setting up and checking rows.
class AdminConnection {
 public:
  explicit AdminConnection(const QString& database = QString());
  ~AdminConnection();
  AdminConnection(const AdminConnection&) = delete;
  AdminConnection& operator=(const AdminConnection&) = delete;

  QSqlDatabase& db() { return db_; }
  // Runs one statement with bound values; throws std::runtime_error on failure.
  void exec(const QString& sql, const QVariantList& values = {});
  // The first column of the first row (NULL when there is none).
  QVariant value(const QString& sql, const QVariantList& values = {});

 private:
  QString name_;
  QSqlDatabase db_;
};

// A uniquely named database with the station's schema, and the catalogue unless asked not to.
class ScratchDatabase {
 public:
  explicit ScratchDatabase(bool withCatalogue = true);
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  const QString& name() const { return name_; }
  TConnection login() const { return TestServerLogin(name_); }
  // A connection whose default database is this one.
  AdminConnection& admin() { return *admin_; }

 private:
  QString name_;
  AdminConnection* admin_ = nullptr;
};

// Creates the shared schema "zokiac7_zoki" with its tables and catalogue when they are missing;
// safe when several tests do it at the same time.
void EnsureStationSchema();

}  // namespace zoki::test
