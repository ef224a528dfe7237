#pragma once
// The store's small data layer over Qt SQL (QMYSQL): one connection, and queries with a current
// row, a record number, a master/detail link and an integer tag.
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

#include "database/SqlText.h"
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
  std::function<void()> AfterConnect;

 signals:
  void Closing();

 private:
  QString name_;
  QSqlDatabase db_;
  std::map<QString, std::unique_ptr<QSqlQuery>> kept_;
};

// A query over one table. Its rows stay on the server: the query keeps its current row and a few
// pages of rows that views asked for, fetched with LIMIT as they are needed, so what it costs
// and holds does not grow with the table, whatever query text it runs. Rows are found again by
// their key, and written back only into the table row they were read from.
class TDBQuery : public QObject {
  Q_OBJECT
 public:
  // Rows fetched at a time, and how many pages (and roughly how many bytes of them) are kept.
  static constexpr int kPageRows = 100;
  static constexpr int kMinCachedPages = 2;
  static constexpr int kMaxCachedPages = 16;
  static constexpr qint64 kCacheBytes = 4 * 1024 * 1024;

  // `table` and `keyField` name the table that inserts and edits write, and its server-assigned
  // key; `table` may name its database ("db.table").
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
  // Runs the text; a select leaves the query open on its first row (the only row it fetches).
  // A failure raises and leaves the query closed.
  void Open();
  void Close();

  // The number of rows of the result. Unless the end of the result has been seen, the server
  // counts them: for the operator's views and tests, not for the station's ticks.
  int RecordCount() const;
  // 1 for the first row; 0 while the query is closed or empty. A row this query inserted is
  // taken to stand at the end of the result (where the station's texts, in key order, put it).
  int RecNo() const;
  // Moves the current row; a number outside the result is ignored.
  void SetRecNo(int recNo);
  // No current row: the result is empty (or the query closed).
  bool IsEmpty() const { return !hasCurrent_; }
  QStringList FieldNames() const { return fields_; }
  int FieldIndex(const QString& name) const;  // -1 when the query has no such column
  // A value of any row of the result; the row's page is fetched when it is not held. NULL
  // outside the result or when the fetch fails (views call it while painting).
  QVariant Value(int row, int column) const;
  // Rows held in memory: the current row and the cached pages.
  int RowsHeld() const;

  // ---- For views, which show the rows as they are fetched
  // Rows known to exist so far (all of them once the end of the result has been seen).
  int KnownRows() const;
  bool CanFetchMore() const;
  // Fetches the page after the known rows.
  void FetchMore();
  // The index of the current row when it is known without asking the server; -1 otherwise.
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
  // row. A failure leaves neither a row nor a half-done insert behind. Returns the new key.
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

 private:
  using TRow = QVector<QVariant>;
  struct TPage {
    QVector<TRow> rows;
    qint64 bytes = 0;
  };

  void masterMoved();
  // The master's current key (NULL when it has no current row or no such column).
  QVariant masterKey() const;
  // What a run of the query sends: the text with the master's condition, and its values.
  struct TRun {
    QString text;
    QVariantList values;
    QVariant key;             // the master's
    bool linked = false;      // the text holds the master's condition, added here
    bool localFilter = false; // the rows are filtered here instead
  };
  TRun runOf() const;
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
  // Drops the cached pages and what is known of the result's extent.
  void dropPages();
  TRow readRow(const QSqlQuery& q) const;
  QString pageText(qint64 offset, int count) const;
  // When a rewritten text failed: the server's complaint about the operator's own text, when it
  // has one (so the error names that text and not the rewritten one); otherwise nothing.
  void explainFailure(const QString& ownText) const;
  // Fetches a page of a paged result into the cache; false when the fetch failed.
  bool fetchPage(int page) const;
  void storePage(int page, QVector<TRow> rows) const;
  void touchPage(int page) const;
  const TRow* rowAt(int row) const;
  TRow* cachedRow(int row) const;
  int cachedIndexOfKey(const QVariant& key) const;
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
  static QVector<TOrigin> fieldOrigins(const QSqlQuery& q, int count);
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
  // A query is fetched in pages (the text of each from `paging_`), with these values bound. Any
  // other statement (SHOW, CALL, ...) was read whole into pages that are never dropped.
  bool paged_ = false;
  sql::TPaging paging_;
  QVariantList values_;
  // The current row, held apart from the pages; its index is -1 when it is a row this query
  // inserted (found at the end of the result when asked).
  bool hasCurrent_ = false;
  mutable int current_ = -1;
  TRow currentRow_;
  // Cached pages (most recently used last), the rows known so far and the row count once known.
  mutable QHash<int, TPage> pages_;
  mutable QList<int> lru_;
  mutable qint64 cacheBytes_ = 0;
  mutable QHash<qlonglong, int> keyRows_;
  mutable int extent_ = 0;
  mutable int count_ = -1;
  mutable bool fetchFailed_ = false;
};

}  // namespace zoki
