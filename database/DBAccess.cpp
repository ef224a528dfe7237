#include "database/DBAccess.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

#include "database/SqlText.h"

namespace zoki {
namespace {

std::atomic<int> g_connectionCounter{0};

[[noreturn]] void raise(const QSqlError& e) {
  const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
  throw EMyError(e.nativeErrorCode().toInt(), text.isEmpty() ? QStringLiteral("unknown error") : text);
}

QString quoted(const QString& name) {
  if (!sql::IsPlainName(name)) throw EDatabaseError("Not a plain column name: " + name);
  return '`' + name + '`';
}

// Runs one statement; values bind to its ? markers in order.
QSqlQuery run(const QSqlDatabase& db, const QString& text, const QVariantList& values) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  bool ok;
  if (values.isEmpty()) {
    ok = q.exec(text);
  } else {
    if (!q.prepare(text)) raise(q.lastError());
    for (const QVariant& v : values) {
      // The records' texts know no NULL: an empty text is stored as an empty text.
      if (v.metaType().id() == QMetaType::QString && v.toString().isNull()) {
        q.addBindValue(QString(QLatin1String("")));
      } else {
        q.addBindValue(v);
      }
    }
    ok = q.exec();
  }
  if (!ok) raise(q.lastError());
  return q;
}

bool isDateTimeType(int typeId) {
  return typeId == QMetaType::QDateTime || typeId == QMetaType::QDate ||
         typeId == QMetaType::QTime;
}

// The driver builds a local-time QDateTime from the stored parts; the parts are the UTC value the
// store wrote. Converting the object would shift it (and a time inside a daylight-saving gap is
// not even a valid local time), so only its parts are read.
QVariant dateTimeText(const QVariant& v) {
  if (v.isNull()) return QVariant();
  switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
      const QDateTime dt = v.toDateTime();
      if (!dt.date().isValid()) return QVariant();
      const QTime t = dt.time();
      return QString(dt.date().toString(Qt::ISODate) + ' ' +
                     t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz")
                                         : QStringLiteral("hh:mm:ss")));
    }
    case QMetaType::QDate:
      return v.toDate().isValid() ? QVariant(v.toDate().toString(Qt::ISODate)) : QVariant();
    case QMetaType::QTime:
      return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    default:
      return v.toString();
  }
}

struct Fetched {
  QStringList fields;
  QVector<bool> dateTime;
  QVector<QVector<QVariant>> rows;
};

Fetched fetchAll(QSqlQuery& q) {
  Fetched f;
  const QSqlRecord rec = q.record();
  for (int i = 0; i < rec.count(); ++i) {
    f.fields << rec.fieldName(i);
    f.dateTime << isDateTimeType(rec.field(i).metaType().id());
  }
  while (q.next()) {
    QVector<QVariant> row(rec.count());
    for (int i = 0; i < rec.count(); ++i) {
      row[i] = f.dateTime[i] ? dateTimeText(q.value(i)) : q.value(i);
    }
    f.rows << row;
  }
  if (q.lastError().isValid()) raise(q.lastError());
  return f;
}

bool isNumeric(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

}  // namespace

EDatabaseError::EDatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString ExceptionClassName(const std::exception& e) {
  if (auto* d = dynamic_cast<const EDatabaseError*>(&e)) return d->ClassName();
  return QStringLiteral("Exception");
}

QVariant SqlDateTime(TDateTime value) { return DateTimeToSqlText(value); }

// ---- TMyConnection

TMyConnection::TMyConnection(QObject* parent)
    : QObject(parent), name_(QStringLiteral("zoki-conDB-%1").arg(g_connectionCounter++)) {
  db_ = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
}

TMyConnection::~TMyConnection() {
  Disconnect();
  db_ = QSqlDatabase();
  QSqlDatabase::removeDatabase(name_);
}

bool TMyConnection::Connected() const { return db_.isOpen(); }

void TMyConnection::Connect() {
  if (Connected()) return;
  db_.setHostName(Server);
  db_.setPort(Port);
  db_.setUserName(Username);
  db_.setPassword(Password);
  db_.setDatabaseName(Database);
  db_.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(ConnectionTimeout));
  if (!db_.open()) {
    const QSqlError e = db_.lastError();
    db_.close();
    raise(e);
  }
  try {
    if (AfterConnect) AfterConnect();
  } catch (...) {
    Disconnect();
    throw;
  }
}

void TMyConnection::Disconnect() {
  if (!db_.isOpen()) return;
  emit Closing();
  db_.close();
}

void TMyConnection::Ping() { ExecSQL(QStringLiteral("DO 1")); }

int TMyConnection::ExecSQL(const QString& text, const QVariantList& values) {
  if (!Connected()) throw EDatabaseError(QStringLiteral("conDB: the connection is closed"));
  QSqlQuery q = run(db_, text, values);
  return q.numRowsAffected();
}

QVariant TMyConnection::SelectValue(const QString& text, const QVariantList& values) {
  if (!Connected()) throw EDatabaseError(QStringLiteral("conDB: the connection is closed"));
  QSqlQuery q = run(db_, text, values);
  return q.next() ? q.value(0) : QVariant();
}

// ---- TDBQuery

TDBQuery::TDBQuery(TMyConnection* connection, const QString& name, const QString& table,
                   const QString& keyField, QObject* parent)
    : QObject(parent), Name(name), TableName(table), KeyField(keyField), connection_(connection) {
  connect(connection_, &TMyConnection::Closing, this, &TDBQuery::Close);
}

TDBQuery::~TDBQuery() {
  if (master_) master_->details_.removeAll(this);
  for (TDBQuery* d : details_) d->master_ = nullptr;
}

void TDBQuery::setSQL(const QString& text) {
  sql_ = text;
  params_.clear();
}

void TDBQuery::setParam(const QString& name, const QVariant& value) {
  params_.insert(name.toLower(), value);
}

void TDBQuery::SetMaster(TDBQuery* master, const QString& masterField,
                         const QString& detailField) {
  if (master_) master_->details_.removeAll(this);
  master_ = master;
  masterField_ = masterField;
  detailField_ = detailField;
  if (master_) master_->details_ << this;
}

void TDBQuery::currentMoved() {
  emit CurrentChanged();
  // The details follow by plain calls, so a failing detail's error reaches whoever moved the row.
  for (TDBQuery* d : details_) d->masterMoved();
}

void TDBQuery::masterMoved() {
  if (!active_ || !master_) return;
  if (!master_->Active()) {
    Close();
    return;
  }
  Open();
}

void TDBQuery::requireActive() const {
  if (!active_) throw EDatabaseError(Name + ": Cannot perform this operation on a closed dataset");
}

void TDBQuery::Open() {
  if (!connection_->Connected()) throw EDatabaseError(Name + ": the connection is closed");
  QString text = sql_;
  QVariant masterKey;
  localFilter_ = false;
  if (master_) {
    if (master_->Active() && master_->RecNo() > 0 && master_->FieldIndex(masterField_) >= 0) {
      masterKey = master_->FieldValue(masterField_);
    }
    bool named = false;
    for (const QString& p : sql::ParseParams(text).params) {
      named = named || p.compare(masterField_, Qt::CaseInsensitive) == 0;
    }
    if (!named) {
      const QString filtered = sql::AddEqualsCondition(text, detailField_, masterField_);
      if (filtered.isEmpty()) {
        localFilter_ = true;  // not a plain select: filter the rows it returns
      } else {
        text = filtered;
      }
    }
  }
  const sql::TParsedSql parsed = sql::ParseParams(text);
  QVariantList values;
  for (const QString& p : parsed.params) {
    if (master_ && p.compare(masterField_, Qt::CaseInsensitive) == 0) {
      values << masterKey;
    } else {
      values << params_.value(p.toLower());
    }
  }

  active_ = false;
  rows_.clear();
  fields_.clear();
  dateTimeField_.clear();
  current_ = 0;
  try {
    QSqlQuery q = run(connection_->Handle(), parsed.text, values);
    if (q.isSelect()) {
      Fetched f = fetchAll(q);
      fields_ = f.fields;
      dateTimeField_ = f.dateTime;
      rows_ = std::move(f.rows);
      active_ = true;
      const int col = FieldIndex(detailField_);
      if (localFilter_ && col >= 0) {
        QVector<QVector<QVariant>> kept;
        for (const auto& r : rows_) {
          if (!masterKey.isNull() && !r[col].isNull() && r[col].toString() == masterKey.toString())
            kept << r;
        }
        rows_ = std::move(kept);
      }
    }
  } catch (...) {
    emit Changed();
    currentMoved();
    throw;
  }
  emit Changed();
  currentMoved();
}

void TDBQuery::Close() {
  if (!active_) return;
  active_ = false;
  rows_.clear();
  fields_.clear();
  dateTimeField_.clear();
  current_ = 0;
  emit Changed();
  currentMoved();
}

void TDBQuery::SetRecNo(int recNo) {
  if (!active_ || recNo < 1 || recNo > rows_.size()) return;
  if (recNo - 1 == current_) return;
  current_ = recNo - 1;
  currentMoved();
}

int TDBQuery::FieldIndex(const QString& name) const {
  for (int i = 0; i < fields_.size(); ++i) {
    if (fields_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QVariant TDBQuery::Value(int row, int column) const {
  if (row < 0 || row >= rows_.size() || column < 0 || column >= fields_.size()) return QVariant();
  return rows_[row][column];
}

QVariant TDBQuery::FieldValue(const QString& name) const {
  requireActive();
  const int i = FieldIndex(name);
  if (i < 0) throw EDatabaseError(Name + ": Field '" + name + "' not found");
  return rows_.isEmpty() ? QVariant() : rows_[current_][i];
}

std::int32_t TDBQuery::AsInteger(const QString& name) const {
  const std::int64_t v = AsLargeInt(name);
  if (v < INT32_MIN || v > INT32_MAX) {
    throw EDatabaseError(Name + ": value of '" + name + "' out of the 32-bit range");
  }
  return std::int32_t(v);
}

std::int64_t TDBQuery::AsLargeInt(const QString& name) const {
  const QVariant v = FieldValue(name);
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
  if (isNumeric(v)) return v.toLongLong() != 0;
  return v.toBool();
}

TDateTime TDBQuery::AsDateTime(const QString& name) const {
  const QVariant v = FieldValue(name);
  if (v.isNull()) return 0;
  try {
    return SqlTextToDateTime(v.toString());
  } catch (const std::invalid_argument&) {
    throw EDatabaseError("'" + v.toString() + "' is not a valid date and time");
  }
}

QVector<QVariant> TDBQuery::fetchRowByKey(const QVariant& key) const {
  QSqlQuery q = run(connection_->Handle(),
                    "SELECT * FROM " + quoted(TableName) + " WHERE " + quoted(KeyField) + " = ?",
                    {key});
  const Fetched f = fetchAll(q);
  if (f.rows.isEmpty()) return {};
  QVector<QVariant> row(fields_.size());
  for (int i = 0; i < f.fields.size(); ++i) {
    const int own = FieldIndex(f.fields[i]);
    if (own >= 0) row[own] = f.rows[0][i];
  }
  return row;
}

int TDBQuery::rowOfKey(const QVariant& key) const {
  const int col = FieldIndex(KeyField);
  if (col < 0) return -1;
  for (int i = 0; i < rows_.size(); ++i) {
    if (!rows_[i][col].isNull() && rows_[i][col].toLongLong() == key.toLongLong()) return i;
  }
  return -1;
}

std::int64_t TDBQuery::Insert(const TFieldValues& values) {
  requireActive();
  QStringList names, marks;
  QVariantList bound;
  for (const auto& [name, value] : values) {
    names << quoted(name);
    marks << QStringLiteral("?");
    bound << value;
  }
  QSqlQuery q = run(connection_->Handle(),
                    "INSERT INTO " + quoted(TableName) + " (" + names.join(',') + ") VALUES (" +
                        marks.join(',') + ")",
                    bound);
  const QVariant key = q.lastInsertId();
  if (!key.isValid()) throw EDatabaseError(Name + ": the server assigned no key");

  // As a dataset keeps a posted row: the values written, the key the server assigned, and the
  // server's defaults of the columns not written (read back, without the large written ones).
  QVector<QVariant> row(fields_.size());
  QStringList unwritten;
  for (int i = 0; i < fields_.size(); ++i) {
    if (fields_[i].compare(KeyField, Qt::CaseInsensitive) == 0) {
      row[i] = key;
      continue;
    }
    bool written = false;
    for (const auto& [name, value] : values) {
      if (name.compare(fields_[i], Qt::CaseInsensitive) != 0) continue;
      written = true;
      if (value.metaType().id() == QMetaType::QString && value.toString().isNull()) {
        row[i] = QString(QLatin1String(""));
      } else {
        row[i] = dateTimeField_[i] ? dateTimeText(value) : value;
      }
    }
    if (!written) unwritten << fields_[i];
  }
  if (!unwritten.isEmpty()) {
    QStringList columns;
    for (const QString& f : unwritten) columns << quoted(f);
    QSqlQuery back = run(connection_->Handle(),
                         "SELECT " + columns.join(',') + " FROM " + quoted(TableName) + " WHERE " +
                             quoted(KeyField) + " = ?",
                         {key});
    const Fetched f = fetchAll(back);
    if (f.rows.isEmpty()) throw EDatabaseError(Name + ": the inserted row cannot be read back");
    for (int i = 0; i < f.fields.size(); ++i) row[FieldIndex(f.fields[i])] = f.rows[0][i];
  }
  rows_ << row;
  current_ = int(rows_.size()) - 1;
  emit Changed();
  currentMoved();
  return key.toLongLong();
}

void TDBQuery::Edit(const TFieldValues& values) {
  requireActive();
  if (rows_.isEmpty()) throw EDatabaseError(Name + ": no current row to edit");
  const int keyCol = FieldIndex(KeyField);
  if (keyCol < 0) throw EDatabaseError(Name + ": Field '" + KeyField + "' not found");
  const QVariant oldKey = rows_[current_][keyCol];
  QVariant newKey = oldKey;
  QStringList sets;
  QVariantList bound;
  for (const auto& [name, value] : values) {
    sets << quoted(name) + " = ?";
    bound << value;
    if (name.compare(KeyField, Qt::CaseInsensitive) == 0) newKey = value;
  }
  bound << oldKey;
  run(connection_->Handle(),
      "UPDATE " + quoted(TableName) + " SET " + sets.join(", ") + " WHERE " + quoted(KeyField) +
          " = ?",
      bound);
  const QVector<QVariant> row = fetchRowByKey(newKey);
  if (!row.isEmpty()) rows_[current_] = row;
  emit Changed();
  if (newKey.toLongLong() != oldKey.toLongLong()) currentMoved();
}

void TDBQuery::RefreshRow(const QVariant& key) {
  if (!active_) return;
  const int i = rowOfKey(key);
  if (i < 0) return;
  const QVector<QVariant> row = fetchRowByKey(key);
  if (row.isEmpty()) return;
  rows_[i] = row;
  emit Changed();
}

}  // namespace zoki
