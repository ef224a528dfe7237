#pragma once
// A connection of the client library's own that reads a statement's rows unbuffered: a row
// comes from the server only when it is asked for, so nothing is held here but the row read,
// whatever the statement returns. The statement runs once, as it is written.
#include <QString>
#include <QVariant>
#include <QVector>
#include <QElapsedTimer>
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
  bool dateTime = false;  // a date or time, held as its text
};

using TMyRow = QVector<QVariant>;

// Whether a value is a whole number (a Boolean included), as it is bound to a marker.
bool IsWholeNumber(const QVariant& v);

class TMySession {
 public:
  // Connects; raises EMyError when the server refuses.
  explicit TMySession(const TMyLogin& login);
  ~TMySession();
  TMySession(const TMySession&) = delete;
  TMySession& operator=(const TMySession&) = delete;

  // Runs one statement as it is written; with values, it is prepared first and they are bound
  // to its ? markers in order. True when it returns rows: Columns() describes them and Next()
  // reads them. Rows of the statement run before that were not read to their end are dropped
  // first. Raises EMyError when the server refuses the statement.
  bool Run(const QString& statement, const QVariantList& values);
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

 private:
  [[noreturn]] void raise();
  [[noreturn]] void raiseStatement();
  void readColumns(const st_mysql_field* fields, unsigned count);
  // What decoding a column's values needs of the server's description.
  struct TWire {
    int type = 0;
    unsigned flags = 0;
    unsigned charset = 0;
    unsigned decimals = 0;
  };
  bool runText(const QByteArray& text);
  bool runPrepared(const QByteArray& text, const QVariantList& values);
  bool nextText(TMyRow* row);
  bool nextPrepared(TMyRow* row);
  // After the last row: drops the statement's further results.
  void finish();
  void close();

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
