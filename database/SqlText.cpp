#include "database/SqlText.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

namespace zoki::sql {
namespace {

// An executable comment ("/*! ... */", "/*M! ... */") is code the server runs: it is kept whole
// and counts as significant, though its inside is not looked into.
enum class Kind { Space, Comment, Executable, String, QuotedName, Word, Param, Symbol };

struct Token {
  Kind kind;
  qsizetype begin;
  qsizetype end;        // one past the last character
  bool closed = true;   // a quote or a comment that the text does not close runs to its end
};

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }
bool isParamStart(QChar c) { return c.isLetter() || c == '_'; }

// Skips a quoted run that starts at i (the opening quote); returns one past the closing quote,
// or the end of the text when it is not closed (`closed` then false). Backslash escapes apply
// to texts, not to names.
qsizetype skipQuoted(const QString& s, qsizetype i, QChar quote, bool backslash, bool* closed) {
  const qsizetype n = s.size();
  ++i;
  while (i < n) {
    const QChar c = s[i];
    if (backslash && c == '\\') {
      i += 2;
      continue;
    }
    if (c == quote) {
      if (i + 1 < n && s[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  *closed = false;
  return n;
}

std::vector<Token> tokenize(const QString& s) {
  std::vector<Token> out;
  const qsizetype n = s.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = s[i];
    const qsizetype start = i;
    if (c.isSpace()) {
      while (i < n && s[i].isSpace()) ++i;
      out.push_back({Kind::Space, start, i});
    } else if (c == '#' ||
               (c == '-' && i + 1 < n && s[i + 1] == '-' &&
                (i + 2 >= n || s[i + 2].isSpace() || s[i + 2].unicode() < 32))) {
      while (i < n && s[i] != '\n') ++i;
      out.push_back({Kind::Comment, start, i});
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const bool executable = (i + 2 < n && s[i + 2] == '!') ||
                              (i + 3 < n && s[i + 2] == 'M' && s[i + 3] == '!');
      const qsizetype close = s.indexOf(QStringLiteral("*/"), i + 2);
      i = close < 0 ? n : close + 2;
      out.push_back({executable ? Kind::Executable : Kind::Comment, start, i, close >= 0});
    } else if (c == '\'' || c == '"') {
      bool closed = true;
      i = std::min(skipQuoted(s, i, c, true, &closed), n);
      out.push_back({Kind::String, start, i, closed});
    } else if (c == '`') {
      bool closed = true;
      i = skipQuoted(s, i, c, false, &closed);
      out.push_back({Kind::QuotedName, start, i, closed});
    } else if (c == ':' && i + 1 < n && isParamStart(s[i + 1]) &&
               (i == 0 || (!isWordChar(s[i - 1]) && s[i - 1] != ':'))) {
      i += 2;
      while (i < n && isWordChar(s[i])) ++i;
      out.push_back({Kind::Param, start, i});
    } else if (isWordChar(c)) {
      while (i < n && isWordChar(s[i])) ++i;
      out.push_back({Kind::Word, start, i});
    } else {
      ++i;
      out.push_back({Kind::Symbol, start, i});
    }
  }
  return out;
}

QString upperWord(const QString& s, const Token& t) {
  return t.kind == Kind::Word ? s.mid(t.begin, t.end - t.begin).toUpper() : QString();
}

// The words the server takes for something else than a column's name where an expression
// stands: its reserved words, and the few that name a value or a function without brackets
// (CURRENT_DATE, NULL, TRUE). Upper case, in order.
constexpr std::string_view kReservedWords[] = {
    "ACCESSIBLE", "ADD", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ASENSITIVE", "BEFORE",
    "BETWEEN", "BIGINT", "BINARY", "BLOB", "BOTH", "BY", "CALL", "CASCADE", "CASE", "CHANGE",
    "CHAR", "CHARACTER", "CHECK", "COLLATE", "COLUMN", "CONDITION", "CONSTRAINT", "CONTINUE",
    "CONVERT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_ROLE", "CURRENT_TIME",
    "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR", "DATABASES", "DAY_HOUR", "DAY_MICROSECOND",
    "DAY_MINUTE", "DAY_SECOND", "DEC", "DECIMAL", "DECLARE", "DEFAULT", "DELAYED", "DELETE",
    "DELETE_DOMAIN_ID", "DESC", "DESCRIBE", "DETERMINISTIC", "DISTINCT", "DISTINCTROW", "DIV",
    "DOUBLE", "DO_DOMAIN_IDS", "DROP", "DUAL", "EACH", "ELSE", "ELSEIF", "ENCLOSED", "ESCAPED",
    "EXCEPT", "EXISTS", "EXIT", "EXPLAIN", "FALSE", "FETCH", "FLOAT", "FLOAT4", "FLOAT8", "FOR",
    "FORCE", "FOREIGN", "FROM", "FULLTEXT", "GRANT", "GROUP", "HAVING", "HIGH_PRIORITY",
    "HOUR_MICROSECOND", "HOUR_MINUTE", "HOUR_SECOND", "IF", "IGNORE", "IGNORE_DOMAIN_IDS", "IN",
    "INDEX", "INFILE", "INNER", "INOUT", "INSENSITIVE", "INSERT", "INT", "INT1", "INT2", "INT3",
    "INT4", "INT8", "INTEGER", "INTERSECT", "INTERVAL", "INTO", "IS", "ITERATE", "JOIN", "KEY",
    "KEYS", "KILL", "LEADING", "LEAVE", "LEFT", "LIKE", "LIMIT", "LINEAR", "LINES", "LOAD",
    "LOCALTIME", "LOCALTIMESTAMP", "LOCK", "LONG", "LONGBLOB", "LONGTEXT", "LOOP", "LOW_PRIORITY",
    "MASTER_DEMOTE_TO_REPLICA", "MASTER_DEMOTE_TO_SLAVE", "MASTER_SSL_VERIFY_SERVER_CERT", "MATCH",
    "MAXVALUE", "MEDIUMBLOB", "MEDIUMINT", "MEDIUMTEXT", "MIDDLEINT", "MINUTE_MICROSECOND",
    "MINUTE_SECOND", "MOD", "MODIFIES", "NATURAL", "NOT", "NO_WRITE_TO_BINLOG", "NULL", "NUMERIC",
    "OFFSET", "ON", "OPTIMIZE", "OPTIONALLY", "OR", "ORDER", "OUT", "OUTER", "OUTFILE", "OVER",
    "PAGE_CHECKSUM", "PARSE_VCOL_EXPR", "PARTITION", "PORTION", "PRECISION", "PRIMARY", "PROCEDURE",
    "PURGE", "RANGE", "READ", "READS", "READ_WRITE", "REAL", "RECURSIVE", "REFERENCES",
    "REF_SYSTEM_ID", "REGEXP", "RELEASE", "RENAME", "REPEAT", "REPLACE", "REQUIRE", "RESIGNAL",
    "RESTRICT", "RETURN", "RETURNING", "REVOKE", "RIGHT", "RLIKE", "ROWS", "ROW_NUMBER", "SCHEMAS",
    "SECOND_MICROSECOND", "SELECT", "SENSITIVE", "SEPARATOR", "SET", "SHOW", "SIGNAL", "SMALLINT",
    "SPATIAL", "SPECIFIC", "SQL", "SQLEXCEPTION", "SQLSTATE", "SQLWARNING", "SQL_BIG_RESULT",
    "SQL_CALC_FOUND_ROWS", "SQL_SMALL_RESULT", "SSL", "STARTING", "STATS_AUTO_RECALC",
    "STATS_PERSISTENT", "STATS_SAMPLE_PAGES", "STRAIGHT_JOIN", "TABLE", "TERMINATED", "THEN",
    "TINYBLOB", "TINYINT", "TINYTEXT", "TO", "TRAILING", "TRIGGER", "TRUE", "UNDO", "UNION",
    "UNIQUE", "UNLOCK", "UNSIGNED", "UPDATE", "USAGE", "USE", "USING", "UTC_DATE", "UTC_TIME",
    "UTC_TIMESTAMP", "VALUES", "VARBINARY", "VARCHAR", "VARCHARACTER", "VARYING", "WHEN", "WHERE",
    "WHILE", "WITH", "WRITE", "XOR", "YEAR_MONTH", "ZEROFILL",
};

// The character sets whose names, after an underscore, introduce a text (_latin1'abc'), in order.
constexpr std::string_view kIntroducers[] = {
    "armscii8", "ascii", "big5",    "binary", "cp1250",  "cp1251",   "cp1256",   "cp1257",  "cp850",
    "cp852",    "cp866", "cp932",   "dec8",   "eucjpms", "euckr",    "gb2312",   "gbk",     "geostd8",
    "greek",    "hebrew", "hp8",    "keybcs2", "koi8r",  "koi8u",    "latin1",   "latin2",  "latin5",
    "latin7",   "macce", "macroman", "sjis",  "swe7",    "tis620",   "ucs2",     "ujis",    "utf16",
    "utf16le",  "utf32", "utf8",    "utf8mb3", "utf8mb4",
};

template <size_t N>
bool listed(const std::string_view (&list)[N], const QByteArray& word) {
  return std::binary_search(std::begin(list), std::end(list), std::string_view(word.constData(), size_t(word.size())));
}

}  // namespace

bool StandsAsName(const QString& name) {
  // A plain name that starts with a digit is a number (2, 1e5, 0x1F).
  if (!IsPlainName(name) || name[0].isDigit()) return false;
  if (listed(kReservedWords, name.toUpper().toLatin1())) return false;
  return !(name[0] == '_' && listed(kIntroducers, name.mid(1).toLower().toLatin1()));
}

bool IsPlainName(const QString& name) {
  if (name.isEmpty()) return false;
  for (QChar c : name) {
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '_') return false;
  }
  return true;
}

QString QuotedName(const QString& name) {
  QString inner = name;
  return '`' + inner.replace('`', QStringLiteral("``")) + '`';
}

QString TrimControl(const QString& text) {
  qsizetype b = 0, e = text.size();
  while (b < e && text[b].unicode() <= ' ') ++b;
  while (e > b && text[e - 1].unicode() <= ' ') --e;
  return text.mid(b, e - b);
}

TParsedSql ParseParams(const QString& sql) {
  TParsedSql out;
  qsizetype copied = 0;
  for (const Token& t : tokenize(sql)) {
    if (t.kind != Kind::Param) continue;
    out.text += sql.mid(copied, t.begin - copied);
    out.text += '?';
    out.params << sql.mid(t.begin + 1, t.end - t.begin - 1);
    copied = t.end;
  }
  out.text += sql.mid(copied);
  return out;
}

namespace {

// The top level of one statement (a query: a SELECT, a set operation of SELECTs or a WITH, with
// nothing after its closing semicolon): whether it is a single SELECT; where its own
// WHERE condition starts, where its first trailing clause starts, and where its last
// significant token ends.
struct TTopLevel {
  bool plainSelect = false;
  bool sawFrom = false;
  bool executable = false;  // an executable comment at its top level
  qsizetype where = -1;
  qsizetype clause = -1;
  qsizetype stmtEnd = 0;
};

// A significant token of the top level scan, with the depth of parentheses it stands at.
struct Sig {
  Token t;
  int depth;
  QString word;
};

TTopLevel scanTopLevel(const QString& sql) {
  static const QStringList kClauses = {"GROUP", "HAVING", "WINDOW", "ORDER", "LIMIT", "PROCEDURE",
                                       "INTO",  "FOR",    "LOCK"};
  static const QStringList kSetOps = {"UNION", "EXCEPT", "INTERSECT"};
  std::vector<Sig> sig;
  int depth = 0;
  bool ended = false;
  bool executable = false;
  for (const Token& t : tokenize(sql)) {
    // A quote or a comment left open: the server reads no statement here to place anything in.
    if (!t.closed) return {};
    if (t.kind == Kind::Space || t.kind == Kind::Comment) continue;
    if (ended) return {};  // something after the closing semicolon: a second statement
    const QChar c = sql[t.begin];
    if (t.kind == Kind::Symbol && c == ';' && depth == 0) {
      ended = true;
      continue;
    }
    if (t.kind == Kind::Executable && depth == 0) executable = true;
    if (t.kind == Kind::Symbol && c == ')') --depth;
    sig.push_back({t, depth, upperWord(sql, t)});
    if (t.kind == Kind::Symbol && c == '(') ++depth;
  }
  if (sig.empty() || depth != 0) return {};
  const bool select = sig[0].word == "SELECT";
  if (!select && sig[0].word != "WITH" && sql[sig[0].t.begin] != '(') return {};

  TTopLevel top;
  top.executable = executable;
  bool setOperation = false;
  const auto wordAt = [&](size_t i) { return i < sig.size() && sig[i].depth == 0 ? sig[i].word : QString(); };
  for (size_t i = 0; i < sig.size(); ++i) {
    const Sig& s = sig[i];
    top.stmtEnd = s.t.end;
    if (s.depth != 0 || s.word.isEmpty()) continue;
    const QString& w = s.word;
    if (kSetOps.contains(w)) {
      setOperation = true;
      continue;
    }
    if (w == "FROM") top.sawFrom = true;
    if (w == "WHERE" && top.sawFrom && top.where < 0 && top.clause < 0) top.where = s.t.end;
    bool clause = kClauses.contains(w);
    // FOR and LOCK start the locking clauses only ("FROM t FOR SYSTEM_TIME ALL" is no clause).
    if (w == "FOR") clause = wordAt(i + 1) == "UPDATE";
    if (w == "LOCK") clause = wordAt(i + 1) == "IN";
    if (clause && top.sawFrom && top.clause < 0) top.clause = s.t.begin;
  }
  top.plainSelect = select && !setOperation;
  return top;
}

// What running a statement does to the server's data, as far as its text tells.
enum class TReadKind { Writes, LocksRows, Reads };

TReadKind readKind(const QString& statement) {
  static const QStringList kReads = {"SELECT", "WITH",    "VALUES", "SHOW",
                                     "DESC",   "DESCRIBE", "EXPLAIN", "HELP"};
  std::vector<QString> words;
  bool first = true;
  for (const Token& t : tokenize(statement)) {
    if (t.kind == Kind::Space || t.kind == Kind::Comment) continue;
    // What an executable comment holds is not looked into: it may write or lock.
    if (t.kind == Kind::Executable) return TReadKind::Writes;
    const QString word = upperWord(statement, t);
    if (first) {
      first = false;
      if (!kReads.contains(word) && !(t.kind == Kind::Symbol && statement[t.begin] == '(')) {
        return TReadKind::Writes;
      }
    }
    if (!word.isEmpty()) words.push_back(word);
  }
  if (first) return TReadKind::Writes;
  TReadKind kind = TReadKind::Reads;
  for (size_t i = 0; i < words.size(); ++i) {
    const QString& w = words[i];
    const QString next = i + 1 < words.size() ? words[i + 1] : QString();
    // Values written into variables or files.
    if (w == "INTO") return TReadKind::Writes;
    // Rows locked until the statement ends.
    if ((w == "FOR" && (next == "UPDATE" || next == "SHARE")) || (w == "LOCK" && next == "IN")) {
      kind = TReadKind::LocksRows;
    }
  }
  return kind;
}

}  // namespace

bool MayStayOpen(const QString& statement) { return readKind(statement) == TReadKind::Reads; }

bool WritesNothing(const QString& statement) { return readKind(statement) != TReadKind::Writes; }

QString AddEqualsCondition(const QString& sql, const QString& column, const QString& param) {
  if (!IsPlainName(column) || !IsPlainName(param)) return QString();
  const TTopLevel top = scanTopLevel(sql);
  // Inside an executable comment the condition could land where the server does not read it.
  if (!top.plainSelect || !top.sawFrom || top.executable) return QString();
  const qsizetype where = top.where, clause = top.clause, stmtEnd = top.stmtEnd;

  const QString cond = QStringLiteral("`%1` = :%2").arg(column, param);
  const qsizetype insertAt = clause >= 0 ? clause : stmtEnd;
  QString out;
  if (where >= 0) {
    // WHERE a OR b  ->  WHERE (a OR b) AND `col` = :p. A line comment inside the old condition
    // would swallow the closing parenthesis, so it then goes on a line of its own.
    QString inner = sql.mid(where, insertAt - where);
    QString tail;
    while (!inner.isEmpty() && inner.back().isSpace()) {
      tail.prepend(inner.back());
      inner.chop(1);
    }
    bool comment = false;
    for (const Token& t : tokenize(inner)) comment = comment || t.kind == Kind::Comment;
    out = sql.left(where) + " (" + inner + (comment ? "\n) AND " : ") AND ") + cond +
          (tail.isEmpty() && clause >= 0 ? QStringLiteral(" ") : tail) + sql.mid(insertAt);
  } else {
    const QString before = sql.left(insertAt);
    const bool needBlank = !before.isEmpty() && !before.back().isSpace();
    out = before + (needBlank ? " " : "") + "WHERE " + cond + (clause >= 0 ? " " : "") +
          sql.mid(insertAt);
  }
  // What stood next to the condition may join it into something else ("-" and "- " make a
  // comment): it must read back as one more marker of its own, or it is not added at all.
  const auto markers = [&](const QString& text) { return ParseParams(text).params.count(param); };
  return markers(out) == markers(sql) + 1 ? out : QString();
}

QStringList SplitStatements(const QString& script) {
  QStringList out;
  qsizetype start = 0;
  int depth = 0;
  for (const Token& t : tokenize(script)) {
    if (t.kind != Kind::Symbol) continue;
    const QChar c = script[t.begin];
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ';' && depth <= 0) {
      out << script.mid(start, t.begin - start);
      start = t.end;
    }
  }
  out << script.mid(start);
  QStringList kept;
  for (const QString& s : out) {
    // A piece that holds only blanks and comments is no statement.
    bool significant = false;
    for (const Token& t : tokenize(s)) {
      if (t.kind != Kind::Space && t.kind != Kind::Comment) significant = true;
    }
    if (significant) kept << s.trimmed();
  }
  return kept;
}

}  // namespace zoki::sql
