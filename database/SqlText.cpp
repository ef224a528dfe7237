#include "database/SqlText.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace zoki::sql {
namespace {

enum class Kind { Space, Comment, String, QuotedName, Word, Param, Symbol };

struct Token {
  Kind kind;
  qsizetype begin;
  qsizetype end;  // one past the last character
};

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }
bool isParamStart(QChar c) { return c.isLetter() || c == '_'; }

// Skips a quoted run that starts at i (the opening quote); returns one past the closing quote,
// or the end of the text when it is not closed. Backslash escapes apply to texts, not to names.
qsizetype skipQuoted(const QString& s, qsizetype i, QChar quote, bool backslash) {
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
      const qsizetype close = s.indexOf(QStringLiteral("*/"), i + 2);
      i = close < 0 ? n : close + 2;
      out.push_back({Kind::Comment, start, i});
    } else if (c == '\'' || c == '"') {
      i = skipQuoted(s, i, c, true);
      out.push_back({Kind::String, start, i});
    } else if (c == '`') {
      i = skipQuoted(s, i, c, false);
      out.push_back({Kind::QuotedName, start, i});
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

}  // namespace

bool IsPlainName(const QString& name) {
  if (name.isEmpty()) return false;
  for (QChar c : name) {
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != '_') return false;
  }
  return true;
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

// The top level of one statement: whether it is a query (a SELECT, a set operation of SELECTs or
// a WITH, with nothing after its closing semicolon) and whether a single SELECT; where its own
// WHERE condition starts, where its first trailing clause starts, which trailing clauses its last
// branch has, its own LIMIT and locking clause, and where its last significant token ends.
struct TTopLevel {
  bool query = false;
  bool plainSelect = false;
  bool setOperation = false;
  bool sawFrom = false;
  bool into = false;  // SELECT ... INTO: no rows come back
  qsizetype where = -1;
  qsizetype clause = -1;
  qsizetype stmtEnd = 0;
  QStringList clauses;
  // The last branch's LIMIT: where the word begins and the clause ends, and its numbers when it
  // is a plain "LIMIT n", "LIMIT o, n" or "LIMIT n OFFSET o" that only a locking clause follows.
  qsizetype limit = -1;
  qsizetype limitEnd = -1;
  bool limitNumbers = false;
  bool limitFollowed = false;  // something other than a locking clause comes after it
  qint64 limitOffset = 0;
  qint64 limitCount = -1;
  qsizetype lock = -1;  // FOR UPDATE, LOCK IN SHARE MODE
};

// A significant token of the top level scan, with the depth of parentheses it stands at.
struct Sig {
  Token t;
  int depth;
  QString word;
};

bool numberToken(const QString& sql, const Sig& s, qint64* value) {
  if (s.t.kind != Kind::Word) return false;
  bool ok = false;
  const qulonglong v = sql.mid(s.t.begin, s.t.end - s.t.begin).toULongLong(&ok);
  if (!ok) return false;
  *value = v > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                             : qint64(v);
  return true;
}

TTopLevel scanTopLevel(const QString& sql) {
  static const QStringList kClauses = {"GROUP", "HAVING", "WINDOW", "ORDER", "LIMIT", "PROCEDURE",
                                       "INTO",  "FOR",    "LOCK"};
  static const QStringList kSetOps = {"UNION", "EXCEPT", "INTERSECT"};
  std::vector<Sig> sig;
  int depth = 0;
  bool ended = false;
  for (const Token& t : tokenize(sql)) {
    if (t.kind == Kind::Space || t.kind == Kind::Comment) continue;
    if (ended) return {};  // something after the closing semicolon: a second statement
    const QChar c = sql[t.begin];
    if (t.kind == Kind::Symbol && c == ';' && depth == 0) {
      ended = true;
      continue;
    }
    if (t.kind == Kind::Symbol && c == ')') --depth;
    sig.push_back({t, depth, upperWord(sql, t)});
    if (t.kind == Kind::Symbol && c == '(') ++depth;
  }
  if (sig.empty() || depth != 0) return {};
  const bool select = sig[0].word == "SELECT";
  if (!select && sig[0].word != "WITH" && sql[sig[0].t.begin] != '(') return {};

  TTopLevel top;
  top.query = true;
  bool setOperation = false;
  const auto wordAt = [&](size_t i) { return i < sig.size() && sig[i].depth == 0 ? sig[i].word : QString(); };
  for (size_t i = 0; i < sig.size(); ++i) {
    const Sig& s = sig[i];
    top.stmtEnd = s.t.end;
    if (s.depth != 0 || s.word.isEmpty()) continue;
    const QString& w = s.word;
    if (kSetOps.contains(w)) {
      // The clauses seen so far belonged to a branch; those after the last one are the whole's.
      setOperation = true;
      top.sawFrom = false;
      top.where = top.clause = top.limit = top.limitEnd = top.lock = -1;
      top.limitNumbers = top.limitFollowed = false;
      top.clauses.clear();
      continue;
    }
    if (w == "FROM") top.sawFrom = true;
    if (w == "WHERE" && top.sawFrom && top.where < 0 && top.clause < 0) top.where = s.t.end;
    if (w == "INTO") top.into = true;
    bool clause = kClauses.contains(w);
    // FOR and LOCK start the locking clauses only ("FROM t FOR SYSTEM_TIME ALL" is no clause).
    if (w == "FOR") clause = wordAt(i + 1) == "UPDATE";
    if (w == "LOCK") clause = wordAt(i + 1) == "IN";
    if (!clause) {
      if (top.limitEnd >= 0 && top.lock < 0 && s.t.begin >= top.limitEnd) top.limitFollowed = true;
      continue;
    }
    if (top.sawFrom && top.clause < 0) top.clause = s.t.begin;
    top.clauses << w;
    if ((w == "FOR" || w == "LOCK") && top.lock < 0) top.lock = s.t.begin;
    if (top.limitEnd >= 0 && top.lock < 0 && s.t.begin >= top.limitEnd) top.limitFollowed = true;
    if (w == "LIMIT" && top.limit < 0) {
      top.limit = s.t.begin;
      // LIMIT n | LIMIT o, n | LIMIT n OFFSET o
      qint64 a = 0, b = 0;
      size_t j = i + 1;
      top.limitEnd = s.t.end;
      if (j < sig.size() && numberToken(sql, sig[j], &a)) {
        top.limitEnd = sig[j].t.end;
        top.limitNumbers = true;
        top.limitCount = a;
        const bool comma = j + 1 < sig.size() && sql[sig[j + 1].t.begin] == ',' &&
                           sig[j + 1].t.kind == Kind::Symbol;
        if (comma || wordAt(j + 1) == "OFFSET") {
          top.limitNumbers = j + 2 < sig.size() && numberToken(sql, sig[j + 2], &b);
          if (top.limitNumbers) {
            top.limitEnd = sig[j + 2].t.end;
            top.limitOffset = comma ? a : b;
            top.limitCount = comma ? b : a;
          }
        }
      }
      // The clause's own tokens are skipped; whatever follows them is looked at as usual.
      while (i + 1 < sig.size() && sig[i + 1].t.end <= top.limitEnd) ++i;
      if (!top.limitNumbers) top.limitFollowed = true;
    }
  }
  top.plainSelect = select && !setOperation;
  top.setOperation = setOperation;
  return top;
}

qsizetype lockOrEnd(const TTopLevel& top) { return top.lock >= 0 ? top.lock : top.stmtEnd; }

}  // namespace

TPaging PagingOf(const QString& sql) {
  const TTopLevel top = scanTopLevel(sql);
  if (!top.query || top.into || top.clauses.contains(QLatin1String("PROCEDURE"))) return {};
  if (top.limit < 0) {
    TPaging p;
    p.kind = TPaging::kLimit;
    p.head = sql.left(lockOrEnd(top));
    p.tail = sql.mid(lockOrEnd(top));
    p.materialized = top.setOperation;
    return p;
  }
  if (top.limitNumbers && !top.limitFollowed) {
    TPaging p;
    p.kind = TPaging::kLimit;
    p.materialized = top.setOperation;
    p.head = sql.left(top.limit);
    p.tail = sql.mid(top.limitEnd);
    p.offset = top.limitOffset;
    p.count = top.limitCount;
    return p;
  }
  // A limit of bound values ("LIMIT ?"): the server limits, the pages are taken from its rows.
  if (!top.limitNumbers) return DerivedPaging(sql);
  return {};
}

TPaging DerivedPaging(const QString& sql, const QString& column) {
  if (!column.isEmpty() && !IsPlainName(column)) return {};
  const TTopLevel top = scanTopLevel(sql);
  if (!top.query || top.into || top.clauses.contains(QLatin1String("PROCEDURE"))) return {};
  TPaging p;
  p.kind = TPaging::kDerived;
  p.materialized = true;
  // The query on lines of its own: a line comment at its end cannot swallow the parenthesis.
  p.head = "SELECT * FROM (\n" + sql.left(top.stmtEnd) + "\n) AS zoki_page";
  if (!column.isEmpty()) p.head += " WHERE `" + column + "` = ?";
  return p;
}

QString PageText(const TPaging& p, qint64 first, qint64 count) {
  if (p.count >= 0) {
    if (first >= p.count) return QString();
    count = std::min(count, p.count - first);
  }
  const qint64 offset = first > std::numeric_limits<qint64>::max() - p.offset
                            ? std::numeric_limits<qint64>::max()
                            : p.offset + first;
  // A clause that follows directly ("FOR UPDATE") is kept apart from the limit.
  const bool blank = !p.tail.isEmpty() && isWordChar(p.tail.front());
  return p.head + QStringLiteral(" LIMIT %1, %2").arg(offset).arg(count) +
         (blank ? QStringLiteral(" ") : QString()) + p.tail;
}

QString CountText(const TPaging& p) {
  const QString own =
      p.count >= 0 ? QStringLiteral(" LIMIT %1, %2").arg(p.offset).arg(p.count) : QString();
  return "SELECT COUNT(*) FROM (\n" + p.head + own + "\n) AS zoki_count";
}

QString AddEqualsCondition(const QString& sql, const QString& column, const QString& param) {
  if (!IsPlainName(column) || !IsPlainName(param)) return QString();
  const TTopLevel top = scanTopLevel(sql);
  if (!top.plainSelect || !top.sawFrom) return QString();
  const qsizetype where = top.where, clause = top.clause, stmtEnd = top.stmtEnd;

  const QString cond = QStringLiteral("`%1` = :%2").arg(column, param);
  const qsizetype insertAt = clause >= 0 ? clause : stmtEnd;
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
    return sql.left(where) + " (" + inner + (comment ? "\n) AND " : ") AND ") + cond +
           (tail.isEmpty() && clause >= 0 ? QStringLiteral(" ") : tail) + sql.mid(insertAt);
  }
  const QString before = sql.left(insertAt);
  const bool needBlank = !before.isEmpty() && !before.back().isSpace();
  return before + (needBlank ? " " : "") + "WHERE " + cond + (clause >= 0 ? " " : "") +
         sql.mid(insertAt);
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
