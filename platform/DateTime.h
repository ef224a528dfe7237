#pragma once
// Date-times are doubles of days since 1899-12-30 00:00, the time of day being the fraction.
// Conversions never pass through local time.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace zoki {

using TDateTime = double;

// 0001-01-01 00:00: the end time of a scan that is still open.
inline constexpr TDateTime kUnassignedDate = -693593.0;

TDateTime ToDateTime(const QDateTime& utc);
QDateTime FromDateTime(TDateTime value);  // UTC, rounded to the millisecond
// "yyyy-MM-dd hh:mm:ss" in UTC, for the database; never a bare number.
QString DateTimeToSqlText(TDateTime value);
// Parses "yyyy-MM-dd hh:mm:ss[.zzz]" (or "yyyy-MM-ddThh:mm:ss") as UTC; throws std::invalid_argument.
TDateTime SqlTextToDateTime(const QString& text);

// A date-time as the locale writes it for the operator: its short date and its long time, without
// the time-zone field Qt's long time format ends in; a narrow no-break space is a plain space.
QString LocaleDateTimeText(const QDateTime& value, const QLocale& locale = QLocale());

}  // namespace zoki
