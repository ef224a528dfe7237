#pragma once
// The store's small data layer over Qt SQL (QMYSQL): one connection, and queries that hold their
// rows, a current row, a record number, a master/detail link and an integer tag.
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
#include <stdexcept>

#include "platform/DateTime.h"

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
  // The first column of the first row of a select; NULL when it returns no row.
  QVariant SelectValue(const QString& sql, const QVariantList& values = {});

  QSqlDatabase Handle() const { return db_; }
  std::function<void()> AfterConnect;

 signals:
  void Closing();

 private:
  QString name_;
  QSqlDatabase db_;
};

class TDBQuery : public QObject {
  Q_OBJECT
 public:
  // `table` and `keyField` name the table that inserts and edits write, and its server-assigned
  // key.
  TDBQuery(TMyConnection* connection, const QString& name, const QString& table,
           const QString& keyField, QObject* parent = nullptr);
  ~TDBQuery() override;

  const QString Name;
  const QString TableName;
  const QString KeyField;
  int Tag = 0;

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
  // Runs the text; a select leaves the query open on its first row. A failure raises and leaves
  // the query closed.
  void Open();
  void Close();

  int RecordCount() const { return int(rows_.size()); }
  // 1 for the first row; 0 while the query is closed or empty.
  int RecNo() const { return active_ && !rows_.isEmpty() ? current_ + 1 : 0; }
  // Moves the current row; a number outside 1..RecordCount is ignored.
  void SetRecNo(int recNo);
  bool IsEmpty() const { return rows_.isEmpty(); }
  QStringList FieldNames() const { return fields_; }
  int FieldIndex(const QString& name) const;  // -1 when the query has no such column
  QVariant Value(int row, int column) const;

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
  // row. A failure leaves neither a row nor a half-done insert behind. Returns the new key.
  std::int64_t Insert(const TFieldValues& values);
  // Writes the values into the table row of the current row and reads the row back.
  void Edit(const TFieldValues& values);
  // Reads the row with this key again, when the query holds it.
  void RefreshRow(const QVariant& key);

 signals:
  void Changed();         // opened, closed or run again
  void CurrentChanged();  // the current row moved (also after Changed); for views only

 private:
  void masterMoved();
  void currentMoved();
  QVector<QVariant> fetchRowByKey(const QVariant& key) const;
  int rowOfKey(const QVariant& key) const;
  void requireActive() const;

  TMyConnection* connection_;
  QString sql_;
  QHash<QString, QVariant> params_;  // by lower-case name
  TDBQuery* master_ = nullptr;
  QList<TDBQuery*> details_;
  QString masterField_;
  QString detailField_;
  bool localFilter_ = false;

  bool active_ = false;
  QStringList fields_;
  QVector<bool> dateTimeField_;
  QVector<QVector<QVariant>> rows_;
  int current_ = 0;
};

}  // namespace zoki
