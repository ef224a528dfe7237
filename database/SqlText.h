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
// Returns an empty text when the statement is not one plain SELECT (a union, an update, one
// with an executable comment at its top level, ...).
// `column` and `param` must be plain names.
QString AddEqualsCondition(const QString& sql, const QString& column, const QString& param);

// Whether the rows of a statement may be left on the server until a view asks for them: a
// query that neither writes (INTO) nor locks rows (FOR UPDATE, LOCK IN SHARE MODE), or a SHOW,
// DESCRIBE, EXPLAIN or HELP. Any other statement that returns rows (CALL, INSERT ... RETURNING,
// a locking read, an executable comment whose inside is not looked into) must run to its end
// before anything else is sent.
bool MayStayOpen(const QString& statement);

// Whether a statement writes nothing: the reads above and the reads that lock rows. Anything
// else (a CALL, an INSERT ... RETURNING, a SELECT ... INTO, an executable comment) may write.
bool WritesNothing(const QString& statement);

// The statements of a script, split at the semicolons that end them; pieces that hold only
// blanks and comments are dropped (an executable comment is a statement's text).
QStringList SplitStatements(const QString& script);

// Whether the text is a plain name (letters, digits, underscores) that may be quoted into SQL.
bool IsPlainName(const QString& name);

// Whether the server reads a name, written as it is, as that name where an expression stands: a
// plain name that starts with a letter or an underscore, is no reserved word and introduces no
// text (_latin1).
bool StandsAsName(const QString& name);

// A name as an identifier in SQL, whatever it holds: in backquotes, its own backquotes doubled.
QString QuotedName(const QString& name);

// Removes leading and trailing blanks and control characters, as the execute operations compare
// the texts of a query and its memo.
QString TrimControl(const QString& text);

}  // namespace zoki::sql
