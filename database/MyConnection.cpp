/*
 * Wraps one named QMYSQL connection of Qt SQL. Connect copies the public login fields into login_
 * and opens db_ with them. It then applies the session limits and records how the server lists the
 * connection. ExecSQL, RunKept and SelectValue run inside guarded: on a client time-out it ends
 * the statement on the server and reopens db_. ReadRow reads instead through a separate TMySession
 * in reader_. Disconnect, reopening and destruction drop kept_ and reader_ before db_ closes,
 * because both belong to the connection that goes.
 */
#include "database/MyConnection.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include <mysql.h>

namespace zoki {
namespace {

// Gives each instance its own Qt connection name (the first is zoki-conDB-0); atomic, so
// constructions on different threads never share a number.
std::atomic<int> g_connectionCounter{0};

[[noreturn]] void raise(const QSqlError& e) {
  // The server's own text is preferred over Qt's combined one; a native code that is not a number
  // becomes 0 through toInt.
  const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
  throw EMyError(e.nativeErrorCode().toInt(), text.isEmpty() ? QStringLiteral("unknown error") : text);
}

// Runs a prepared statement; values bind to its ? markers in order.
bool execPrepared(QSqlQuery& q, const QVariantList& values) {
  // StoredValue turns a null text into an empty one, so a text marker is never bound as NULL.
  for (int i = 0; i < values.size(); ++i) q.bindValue(i, StoredValue(values[i]));
  return q.exec();
}

// Runs one statement.
QSqlQuery run(const QSqlDatabase& db, const QString& text, const QVariantList& values) {
  QSqlQuery q(db);
  // Forward-only, so Qt does not keep the rows it has already passed.
  q.setForwardOnly(true);
  bool ok;
  // Without values the text is sent as it is, with no prepare round trip.
  if (values.isEmpty()) {
    ok = q.exec(text);
  } else {
    if (!q.prepare(text)) raise(q.lastError());
    ok = execPrepared(q, values);
  }
  if (!ok) raise(q.lastError());
  return q;
}

// The driver's connection as the server lists it; false with the error in `error`.
bool readServerSession(const QSqlDatabase& db, const TMyLogin& login, TServerSession* session, QSqlError* error) {
  // The driver's handle is the client library's connection (MYSQL, the library's st_mysql).
  const QVariant handle = db.driver()->handle();
  const char* type = handle.typeName();
  // The handle's type name depends on how the driver registered it; any other name leaves m null
  // and leads to the error below.
  MYSQL* m = handle.isValid() && (qstrcmp(type, "MYSQL*") == 0 || qstrcmp(type, "st_mysql*") == 0)
                 ? *static_cast<MYSQL* const*>(handle.constData())
                 : nullptr;
  try {
    if (!m) throw EDatabaseError(QStringLiteral("the database driver does not hand its connection over"));
    *session = ServerSessionOf(m, login);
    return true;
  } catch (const EDatabaseError& e) {
    // Only EMyError carries a server code; other errors give an empty native code.
    const auto* my = dynamic_cast<const EMyError*>(&e);
    *error = QSqlError(e.Message(), QString(), QSqlError::ConnectionError,
                       my ? QString::number(my->ErrorCode) : QString());
    return false;
  }
}

}  // namespace

QVariant SqlDateTime(TDateTime value) { return DateTimeToSqlText(value); }

QVariant StoredValue(const QVariant& v) {
  if (v.metaType().id() == QMetaType::QString && v.toString().isNull()) {
    return QString(QLatin1String(""));
  }
  return v;
}

TMyConnection::TMyConnection(QObject* parent)
    : QObject(parent), name_(QStringLiteral("zoki-conDB-%1").arg(g_connectionCounter++)) {
  db_ = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
}

TMyConnection::~TMyConnection() {
  Disconnect();
  // Every query and every copy of db_ must be gone before removeDatabase, or Qt reports the
  // connection as still in use.
  kept_.clear();
  reader_.reset();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(name_);
}

bool TMyConnection::Connected() const { return db_.isOpen(); }

bool TMyConnection::open(QSqlError* error) {
  db_.setHostName(login_.server);
  db_.setPort(login_.port);
  db_.setUserName(login_.user);
  db_.setPassword(login_.password);
  db_.setDatabaseName(login_.database);
  QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(login_.connectTimeout);
  // A server that stops answering on an open connection would otherwise hold every query (the
  // ping included) until the operating system gives the connection up, many minutes later.
  if (login_.readTimeout > 0) options += QStringLiteral(";MYSQL_OPT_READ_TIMEOUT=%1").arg(login_.readTimeout);
  if (login_.writeTimeout > 0) options += QStringLiteral(";MYSQL_OPT_WRITE_TIMEOUT=%1").arg(login_.writeTimeout);
  db_.setConnectOptions(options);
  if (!db_.open()) {
    *error = db_.lastError();
    db_.close();
    return false;
  }
  // With readTimeout 10 the margin is clamp(2, 0.5, 5) = 2, so both lock waits become 8 s; with
  // readTimeout 0 the text is empty and nothing is run.
  const QByteArray limits = SessionLimitsStatement(login_, 0);
  if (!limits.isEmpty()) {
    QSqlQuery q(db_);
    if (!q.exec(QString::fromLatin1(limits))) {
      *error = q.lastError();
      q = QSqlQuery();
      db_.close();
      return false;
    }
  }
  // onServer_ keeps the id, user and server start that EndOnServer later checks before it kills
  // this connection.
  if (!readServerSession(db_, login_, &onServer_, error)) {
    db_.close();
    return false;
  }
  return true;
}

void TMyConnection::Connect() {
  if (Connected()) return;
  // A snapshot: later changes to the public fields wait for the next Connect, and reopening and
  // OpenSession use this one.
  login_ = TMyLogin{Server, Port, Username, Password, Database, ConnectionTimeout, ReadTimeout,
                    WriteTimeout};
  QSqlError error;
  if (!open(&error)) raise(error);
  try {
    if (AfterConnect) AfterConnect();
  } catch (...) {
    Disconnect();
    throw;
  }
}

void TMyConnection::Disconnect() {
  if (!db_.isOpen()) return;
  // Emitted while db_ is still open, so listeners can release what they hold on it.
  emit Closing();
  kept_.clear();
  reader_.reset();
  db_.close();
}

void TMyConnection::reopenAfterGivingUp() {
  kept_.clear();  // prepared on the connection that goes
  reader_.reset();
  // A server that does not take even a new connection keeps the connection as it is: the ping
  // goes on saying so.
  if (!EndOnServer(login_, onServer_)) return;
  db_.close();
  QSqlError error;
  if (!open(&error)) {
    // db_ stays closed, so Connected is false and the next guarded call throws.
    emit Closing();
  }
}

template <class F>
auto TMyConnection::guarded(F&& body) -> decltype(body()) {
  if (!Connected()) throw EDatabaseError(QStringLiteral("conDB: the connection is closed"));
  try {
    return body();
  } catch (const EMyError& e) {
    // The error is rethrown whether or not the connection was reopened.
    if (GaveUpDuringStatement(e.ErrorCode)) reopenAfterGivingUp();
    throw;
  }
}

std::unique_ptr<TMySession> TMyConnection::OpenSession() const {
  if (!Connected()) throw EDatabaseError(QStringLiteral("conDB: the connection is closed"));
  return std::make_unique<TMySession>(login_);
}

void TMyConnection::Ping() {
  // Nothing to end on the server: a ping that gets no answer changes nothing there.
  if (!Connected()) throw EDatabaseError(QStringLiteral("conDB: the connection is closed"));
  // Not guarded, so a ping that times out never triggers a reopen.
  run(db_, QStringLiteral("DO 1"), {});
}

int TMyConnection::ExecSQL(const QString& text, const QVariantList& values) {
  return guarded([&] { return run(db_, text, values).numRowsAffected(); });
}

QSqlQuery& TMyConnection::RunKept(const QString& text, const QVariantList& values) {
  return guarded([&]() -> QSqlQuery& {
    // Keyed by the exact text; texts that differ only in spacing are prepared separately.
    auto it = kept_.find(text);
    if (it == kept_.end()) {
      auto q = std::make_unique<QSqlQuery>(db_);
      q->setForwardOnly(true);
      if (!q->prepare(text)) raise(q->lastError());
      it = kept_.emplace(text, std::move(q)).first;
    }
    QSqlQuery& q = *it->second;
    if (!execPrepared(q, values)) {
      // A statement that failed is not trusted again: the next run prepares it anew.
      const QSqlError e = q.lastError();
      kept_.erase(it);
      raise(e);
    }
    // The reference stays valid until kept_ loses this entry: on Disconnect, on a reopen, or when
    // this text fails.
    return q;
  });
}

int TMyConnection::ExecKept(const QString& text, const QVariantList& values) {
  return RunKept(text, values).numRowsAffected();
}

QVariant TMyConnection::SelectValue(const QString& text, const QVariantList& values) {
  return guarded([&] {
    QSqlQuery q = run(db_, text, values);
    return q.next() ? q.value(0) : QVariant();
  });
}

TMySession& TMyConnection::reader() {
  return UsableSession(reader_, login_, 0);
}

QHash<QString, QVariant> TMyConnection::ReadRow(const QString& sql, const QVariantList& values) {
  if (!Connected()) throw EDatabaseError(QStringLiteral("conDB: the connection is closed"));
  TMySession& s = reader();
  QHash<QString, QVariant> out;
  // False when the statement returns no result set, so the hash is empty.
  if (!s.Run(sql, values)) return out;
  TMyRow row;
  if (s.Next(&row)) {
    // QHash::insert replaces, so among columns whose lower-case names match, the last one wins.
    for (int i = 0; i < s.Columns().size(); ++i) out.insert(s.Columns()[i].name.toLower(), row[i]);
    TMyRow rest;
    // The rest is drained so reader_ is not left reading; otherwise its next Run would throw.
    while (s.Next(&rest)) {
    }
  }
  return out;
}

}  // namespace zoki
