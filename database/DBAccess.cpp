#include "database/DBAccess.h"

#include <QDateTime>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <limits>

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

// A name the server gave (a database or table of a result column), quoted whatever it holds.
QString quotedName(const QString& name) {
  QString inner = name;
  return '`' + inner.replace('`', QStringLiteral("``")) + '`';
}

// A table name, with its database when it names one ("db.table").
QString quotedTable(const QString& name) {
  QStringList parts;
  for (const QString& p : name.split('.')) parts << quoted(p);
  return parts.join('.');
}

bool sameKey(const QVariant& a, const QVariant& b) {
  return !a.isNull() && !b.isNull() && a.toLongLong() == b.toLongLong();
}

// Roughly what a value takes in memory, for the bound of the rows a query holds.
qint64 cellBytes(const QVariant& v) {
  constexpr qint64 kVariant = sizeof(QVariant), kShared = 32;
  if (v.metaType().id() == QMetaType::QString) return kVariant + kShared + 2 * qint64(v.toString().size());
  if (v.metaType().id() == QMetaType::QByteArray) return kVariant + kShared + qint64(v.toByteArray().size());
  return kVariant;
}

// The records' texts know no NULL: an empty text is stored as an empty text.
QVariant storedValue(const QVariant& v) {
  if (v.metaType().id() == QMetaType::QString && v.toString().isNull()) {
    return QString(QLatin1String(""));
  }
  return v;
}

// Runs a prepared statement; values bind to its ? markers in order.
bool execPrepared(QSqlQuery& q, const QVariantList& values) {
  for (int i = 0; i < values.size(); ++i) q.bindValue(i, storedValue(values[i]));
  return q.exec();
}

// Runs one statement.
QSqlQuery run(const QSqlDatabase& db, const QString& text, const QVariantList& values) {
  QSqlQuery q(db);
  q.setForwardOnly(true);
  bool ok;
  if (values.isEmpty()) {
    ok = q.exec(text);
  } else {
    if (!q.prepare(text)) raise(q.lastError());
    ok = execPrepared(q, values);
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

// The first row of a statement's result, its columns by name; empty when there is none.
QHash<QString, QVariant> firstRowByName(QSqlQuery& q) {
  QHash<QString, QVariant> out;
  if (!q.next()) {
    if (q.lastError().isValid()) raise(q.lastError());
    return out;
  }
  const QSqlRecord rec = q.record();
  for (int i = 0; i < rec.count(); ++i) {
    const QVariant v = q.value(i);
    out.insert(rec.fieldName(i).toLower(),
               isDateTimeType(rec.field(i).metaType().id()) ? dateTimeText(v) : v);
  }
  return out;
}

bool isNumeric(const QVariant& v) {
  const int id = v.metaType().id();
  return IsWholeNumber(v) || id == QMetaType::Double || id == QMetaType::Float;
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
  kept_.clear();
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
  QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(ConnectionTimeout);
  // A server that stops answering on an open connection would otherwise hold every query (the
  // ping included) until the operating system gives the connection up, many minutes later.
  if (ReadTimeout > 0) options += QStringLiteral(";MYSQL_OPT_READ_TIMEOUT=%1").arg(ReadTimeout);
  if (WriteTimeout > 0) options += QStringLiteral(";MYSQL_OPT_WRITE_TIMEOUT=%1").arg(WriteTimeout);
  db_.setConnectOptions(options);
  if (!db_.open()) {
    const QSqlError e = db_.lastError();
    db_.close();
    raise(e);
  }
  login_ = TMyLogin{Server, Port, Username, Password, Database, ConnectionTimeout, ReadTimeout,
                    WriteTimeout};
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
  kept_.clear();
  db_.close();
}

std::unique_ptr<TMySession> TMyConnection::OpenSession() const {
  if (!Connected()) throw EDatabaseError(QStringLiteral("conDB: the connection is closed"));
  return std::make_unique<TMySession>(login_);
}

void TMyConnection::Ping() { ExecSQL(QStringLiteral("DO 1")); }

int TMyConnection::ExecSQL(const QString& text, const QVariantList& values) {
  if (!Connected()) throw EDatabaseError(QStringLiteral("conDB: the connection is closed"));
  QSqlQuery q = run(db_, text, values);
  return q.numRowsAffected();
}

QSqlQuery& TMyConnection::RunKept(const QString& text, const QVariantList& values) {
  if (!Connected()) throw EDatabaseError(QStringLiteral("conDB: the connection is closed"));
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
  return q;
}

int TMyConnection::ExecKept(const QString& text, const QVariantList& values) {
  return RunKept(text, values).numRowsAffected();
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
  // The query's own connection goes with the station's: the next one may log in elsewhere.
  connect(connection_, &TMyConnection::Closing, this, [this] {
    Close();
    session_.reset();
  });
}

TDBQuery::~TDBQuery() {
  if (master_) master_->details_.removeAll(this);
  for (TDBQuery* d : details_) d->master_ = nullptr;
}

void TDBQuery::setSQL(const QString& text) {
  sql_ = text;
  params_.clear();
  emptyForNullKey_ = false;
}

void TDBQuery::setParam(const QString& name, const QVariant& value) {
  params_.insert(name.toLower(), value);
  emptyForNullKey_ = false;
}

void TDBQuery::SetMaster(TDBQuery* master, const QString& masterField,
                         const QString& detailField) {
  if (master_) master_->details_.removeAll(this);
  master_ = master;
  masterField_ = masterField;
  detailField_ = detailField;
  if (master_) master_->details_ << this;
}

bool TDBQuery::viewsHeld() const {
  if (disabled_ == 0) return false;
  pendingChanged_ = true;
  return true;
}

void TDBQuery::changed() {
  if (!viewsHeld()) emit Changed();
}

void TDBQuery::currentMoved() {
  if (disabled_ > 0) {
    pendingCurrent_ = true;
    return;
  }
  emit CurrentChanged();
  // The details follow by plain calls, so a failing detail's error reaches whoever moved the row.
  for (TDBQuery* d : details_) d->masterMoved();
}

void TDBQuery::DisableControls() { ++disabled_; }

void TDBQuery::EnableControls() {
  if (disabled_ == 0 || --disabled_ > 0) return;
  if (pendingChanged_) {
    pendingChanged_ = false;
    emit Changed();
  }
  if (pendingCurrent_) {
    pendingCurrent_ = false;
    currentMoved();
  }
}

void TDBQuery::masterMoved() {
  if (!active_ || !master_) return;
  if (!master_->Active()) {
    Close();
    return;
  }
  // The link's condition `detail` = NULL holds for no row, whatever the tables hold now: a
  // detail that found nothing for a master without a key finds nothing again. (A text whose
  // rows do not come from its table, an aggregate's, found a row and runs again.)
  if (emptyForNullKey_ && masterKey().isNull()) return;
  if (master_->inserting_ && emptiedForNewMaster()) return;
  Open();
}

// The master's new row has the key the server assigned to it just now. No row of the detail's
// table can name that key yet (the store writes a detail's rows with the keys of rows that
// exist), so a detail whose rows are rows of its own table, found through the link's condition,
// holds none; asking the server would cost a round trip at every scan the station opens. A
// column of another table (whose rows the store does not write so), a computed one (an
// aggregate's, which gives a row even over no rows) or another text than the one run last makes
// it run.
bool TDBQuery::emptiedForNewMaster() {
  if (!linked_ || fields_.isEmpty()) return false;
  for (const TOrigin& origin : origins_) {
    if (!ofOurTable(origin)) return false;
  }
  const TRun how = runOf();
  if (!how.linked || how.key.isNull() || how.text != runText_) return false;
  endReading();
  rows_.clear();
  posted_.clear();
  keyRows_.clear();
  heldBytes_ = 0;
  cut_ = false;
  hasCurrent_ = false;
  current_ = -1;
  currentRow_.clear();
  emptyForNullKey_ = false;
  changed();
  currentMoved();
  return true;
}

QVariant TDBQuery::masterKey() const {
  if (!master_ || !master_->Active() || master_->IsEmpty() ||
      master_->FieldIndex(masterField_) < 0) {
    return QVariant();
  }
  return master_->FieldValue(masterField_);
}

void TDBQuery::requireActive() const {
  if (!active_) throw EDatabaseError(Name + ": Cannot perform this operation on a closed dataset");
}

bool TDBQuery::ofOurTable(const TOrigin& origin) const {
  const QString database = TableName.section('.', 0, -2);
  return !origin.table.isEmpty() &&
         origin.table.compare(TableName.section('.', -1), Qt::CaseInsensitive) == 0 &&
         (database.isEmpty() || origin.database == database);
}

bool TDBQuery::ofKeyRow(int column) const {
  if (keyColumn_ < 0 || column < 0 || column >= origins_.size()) return false;
  const TOrigin& key = origins_[keyColumn_];
  const TOrigin& o = origins_[column];
  return o.database == key.database && o.table == key.table && o.alias == key.alias &&
         !o.column.isEmpty();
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
  const TOrigin& key = origins_[keyColumn_];
  return key.database.isEmpty() ? quotedName(key.table)
                                : quotedName(key.database) + '.' + quotedName(key.table);
}

QString TDBQuery::originColumn(int column) const {
  const TOrigin& o = origins_.value(column);
  return o.column.isEmpty() ? fields_.value(column) : o.column;
}

void TDBQuery::resetResult() {
  endReading();
  active_ = false;
  emptyForNullKey_ = false;
  runText_.clear();
  fields_.clear();
  origins_.clear();
  dateTimeField_.clear();
  keyColumn_ = -1;
  linked_ = false;
  filterColumn_ = -1;
  filterKey_ = QVariant();
  rows_.clear();
  posted_.clear();
  heldBytes_ = 0;
  mayLeave_ = true;
  cut_ = false;
  keyRows_.clear();
  hasCurrent_ = false;
  current_ = -1;
  currentRow_.clear();
}

TDBQuery::TRun TDBQuery::runOf() const {
  TRun run;
  QString text = sql_;
  run.key = masterKey();
  if (master_) {
    bool named = false;
    for (const QString& p : sql::ParseParams(text).params) {
      named = named || p.compare(masterField_, Qt::CaseInsensitive) == 0;
    }
    if (!named) {
      const QString filtered = sql::AddEqualsCondition(text, detailField_, masterField_);
      if (filtered.isEmpty()) {
        run.localFilter = true;  // not one plain select: the rows it returns are filtered here
      } else {
        text = filtered;
        run.linked = true;
        const QStringList own = sql::SplitStatements(sql_);
        if (!own.isEmpty()) run.own = sql::ParseParams(own.last()).text;
      }
    }
  }
  run.text = text;
  for (const QString& statement : sql::SplitStatements(text)) {
    const sql::TParsedSql parsed = sql::ParseParams(statement);
    QVariantList values;
    for (const QString& p : parsed.params) {
      if (master_ && p.compare(masterField_, Qt::CaseInsensitive) == 0) {
        values << run.key;
      } else {
        values << params_.value(p.toLower());
      }
    }
    run.statements << parsed.text;
    run.values << values;
  }
  return run;
}

TMySession& TDBQuery::session() const {
  // The server drops a connection left idle for long; one that has been idle a while is asked
  // first, so the text is not sent into a connection that is gone.
  constexpr qint64 kAskAfterIdleMs = 30000;
  if (session_ && (!session_->Usable() ||
                   (session_->IdleMs() > kAskAfterIdleMs && !session_->Alive()))) {
    session_.reset();
  }
  if (!session_) session_ = connection_->OpenSession();
  return *session_;
}

void TDBQuery::Open() {
  if (!connection_->Connected()) throw EDatabaseError(Name + ": the connection is closed");
  const TRun how = runOf();
  resetResult();
  try {
    runStatements(how);
  } catch (...) {
    resetResult();
    changed();
    currentMoved();
    throw;
  }
  runText_ = how.text;
  emptyForNullKey_ = how.linked && how.key.isNull() && active_ && !hasCurrent_;
  changed();
  currentMoved();
}

void TDBQuery::runStatements(const TRun& how) {
  const qsizetype last = how.statements.size() - 1;
  if (last < 0) return;  // comments only: nothing runs, nothing is shown
  TMySession& s = session();
  // The statements before the last run in order, their rows read and dropped.
  for (qsizetype i = 0; i < last; ++i) {
    if (s.Run(how.statements[i], how.values[i])) {
      TMyRow dropped;
      while (s.Next(&dropped)) {
      }
    }
  }
  bool rows = false;
  try {
    rows = s.Run(how.statements[last], how.values[last]);
  } catch (const EDatabaseError&) {
    // The server's complaint is about the text with the master's condition in it: when the
    // operator's own text is wrong, its complaint names that text instead.
    if (how.linked && session_ && session_->Usable()) session_->Check(how.own);
    throw;
  }
  if (!rows) return;  // no rows (an UPDATE, a SET): the query stays closed
  for (const TMyColumn& c : s.Columns()) {
    fields_ << c.name;
    origins_ << TOrigin{c.database, c.table, c.alias, c.column};
    dateTimeField_ << c.dateTime;
    if (keyColumn_ < 0 && originColumn(int(fields_.size()) - 1).compare(KeyField, Qt::CaseInsensitive) == 0 &&
        ofOurTable(origins_.back())) {
      keyColumn_ = int(fields_.size()) - 1;
    }
  }
  linked_ = how.linked;
  if (how.localFilter) {
    filterColumn_ = FieldIndex(detailField_);
    filterKey_ = how.key;
  }
  // A statement that writes or locks rows finishes before anything else is sent: its rows are
  // read to their end now. The others leave their rows on the server until a view asks.
  mayLeave_ = sql::MayStayOpen(how.statements[last]);
  active_ = true;
  reading_ = true;
  readUpTo(mayLeave_ ? kPageRows - 1 : std::numeric_limits<int>::max(),
           mayLeave_ ? kReadAheadBytes : -1, true);
  if (!rows_.isEmpty()) {
    currentRow_ = rows_[0];
    hasCurrent_ = true;
    current_ = 0;
  }
}

void TDBQuery::Close() {
  if (!active_) return;
  resetResult();
  changed();
  currentMoved();
}

qint64 TDBQuery::rowBytes(const TRow& row) {
  qint64 bytes = 64;
  for (const QVariant& v : row) bytes += cellBytes(v);
  return bytes;
}

void TDBQuery::readUpTo(int upTo, qint64 bytes, bool raise) const {
  if (!reading_) return;
  const int before = KnownRows();
  const qint64 start = heldBytes_;
  while (reading_ && rows_.size() <= upTo && (bytes < 0 || heldBytes_ - start < bytes)) {
    TMyRow row;
    bool got = false;
    try {
      got = session_ && session_->Next(&row);
    } catch (const std::exception& e) {
      session_.reset();
      reading_ = false;
      if (raise) throw;
      // The rows that came stay; the ones after them are not shown as if there were none.
      cutAt(QString::number(rows_.size()) + " rows are shown; the rest could not be read: " +
            QString::fromUtf8(e.what()));
      break;
    }
    if (!got) {
      reading_ = false;
      break;
    }
    if (filterColumn_ >= 0 && (filterKey_.isNull() || row[filterColumn_].isNull() ||
                               row[filterColumn_].toString() != filterKey_.toString())) {
      continue;
    }
    const qint64 size = rowBytes(row);
    if (heldBytes_ + size > HeldBytesLimit && !rows_.isEmpty()) {
      endReading();
      cutAt("the first " + QString::number(rows_.size()) + " rows are shown (" +
            QString::number(HeldBytesLimit / (1024 * 1024)) + " MB); the text returns more");
      break;
    }
    if (keyColumn_ >= 0 && !row[keyColumn_].isNull()) {
      keyRows_.insert(row[keyColumn_].toLongLong(), int(rows_.size()));
    }
    heldBytes_ += size;
    rows_ << std::move(row);
  }
  if (!reading_) placePosted();
  knownGrew(before);
}

void TDBQuery::endReading() const {
  if (reading_ && session_ && session_->Reading()) {
    if (mayLeave_) {
      session_->Abandon();
    } else {
      // A statement that writes finishes: the rest of its rows are read and dropped.
      try {
        TMyRow dropped;
        while (session_->Next(&dropped)) {
        }
      } catch (const std::exception&) {
      }
    }
    if (!session_->Usable()) session_.reset();
  }
  reading_ = false;
}

void TDBQuery::cutAt(const QString& why) const {
  cut_ = true;
  emit const_cast<TDBQuery*>(this)->Note(TableName + ": " + why);
}

void TDBQuery::placePosted() const {
  if (keyColumn_ < 0) return;
  for (int i = 0; i < posted_.size(); ++i) {
    if (!posted_[i][keyColumn_].isNull()) {
      keyRows_.insert(posted_[i][keyColumn_].toLongLong(), int(rows_.size()) + i);
    }
  }
}

const TDBQuery::TRow* TDBQuery::rowAt(int row) const {
  if (!active_ || row < 0) return nullptr;
  // A page at a time: the views hear of new rows in pages, not row by row.
  if (row >= rows_.size()) readUpTo(std::max(row, int(rows_.size()) + kPageRows - 1));
  return heldRow(row);
}

TDBQuery::TRow* TDBQuery::heldRow(int row) const {
  if (row < 0) return nullptr;
  if (row < rows_.size()) return &rows_[row];
  const int posted = row - int(rows_.size());
  if (reading_ || posted >= posted_.size()) return nullptr;
  return &posted_[posted];
}

int TDBQuery::heldIndexOfKey(const QVariant& key) const {
  if (keyColumn_ < 0 || key.isNull()) return -1;
  return keyRows_.value(key.toLongLong(), -1);
}

int TDBQuery::RecordCount() const {
  if (!active_) return 0;
  readUpTo(std::numeric_limits<int>::max());
  return KnownRows();
}

int TDBQuery::RecNo() const {
  if (!active_ || !hasCurrent_) return 0;
  if (CurrentIndex() < 0) {
    // A row this query inserted: after the result's rows, once they are read.
    RecordCount();
    if (CurrentIndex() < 0) current_ = std::max(KnownRows(), 1) - 1;
  }
  return current_ + 1;
}

int TDBQuery::CurrentIndex() const {
  if (!hasCurrent_) return -1;
  if (current_ < 0 && !reading_ && keyColumn_ >= 0) {
    current_ = heldIndexOfKey(currentRow_[keyColumn_]);
  }
  return current_;
}

void TDBQuery::SetRecNo(int recNo) {
  if (!active_ || recNo < 1) return;
  const int row = recNo - 1;
  if (hasCurrent_ && CurrentIndex() == row) return;
  const TRow* r = rowAt(row);
  if (!r) return;
  currentRow_ = *r;
  hasCurrent_ = true;
  current_ = row;
  currentMoved();
}

int TDBQuery::RowsHeld() const {
  return int(rows_.size() + posted_.size()) + (hasCurrent_ ? 1 : 0);
}

int TDBQuery::KnownRows() const {
  if (!active_) return 0;
  return int(rows_.size()) + (reading_ ? 0 : int(posted_.size()));
}

bool TDBQuery::CanFetchMore() const { return active_ && reading_; }

void TDBQuery::FetchMore() {
  if (CanFetchMore()) readUpTo(int(rows_.size()) + kPageRows - 1);
}

void TDBQuery::knownGrew(int before) const {
  const int now = KnownRows();
  if (now <= before) return;
  if (!viewsHeld()) emit const_cast<TDBQuery*>(this)->RowsKnown(now);
}

bool TDBQuery::IsEditable(int column) const {
  if (!active_ || keyColumn_ < 0 || column < 0 || column >= fields_.size()) return false;
  return ofKeyRow(column);
}

int TDBQuery::FieldIndex(const QString& name) const {
  for (int i = 0; i < fields_.size(); ++i) {
    if (fields_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

QVariant TDBQuery::Value(int row, int column) const {
  if (column < 0 || column >= fields_.size()) return QVariant();
  const TRow* r = rowAt(row);
  return r ? r->at(column) : QVariant();
}

QVariant TDBQuery::FieldValue(const QString& name) const {
  requireActive();
  const int i = FieldIndex(name);
  if (i < 0) throw EDatabaseError(Name + ": Field '" + name + "' not found");
  return hasCurrent_ ? currentRow_[i] : QVariant();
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

// The table row with this key over `base`: the columns of this query's table are read again,
// the others (a join's) stay as they were. Empty when the row is gone.
TDBQuery::TRow TDBQuery::fetchRowByKey(const QVariant& key, const TRow& base) const {
  QSqlQuery q = run(connection_->Handle(),
                    "SELECT * FROM " + keyTable() + " WHERE " +
                        quotedName(originColumn(keyColumn_)) + " = ?",
                    {key});
  const QHash<QString, QVariant> byName = firstRowByName(q);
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
  requireActive();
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

  // As a dataset keeps a posted row: the values written, the key the server assigned, and the
  // server's defaults of the table's columns not written (read back, without the large written
  // ones). A column the operator's text computes or reads from another table has no value in a
  // row that only the insert made.
  TRow row(fields_.size());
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
      row[i] = heldValue(i, value);
    }
    if (written) continue;
    if (ofOurTable(origins_[i]) && !origins_[i].column.isEmpty()) {
      unwritten << i;
    } else {
      row[i] = QVariant();
    }
  }
  if (!unwritten.isEmpty()) {
    QStringList columns;
    for (int i : unwritten) columns << quotedName(origins_[i].column);
    QSqlQuery back = run(connection_->Handle(),
                         "SELECT " + columns.join(',') + " FROM " + quotedTable(TableName) +
                             " WHERE " + quoted(KeyField) + " = ?",
                         {key});
    const QHash<QString, QVariant> byName = firstRowByName(back);
    if (byName.isEmpty()) throw EDatabaseError(Name + ": the inserted row cannot be read back");
    for (int i : unwritten) row[i] = byName.value(origins_[i].column.toLower());
  }

  currentRow_ = row;
  hasCurrent_ = true;
  // The row stands after the result's rows: where the server would put it among them is a
  // question for a run of the text, and the text runs only when it is asked to.
  posted_ << row;
  heldBytes_ += rowBytes(row);
  current_ = -1;
  if (!reading_) placePosted();
  if (heldBytes_ > HeldBytesLimit) {
    // Rows inserted over a long night would grow without end: the result's rows are let go,
    // the new row stays.
    endReading();
    rows_.clear();
    posted_ = {row};
    heldBytes_ = rowBytes(row);
    keyRows_.clear();
    current_ = -1;
    placePosted();
    cut_ = true;
    emit Note(TableName + ": the rows shown were let go to stay within " +
              QString::number(HeldBytesLimit / (1024 * 1024)) +
              " MB; Execute shows them again");
  }
  changed();
  {
    const QScopedValueRollback<bool> inserting(inserting_, true);
    currentMoved();
  }
  return key.toLongLong();
}

QVariant TDBQuery::heldValue(int column, const QVariant& value) const {
  const QVariant stored = storedValue(value);
  return dateTimeField_[column] ? dateTimeText(stored) : stored;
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
  run(connection_->Handle(),
      "UPDATE " + table + " SET " + sets.join(", ") + " WHERE " + quotedName(keyColumn) + " = ?",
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
  if (isCurrent) currentRow_ = updated;
  if (index >= 0 && !viewsHeld()) emit RowChanged(index);
  if (isCurrent && keyColumn_ >= 0 && !sameKey(old[keyColumn_], updated[keyColumn_])) {
    currentMoved();
  }
}

void TDBQuery::Edit(const TFieldValues& values) {
  requireActive();
  if (!hasCurrent_) throw EDatabaseError(Name + ": no current row to edit");
  const TRow old = currentRow_;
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
  const TRow* r = rowAt(row);
  if (!r) throw EDatabaseError(Name + ": there is no row " + QString::number(row + 1));
  const TRow old = *r;
  TRow updated;
  writeBack(old, {{originColumn(column), value}}, &updated);
  const bool isCurrent =
      hasCurrent_ && (CurrentIndex() == row || sameKey(currentRow_[keyColumn_], old[keyColumn_]));
  rowWritten(row, old, updated, isCurrent);
}

void TDBQuery::RefreshRow(const QVariant& key) {
  if (!active_ || keyColumn_ < 0) return;
  const bool isCurrent = hasCurrent_ && sameKey(currentRow_[keyColumn_], key);
  const int index = isCurrent ? CurrentIndex() : heldIndexOfKey(key);
  if (!isCurrent && index < 0) return;  // not held: nothing to read again
  const TRow old = isCurrent ? currentRow_ : *heldRow(index);
  rowWritten(index, old, fetchRowByKey(key, old), isCurrent);
}

void TDBQuery::TakeWritten(const QVariant& key, const TFieldValues& values) {
  if (!active_ || keyColumn_ < 0) return;
  const bool isCurrent = hasCurrent_ && sameKey(currentRow_[keyColumn_], key);
  const int index = isCurrent ? CurrentIndex() : heldIndexOfKey(key);
  if (!isCurrent && index < 0) return;  // not held: nothing to change
  const TRow old = isCurrent ? currentRow_ : *heldRow(index);
  // As a row read back would hold them: the columns of the key's table row, by their own names.
  TRow updated = old;
  for (int i = 0; i < fields_.size(); ++i) {
    if (!ofKeyRow(i)) continue;
    for (const auto& [name, value] : values) {
      if (name.compare(originColumn(i), Qt::CaseInsensitive) == 0) updated[i] = heldValue(i, value);
    }
  }
  rowWritten(index, old, updated, isCurrent);
}

}  // namespace zoki
