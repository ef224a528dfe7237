// The query's rows as its callers read them: the rows held, positions in the result, and the
// current row's values.
#include <algorithm>

#include "database/DBQuery.h"
#include "database/SqlText.h"

namespace zoki {
namespace {

// Used by AsBoolean so that a numeric value is read by its number rather than by QVariant's own
// boolean conversion.
bool isNumeric(const QVariant& v) {
  const int id = v.metaType().id();
  return IsWholeNumber(v) || id == QMetaType::Double || id == QMetaType::Float;
}

}  // namespace

// Shared by the const and non-const heldRow. Positions run over rows_ first, then posted_.
// Inserted rows are only reachable once reading has ended, because more result rows could still
// come before them. With 10 rows read and 2 posted, position 11 is posted_[1] after the end is
// read; while reading it is nullptr.
template <class Query>
auto TDBQuery::heldRowIn(Query& query, int row) -> decltype(&query.rows_[0]) {
  if (!query.active_ || row < 0) return nullptr;
  if (row < query.rows_.size()) return &query.rows_[row];
  const int posted = row - int(query.rows_.size());
  if (query.reading_ || posted >= query.posted_.size()) return nullptr;
  return &query.posted_[posted];
}

const TDBQuery::TRow* TDBQuery::heldRow(int row) const { return heldRowIn(*this, row); }

TDBQuery::TRow* TDBQuery::heldRow(int row) { return heldRowIn(*this, row); }

// Keys are compared as 64-bit integers. The answer is -1 when there is no key column, when the key
// is null, or when the key is not mapped.
int TDBQuery::heldIndexOfKey(const QVariant& key) const {
  if (keyColumn_ < 0 || key.isNull()) return -1;
  return keyRows_.value(key.toLongLong(), -1);
}

int TDBQuery::RowsHeld() const {
  // The current row counts as one more whether or not it is also one of the held rows.
  return int(rows_.size() + posted_.size()) + (hasCurrent_ ? 1 : 0);
}

int TDBQuery::KnownRows() const {
  if (!active_) return 0;
  // Posted rows are left out while reading, which matches the positions heldRowIn hands out.
  return int(rows_.size()) + (reading_ ? 0 : int(posted_.size()));
}

int TDBQuery::FieldIndex(const QString& name) const {
  // Names are matched without regard to case, and the first match wins.
  for (int i = 0; i < fields_.size(); ++i) {
    if (fields_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QVariant TDBQuery::Value(int row, int column) const {
  if (column < 0 || column >= fields_.size()) return QVariant();
  const TRow* r = heldRow(row);
  return r ? r->at(column) : QVariant();
}

bool TDBQuery::IsDecimal(int column) const {
  return column >= 0 && column < columns_.size() && columns_[column].decimal;
}

void TDBQuery::setCurrent(const TRow* row) {
  // The index is reset here; a caller that chose the row by position (SetRecNo) sets current_
  // afterwards.
  current_ = -1;
  hasCurrent_ = row != nullptr;
  currentFields_ = row ? fields_ : QStringList();
  currentRow_ = row ? *row : TRow();
}

bool TDBQuery::rowsOfTable() const { return active_ && keyColumn_ >= 0; }

bool TDBQuery::currentIsOfResult() const {
  // The current row may carry extra fields after the result's own, added by completeCurrent or
  // Insert. Only its leading fields must match the result's, in order.
  if (!hasCurrent_ || !rowsOfTable() || currentFields_.size() < fields_.size()) return false;
  return std::equal(fields_.cbegin(), fields_.cend(), currentFields_.cbegin());
}

const QVariant* TDBQuery::currentValue(const QString& name) const {
  for (int i = 0; i < currentFields_.size(); ++i) {
    if (currentFields_[i].compare(name, Qt::CaseInsensitive) == 0) return &currentRow_[i];
  }
  return nullptr;
}

QVariant TDBQuery::currentKey() const {
  // A current row that is not of the result is still looked up by the key field's name.
  if (currentIsOfResult()) return currentRow_[keyColumn_];
  const QVariant* key = currentValue(KeyField);
  return key ? *key : QVariant();
}

TDBQuery::TRow TDBQuery::currentAsResultRow() const {
  return currentIsOfResult() ? currentRow_.mid(0, fields_.size()) : TRow();
}

void TDBQuery::currentTakes(const TRow& resultRow) {
  if (!currentIsOfResult()) return;
  for (int i = 0; i < resultRow.size() && i < fields_.size(); ++i) currentRow_[i] = resultRow[i];
}

int TDBQuery::CurrentIndex() const {
  if (!currentIsOfResult()) return -1;
  // This is set when the row was chosen by its position.
  if (current_ >= 0) return current_;
  // A row this query inserted: its place is known once the end of the result is read.
  if (reading_) return -1;
  return heldIndexOfKey(currentKey());
}

int TDBQuery::RecNo() {
  if (!currentIsOfResult()) return 0;
  // When the index is not yet known, the rest of the result is read and the index is asked for
  // again.
  if (CurrentIndex() < 0) FinishReading();
  const int index = CurrentIndex();
  // Positions are 1-based. A row still not placed reports the count of known rows, and 1 when
  // there are none.
  return index >= 0 ? index + 1 : std::max(KnownRows(), 1);
}

void TDBQuery::SetRecNo(int recNo) {
  // Rows that are no rows of the table (a computed result's) are shown, never current.
  if (!rowsOfTable() || recNo < 1) return;
  const int row = recNo - 1;
  if (hasCurrent_ && CurrentIndex() == row) return;
  // Reads until rows_ holds more than `row` rows, so index `row` is loaded if the result has it.
  if (row >= rows_.size()) readRows({row, -1, -1}, false);
  const TRow* r = heldRow(row);
  if (!r) return;
  setCurrent(r);
  current_ = row;
  completeCurrent();
  currentMoved();
}

void TDBQuery::completeCurrent() {
  if (!currentIsOfResult()) return;
  // The check counts as whole only once tableColumns_ has been learned and every one of its
  // columns is already in the current row.
  bool whole = !tableColumns_.isEmpty();
  for (const QString& column : std::as_const(tableColumns_)) whole = whole && currentValue(column);
  if (whole) return;
  // The station reads its current scan, hit and record by their table's columns, whichever of
  // them the operator's text shows: the others are read from the table row.
  try {
    const QHash<QString, QVariant> row = connection_->ReadRow(
        "SELECT * FROM " + keyTable() + " WHERE " + sql::QuotedName(originColumn(keyColumn_)) + " = ?",
        {currentRow_[keyColumn_]});
    // This remembers the table's columns, so a later row that already holds all of them skips the
    // read.
    if (!row.isEmpty()) tableColumns_ = row.keys();
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
      if (currentValue(it.key())) continue;
      currentFields_ << it.key();
      currentRow_ << it.value();
    }
  } catch (const std::exception&) {
    // The row as the text shows it; a column it lacks is said when it is read.
  }
}

void TDBQuery::requireActive() const {
  if (!active_) throw EDatabaseError(Name + ": Cannot perform this operation on a closed dataset");
}

QVariant TDBQuery::FieldValue(const QString& name) const {
  // Before a run and with no current row, a closed query throws.
  if (!ran_ && !hasCurrent_) requireActive();
  if (hasCurrent_) {
    if (const QVariant* v = currentValue(name)) return *v;
  } else if (!rowsOfTable() || FieldIndex(name) >= 0) {
    return QVariant();  // no row of the table is current
  }
  throw EDatabaseError(Name + ": Field '" + name + "' not found");
}

std::int32_t TDBQuery::AsInteger(const QString& name) const {
  const std::int64_t v = AsLargeInt(name);
  // A value such as 3000000000 fits the 64-bit read but throws here.
  if (v < INT32_MIN || v > INT32_MAX) {
    throw EDatabaseError(Name + ": value of '" + name + "' out of the 32-bit range");
  }
  return std::int32_t(v);
}

std::int64_t TDBQuery::AsLargeInt(const QString& name) const {
  const QVariant v = FieldValue(name);
  // A null value reads as 0.
  if (v.isNull()) return 0;
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  if (!ok) throw EDatabaseError("'" + v.toString() + "' is not a valid integer value");
  return n;
}

double TDBQuery::AsFloat(const QString& name) const {
  const QVariant v = FieldValue(name);
  if (v.isNull()) return 0;
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok) throw EDatabaseError("'" + v.toString() + "' is not a valid floating point value");
  return d;
}

QString TDBQuery::AsString(const QString& name) const {
  const QVariant v = FieldValue(name);
  return v.isNull() ? QString() : v.toString();
}

bool TDBQuery::AsBoolean(const QString& name) const {
  const QVariant v = FieldValue(name);
  if (v.isNull()) return false;
  // Any nonzero number is true.
  if (isNumeric(v)) return v.toLongLong() != 0;
  return v.toBool();
}

TDateTime TDBQuery::AsDateTime(const QString& name) const {
  const QVariant v = FieldValue(name);
  if (v.isNull()) return 0;
  QString text = v.toString();
  // A zero date names no day; a date-time holds milliseconds at most.
  if (text.startsWith(QLatin1String("0000-00-00"))) return 0;
  const qsizetype dot = text.indexOf('.');
  // The fraction is cut or padded to exactly three digits: ".5" becomes ".500" and ".123456"
  // becomes ".123".
  if (dot >= 0) text = text.left(dot + 4).leftJustified(dot + 4, '0');
  try {
    return SqlTextToDateTime(text);
  } catch (const std::invalid_argument&) {
    throw EDatabaseError("'" + v.toString() + "' is not a valid date and time");
  }
}

}  // namespace zoki
