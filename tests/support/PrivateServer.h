#pragma once
// A MariaDB server of one test's own, for tests that stop and resume the server itself (the
// shared test server must keep answering the other tests). Started with the same function as
// scripts/test's server; stopped by its pid when the object goes.
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <sys/types.h>

#include "model/uZOKICommon.h"

namespace zoki::test {

class PrivateMariaDB {
 public:
  // Starts the server; throws std::runtime_error when it does not come up.
  PrivateMariaDB();
  ~PrivateMariaDB();
  PrivateMariaDB(const PrivateMariaDB&) = delete;
  PrivateMariaDB& operator=(const PrivateMariaDB&) = delete;

  pid_t pid() const { return pid_; }
  TConnection login(const QString& database) const;
  // Creates a database with the station's schema and catalogue.
  void createStationDatabase(const QString& name);
  // Runs one statement with bound values in a database of the server, on a connection of its
  // own; the first column of the first row (NULL when there is none). Throws std::runtime_error.
  QVariant value(const QString& database, const QString& sql, const QVariantList& values = {});
  // Runs statements as the server's administrator (over its socket): what the station's own login
  // may not do, such as changing that login's limits. Throws std::runtime_error.
  void asAdministrator(const QString& sql);
  // Freezes the server (it keeps its connections but answers nothing) and lets it go on.
  void stop();
  void resume();
  // Kills the server at once (SIGKILL, as a crash or a power cut would), and starts it again on
  // the same data and port.
  void kill();
  void restart();

 private:
  void launch();
  void withConnection(const QString& database, const std::function<void(QSqlDatabase&)>& work);

  QTemporaryDir dir_;
  pid_t pid_ = 0;
  int port_ = 0;
};

}  // namespace zoki::test
