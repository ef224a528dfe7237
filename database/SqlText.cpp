#include "database/SqlText.h"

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

// The top level of one statement: whether it is a single SELECT (no set operation, nothing after
// its closing semicolon), where its own WHERE condition starts, where its first trailing clause
// starts, which trailing clauses it has, and where its last significant token ends.
struct TTopLevel {
  bool select = false;
  bool sawFrom = false;
  qsizetype where = -1;
  qsizetype clause = -1;
  qsizetype stmtEnd = 0;
  QStringList clauses;
};

TTopLevel scanTopLevel(const QString& sql) {
  static const QStringList kClauses = {"GROUP", "HAVING", "WINDOW", "ORDER", "LIMIT", "PROCEDURE",
                                       "INTO",  "FOR",    "LOCK"};
  static const QStringList kSetOps = {"UNION", "EXCEPT", "INTERSECT"};
  TTopLevel top;
  int depth = 0;
  bool first = true, ended = false;
  for (const Token& t : tokenize(sql)) {
    if (t.kind == Kind::Space || t.kind == Kind::Comment) continue;
    if (ended) return {};  // something after the closing semicolon: a second statement
    const QChar c = sql[t.begin];
    if (t.kind == Kind::Symbol && c == ';' && depth == 0) {
      ended = true;
      continue;
    }
    const QString w = upperWord(sql, t);
    if (first) {
      if (w != "SELECT") return {};
      first = false;
    }
    if (t.kind == Kind::Symbol && c == '(') ++depth;
    if (t.kind == Kind::Symbol && c == ')') --depth;
    if (depth == 0 && !w.isEmpty()) {
      if (kSetOps.contains(w)) return {};
      if (w == "FROM") top.sawFrom = true;
      if (w == "WHERE" && top.sawFrom && top.where < 0 && top.clause < 0) top.where = t.end;
      if (kClauses.contains(w)) {
        if (top.sawFrom && top.clause < 0) top.clause = t.begin;
        top.clauses << w;
      }
    }
    top.stmtEnd = t.end;
  }
  if (first || depth != 0) return {};
  top.select = true;
  return top;
}

}  // namespace

qsizetype LimitPosition(const QString& sql) {
  const TTopLevel top = scanTopLevel(sql);
  if (!top.select) return -1;
  for (const char* own : {"LIMIT", "INTO", "FOR", "LOCK", "PROCEDURE"}) {
    if (top.clauses.contains(QLatin1String(own))) return -1;
  }
  return top.stmtEnd;
}

QString AddEqualsCondition(const QString& sql, const QString& column, const QString& param) {
  if (!IsPlainName(column) || !IsPlainName(param)) return QString();
  const TTopLevel top = scanTopLevel(sql);
  if (!top.select || !top.sawFrom) return QString();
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
