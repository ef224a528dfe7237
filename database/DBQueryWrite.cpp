// The query's writes: the station's inserts and the edits of the rows shown, each into the table
// row it stands for, on the station's connection.
#include <QScopedValueRollback>
#include <QSqlQuery>

#include "database/DBQuery.h"
#include "database/SqlText.h"

namespace zoki {
namespace {

QString quoted(const QString& name) {
  if (!sql::IsPlainName(name)) throw EDatabaseError("Not a plain column name: " + name);
  return '`' + name + '`';
}

// A table name, with its database when it names one ("db.table").
QString quotedTable(const QString& name) {
  QStringList parts;
  for (const QString& p : name.split('.')) parts << quoted(p);
  return parts.join('.');
}

}  // namespace

bool TDBQuery::ofOurTable(const TMyColumn& column) const {
  const QString database = TableName.section('.', 0, -2);
  return !column.table.isEmpty() &&
         column.table.compare(TableName.section('.', -1), Qt::CaseInsensitive) == 0 &&
         (database.isEmpty() || column.database == database);
}

bool TDBQuery::ofKeyRow(int column) const {
  if (keyColumn_ < 0 || column < 0 || column >= columns_.size()) return false;
  const TMyColumn& key = columns_[keyColumn_];
  const TMyColumn& c = columns_[column];
  return c.database == key.database && c.table == key.table && c.alias == key.alias &&
         !c.column.isEmpty();
}

QString TDBQuery::keyTable() const {
  if (keyColumn_ < 0) {
    if (FieldIndex(KeyField) >= 0) {
      throw EDatabaseError(Name + ": the rows shown cannot be told as rows of the table " +
                           TableName + " (its key '" + KeyField +
                           "' is not read from it); nothing is written");
    }
    throw EDatabaseError(Name + ": Field '" + KeyField + "' not found");
  }
  const TMyColumn& key = columns_[keyColumn_];
  return key.database.isEmpty() ? sql::QuotedName(key.table)
                                : sql::QuotedName(key.database) + '.' + sql::QuotedName(key.table);
}

QString TDBQuery::originColumn(int column) const {
  const TMyColumn& c = columns_.value(column);
  return c.column.isEmpty() ? fields_.value(column) : c.column;
}

bool TDBQuery::IsEditable(int column) const {
  if (!active_ || keyColumn_ < 0 || column < 0 || column >= fields_.size()) return false;
  return ofKeyRow(column);
}

// The table row with this key over `base`: the columns of this query's table are read again,
// exactly as a result holds them; the others (a join's) stay as they were. Empty when the row is
// gone.
TDBQuery::TRow TDBQuery::fetchRowByKey(const QVariant& key, const TRow& base) {
  const QHash<QString, QVariant> byName = connection_->ReadRow(
      "SELECT * FROM " + keyTable() + " WHERE " + sql::QuotedName(originColumn(keyColumn_)) + " = ?",
      {key});
  if (byName.isEmpty()) return {};
  TRow row = base;
  row.resize(fields_.size());
  for (int i = 0; i < fields_.size(); ++i) {
    const auto it = byName.find(originColumn(i).toLower());
    if (ofKeyRow(i) && it != byName.end()) row[i] = *it;
  }
  return row;
}

std::int64_t TDBQuery::Insert(const TFieldValues& values) {
  if (!ran_ && !hasCurrent_) requireActive();
  QStringList names, marks;
  QVariantList bound;
  for (const auto& [name, value] : values) {
    names << quoted(name);
    marks << QStringLiteral("?");
    bound << value;
  }
  // The server's key comes with the insert's own answer.
  const QVariant key = connection_
                           ->RunKept("INSERT INTO " + quotedTable(TableName) + " (" +
                                         names.join(',') + ") VALUES (" + marks.join(',') + ")",
                                     bound)
                           .lastInsertId();
  if (!key.isValid()) throw EDatabaseError(Name + ": the server assigned no key");
  // The row is stored: from here on what the query shows may fall short, the insert stands.

  // As a dataset keeps a posted row: the values written, the key the server assigned, and the
  // server's defaults of the table's columns not written (read back, without the large written
  // ones). A column the operator's text computes or reads from another table has no value in a
  // row that only the insert made. A result of other rows than the table's (a count) shows none.
  const bool shown = rowsOfTable();
  TRow row(fields_.size());
  if (shown) {
    QList<int> unwritten;
    for (int i = 0; i < fields_.size(); ++i) {
      if (fields_[i].compare(KeyField, Qt::CaseInsensitive) == 0) {
        row[i] = key;
        continue;
      }
      bool written = false;
      for (const auto& [name, value] : values) {
        if (name.compare(fields_[i], Qt::CaseInsensitive) != 0) continue;
        written = true;
        row[i] = StoredValue(value);
      }
      if (!written && ofOurTable(columns_[i]) && !columns_[i].column.isEmpty()) unwritten << i;
    }
    if (!unwritten.isEmpty()) {
      QStringList columns;
      for (int i : unwritten) columns << sql::QuotedName(columns_[i].column);
      try {
        const QHash<QString, QVariant> byName = connection_->ReadRow(
            "SELECT " + columns.join(',') + " FROM " + quotedTable(TableName) + " WHERE " +
                quoted(KeyField) + " = ?",
            {key});
        for (int i : unwritten) row[i] = byName.value(columns_[i].column.toLower());
      } catch (const std::exception& e) {
        emit Note(TableName + ": the new row is shown without the columns it did not write: " +
                  QString::fromUtf8(e.what()));
      }
    }
    // The row stands after the result's rows: where the server would put it among them is a
    // question for a run of the text, and the text runs only when it is asked to.
    posted_ << row;
    heldBytes_ += rowBytes(row);
    if (!reading_) placePosted();
  }

  // The current row: the result's columns, and every column written whatever the result holds.
  currentFields_ = shown ? fields_ : QStringList();
  currentRow_ = shown ? row : TRow();
  if (!currentValue(KeyField)) {
    currentFields_ << KeyField;
    currentRow_ << key;
  }
  for (const auto& [name, value] : values) {
    if (currentValue(name)) continue;
    currentFields_ << name;
    currentRow_ << StoredValue(value);
  }
  hasCurrent_ = true;
  current_ = -1;

  if (shown && heldBytes_ > HeldBytesLimit) keepWithinBound();
  changed();
  {
    const QScopedValueRollback<bool> inserting(inserting_, true);
    currentMoved(true);
  }
  return key.toLongLong();
}

// Rows inserted over a long night, or into a result read up to the bound, would grow without end:
// the last rows of the result go first, then the oldest rows inserted, and the newest row stays.
void TDBQuery::keepWithinBound() {
  if (reading_) endReading();  // the result ends where it was read to
  int dropped = 0;
  while (heldBytes_ > HeldBytesLimit && !rows_.isEmpty()) {
    const TRow& last = rows_.back();
    if (keyColumn_ >= 0 && !last[keyColumn_].isNull()) keyRows_.remove(last[keyColumn_].toLongLong());
    heldBytes_ -= rowBytes(last);
    rows_.removeLast();
    ++dropped;
  }
  bool postedDropped = false;
  while (heldBytes_ > HeldBytesLimit && posted_.size() > 1) {
    heldBytes_ -= rowBytes(posted_.front());
    posted_.removeFirst();
    postedDropped = true;
  }
  if (postedDropped) {
    keyRows_.clear();
    for (int i = 0; i < rows_.size(); ++i) {
      if (keyColumn_ >= 0 && !rows_[i][keyColumn_].isNull()) {
        keyRows_.insert(rows_[i][keyColumn_].toLongLong(), i);
      }
    }
  }
  placePosted();
  if (dropped == 0 && !postedDropped) return;
  const QString why = "rows were let go to stay within " +
                      QString::number(HeldBytesLimit / (1024 * 1024)) + " MB: the first " +
                      QString::number(rows_.size()) +
                      " rows of the text are shown, then the rows inserted since; Execute shows "
                      "them again";
  // Said once a result; the count stays up to date where the rows are.
  if (remark_.startsWith(QLatin1String("rows were let go"))) {
    setRemark(why);
  } else {
    cutAt(why);
  }
}

// Writes values into the table row of `old` (found by its key); `updated` receives the row as
// the server then holds it.
void TDBQuery::writeBack(const TRow& old, const TFieldValues& values, TRow* updated) {
  // The row is written where it was read from: the key column's database and table.
  const QString table = keyTable();
  const QString keyColumn = originColumn(keyColumn_);
  const QVariant oldKey = old[keyColumn_];
  QVariant newKey = oldKey;
  QStringList sets;
  QVariantList bound;
  for (const auto& [name, value] : values) {
    sets << quoted(name) + " = ?";
    bound << value;
    if (name.compare(keyColumn, Qt::CaseInsensitive) == 0) newKey = value;
  }
  bound << oldKey;
  connection_->ExecSQL("UPDATE " + table + " SET " + sets.join(", ") + " WHERE " +
                           sql::QuotedName(keyColumn) + " = ?",
                       bound);
  *updated = fetchRowByKey(newKey, old);
}

// Puts a row read back over the held copy of the row at `index` (-1: none) and over the
// current row when it is that row; tells the views and, when the key changed, the details.
void TDBQuery::rowWritten(int index, const TRow& old, const TRow& updated, bool isCurrent) {
  if (updated.isEmpty()) return;
  if (TRow* held = heldRow(index)) {
    if (keyColumn_ >= 0) {
      if (!old[keyColumn_].isNull()) keyRows_.remove(old[keyColumn_].toLongLong());
      if (!updated[keyColumn_].isNull()) keyRows_.insert(updated[keyColumn_].toLongLong(), index);
    }
    heldBytes_ += rowBytes(updated) - rowBytes(*held);
    *held = updated;
  }
  if (isCurrent) currentTakes(updated);
  if (index >= 0 && !viewsHeld()) emit RowChanged(index);
  if (isCurrent && keyColumn_ >= 0 && !sameKey(old[keyColumn_], updated[keyColumn_])) {
    currentMoved();
  }
}

void TDBQuery::Edit(const TFieldValues& values) {
  requireActive();
  keyTable();  // a result without the table's rows says why
  if (!hasCurrent_) throw EDatabaseError(Name + ": no current row to edit");
  const TRow old = currentAsResultRow();
  if (old.isEmpty()) throw EDatabaseError(Name + ": the current row is no row of the rows shown");
  TRow updated;
  writeBack(old, values, &updated);
  rowWritten(CurrentIndex(), old, updated, true);
}

void TDBQuery::SetValue(int row, int column, const QVariant& value) {
  requireActive();
  if (!IsEditable(column)) {
    keyTable();  // a result without the key row says why
    throw EDatabaseError(Name + ": Field '" + fields_.value(column) + "' cannot be modified");
  }
  const TRow* r = heldRow(row);
  if (!r) throw EDatabaseError(Name + ": there is no row " + QString::number(row + 1));
  const TRow old = *r;
  TRow updated;
  writeBack(old, {{originColumn(column), value}}, &updated);
  const bool isCurrent = currentIsOfResult() &&
                         (CurrentIndex() == row || sameKey(currentKey(), old[keyColumn_]));
  rowWritten(row, old, updated, isCurrent);
}

void TDBQuery::RefreshRow(const QVariant& key) {
  if (!active_ || keyColumn_ < 0) return;
  const bool isCurrent = currentIsOfResult() && sameKey(currentKey(), key);
  const int index = isCurrent ? CurrentIndex() : heldIndexOfKey(key);
  if (!isCurrent && index < 0) return;  // not held: nothing to read again
  const TRow old = isCurrent ? currentAsResultRow() : *heldRow(index);
  rowWritten(index, old, fetchRowByKey(key, old), isCurrent);
}

void TDBQuery::TakeWritten(const QVariant& key, const TFieldValues& values) {
  const bool isCurrent = hasCurrent_ && sameKey(currentKey(), key);
  const bool currentShown = isCurrent && currentIsOfResult();
  if (isCurrent) {
    // The columns the current row holds beside the result's (those a row this query inserted
    // wrote) take the values by their names.
    for (int i = currentShown ? int(fields_.size()) : 0; i < currentFields_.size(); ++i) {
      for (const auto& [name, value] : values) {
        if (currentFields_[i].compare(name, Qt::CaseInsensitive) == 0) currentRow_[i] = StoredValue(value);
      }
    }
  }
  if (!active_ || keyColumn_ < 0) return;
  const int index = currentShown ? CurrentIndex() : heldIndexOfKey(key);
  if (!currentShown && index < 0) return;  // not held: nothing to change
  const TRow old = currentShown ? currentAsResultRow() : *heldRow(index);
  // As a row read back would hold them: the columns of the key's table row, by their own names.
  TRow updated = old;
  for (int i = 0; i < fields_.size(); ++i) {
    if (!ofKeyRow(i)) continue;
    for (const auto& [name, value] : values) {
      if (name.compare(originColumn(i), Qt::CaseInsensitive) == 0) updated[i] = StoredValue(value);
    }
  }
  rowWritten(index, old, updated, currentShown);
}

}  // namespace zoki
