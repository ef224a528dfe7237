// A statement the station gives up on is ended on the server by a kill from a connection of its
// own, on the real MariaDB; the kill reaches that very connection and nothing else: not, after a
// restart, the other clients' connections that took its id again.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

#include "database/MyConnection.h"
#include "database/MySession.h"
#include "tests/support/Database.h"
#include "tests/support/PrivateServer.h"

using namespace zoki;

namespace {

TMyLogin LoginOf(const TConnection& c, int readTimeout) {
  return TMyLogin{c.Host, c.Port, c.UserID, c.Password, c.Database, 10, readTimeout, readTimeout};
}

// Whether the session still answers a statement.
bool Answers(TMySession& s) {
  try {
    if (!s.Run("SELECT 1", {})) return false;
    TMyRow row;
    bool one = s.Next(&row) && row.value(0).toInt() == 1;
    while (s.Next(&row)) {
    }
    return one;
  } catch (const EDatabaseError&) {
    return false;
  }
}

// Asks the server until no connection runs a statement that starts so; false when one still
// does after `ms`.
bool EndsOnServer(const std::function<QVariant(const QString&, const QVariantList&)>& ask,
                  const QString& start, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  const QString running =
      "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE ? AND ID <> CONNECTION_ID()";
  while (ask(running, {start + "%"}).toInt() > 0) {
    if (t.elapsed() > ms) return false;
    QThread::msleep(10);
  }
  return true;
}

// The server restarts on its port while the station's connections are open, and other clients
// connect to it again, with the station's login and with one of their own, until they hold every
// id the station's connections had. The station's connections then find the server gone, each
// once, while giving up on a statement: no other client's connection is ended. Connections the
// station opens after the restart and gives up on are still ended on the server.
TEST(EndedOnServer, AfterARestartTheKillsOfTheStationsOldConnectionsReachNoOtherClient) {
  test::PrivateMariaDB server;
  server.asAdministrator(
      "CREATE USER 'other'@'127.0.0.1' IDENTIFIED BY 'other-test';"
      "CREATE USER 'other'@'localhost' IDENTIFIED BY 'other-test'");
  const TConnection stationLogin = server.login(QString());
  TConnection otherLogin = stationLogin;
  otherLogin.UserID = "other";
  otherLogin.Password = "other-test";
  const TMyLogin login = LoginOf(stationLogin, 2);

  // The station's own connection, and sessions of the grids' kind and of the reader's kind.
  TMyConnection station;
  station.Server = login.server;
  station.Port = login.port;
  station.Username = login.user;
  station.Password = login.password;
  station.Database = QString();
  station.ReadTimeout = station.WriteTimeout = 2;
  station.Connect();
  const unsigned long long stationId = station.SelectValue("SELECT CONNECTION_ID()").toULongLong();
  std::vector<std::unique_ptr<TMySession>> sessions;
  sessions.push_back(std::make_unique<TMySession>(login, kUnreadResultSeconds, TStatementLimit::WhileRowsCome));
  sessions.push_back(std::make_unique<TMySession>(login, 0));
  QSet<unsigned long long> stationIds{stationId};
  for (const auto& s : sessions) stationIds << s->OnServer().id;

  // Runs are told apart by when they started, to the second: this one has run for seconds, as
  // any server that took the station's connections has (its own start takes that long).
  while (server.value(QString(), "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                 "WHERE VARIABLE_NAME = 'UPTIME'").toInt() < 3) {
    QThread::msleep(100);
  }
  server.kill();
  server.restart();
  // Others take the ids again: a program on the station's own login, and another login.
  std::vector<std::unique_ptr<TMySession>> others;
  QSet<unsigned long long> otherIds;
  for (int i = 0; i < 200 && !otherIds.contains(stationIds); ++i) {
    others.push_back(std::make_unique<TMySession>(LoginOf(i % 2 ? otherLogin : stationLogin, 0), 0));
    otherIds << others.back()->OnServer().id;
  }
  ASSERT_TRUE(otherIds.contains(stationIds)) << "the ids were not given out again";

  // Each of the station's connections meets the restart while it waits for an answer.
  try {
    station.ExecSQL("DO 1");
    ADD_FAILURE() << "the station's connection outlived the restart";
  } catch (const EMyError& e) {
    EXPECT_TRUE(GaveUpDuringStatement(e.ErrorCode)) << e.ErrorCode << " " << e.what();
  }
  for (const auto& s : sessions) {
    try {
      s->Run("SELECT 1", {});
      ADD_FAILURE() << "a session outlived the restart";
    } catch (const EMyError& e) {
      EXPECT_TRUE(GaveUpDuringStatement(e.ErrorCode)) << e.ErrorCode << " " << e.what();
    }
  }
  int ended = 0;
  for (const auto& o : others) ended += Answers(*o) ? 0 : 1;
  EXPECT_EQ(ended, 0) << "of " << others.size() << " other connections";

  // After the restart: what the station gives up on is ended on the server, whichever of its
  // connections it ran on. (A wait for a row lock, let run longer than the read time-out, goes on
  // on the server after its client is gone: only a kill ends it.)
  server.asAdministrator(
      "CREATE DATABASE w; CREATE TABLE w.held (id INT PRIMARY KEY) ENGINE=InnoDB; INSERT INTO w.held VALUES (1)");
  TMySession holder(LoginOf(stationLogin, 0), 0);
  holder.Run("START TRANSACTION", {});
  ASSERT_TRUE(holder.Run("SELECT id FROM w.held FOR UPDATE", {}));
  for (TMyRow row; holder.Next(&row);) {
  }
  const auto ask = [&](const QString& sql, const QVariantList& values) { return server.value(QString(), sql, values); };
  station.ExecSQL("SET SESSION max_statement_time = 0, innodb_lock_wait_timeout = 100");
  EXPECT_THROW(station.ExecSQL("SELECT id AS station FROM w.held FOR UPDATE"), EMyError);
  EXPECT_TRUE(EndsOnServer(ask, "SELECT id AS station"));
  TMySession grid(login, kUnreadResultSeconds, TStatementLimit::WhileRowsCome);
  grid.Run("SET SESSION innodb_lock_wait_timeout = 100", {});
  EXPECT_THROW(grid.Run("SELECT id AS grid FROM w.held FOR UPDATE", {}, TStatementLimit::WhileRowsCome), EMyError);
  EXPECT_TRUE(EndsOnServer(ask, "SELECT id AS grid"));
  holder.Run("ROLLBACK", {});
  ended = 0;
  for (const auto& o : others) ended += Answers(*o) ? 0 : 1;
  EXPECT_EQ(ended, 0);
}

// The kill goes only to a connection the server lists as it was when it opened: the same id and
// user, in the same server run.
TEST(EndedOnServer, OnlyTheConnectionAsTheServerListedItIsEnded) {
  const TMyLogin login = LoginOf(test::TestServerLogin(), 2);
  const struct {
    const char* name;
    std::function<void(TServerSession&)> change;
    bool ended;
  } cases[] = {
      {"as listed", [](TServerSession&) {}, true},
      {"a run that started an hour earlier", [](TServerSession& s) { s.serverStarted -= 3600; }, false},
      {"a run that started two seconds later", [](TServerSession& s) { s.serverStarted += 2; }, false},
      {"another user", [](TServerSession& s) { s.user = "root"; }, false},
      {"the user in other letters", [](TServerSession& s) { s.user = s.user.toUpper(); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMySession other(login, 0);
    TServerSession listed = other.OnServer();
    ASSERT_NE(listed.id, 0u);
    c.change(listed);
    EXPECT_TRUE(EndOnServer(login, listed)) << "the server answers";
    EXPECT_EQ(!Answers(other), c.ended);
  }
}

}  // namespace
