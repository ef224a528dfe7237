#pragma once
// The station's connection over Qt SQL (QMYSQL). Every value goes to the server as a bound
// parameter; date-times travel as UTC text (SqlDateTime).
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

#include "database/DBError.h"
#include "database/MySession.h"
#include "platform/DateTime.h"

class QSqlError;
class QSqlQuery;

namespace zoki {

// A date-time as the value bound for a DATETIME column: UTC text, never a number.
QVariant SqlDateTime(TDateTime value);
// A value as it is stored: the records' texts know no NULL, so a null text is an empty one.
QVariant StoredValue(const QVariant& v);

class TMyConnection : public QObject {
  Q_OBJECT
 public:
  explicit TMyConnection(QObject* parent = nullptr);
  ~TMyConnection() override;

  // Applied at the next Connect. No login is built in.
  QString Server = QStringLiteral("localhost");
  int Port = 3306;
  QString Username;
  QString Password;
  QString Database = QStringLiteral("zokiac7_zoki");
  int ConnectionTimeout = 300;  // seconds, for the connect and the server's greeting
  // Seconds a read or a write on an open connection may wait for the server; 0: no limit. The
  // server is asked to end a statement a little before the read time-out (ServerLimitsBelow), so
  // a statement the station gives up on does not go on there.
  int ReadTimeout = 0;
  int WriteTimeout = 0;

  bool Connected() const;
  // Opens the connection and runs AfterConnect. A failing connect raises EMyError; a failing
  // AfterConnect closes the connection again and passes its error on.
  void Connect();
  // Closes the queries and the connection. Nothing happens when it is closed.
  void Disconnect();
  // Asks the server whether the connection is alive; raises EMyError when it is not.
  void Ping();

  // The statements below raise the server's refusal. When the connection gave up waiting for an
  // answer (the server stopped answering in time), the statement is ended on the server and the
  // connection opened anew before the failure is raised: what failed did not happen, and the
  // next statement finds a connection that works.
  // Runs one statement with positional values; returns the number of rows it changed.
  int ExecSQL(const QString& sql, const QVariantList& values = {});
  // The same for a statement the station sends again and again (a row's insert, a scan's
  // close): prepared once and kept while the connection stays open, so a run costs no prepare.
  int ExecKept(const QString& sql, const QVariantList& values);
  // Runs such a statement and returns it, run (its insert id can be read).
  QSqlQuery& RunKept(const QString& sql, const QVariantList& values);
  // The first column of the first row of a select; NULL when it returns no row.
  QVariant SelectValue(const QString& sql, const QVariantList& values = {});
  // The first row of a select, its values exactly as the grids hold them (every digit of an exact
  // number or a time's fraction), by lower-case column name; empty when there is no row.
  QHash<QString, QVariant> ReadRow(const QString& sql, const QVariantList& values);

  QSqlDatabase Handle() const { return db_; }
  // A connection of its own to where this one is connected (the same login), for reading a
  // query's rows beside the station's work. Raises EMyError when it cannot connect.
  std::unique_ptr<TMySession> OpenSession() const;
  // The login the open connection was opened with.
  const TMyLogin& Login() const { return login_; }
  std::function<void()> AfterConnect;

 signals:
  void Closing();

 private:
  // Opens db_ with login_ and sets the session's limits; false with the error in `error`.
  bool open(QSqlError* error);
  // Runs `body` on the open connection; see the statements above.
  template <class F>
  auto guarded(F&& body) -> decltype(body());
  void reopenAfterGivingUp();
  // The session ReadRow reads on, opened (again) when it has none that works.
  TMySession& reader();

  QString name_;
  QSqlDatabase db_;
  TMyLogin login_;  // as the open connection was opened
  TServerSession onServer_;  // the open connection, as the server lists it
  std::map<QString, std::unique_ptr<QSqlQuery>> kept_;
  std::unique_ptr<TMySession> reader_;
};

}  // namespace zoki
