#include "database/MySession.h"

#include <sys/socket.h>

#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
#include <cmath>

#include "database/DBError.h"

namespace zoki {
namespace {

// Bytes of a text column a prepared statement's row takes at once; a longer value is fetched
// again, whole.
constexpr unsigned long kTextSlot = 256;

bool isInteger(int t) {
  return t == MYSQL_TYPE_TINY || t == MYSQL_TYPE_SHORT || t == MYSQL_TYPE_INT24 ||
         t == MYSQL_TYPE_LONG || t == MYSQL_TYPE_LONGLONG || t == MYSQL_TYPE_YEAR;
}
bool isDecimal(int t) { return t == MYSQL_TYPE_DECIMAL || t == MYSQL_TYPE_NEWDECIMAL; }
bool isTemporal(int t) {
  return t == MYSQL_TYPE_DATE || t == MYSQL_TYPE_NEWDATE || t == MYSQL_TYPE_TIME ||
         t == MYSQL_TYPE_DATETIME || t == MYSQL_TYPE_TIMESTAMP;
}
constexpr unsigned kBinaryCharset = 63;

// The types a column's values take: whole numbers, floating numbers of their own precision,
// exact numbers and dates and times as the server's text, texts, and bytes for binary columns.
int typeIdOf(int type, unsigned flags, unsigned charset) {
  const bool isUnsigned = (flags & UNSIGNED_FLAG) != 0;
  switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
      return isUnsigned ? QMetaType::UInt : QMetaType::Int;
    case MYSQL_TYPE_YEAR:
      return QMetaType::Int;
    case MYSQL_TYPE_LONGLONG:
      return isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong;
    case MYSQL_TYPE_BIT:
      return QMetaType::ULongLong;
    case MYSQL_TYPE_FLOAT:
      return QMetaType::Float;
    case MYSQL_TYPE_DOUBLE:
      return QMetaType::Double;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return QMetaType::QString;  // every digit the server sent
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_GEOMETRY:
      return charset == kBinaryCharset ? QMetaType::QByteArray : QMetaType::QString;
    default:
      return QMetaType::QString;
  }
}

// A date or time as the rows hold it: the server's text, every digit of its fraction and a zero
// date included.
QVariant temporalText(const char* data, qsizetype length) {
  return QString::fromLatin1(data, length);
}

qulonglong bitsValue(const char* data, unsigned long length) {
  qulonglong v = 0;
  for (unsigned long i = 0; i < length; ++i) v = (v << 8) | static_cast<unsigned char>(data[i]);
  return v;
}

// A value the server sent as text.
QVariant textValue(const TMyColumn& c, int type, const char* data, unsigned long length) {
  if (!data) return c.dateTime ? QVariant() : QVariant(QMetaType(c.typeId));
  const QByteArray bytes = QByteArray::fromRawData(data, qsizetype(length));
  if (c.dateTime) return temporalText(data, qsizetype(length));
  switch (c.typeId) {
    case QMetaType::Int:
      return bytes.toInt();
    case QMetaType::UInt:
      return bytes.toUInt();
    case QMetaType::LongLong:
      return bytes.toLongLong();
    case QMetaType::ULongLong:
      return type == MYSQL_TYPE_BIT ? bitsValue(data, length) : bytes.toULongLong();
    case QMetaType::Float:
      return bytes.toFloat();
    case QMetaType::Double:
      return bytes.toDouble();
    case QMetaType::QByteArray:
      return QByteArray(data, qsizetype(length));
    default:
      return QString::fromUtf8(data, qsizetype(length));
  }
}

QByteArray timeText(const MYSQL_TIME& t, int type, unsigned decimals) {
  QByteArray out;
  if (type != MYSQL_TYPE_TIME) {
    out = QByteArray::number(t.year).rightJustified(4, '0') + '-' +
          QByteArray::number(t.month).rightJustified(2, '0') + '-' +
          QByteArray::number(t.day).rightJustified(2, '0');
    if (type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_NEWDATE) return out;
    out += ' ';
  } else if (t.neg) {
    out += '-';
  }
  const unsigned hours = type == MYSQL_TYPE_TIME ? t.hour + 24 * t.day : t.hour;
  out += QByteArray::number(hours).rightJustified(2, '0') + ':' +
         QByteArray::number(t.minute).rightJustified(2, '0') + ':' +
         QByteArray::number(t.second).rightJustified(2, '0');
  if (decimals > 0 && decimals <= 6) {
    out += '.' + QByteArray::number(qulonglong(t.second_part)).rightJustified(6, '0').left(decimals);
  }
  return out;
}

// A connection of the client library with the login's time-outs; nullptr when it cannot be
// made (`error` then says why, when given).
MYSQL* connectTo(const TMyLogin& login, int connectTimeout, EMyError* error) {
  MYSQL* m = mysql_init(nullptr);
  if (!m) throw EDatabaseError(QStringLiteral("the client library has no memory left"));
  const auto timeout = [m](mysql_option option, int seconds) {
    if (seconds <= 0) return;
    const unsigned value = unsigned(seconds);
    mysql_options(m, option, &value);
  };
  timeout(MYSQL_OPT_CONNECT_TIMEOUT, connectTimeout);
  timeout(MYSQL_OPT_READ_TIMEOUT, login.readTimeout);
  timeout(MYSQL_OPT_WRITE_TIMEOUT, login.writeTimeout);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // The server may not ask for the station's files.
  const unsigned noLocalFiles = 0;
  mysql_options(m, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
  const QByteArray host = login.server.toUtf8(), user = login.user.toUtf8(),
                   password = login.password.toUtf8(), database = login.database.toUtf8();
  // Procedures may send several results; a text of several statements is sent one statement
  // at a time, so the server never takes more than one from a single text.
  if (!mysql_real_connect(m, host.constData(), user.constData(), password.constData(),
                          database.isEmpty() ? nullptr : database.constData(),
                          unsigned(login.port), nullptr, CLIENT_MULTI_RESULTS)) {
    if (error) *error = EMyError(int(mysql_errno(m)), QString::fromUtf8(mysql_error(m)));
    mysql_close(m);
    return nullptr;
  }
  return m;
}

}  // namespace

TServerLimits ServerLimitsBelow(int readTimeoutSeconds) {
  if (readTimeoutSeconds <= 0) return {};
  // Time enough for the server's answer to arrive before the client gives up.
  const double margin = std::clamp(readTimeoutSeconds / 5.0, 0.5, 5.0);
  TServerLimits limits;
  limits.statementSeconds = readTimeoutSeconds - margin;
  limits.lockWaitSeconds = std::max(1, int(std::floor(limits.statementSeconds)));
  return limits;
}

namespace {

// The value of max_statement_time that limits a session's statements as `limit` says.
QByteArray statementTime(const TServerLimits& limits, TStatementLimit limit) {
  // Numbers written in the C locale. Without a limit of ours the server's own stands.
  return limit == TStatementLimit::BelowReadTimeout ? QByteArray::number(limits.statementSeconds, 'f', 3)
                                                    : QByteArray("DEFAULT");
}

// A text as an SQL literal of its bytes (compared as bytes, it matches only the same text).
QByteArray bytesLiteral(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return bytes.isEmpty() ? QByteArray("''") : "X'" + bytes.toHex() + "'";
}

}  // namespace

TServerSession ServerSessionOf(MYSQL* m, const TMyLogin& login) {
  const auto failed = [m] { return EMyError(int(mysql_errno(m)), QString::fromUtf8(mysql_error(m))); };
  TServerSession session;
  session.id = mysql_thread_id(m);
  session.user = login.user;
  // The run's start by the server's own clock: its time now less its uptime, asked one right
  // after the other (a second apart at most). Both are cheap: a listing of the connections or of
  // the server's status would cost more than the connect.
  constexpr char kNow[] = "SELECT UNIX_TIMESTAMP()";
  if (mysql_real_query(m, kNow, sizeof kNow - 1) != 0) throw failed();
  MYSQL_RES* result = mysql_store_result(m);
  if (!result) throw failed();
  const MYSQL_ROW row = mysql_fetch_row(result);
  const qlonglong now = row && row[0] ? QByteArray(row[0]).toLongLong() : 0;
  mysql_free_result(result);
  const char* stat = mysql_stat(m);
  if (!stat) throw failed();
  // "Uptime: 1234  Threads: ..."
  const QByteArray status(stat);
  const qsizetype at = status.indexOf("Uptime: ");
  bool ok = false;
  const qlonglong uptime = at < 0 ? 0 : status.mid(at + 8).split(' ').value(0).toLongLong(&ok);
  if (now <= 0 || !ok) throw EDatabaseError(QStringLiteral("the server does not say when it started"));
  session.serverStarted = now - uptime;
  return session;
}

QByteArray SessionLimitsStatement(const TMyLogin& login, int unreadSeconds, TStatementLimit limit) {
  QByteArrayList sets;
  const TServerLimits limits = ServerLimitsBelow(login.readTimeout);
  if (limits.statementSeconds > 0) {
    sets << "max_statement_time = " + statementTime(limits, limit)
         << "innodb_lock_wait_timeout = " + QByteArray::number(limits.lockWaitSeconds)
         << "lock_wait_timeout = " + QByteArray::number(limits.lockWaitSeconds);
  }
  if (unreadSeconds > 0) sets << "net_write_timeout = " + QByteArray::number(unreadSeconds);
  return sets.isEmpty() ? QByteArray() : "SET SESSION " + sets.join(", ");
}

bool EndOnServer(const TMyLogin& login, const TServerSession& session) {
  if (session.id == 0) return false;
  // A server that answers takes a connection at once; one that does not is not waited for
  // longer than a statement would be.
  const bool readSooner = login.connectTimeout <= 0 || login.readTimeout < login.connectTimeout;
  const int wait = login.readTimeout > 0 && readSooner ? login.readTimeout : login.connectTimeout;
  MYSQL* m = connectTo(login, wait, nullptr);
  if (!m) return false;
  // The id names the connection only while the server lists it, with its user, in the run it
  // opened in. The server gives no id out twice within a run, and a restart ends this connection
  // too: what the check found still holds when the kill follows on this same connection.
  const QByteArray check =
      "SELECT 1 FROM information_schema.PROCESSLIST p JOIN information_schema.GLOBAL_STATUS s"
      " ON s.VARIABLE_NAME = 'UPTIME' WHERE p.ID = " + QByteArray::number(session.id) +
      " AND BINARY p.USER = " + bytesLiteral(session.user) +
      " AND ABS(UNIX_TIMESTAMP() - CAST(s.VARIABLE_VALUE AS SIGNED) - " +
      QByteArray::number(session.serverStarted) + ") <= 1";
  bool listed = false;
  if (mysql_real_query(m, check.constData(), check.size()) == 0) {
    if (MYSQL_RES* result = mysql_store_result(m)) {
      listed = mysql_num_rows(result) == 1;
      mysql_free_result(result);
    }
  }
  if (listed) {
    const QByteArray kill = "KILL CONNECTION " + QByteArray::number(session.id);
    // Refused when the connection ended meanwhile: it ended either way.
    mysql_real_query(m, kill.constData(), kill.size());
  }
  mysql_close(m);
  return true;
}

TMySession& UsableSession(std::unique_ptr<TMySession>& held, const TMyLogin& login, int unreadSeconds,
                          TStatementLimit limit) {
  // The server drops a connection left idle for long; one that has been idle a while is asked
  // first, so a statement is not sent into a connection that is gone.
  constexpr qint64 kAskAfterIdleMs = 30000;
  if (held && (!held->Usable() || (held->IdleMs() > kAskAfterIdleMs && !held->Alive()))) held.reset();
  if (!held) held = std::make_unique<TMySession>(login, unreadSeconds, limit);
  return *held;
}

bool IsWholeNumber(const QVariant& v) {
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
      return true;
    default:
      return false;
  }
}

// The buffers a prepared statement's rows are fetched into, one slot a column.
struct TMySession::TBound {
  struct TCell {
    long long integer = 0;
    double floating = 0;
    float single = 0;
    MYSQL_TIME time{};
    QByteArray text;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool truncated = 0;
  };
  std::vector<MYSQL_BIND> binds;
  std::vector<TCell> cells;
};

TMySession::TMySession(const TMyLogin& login, int unreadSeconds, TStatementLimit limit)
    : login_(login), limit_(limit) {
  EMyError refused(0, QString());
  mysql_ = connectTo(login, login.connectTimeout, &refused);
  if (!mysql_) throw refused;
  try {
    const QByteArray limits = SessionLimitsStatement(login, unreadSeconds, limit);
    if (!limits.isEmpty() && mysql_real_query(mysql_, limits.constData(), limits.size()) != 0) {
      throw EMyError(int(mysql_errno(mysql_)), QString::fromUtf8(mysql_error(mysql_)));
    }
    onServer_ = ServerSessionOf(mysql_, login);
  } catch (...) {
    close();
    throw;
  }
  idle_.start();
}

TMySession::~TMySession() {
  if (Reading()) {
    Abandon();
  } else {
    close();
  }
}

void TMySession::close() {
  if (res_) mysql_free_result(res_);
  res_ = nullptr;
  if (stmt_) mysql_stmt_close(stmt_);
  stmt_ = nullptr;
  stmtReading_ = false;
  bound_.reset();
  if (mysql_) mysql_close(mysql_);
  mysql_ = nullptr;
}

void TMySession::Abandon() {
  if (!mysql_) return;
  // A reset instead of the orderly close: the server's next write of a row fails at once, so
  // it ends the statement (and what it holds) without sending the rest.
  const int socket = int(mysql_get_socket(mysql_));
  if (socket >= 0) {
    const linger reset{1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  mariadb_cancel(mysql_);
  close();
}

bool TMySession::Alive() {
  if (!mysql_ || Reading()) return mysql_ != nullptr;
  const bool alive = mysql_ping(mysql_) == 0;
  idle_.restart();
  return alive;
}

void TMySession::lost(int code) {
  if (GaveUpDuringStatement(code)) EndOnServer(login_, onServer_);
  Abandon();
}

void TMySession::raise() {
  const EMyError e(int(mysql_errno(mysql_)), QString::fromUtf8(mysql_error(mysql_)));
  // The client library's own errors (a lost or refused connection) leave nothing to run
  // statements on: the next run connects again.
  if (e.ErrorCode >= CR_MIN_ERROR && e.ErrorCode <= CR_MAX_ERROR) lost(e.ErrorCode);
  throw e;
}

void TMySession::raiseStatement() {
  const EMyError e(int(mysql_stmt_errno(stmt_)), QString::fromUtf8(mysql_stmt_error(stmt_)));
  if (e.ErrorCode >= CR_MIN_ERROR && e.ErrorCode <= CR_MAX_ERROR) {
    lost(e.ErrorCode);
  } else {
    mysql_stmt_close(stmt_);
    stmt_ = nullptr;
    bound_.reset();
  }
  throw e;
}

void TMySession::readColumns(const st_mysql_field* fields, unsigned count) {
  const auto text = [](const char* s, unsigned length) {
    return s ? QString::fromUtf8(s, qsizetype(length)) : QString();
  };
  for (unsigned i = 0; i < count; ++i) {
    const MYSQL_FIELD& f = fields[i];
    TMyColumn c;
    c.name = text(f.name, f.name_length);
    c.database = text(f.db, f.db_length);
    c.table = text(f.org_table, f.org_table_length);
    c.alias = text(f.table, f.table_length);
    c.column = text(f.org_name, f.org_name_length);
    c.dateTime = isTemporal(f.type);
    c.decimal = isDecimal(f.type);
    c.typeId = typeIdOf(f.type, f.flags, f.charsetnr);
    columns_ << c;
    wire_.push_back({int(f.type), f.flags, f.charsetnr, f.decimals});
  }
}

bool TMySession::Run(const QString& statement, const QVariantList& values, TStatementLimit limit) {
  if (!mysql_) throw EDatabaseError(QStringLiteral("the query's connection is closed"));
  if (Reading()) throw EDatabaseError(QStringLiteral("the query's last result is still being read"));
  columns_.clear();
  wire_.clear();
  idle_.restart();
  limitStatements(limit);
  const QByteArray text = statement.toUtf8();
  return values.isEmpty() ? runText(text) : runPrepared(text, values);
}

void TMySession::Check(const QString& statement) {
  if (!mysql_) throw EDatabaseError(QStringLiteral("the query's connection is closed"));
  const QByteArray text = statement.toUtf8();
  stmt_ = mysql_stmt_init(mysql_);
  if (!stmt_) raise();
  if (mysql_stmt_prepare(stmt_, text.constData(), text.size()) != 0) raiseStatement();
  mysql_stmt_close(stmt_);
  stmt_ = nullptr;
}

void TMySession::limitStatements(TStatementLimit limit) {
  const TServerLimits limits = ServerLimitsBelow(login_.readTimeout);
  if (limit == limit_ || limits.statementSeconds <= 0) return;
  const QByteArray set = "SET SESSION max_statement_time = " + statementTime(limits, limit);
  if (mysql_real_query(mysql_, set.constData(), set.size()) != 0) raise();
  limit_ = limit;
}

bool TMySession::runText(const QByteArray& text) {
  if (mysql_real_query(mysql_, text.constData(), text.size()) != 0) raise();
  if (mysql_field_count(mysql_) == 0) {
    finish();
    return false;
  }
  res_ = mysql_use_result(mysql_);
  if (!res_) raise();
  readColumns(mysql_fetch_fields(res_), mysql_num_fields(res_));
  return true;
}

bool TMySession::runPrepared(const QByteArray& text, const QVariantList& values) {
  stmt_ = mysql_stmt_init(mysql_);
  if (!stmt_) raise();
  if (mysql_stmt_prepare(stmt_, text.constData(), text.size()) != 0) raiseStatement();
  const unsigned long markers = mysql_stmt_param_count(stmt_);
  if (markers != static_cast<unsigned long>(values.size())) {
    mysql_stmt_close(stmt_);
    stmt_ = nullptr;
    throw EDatabaseError(
        QStringLiteral("the statement has %1 markers for %2 values").arg(markers).arg(values.size()));
  }
  // The values as the server takes them; the buffers live until the statement has run.
  std::vector<MYSQL_BIND> params(size_t(values.size()));
  std::vector<long long> integers(params.size());
  std::vector<double> floatings(params.size());
  std::vector<QByteArray> texts(params.size());
  std::vector<unsigned long> lengths(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    const QVariant& v = values[qsizetype(i)];
    MYSQL_BIND& b = params[i];
    b = MYSQL_BIND{};
    if (v.isNull()) {
      b.buffer_type = MYSQL_TYPE_NULL;
      continue;
    }
    const int id = v.metaType().id();
    if (IsWholeNumber(v)) {
      const bool isUnsigned = id == QMetaType::ULong || id == QMetaType::ULongLong;
      integers[i] = isUnsigned ? static_cast<long long>(v.toULongLong()) : v.toLongLong();
      b.buffer_type = MYSQL_TYPE_LONGLONG;
      b.buffer = &integers[i];
      b.is_unsigned = isUnsigned;
      continue;
    }
    switch (id) {
      case QMetaType::Double:
      case QMetaType::Float:
        floatings[i] = v.toDouble();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &floatings[i];
        break;
      case QMetaType::QByteArray:
        texts[i] = v.toByteArray();
        b.buffer_type = MYSQL_TYPE_BLOB;
        break;
      default:
        texts[i] = v.toString().toUtf8();
        b.buffer_type = MYSQL_TYPE_STRING;
        break;
    }
    if (b.buffer_type == MYSQL_TYPE_BLOB || b.buffer_type == MYSQL_TYPE_STRING) {
      lengths[i] = static_cast<unsigned long>(texts[i].size());
      b.buffer = texts[i].data();
      b.buffer_length = lengths[i];
      b.length = &lengths[i];
    }
  }
  if (!params.empty() && mysql_stmt_bind_param(stmt_, params.data()) != 0) raiseStatement();
  if (mysql_stmt_execute(stmt_) != 0) raiseStatement();
  const unsigned count = mysql_stmt_field_count(stmt_);
  if (count == 0) {
    stmtReading_ = true;
    finish();
    return false;
  }
  MYSQL_RES* meta = mysql_stmt_result_metadata(stmt_);
  if (!meta) raiseStatement();
  readColumns(mysql_fetch_fields(meta), count);
  mysql_free_result(meta);

  bound_ = std::make_unique<TBound>();
  bound_->binds.resize(count);
  bound_->cells.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    MYSQL_BIND& b = bound_->binds[i];
    TBound::TCell& s = bound_->cells[i];
    b = MYSQL_BIND{};
    b.is_null = &s.isNull;
    b.error = &s.truncated;
    b.length = &s.length;
    const int type = wire_[i].type;
    if (isInteger(type)) {
      b.buffer_type = MYSQL_TYPE_LONGLONG;
      b.buffer = &s.integer;
      b.is_unsigned = (wire_[i].flags & UNSIGNED_FLAG) != 0;
    } else if (type == MYSQL_TYPE_FLOAT) {
      b.buffer_type = MYSQL_TYPE_FLOAT;
      b.buffer = &s.single;
    } else if (type == MYSQL_TYPE_DOUBLE) {
      b.buffer_type = MYSQL_TYPE_DOUBLE;
      b.buffer = &s.floating;
    } else if (isTemporal(type)) {
      b.buffer_type = static_cast<enum_field_types>(type);
      b.buffer = &s.time;
      b.buffer_length = sizeof s.time;
    } else {
      s.text.resize(kTextSlot);
      b.buffer_type = MYSQL_TYPE_STRING;
      b.buffer = s.text.data();
      b.buffer_length = kTextSlot;
    }
  }
  if (mysql_stmt_bind_result(stmt_, bound_->binds.data()) != 0) raiseStatement();
  stmtReading_ = true;
  return true;
}

bool TMySession::Next(TMyRow* row) {
  if (!Reading()) return false;
  idle_.restart();
  try {
    return res_ ? nextText(row) : nextPrepared(row);
  } catch (...) {
    Abandon();
    throw;
  }
}

bool TMySession::nextText(TMyRow* row) {
  const MYSQL_ROW r = mysql_fetch_row(res_);
  if (!r) {
    if (mysql_errno(mysql_) != 0) raise();
    finish();
    return false;
  }
  const unsigned long* lengths = mysql_fetch_lengths(res_);
  row->resize(columns_.size());
  for (qsizetype i = 0; i < columns_.size(); ++i) {
    (*row)[i] = textValue(columns_[i], wire_[size_t(i)].type, r[i], lengths[i]);
  }
  return true;
}

bool TMySession::nextPrepared(TMyRow* row) {
  const int rc = mysql_stmt_fetch(stmt_);
  if (rc == MYSQL_NO_DATA) {
    finish();
    return false;
  }
  if (rc != 0 && rc != MYSQL_DATA_TRUNCATED) raiseStatement();
  row->resize(columns_.size());
  for (qsizetype i = 0; i < columns_.size(); ++i) {
    const TMyColumn& c = columns_[i];
    TBound::TCell& s = bound_->cells[size_t(i)];
    const TWire& w = wire_[size_t(i)];
    if (s.isNull) {
      (*row)[i] = c.dateTime ? QVariant() : QVariant(QMetaType(c.typeId));
      continue;
    }
    if (isInteger(w.type)) {
      if (c.typeId == QMetaType::UInt || c.typeId == QMetaType::ULongLong) {
        const qulonglong v = static_cast<qulonglong>(s.integer);
        (*row)[i] = c.typeId == QMetaType::UInt ? QVariant(uint(v)) : QVariant(v);
      } else {
        (*row)[i] = c.typeId == QMetaType::Int ? QVariant(int(s.integer)) : QVariant(qlonglong(s.integer));
      }
    } else if (w.type == MYSQL_TYPE_FLOAT) {
      (*row)[i] = s.single;
    } else if (w.type == MYSQL_TYPE_DOUBLE) {
      (*row)[i] = s.floating;
    } else if (isTemporal(w.type)) {
      const QByteArray text = timeText(s.time, w.type, w.decimals);
      (*row)[i] = temporalText(text.constData(), text.size());
    } else {
      QByteArray whole;
      if (s.length > kTextSlot) {
        // Longer than its slot: fetched again, whole.
        whole.resize(qsizetype(s.length));
        MYSQL_BIND b{};
        unsigned long length = 0;
        b.buffer_type = MYSQL_TYPE_STRING;
        b.buffer = whole.data();
        b.buffer_length = s.length;
        b.length = &length;
        if (mysql_stmt_fetch_column(stmt_, &b, unsigned(i), 0) != 0) raiseStatement();
      } else {
        whole = QByteArray(s.text.constData(), qsizetype(s.length));
      }
      (*row)[i] = textValue(c, w.type, whole.constData(), static_cast<unsigned long>(whole.size()));
    }
  }
  return true;
}

void TMySession::finish() {
  if (res_) {
    mysql_free_result(res_);
    res_ = nullptr;
  }
  if (stmt_) {
    stmtReading_ = false;
    while (mysql_stmt_more_results(stmt_)) {
      if (mysql_stmt_next_result(stmt_) != 0) break;
      mysql_stmt_free_result(stmt_);
    }
    const bool failed = mysql_stmt_errno(stmt_) != 0;
    if (failed) raiseStatement();
    mysql_stmt_close(stmt_);
    stmt_ = nullptr;
    bound_.reset();
    return;
  }
  // A procedure's further results (and its closing status) come after the first one's rows.
  while (mysql_more_results(mysql_)) {
    const int rc = mysql_next_result(mysql_);
    if (rc > 0) raise();
    if (rc < 0) break;
    if (MYSQL_RES* more = mysql_use_result(mysql_)) {
      while (mysql_fetch_row(more)) {
      }
      mysql_free_result(more);
      if (mysql_errno(mysql_) != 0) raise();
    }
  }
}

}  // namespace zoki
