#pragma once
// Reading SQL texts the way the store needs them: named parameters (":const_id") turned into
// positional markers so every value is bound, the master/detail condition added to a select,
// and scripts split into statements. Quoted texts, quoted names and comments are never touched.
#include <QString>
#include <QStringList>

namespace zoki::sql {

struct TParsedSql {
  QString text;        // the statement with every :name replaced by ?
  QStringList params;  // the parameter names in the order of their markers, as written
};

// Finds the named parameters of a statement. A colon starts a parameter only when a letter or
// an underscore follows it (so ":=" and times inside quotes stay as they are).
TParsedSql ParseParams(const QString& sql);

// Adds "`column` = :param" to the top-level WHERE of a single SELECT statement (wrapping an
// existing condition in parentheses), in front of GROUP BY / HAVING / ORDER BY / LIMIT.
// Returns an empty text when the statement is not one plain SELECT (a union, an update, ...).
// `column` and `param` must be plain names.
QString AddEqualsCondition(const QString& sql, const QString& column, const QString& param);

// How the rows of a statement are fetched a page at a time, so that no result is ever held
// whole: a page is head + " LIMIT offset, count" + tail. A query (a SELECT, a set operation of
// SELECTs, a WITH) takes the page limit in the place of its own trailing LIMIT, whose rows the
// pages then stay inside, or in front of its locking clause; a query whose own limit is no pair of
// numbers is read as a derived table. Any other statement (SHOW, CALL, SELECT ... INTO, a script)
// cannot be paged.
struct TPaging {
  enum TKind { kNone, kLimit, kDerived };
  TKind kind = kNone;
  QString head;
  QString tail;
  // The statement's own LIMIT: the pages hold its rows offset .. offset + count - 1.
  qint64 offset = 0;
  qint64 count = -1;  // -1: it has none
  // The server builds the whole result for every page it is asked for (a set operation, a
  // derived table): such a text is worth asking for a whole page at once.
  bool materialized = false;
};
TPaging PagingOf(const QString& sql);

// A query read as a derived table (SELECT * FROM (query) AS zoki_page), and with `column` given,
// only its rows whose column equals one more bound value ("`column` = ?" after the query's own
// markers). kNone when the text is no query. `column` must be a plain name.
TPaging DerivedPaging(const QString& sql, const QString& column = QString());

// The text of the page of rows first .. first + count - 1; empty when the page lies beyond the
// statement's own limit.
QString PageText(const TPaging& paging, qint64 first, qint64 count);
// A count of the statement's rows (within its own limit).
QString CountText(const TPaging& paging);

// The statements of a script, split at the semicolons that end them; empty ones are dropped.
QStringList SplitStatements(const QString& script);

// Whether the text is a plain name (letters, digits, underscores) that may be quoted into SQL.
bool IsPlainName(const QString& name);

// Removes leading and trailing blanks and control characters, as the execute operations compare
// the texts of a query and its memo.
QString TrimControl(const QString& text);

}  // namespace zoki::sql
