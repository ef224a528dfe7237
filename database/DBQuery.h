#pragma once
// A query over one table: its text runs once, as it is written, on a connection of the query's
// own, and its result is read as the server sends it, in pages for the views and to its end (or
// to the bound of what it holds) as soon as the window is free, so no result waits on the
// server. Its current row is held apart from its result: the station's inserts make it, and a
// text that fails or returns no rows leaves it as it was.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <memory>

#include "database/DBError.h"
#include "database/MyConnection.h"
#include "database/MySession.h"
#include "platform/DateTime.h"

namespace zoki {

using TFieldValues = QList<QPair<QString, QVariant>>;

class TDBQuery : public QObject {
  Q_OBJECT
 public:
  // Rows a view asks for at a time.
  static constexpr int kPageRows = 100;
  // What a run reads at once, before the rest is read in the background (a small result is so
  // read to its end, and its connection is free again).
  static constexpr qint64 kReadAheadBytes = 256 * 1024;
  // The rows a query holds at most, in bytes as they are held.
  static constexpr qint64 kHeldBytes = 64 * 1024 * 1024;
  // The window's time a background read takes at a time before it lets the window go on.
  static constexpr int kReadSliceMs = 25;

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
  // The seconds the server keeps a result of this query that nobody reads (the window busy
  // elsewhere) before it ends it; for the sessions opened from now on.
  int UnreadSeconds = kUnreadResultSeconds;

  QString SQL() const { return sql_; }
  // Replaces the text; the values of its own parameters are forgotten.
  void setSQL(const QString& text);
  // Values of named parameters that the code binds (the master's key is bound by the link).
  void setParam(const QString& name, const QVariant& value);

  // The detail holds only the rows whose `detailField` equals the master's current
  // `masterField`, and runs again whenever the master's current row moves. A parameter of the
  // text named like the master field takes the master's key instead.
  void SetMaster(TDBQuery* master, const QString& masterField, const QString& detailField);
  TDBQuery* Master() const { return master_; }

  // Whether the query holds a result (rows of a select, perhaps none).
  bool Active() const { return active_; }
  // Runs the text: each of its statements once, in order; the query shows the rows of the last
  // one (the earlier ones' rows are read and dropped). When they are rows of the table (the
  // result holds its key) the first becomes the current row, with every column of its table row
  // (those the text does not show read from the table); other rows (an aggregate's) are shown
  // and the current row stays as it was. A failure raises and stops the text there; a failure
  // before any row leaves the query without a result and its current row as it was, one after
  // rows keeps the rows that came. A text whose last statement returns no rows leaves the
  // current row as it was too.
  void Open();
  // No result and no current row (the connection closes).
  void Close();

  // The number of rows of the result: the rest of it is read first (within the bound).
  int RecordCount();
  // 1 for the first row; 0 while the current row is no row of the result. A row this query
  // inserted stands after the rows of the result (which are read to their end first).
  int RecNo();
  // Moves the current row to a row of the result (read up to it); a number outside the result,
  // or rows that are no rows of the table, are ignored.
  void SetRecNo(int recNo);
  // No current row.
  bool IsEmpty() const { return !hasCurrent_; }
  QStringList FieldNames() const { return fields_; }
  int FieldIndex(const QString& name) const;  // -1 when the result has no such column
  // A value of a row of the result that is held; NULL for any other (views call it while
  // painting: it reads nothing).
  QVariant Value(int row, int column) const;
  // Rows held in memory (the current row counted apart).
  int RowsHeld() const;
  // Whether the result was cut: rows were left unread (the bound, or a failed read).
  bool Cut() const { return cut_; }
  // What the operator is to know of the result where its rows are shown: its cut, or the
  // failure of its text; empty when there is nothing to say.
  QString Remark() const { return remark_; }
  // Whether a column holds exact numbers, held as the server's text.
  bool IsDecimal(int column) const;

  // ---- For views, which show the rows as they are read
  // Rows known to exist so far (all of them once the end of the result has been read).
  int KnownRows() const;
  bool CanFetchMore() const;
  // Reads the next rows of the result now.
  void FetchMore();
  // Reads the rest of the result now (to its end or to the bound).
  void FinishReading();
  // The index of the current row in the result when it is known without reading further; -1
  // otherwise.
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

  // Values of the current row. Raise EDatabaseError when the query never ran on the open
  // connection or the current row has no such column; without a current row every column reads
  // as NULL (0, empty text, false), but for one the rows of the table shown do not have.
  QVariant FieldValue(const QString& name) const;
  std::int32_t AsInteger(const QString& name) const;
  std::int64_t AsLargeInt(const QString& name) const;
  double AsFloat(const QString& name) const;
  QString AsString(const QString& name) const;
  bool AsBoolean(const QString& name) const;
  TDateTime AsDateTime(const QString& name) const;

  // Inserts one row into the table, whatever the query holds; the new row, as the server stored
  // it, becomes the current row (after the rows of the result, when they are the table's). A failure
  // leaves neither a row nor a half-done insert behind; once the row is stored, nothing that
  // follows (the views, the details) makes the insert fail. Returns the new key.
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
  void Changed();            // run, closed or a row inserted: views start over
  void CurrentChanged();     // the current row moved
  void RowChanged(int row);  // the values of one row of the result changed
  void RowsKnown(int rows);  // more rows of the result became known
  // A remark for the operator on what the query holds (its result was cut), or a failure no
  // caller was there to show (a detail that could not follow a row the station inserted).
  void Note(const QString& text);
  // Remark() changed.
  void RemarkChanged();

 private:
  using TRow = QVector<QVariant>;

  // ---- Runs (DBQuery.cpp)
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
  TMySession& session();
  // Follows a master that has just inserted its current row without asking the server; false
  // when this detail cannot know its rows so.
  bool emptiedForNewMaster();
  // The details follow the current row; with `guarded`, a detail that cannot says so through
  // Note instead of raising.
  void currentMoved(bool guarded = false);
  void changed();
  // While the controls are disabled: notes that the views must start over once they are
  // enabled, and answers true (the caller then tells the views nothing).
  bool viewsHeld();
  void resetResult();
  void setRemark(const QString& text);

  // ---- Reading (DBQueryRead.cpp)
  struct TReadLimit {
    int upTo = -1;       // the row index to hold; -1: no such limit
    qint64 bytes = -1;   // more bytes to hold
    qint64 ms = -1;      // the time to take
  };
  // Reads rows of the result within the limit, to its end or to the bound. A failed read ends
  // the result where it failed; within the run (`inRun`) one before any row is raised, one after
  // rows is kept to be raised once the result stands (lateError_); otherwise it is told through
  // Note.
  void readRows(const TReadLimit& limit, bool inRun);
  // The result ends here: the rows still on the server are left there (the statement ends), and
  // the rows this query inserted take their places after it.
  void endReading();
  void readFailed(const std::exception& e, bool inRun);
  void cutAt(const QString& why);
  QString boundText() const;
  void placePosted();
  void knownGrew(int before);
  void readInBackground();
  static qint64 rowBytes(const TRow& row);

  // ---- The current row and the rows held (DBQueryRows.cpp)
  // A row of the result that is held; nullptr for any other.
  const TRow* heldRow(int row) const;
  TRow* heldRow(int row);
  template <class Query>
  static auto heldRowIn(Query& query, int row) -> decltype(&query.rows_[0]);
  int heldIndexOfKey(const QVariant& key) const;
  // The current row becomes this row of the result (its columns), or none.
  void setCurrent(const TRow* row);
  // The current row's value of a column by name; nullptr when it has no such column.
  const QVariant* currentValue(const QString& name) const;
  // Whether the result's rows are rows of the query's table (it holds the table's key).
  bool rowsOfTable() const;
  // Whether the current row is a row of the result (its first columns are the result's).
  bool currentIsOfResult() const;
  // Reads the columns of the table row that the current row lacks (the text shows fewer).
  void completeCurrent();
  // The current row's key in its table (NULL when it has none).
  QVariant currentKey() const;
  // The current row over the result's columns; empty when it is no row of the result.
  TRow currentAsResultRow() const;
  // The current row takes over the values of a result row it stands for.
  void currentTakes(const TRow& resultRow);
  static bool sameKey(const QVariant& a, const QVariant& b) {
    return !a.isNull() && !b.isNull() && a.toLongLong() == b.toLongLong();
  }

  // ---- Writes (DBQueryWrite.cpp)
  void keepWithinBound();
  TRow fetchRowByKey(const QVariant& key, const TRow& base);
  void writeBack(const TRow& old, const TFieldValues& values, TRow* updated);
  void rowWritten(int index, const TRow& old, const TRow& updated, bool isCurrent);
  // Where a column of the result was read from.
  bool ofOurTable(const TMyColumn& column) const;
  // Whether a column comes from the same table row as the key column.
  bool ofKeyRow(int column) const;
  // The table the key column was read from, as SQL ("`db`.`table`"); raises when there is none.
  QString keyTable() const;
  // The table column a result column was read from.
  QString originColumn(int column) const;
  void requireActive() const;

  TMyConnection* connection_;
  std::unique_ptr<TMySession> session_;
  QString sql_;
  QHash<QString, QVariant> params_;  // by lower-case name
  TDBQuery* master_ = nullptr;
  QList<TDBQuery*> details_;
  QString masterField_;
  QString detailField_;
  int disabled_ = 0;
  bool pendingChanged_ = false;
  bool pendingCurrent_ = false;
  // The text ran since the connection opened (whatever came of it).
  bool ran_ = false;
  // The last run was a detail whose link found no row for a master without a key.
  bool emptyForNullKey_ = false;
  // The text of the last run, its master's condition added.
  QString runText_;
  // While the current row is one this query has just inserted (its details follow it).
  bool inserting_ = false;

  // The result.
  bool active_ = false;
  QStringList fields_;
  QVector<TMyColumn> columns_;
  int keyColumn_ = -1;
  bool linked_ = false;  // the run held the master's condition
  // A detail whose text could not take the master's condition skips the rows of other keys.
  int filterColumn_ = -1;
  QVariant filterKey_;
  // The rows read so far, in the order the server sent them, and the rows this query inserted
  // (they stand after the result's rows once its end is read).
  QVector<TRow> rows_;
  QVector<TRow> posted_;
  qint64 heldBytes_ = 0;
  // Rows of the result are still on the server; whether they may be left there unread (a
  // statement that writes or locks is read to its end instead, its rows past the bound dropped).
  bool reading_ = false;
  bool mayLeave_ = true;
  bool draining_ = false;
  bool cut_ = false;
  QString remark_;
  // A failure of the run's read after rows came, raised once the result stands.
  std::unique_ptr<EMyError> lateError_;
  QHash<qlonglong, int> keyRows_;
  QTimer background_;

  // The current row, held apart from the result with the names of its columns: a row of the
  // result, or a row this query inserted (with every column it wrote).
  bool hasCurrent_ = false;
  QStringList currentFields_;
  TRow currentRow_;
  // Its index in the result, when it was taken from a row of it.
  int current_ = -1;
  // The columns of the table, once a row of it was read whole (lower case).
  QStringList tableColumns_;
};

}  // namespace zoki
