/*
 * Turns the status report's values into text and draws that text as a black-and-white picture. The
 * functions keep no state: each result depends only on the arguments and the locale passed in.
 */
#include "status/StatusText.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/DateTime.h"

namespace zoki {

QString FormatGeneral(double value, int precision, int exponentDigits, const QLocale& locale) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  if (value == 0) return QStringLiteral("0");
  // The value's 17 significant digits (enough to tell every double apart), rounded half away
  // from zero to `precision` digits, carrying into the exponent (9999.5 -> 1000 E4).
  char buf[64];
  // The %.16e form is one digit, a point, 16 more digits and the exponent. The loop collects the
  // 17 digits and atoi reads the signed exponent after 'e', so "9.9995000000000000e+03" gives
  // exponent 3.
  std::snprintf(buf, sizeof buf, "%.16e", std::fabs(value));
  QString all;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') all += QLatin1Char(*p);
  int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
  QString digits = all.left(precision);
  // Rounding looks only at the first dropped digit: 123.456 at precision 4 keeps 1234, sees 5 next
  // and becomes 1235, printed as 123.5.
  if (all.size() > precision && all[precision] >= '5') {
    int k = precision - 1;
    for (; k >= 0 && digits[k] == '9'; --k) digits[k] = '0';
    if (k >= 0) {
      digits[k] = QChar(digits[k].unicode() + 1);
    } else {
      // Every kept digit was 9: they turn into 1 followed by zeros and the exponent grows, so
      // 99.96 at precision 3 becomes digits 100 with exponent 2, printed in fixed notation as 100.
      digits = "1" + digits.left(precision - 1);
      ++exponent;
    }
  }
  const QString sep = locale.decimalPoint();
  auto trimmed = [](QString s) {
    while (s.endsWith('0')) s.chop(1);
    return s;
  };
  QString text;
  // In fixed notation a non-negative exponent puts the point after exponent+1 digits. A negative
  // one writes 0, the point and -exponent-1 zeros before the digits: 0.5 has exponent -1 and
  // prints as 0.5 after trimming.
  if (exponent < precision && exponent >= -4) {
    QString whole, fraction;
    if (exponent >= 0) {
      whole = digits.left(exponent + 1);
      fraction = digits.mid(exponent + 1);
    } else {
      whole = QStringLiteral("0");
      fraction = QString(-exponent - 1, '0') + digits;
    }
    fraction = trimmed(fraction);
    text = fraction.isEmpty() ? whole : whole + sep + fraction;
  } else {
    const QString further = trimmed(digits.mid(1));
    // In scientific notation, 9999.5 at precision 4 with 3 exponent digits ends as 1E004; the
    // all-zero further digits are trimmed away along with the separator.
    text = digits.left(1) + (further.isEmpty() ? QString() : sep + further) + "E" +
           (exponent < 0 ? "-" : "") +
           QString::number(std::abs(exponent)).rightJustified(exponentDigits, '0');
  }
  return value < 0 ? "-" + text : text;
}

QString FrequencyWithCommas(std::int64_t hz) {
  QString s = QString::number(hz);
  // The second insert counts the first comma, so size-7 lands three digits further left:
  // 1420000000 becomes 1420000,000 and then 1420,000,000. For 12, qMax puts both commas in front,
  // giving ,,12.
  s.insert(qMax<qsizetype>(0, s.size() - 3), ',');
  s.insert(qMax<qsizetype>(0, s.size() - 7), ',');
  return s;
}

QString StatusStateText(TState state, std::int64_t receiverHz, std::int32_t bin,
                        const QLocale& locale) {
  switch (state) {
    case EnterOff:
    case ProcessOff: return QStringLiteral("Search is OFF");
    case EnterSetup:
    case ProcessSetup: return QStringLiteral("Setting up for next run");
    case EnterScan:
    case ProcessScan: return QStringLiteral("Scaning.");
    case EnterHit:
    case ProcessHit:
      return "Alarm At:" + FormatGeneral(static_cast<double>(receiverHz), 15, 1, locale) + " Hz" +
             " Bin:" + QString::number(bin);
    default: return QString();
  }
}

QString StatusModeText(TOperatingMode mode) {
  switch (mode) {
    case Normal: return QStringLiteral("Normal");
    case AutoScan: return QStringLiteral("Auto Scan");
    case AutoStare: return QStringLiteral("Auto Stare");
    case DriveBy: return QStringLiteral("Drive By");
    case BirdHunt: return QStringLiteral("Bird Hunt");
    case Stare: return QStringLiteral("Stare");
    case ReTest: return QStringLiteral("Retest");
  }
  return QString();
}

QString StatusDateTimeText(const QDateTime& value, const QLocale& locale) {
  // A value of exactly midnight is treated as a date without a time of day and shows only the
  // short date.
  if (value.time() == QTime(0, 0)) return locale.toString(value.date(), QLocale::ShortFormat);
  return LocaleDateTimeText(value, locale);
}

QImage RenderStatusBitmap(const QStringList& lines, int memoWidth, const QFont& font) {
  const int h = QFontMetrics(font).height();
  QImage canvas(memoWidth + 10, h * static_cast<int>(lines.size()) + 40, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    QPainter p(&canvas);
    QFont f = font;
    // Two colours only: no grey edges that the conversion would have to guess at.
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(Qt::black);
    const QFontMetrics fm(f);
    for (int i = 0; i < lines.size(); ++i) {
      QString line = lines[i];
      line.replace('\n', ' ').replace('\t', ' ');
      p.drawText(5, h * i + 5 + fm.ascent(), line);
    }
  }
  // With ThresholdDither each pixel becomes black or white by a threshold, with no dither pattern;
  // the text was drawn without antialiasing for that.
  return canvas.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
}

}  // namespace zoki
