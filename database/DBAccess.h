#pragma once
// The store's small data layer: the station's connection over Qt SQL (QMYSQL), and queries with a
// current row, a record number, a master/detail link and an integer tag, each reading its rows
// on a connection of its own.
//
// Every value goes to the server as a bound parameter. Date-times travel as UTC text in both
// directions: the driver hands DATETIME values over as local-time QDateTime objects, so a row
// keeps them as the text of their date and time parts and never converts them.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include "database/MySession.h"
#include "platform/DateTime.h"

class QSqlQuery;

namespace zoki {

// A failure of the data layer (a closed query, a missing column, a failed statement).
class EDatabaseError : public std::runtime_error {
 public:
  explicit EDatabaseError(const QString& message);
  QString Message() const { return QString::fromUtf8(what()); }
  virtual QString ClassName() const { return QStringLiteral("EDatabaseError"); }
};

// The server or the client library refused a statement or a connect.
class EMyError : public EDatabaseError {
 public:
  EMyError(int code, const QString& message) : EDatabaseError(message), ErrorCode(code) {}
  QString ClassName() const override { return QStringLiteral("EMyError"); }
  int ErrorCode;
};

// The class name shown in the store's failure boxes.
QString ExceptionClassName(const std::exception& e);

using TFieldValues = QList<QPair<QString, QVariant>>;

// A date-time as the value bound for a DATETIME column: UTC text, never a number.
QVariant SqlDateTime(TDateTime value);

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
  // Seconds a read or a write on an open connection may wait for the server; 0: no limit.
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

  // Runs one statement with positional values; returns the number of rows it changed.
  int ExecSQL(const QString& sql, const QVariantList& values = {});
  // The same for a statement the station sends again and again (a row's insert, a scan's
  // close): prepared once and kept while the connection stays open, so a run costs no prepare.
  int ExecKept(const QString& sql, const QVariantList& values);
  // Runs such a statement and returns it, run (its insert id can be read).
  QSqlQuery& RunKept(const QString& sql, const QVariantList& values);
  // The first column of the first row of a select; NULL when it returns no row.
  QVariant SelectValue(const QString& sql, const QVariantList& values = {});

  QSqlDatabase Handle() const { return db_; }
  // A connection of its own to where this one is connected (the same login), for reading a
  // query's rows beside the station's work. Raises EMyError when it cannot connect.
  std::unique_ptr<TMySession> OpenSession() const;
  std::function<void()> AfterConnect;

 signals:
  void Closing();

 private:
  QString name_;
  QSqlDatabase db_;
  TMyLogin login_;  // as the open connection was opened
  std::map<QString, std::unique_ptr<QSqlQuery>> kept_;
};

// A query over one table. Its text runs once, as it is written, on a connection of the query's
// own; the rows come as the server sends them and are read as views ask for them, so a result
// of any size opens at once. What the query holds is bounded: the rows read so far, up to a
// stated number of bytes; a result beyond that is cut there (the query says so through Note).
// Rows are found again by their key, and written back only into the table row they were read
// from, on the station's connection.
class TDBQuery : public QObject {
  Q_OBJECT
 public:
  // Rows a view asks for at a time.
  static constexpr int kPageRows = 100;
  // What a run reads at once before a view asks (a small result is so read to its end, and its
  // connection is free again).
  static constexpr qint64 kReadAheadBytes = 256 * 1024;
  // The rows a query holds at most, in bytes as they are held.
  static constexpr qint64 kHeldBytes = 64 * 1024 * 1024;

  // `table` and `keyField` name the table that inserts and edits write, and its server-assigned
  // key; `table` may name its database ("db.table").
  TDBQuery(TMyConnection* connection, const QString& name, const QString& table,
           const QString& keyField, QObject* parent = nullptr);
  ~TDBQuery() override;

  const QString Name;
  const QString TableName;
  const QString KeyField;
  int Tag = 0;
  // The bound of the rows held, in bytes.
  qint64 HeldBytesLimit = kHeldBytes;

  QString SQL() const { return sql_; }
  // Replaces the text; the values of its own parameters are forgotten.
  void setSQL(const QString& text);
  // Values of named parameters that the code binds (the master's key is bound by the link).
  void setParam(const QString& name, const QVariant& value);

  // The detail holds only the rows whose `detailField` equals the master's current
  // `masterField`, and runs again whenever the master's current row changes. A parameter of the
  // text named like the master field takes the master's key instead.
  void SetMaster(TDBQuery* master, const QString& masterField, const QString& detailField);
  TDBQuery* Master() const { return master_; }

  bool Active() const { return active_; }
  // Runs the text: each of its statements once, in order; the query shows the rows of the last
  // one (the earlier ones' rows are read and dropped). A select leaves the query open on its
  // first row. A failure raises, stops the text there and leaves the query closed.
  void Open();
  void Close();

  // The number of rows of the result: the rest of it is read (within the bound).
  int RecordCount() const;
  // 1 for the first row; 0 while the query is closed or empty. A row this query inserted
  // stands after the rows of the result.
  int RecNo() const;
  // Moves the current row; a number outside the result is ignored.
  void SetRecNo(int recNo);
  // No current row: the result is empty (or the query closed).
  bool IsEmpty() const { return !hasCurrent_; }
  QStringList FieldNames() const { return fields_; }
  int FieldIndex(const QString& name) const;  // -1 when the query has no such column
  // A value of any row of the result; rows up to it are read when they are not yet. NULL
  // outside the result (views call it while painting).
  QVariant Value(int row, int column) const;
  // Rows held in memory (the current row counted apart).
  int RowsHeld() const;
  // Whether the result was cut: rows were left unread (the bound, or a failed read).
  bool Cut() const { return cut_; }

  // ---- For views, which show the rows as they are read
  // Rows known to exist so far (all of them once the end of the result has been read).
  int KnownRows() const;
  bool CanFetchMore() const;
  // Reads the next rows of the result.
  void FetchMore();
  // The index of the current row when it is known without reading further; -1 otherwise.
  int CurrentIndex() const;
  // Whether a column of the result can be written back: a column read from this query's table,
  // from the same table row as the result's key column (so the row it is written to is the row
  // shown, in whichever database the text read it from).
  bool IsEditable(int column) const;
  // Writes one value into the table row of a row of the result and reads that row back.
  void SetValue(int row, int column, const QVariant& value);
  // While the controls are disabled no view hears of changes and the details do not follow;
  // enabling them again tells both once of what happened meanwhile.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disabled_ > 0; }

  // Values of the current row. Raise EDatabaseError when the query is closed or has no such
  // column; with no current row every column reads as NULL (0, empty text, false).
  QVariant FieldValue(const QString& name) const;
  std::int32_t AsInteger(const QString& name) const;
  std::int64_t AsLargeInt(const QString& name) const;
  double AsFloat(const QString& name) const;
  QString AsString(const QString& name) const;
  bool AsBoolean(const QString& name) const;
  TDateTime AsDateTime(const QString& name) const;

  // Inserts one row into the table; the new row, as the server stored it, becomes the current
  // row, after the rows of the result. A failure leaves neither a row nor a half-done insert
  // behind. Returns the new key.
  std::int64_t Insert(const TFieldValues& values);
  // Writes the values into the table row of the current row and reads the row back. Refused
  // (EDatabaseError) when the result does not tell which table row that is.
  void Edit(const TFieldValues& values);
  // Reads the row with this key again, when the query holds it.
  void RefreshRow(const QVariant& key);
  // The caller wrote these values into the table row with this key: the row, when the query
  // holds it, takes them over without reading it back.
  void TakeWritten(const QVariant& key, const TFieldValues& values);

 signals:
  void Changed();            // opened, closed, run again or a row inserted: views start over
  void CurrentChanged();     // the current row moved
  void RowChanged(int row);  // the values of one row of the result changed
  void RowsKnown(int rows);  // more rows of the result became known
  // A remark for the operator on what the query holds: its result was cut.
  void Note(const QString& text);

 private:
  using TRow = QVector<QVariant>;

  void masterMoved();
  // The master's current key (NULL when it has no current row or no such column).
  QVariant masterKey() const;
  // What a run of the query sends: the statements of the text, the master's condition added,
  // and the values of each.
  struct TRun {
    QString text;             // the whole text, the master's condition added
    QStringList statements;   // with ? markers
    QList<QVariantList> values;
    QString own;              // the operator's own last statement, when the condition was added
    QVariant key;             // the master's
    bool linked = false;      // the text holds the master's condition, added here
    bool localFilter = false; // the rows are filtered here instead
  };
  TRun runOf() const;
  // Runs the statements of a run; the query takes the last one's rows.
  void runStatements(const TRun& how);
  // The query's own connection, opened (again) when it has none that works.
  TMySession& session() const;
  // Follows a master that has just inserted its current row without asking the server; false
  // when this detail cannot know its rows so.
  bool emptiedForNewMaster();
  // A written value as a row of this query holds it.
  QVariant heldValue(int column, const QVariant& value) const;
  void currentMoved();
  void changed();
  // While the controls are disabled: notes that the views must start over once they are
  // enabled, and answers true (the caller then tells the views nothing).
  bool viewsHeld() const;
  void resetResult();
  // Reads rows until row `upTo` is held, `bytes` more are held, the result ends or the bound is
  // reached. A failed read ends the result where it failed, and is raised when `raise` is set
  // (the run's own first read) or else told through Note.
  void readUpTo(int upTo, qint64 bytes = -1, bool raise = false) const;
  // The result ends here: the rows still on the server are left there (the statement ended
  // unless it must finish), and the rows this query inserted take their places after it.
  void endReading() const;
  void cutAt(const QString& why) const;
  void placePosted() const;
  static qint64 rowBytes(const TRow& row);
  const TRow* rowAt(int row) const;
  TRow* heldRow(int row) const;
  int heldIndexOfKey(const QVariant& key) const;
  void knownGrew(int before) const;
  TRow fetchRowByKey(const QVariant& key, const TRow& base) const;
  void writeBack(const TRow& old, const TFieldValues& values, TRow* updated);
  void rowWritten(int index, const TRow& old, const TRow& updated, bool isCurrent);
  // Where a column of the result was read from, as the server describes it: the database, the
  // table and the column (all empty for a computed column), and the table's name in the text.
  struct TOrigin {
    QString database;
    QString table;
    QString alias;
    QString column;
  };
  // Whether a column was read from this query's table (in the database `table` names, when it
  // names one).
  bool ofOurTable(const TOrigin& origin) const;
  // Whether a column comes from the same table row as the key column.
  bool ofKeyRow(int column) const;
  // The table the key column was read from, as SQL ("`db`.`table`"); raises when there is none.
  QString keyTable() const;
  // The table column a result column was read from.
  QString originColumn(int column) const;
  void requireActive() const;

  TMyConnection* connection_;
  mutable std::unique_ptr<TMySession> session_;
  QString sql_;
  QHash<QString, QVariant> params_;  // by lower-case name
  TDBQuery* master_ = nullptr;
  QList<TDBQuery*> details_;
  QString masterField_;
  QString detailField_;
  int disabled_ = 0;
  // The last run was a detail whose link found no row for a master without a key.
  bool emptyForNullKey_ = false;
  // The text of the last run, its master's condition added.
  QString runText_;
  // While the current row is one this query has just inserted (its details follow it).
  bool inserting_ = false;
  mutable bool pendingChanged_ = false;
  bool pendingCurrent_ = false;

  // The result.
  bool active_ = false;
  QStringList fields_;
  QVector<TOrigin> origins_;
  QVector<bool> dateTimeField_;
  int keyColumn_ = -1;
  bool linked_ = false;  // the run held the master's condition
  // A detail whose text could not take the master's condition skips the rows of other keys.
  int filterColumn_ = -1;
  QVariant filterKey_;
  // The rows read so far, in the order the server sent them, and the rows this query inserted
  // (they stand after the result's rows once its end is read).
  mutable QVector<TRow> rows_;
  mutable QVector<TRow> posted_;
  mutable qint64 heldBytes_ = 0;
  // Rows of the result are still on the server; whether they may be left there unread (a
  // statement that writes or locks is read to its end instead).
  mutable bool reading_ = false;
  bool mayLeave_ = true;
  mutable bool cut_ = false;
  mutable QHash<qlonglong, int> keyRows_;
  // The current row, held apart; its index is -1 while it is a row this query inserted and
  // the end of the result is not read yet.
  bool hasCurrent_ = false;
  mutable int current_ = -1;
  TRow currentRow_;
};

}  // namespace zoki
