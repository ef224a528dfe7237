#pragma once
// A connection of the client library's own that reads a statement's rows unbuffered: a row
// comes from the server only when it is asked for, so nothing is held here but the row read,
// whatever the statement returns. The statement runs once, as it is written.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

struct st_mysql;
struct st_mysql_res;
struct st_mysql_stmt;
struct st_mysql_field;

namespace zoki {

// Where a session connects: the login and time-outs a connection was opened with.
struct TMyLogin {
  QString server;
  int port = 3306;
  QString user;
  QString password;
  QString database;
  int connectTimeout = 0;  // seconds; 0: the library's own
  int readTimeout = 0;
  int writeTimeout = 0;
};

// What the server itself allows a statement of a session whose client gives up after
// `readTimeout` seconds: it ends the statement (a lock wait included) a little earlier, so a
// statement the client gives up on never goes on, or commits, on the server.
struct TServerLimits {
  double statementSeconds = 0;  // 0: no limit (the client waits without one)
  int lockWaitSeconds = 0;
};
TServerLimits ServerLimitsBelow(int readTimeoutSeconds);

// How long the server lets a statement of a session run, when the session has a read time-out.
enum class TStatementLimit {
  // It is ended a little before the client would give up (ServerLimitsBelow): what a statement
  // that may write needs, so that a write reported failed was never applied.
  BelowReadTimeout,
  // Only as long as the server itself lets any statement run: the rows of a statement that
  // writes nothing are read for as long as they keep coming, however long the whole result
  // takes. One whose answer stops for the read time-out is given up on by the client, which
  // ends it on the server (EndOnServer). Its lock waits stay below the read time-out.
  WhileRowsCome,
};

// The statement that sets a session's limits: those below its read time-out (the statement's
// own as `limit` says) and, when `unreadSeconds` is positive, the time the server keeps a result
// that the client does not read. Empty when there is nothing to set.
QByteArray SessionLimitsStatement(const TMyLogin& login, int unreadSeconds,
                                  TStatementLimit limit = TStatementLimit::BelowReadTimeout);

// A connection as the server lists it, told apart from any other connection the server had or
// will have: ids start again from the bottom when the server restarts, so the id alone may name
// another client's connection by then. Within one run the server gives no id out twice.
struct TServerSession {
  unsigned long long id = 0;
  QString user;  // the login's user, as the server lists it
  // The server run it belongs to: when the server started, in the server's own seconds.
  qlonglong serverStarted = 0;
};

// The connection `m`, opened with `login`, as the server lists it; raises EMyError (or
// EDatabaseError) when the server does not say.
TServerSession ServerSessionOf(st_mysql* m, const TMyLogin& login);

// Ends a connection on the server from a connection of its own (its statement stops, its open
// transaction is rolled back, its locks go): for a connection whose client gave up waiting for
// an answer. Only while the server still lists that very connection (its id and user) in the
// run it opened in: after a restart, or once it is gone, nothing is ended. False when the server
// could not be asked (it does not answer either).
bool EndOnServer(const TMyLogin& login, const TServerSession& session);

// The longest a grid's result stays on the server unread: the grids read their results to the
// end (or to their bound) as soon as the window is free, and the server ends a result that
// nobody reads for this long.
constexpr int kUnreadResultSeconds = 10;

class TMySession;
// `held` as a session that can run statements: one that the server dropped (or that was idle long
// enough for that and no longer answers) is replaced by a new one with this login (its
// statements limited as `limit` says until a run asks for another limit).
TMySession& UsableSession(std::unique_ptr<TMySession>& held, const TMyLogin& login, int unreadSeconds,
                          TStatementLimit limit = TStatementLimit::BelowReadTimeout);

// A column of a result, as the server describes it.
struct TMyColumn {
  QString name;
  // Where it was read from: the database, the table and the column (all empty for a computed
  // column), and the table's name in the text.
  QString database;
  QString table;
  QString alias;
  QString column;
  int typeId = 0;         // the Qt meta-type its values take
  bool dateTime = false;  // a date or time, held as the server's text
  bool decimal = false;   // an exact number, held as the server's text
};

using TMyRow = QVector<QVariant>;

// Whether a value is a whole number (a Boolean included), as it is bound to a marker.
bool IsWholeNumber(const QVariant& v);

class TMySession {
 public:
  // Connects and sets the session's limits (as in SessionLimitsStatement); raises EMyError when
  // the server refuses.
  explicit TMySession(const TMyLogin& login, int unreadSeconds = kUnreadResultSeconds,
                      TStatementLimit limit = TStatementLimit::BelowReadTimeout);
  ~TMySession();
  TMySession(const TMySession&) = delete;
  TMySession& operator=(const TMySession&) = delete;

  // Runs one statement as it is written; with values, it is prepared first and they are bound
  // to its ? markers in order. True when it returns rows: Columns() describes them and Next()
  // reads them. Raises EMyError when the server refuses the statement; when the client gave up
  // waiting for the answer, the statement is ended on the server first. The server lets it run
  // as `limit` says.
  bool Run(const QString& statement, const QVariantList& values,
           TStatementLimit limit = TStatementLimit::BelowReadTimeout);
  // Has the server parse a statement without running it; raises its complaint.
  void Check(const QString& statement);
  const QVector<TMyColumn>& Columns() const { return columns_; }
  // The next row; false at the end of the rows (any further results of the statement, a
  // procedure's, are then read and dropped, and the session can run the next one). Raises
  // EMyError when the row cannot be read; the session is then closed.
  bool Next(TMyRow* row);
  // Whether rows of the last statement are still unread.
  bool Reading() const { return res_ != nullptr || stmtReading_; }
  // Ends an unread result at once: the connection is reset, so the server stops the statement
  // instead of waiting to send the rest, and the session can run nothing more.
  void Abandon();
  // Whether the session can still run statements.
  bool Usable() const { return mysql_ != nullptr; }
  // Whether the server still answers (a session left idle may have been dropped by it).
  bool Alive();
  // Milliseconds since the session last talked to the server.
  qint64 IdleMs() const { return idle_.elapsed(); }
  // The connection as the server lists it.
  const TServerSession& OnServer() const { return onServer_; }

 private:
  [[noreturn]] void raise();
  [[noreturn]] void raiseStatement();
  // A failure of the client library: when it gave up on an answer, the server is told to end
  // the statement; the session is closed either way.
  void lost(int code);
  void readColumns(const st_mysql_field* fields, unsigned count);
  // What decoding a column's values needs of the server's description.
  struct TWire {
    int type = 0;
    unsigned flags = 0;
    unsigned charset = 0;
    unsigned decimals = 0;
  };
  // Has the server limit the statements from now on as `limit` says.
  void limitStatements(TStatementLimit limit);
  bool runText(const QByteArray& text);
  bool runPrepared(const QByteArray& text, const QVariantList& values);
  bool nextText(TMyRow* row);
  bool nextPrepared(TMyRow* row);
  // After the last row: drops the statement's further results.
  void finish();
  void close();

  TMyLogin login_;
  TServerSession onServer_;
  TStatementLimit limit_;  // as the session's statements are limited now
  st_mysql* mysql_ = nullptr;
  st_mysql_res* res_ = nullptr;    // a result of the text protocol being read
  st_mysql_stmt* stmt_ = nullptr;  // a prepared statement
  bool stmtReading_ = false;       // its rows are being read
  QVector<TMyColumn> columns_;
  std::vector<TWire> wire_;
  // The prepared statement's result buffers.
  struct TBound;
  std::unique_ptr<TBound> bound_;
  QElapsedTimer idle_;
};

}  // namespace zoki
