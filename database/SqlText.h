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

// Where a single SELECT statement can take a "LIMIT offset, count" of its own: the end of its last
// significant token (before a closing semicolon or a trailing comment). -1 when the statement is
// not one plain SELECT or already limits, locks or stores its rows (LIMIT, FOR UPDATE, LOCK IN
// SHARE MODE, INTO, PROCEDURE).
qsizetype LimitPosition(const QString& sql);

// The statements of a script, split at the semicolons that end them; empty ones are dropped.
QStringList SplitStatements(const QString& script);

// Whether the text is a plain name (letters, digits, underscores) that may be quoted into SQL.
bool IsPlainName(const QString& name);

// Removes leading and trailing blanks and control characters, as the execute operations compare
// the texts of a query and its memo.
QString TrimControl(const QString& text);

}  // namespace zoki::sql
