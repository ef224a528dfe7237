#include "platform/DateTime.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <stdexcept>

namespace zoki {
namespace {

const QDate kEpoch(1899, 12, 30);
constexpr qint64 kMsPerDay = 86400000;

}  // namespace

TDateTime ToDateTime(const QDateTime& utcIn) {
  const QDateTime utc = utcIn.toUTC();
  const qint64 days = kEpoch.daysTo(utc.date());
  const qint64 ms = utc.time().msecsSinceStartOfDay();
  // Before the epoch the fraction still counts forward from midnight, as the platform's date-time
  // does: -1.25 is 1899-12-29 06:00.
  if (days >= 0) return double(days) + double(ms) / kMsPerDay;
  return double(days) - double(ms) / kMsPerDay;
}

QDateTime FromDateTime(TDateTime value) {
  double whole = std::trunc(value);
  double frac = std::fabs(value - whole);
  qint64 ms = std::llround(frac * kMsPerDay);
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    whole += value >= 0 ? 1 : -1;
  }
  const QDate date = kEpoch.addDays(static_cast<qint64>(whole));
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::UTC);
}

QString DateTimeToSqlText(TDateTime value) {
  const QDateTime dt = FromDateTime(value);
  return QStringLiteral("%1-%2-%3 %4")
      .arg(dt.date().year(), 4, 10, QChar('0'))
      .arg(dt.date().month(), 2, 10, QChar('0'))
      .arg(dt.date().day(), 2, 10, QChar('0'))
      .arg(dt.time().toString(QStringLiteral("hh:mm:ss")));
}

TDateTime SqlTextToDateTime(const QString& textIn) {
  QString text = textIn.trimmed();
  text.replace('T', ' ');
  const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
  if (parts.isEmpty() || parts.size() > 2) throw std::invalid_argument("bad date-time text");
  const QStringList d = parts[0].split('-');
  if (d.size() != 3) throw std::invalid_argument("bad date text");
  bool ok1, ok2, ok3;
  const QDate date(d[0].toInt(&ok1), d[1].toInt(&ok2), d[2].toInt(&ok3));
  if (!ok1 || !ok2 || !ok3 || !date.isValid()) throw std::invalid_argument("bad date text");
  QTime time(0, 0);
  if (parts.size() == 2) {
    time = QTime::fromString(parts[1], parts[1].contains('.') ? "hh:mm:ss.zzz" : "hh:mm:ss");
    if (!time.isValid()) throw std::invalid_argument("bad time text");
  }
  return ToDateTime(QDateTime(date, time, Qt::UTC));
}

}  // namespace zoki

namespace zoki {

QString LocaleDateTimeText(const QDateTime& value, const QLocale& locale) {
  QString time = locale.timeFormat(QLocale::LongFormat);
  time.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
  const QString format = locale.dateFormat(QLocale::ShortFormat) + " " + time.trimmed();
  // The value is shown in its own time zone (UTC stays UTC): no conversion to local time.
  QString text = locale.toString(value, format);
  // Newer locale data puts a narrow no-break space before "AM"/"PM". The station's 8-bit texts
  // (the station document, what the status picture is drawn from) have no such character: it
  // is written as the plain space the locales had before.
  text.replace(QChar(0x202F), QLatin1Char(' '));
  return text;
}

}  // namespace zoki
