// The query's runs: its text, the master/detail link and the details following the current row.
#include "database/DBQuery.h"

#include <limits>

#include "database/SqlText.h"

namespace zoki {

TDBQuery::TDBQuery(TMyConnection* connection, const QString& name, const QString& table,
                   const QString& keyField, QObject* parent)
    : QObject(parent), Name(name), TableName(table), KeyField(keyField), connection_(connection) {
  // The query's own connection goes with the station's: the next one may log in elsewhere.
  connect(connection_, &TMyConnection::Closing, this, [this] {
    Close();
    session_.reset();
  });
  background_.setSingleShot(true);
  background_.setInterval(0);
  connect(&background_, &QTimer::timeout, this, &TDBQuery::readInBackground);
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

bool TDBQuery::viewsHeld() {
  if (disabled_ == 0) return false;
  pendingChanged_ = true;
  return true;
}

void TDBQuery::changed() {
  if (!viewsHeld()) emit Changed();
}

void TDBQuery::setRemark(const QString& text) {
  if (remark_ == text) return;
  remark_ = text;
  emit RemarkChanged();
}

void TDBQuery::currentMoved(bool guarded) {
  if (disabled_ > 0) {
    pendingCurrent_ = true;
    return;
  }
  emit CurrentChanged();
  // The details follow by plain calls, so a failing detail's error reaches whoever moved the row.
  for (TDBQuery* d : details_) {
    if (!guarded) {
      d->masterMoved();
      continue;
    }
    try {
      d->masterMoved();
    } catch (const std::exception& e) {
      emit d->Note(d->TableName + ": " + QString::fromUtf8(e.what()));
    }
  }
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
  if (!master_ || !ran_) return;
  // A master that was closed closes its details.
  if (!master_->ran_ && !master_->hasCurrent_) {
    Close();
    return;
  }
  if (!active_) {
    // Nothing to run again (the text failed or returned no rows): the row it held belongs to
    // the master's row before.
    if (hasCurrent_) {
      setCurrent(nullptr);
      currentMoved();
    }
    return;
  }
  // The link's condition `detail` = NULL holds for no row, whatever the tables hold now: a
  // detail that found nothing for a master without a key finds nothing again. (A text whose
  // rows do not come from its table, an aggregate's, found a row and runs again.)
  if (emptyForNullKey_ && masterKey().isNull()) return;
  if (master_->inserting_ && emptiedForNewMaster()) return;
  const bool had = hasCurrent_;
  setCurrent(nullptr);
  try {
    Open();
  } catch (...) {
    currentMoved();
    throw;
  }
  // A result whose rows are no rows of the table left the row none: the details hear of that.
  if (had && !rowsOfTable()) currentMoved();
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
  for (const TMyColumn& column : columns_) {
    if (!ofOurTable(column)) return false;
  }
  const TRun how = runOf();
  if (!how.linked || how.key.isNull() || how.text != runText_) return false;
  endReading();
  rows_.clear();
  posted_.clear();
  keyRows_.clear();
  heldBytes_ = 0;
  cut_ = false;
  setRemark(QString());
  setCurrent(nullptr);
  emptyForNullKey_ = false;
  changed();
  currentMoved();
  return true;
}

QVariant TDBQuery::masterKey() const {
  if (!master_ || !master_->hasCurrent_) return QVariant();
  const QVariant* key = master_->currentValue(masterField_);
  return key ? *key : QVariant();
}

void TDBQuery::resetResult() {
  endReading();
  active_ = false;
  emptyForNullKey_ = false;
  runText_.clear();
  fields_.clear();
  columns_.clear();
  keyColumn_ = -1;
  linked_ = false;
  filterColumn_ = -1;
  filterKey_ = QVariant();
  rows_.clear();
  posted_.clear();
  heldBytes_ = 0;
  mayLeave_ = true;
  cut_ = false;
  lateError_.reset();
  keyRows_.clear();
  current_ = -1;
  setRemark(QString());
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

TMySession& TDBQuery::session() {
  if (!connection_->Connected()) throw EDatabaseError(Name + ": the connection is closed");
  // Most texts only read: a new session starts as they need it.
  return UsableSession(session_, connection_->Login(), UnreadSeconds, TStatementLimit::WhileRowsCome);
}

void TDBQuery::Open() {
  if (!connection_->Connected()) throw EDatabaseError(Name + ": the connection is closed");
  const TRun how = runOf();
  resetResult();
  ran_ = true;
  try {
    runStatements(how);
  } catch (const std::exception& e) {
    // Nothing to show; the current row stays what it was, so nothing follows.
    resetResult();
    setRemark(QString::fromUtf8(e.what()));
    changed();
    throw;
  }
  runText_ = how.text;
  emptyForNullKey_ = how.linked && how.key.isNull() && active_ && !hasCurrent_;
  changed();
  if (rowsOfTable()) currentMoved();
  if (reading_) background_.start();
  if (lateError_) {
    const EMyError late = *lateError_;
    lateError_.reset();
    throw late;
  }
}

void TDBQuery::runStatements(const TRun& how) {
  const qsizetype last = how.statements.size() - 1;
  if (last < 0) return;  // comments only: nothing runs, nothing is shown
  TMySession& s = session();
  // A statement that writes nothing is let run for as long as its rows come (they may come in
  // the window's free turns for minutes); one that may write is ended by the server before the
  // session gives up on it, so a write reported failed never happens later.
  const auto limitOf = [](const QString& statement) {
    return sql::WritesNothing(statement) ? TStatementLimit::WhileRowsCome : TStatementLimit::BelowReadTimeout;
  };
  // The statements before the last run in order, their rows read and dropped.
  for (qsizetype i = 0; i < last; ++i) {
    if (s.Run(how.statements[i], how.values[i], limitOf(how.statements[i]))) {
      TMyRow dropped;
      while (s.Next(&dropped)) {
      }
    }
  }
  bool rows = false;
  try {
    rows = s.Run(how.statements[last], how.values[last], limitOf(how.statements[last]));
  } catch (const EDatabaseError&) {
    // The server's complaint is about the text with the master's condition in it: when the
    // operator's own text is wrong, its complaint names that text instead.
    if (how.linked && session_ && session_->Usable()) session_->Check(how.own);
    throw;
  }
  if (!rows) return;  // no rows (an UPDATE, a SET): no result, the current row as it was
  columns_ = s.Columns();
  for (const TMyColumn& c : columns_) {
    fields_ << c.name;
    if (keyColumn_ < 0 && originColumn(int(fields_.size()) - 1).compare(KeyField, Qt::CaseInsensitive) == 0 &&
        ofOurTable(c)) {
      keyColumn_ = int(fields_.size()) - 1;
    }
  }
  linked_ = how.linked;
  if (how.localFilter) {
    filterColumn_ = FieldIndex(detailField_);
    filterKey_ = how.key;
  }
  // A statement that writes or locks rows finishes before anything else is sent: its rows are
  // read to their end now. The others send the rows the views ask for first; the rest is read
  // in the background.
  mayLeave_ = sql::MayStayOpen(how.statements[last]);
  active_ = true;
  reading_ = true;
  readRows(mayLeave_ ? TReadLimit{kPageRows - 1, kReadAheadBytes, -1} : TReadLimit{}, true);
  // The first row of the table's rows becomes the current row; a result of other rows (a
  // computed one, another table's) leaves the current row as it was.
  if (keyColumn_ < 0) return;
  setCurrent(rows_.isEmpty() ? nullptr : &rows_[0]);
  if (hasCurrent_) current_ = 0;
  completeCurrent();
}

void TDBQuery::Close() {
  const bool had = ran_ || active_ || hasCurrent_;
  ran_ = false;
  tableColumns_.clear();  // the next connection may find another table
  resetResult();
  setCurrent(nullptr);
  if (!had) return;
  changed();
  currentMoved();
}

}  // namespace zoki
