#include "platform/FormatFloat.h"

#include <algorithm>
#include <cmath>

namespace zoki {

namespace {

// The integer part of a mask: how many digits are always shown, and whether they are grouped.
struct TIntegerMask {
  int minDigits = 0;
  bool thousands = false;
};

TIntegerMask IntegerMask(const QString& mask) {
  const qsizetype dot = mask.indexOf('.');
  const QString intMask = dot < 0 ? mask : mask.left(dot);
  int placeholders = 0, firstZero = -1;
  TIntegerMask m;
  for (const QChar c : intMask) {
    if (c == '0' && firstZero < 0) firstZero = placeholders;
    if (c == '0' || c == '#') ++placeholders;
    if (c == ',') m.thousands = true;
  }
  m.minDigits = firstZero < 0 ? 0 : placeholders - firstZero;
  return m;
}

// Integer digits ("" for zero) padded with leading zeros and grouped as the mask asks.
QString LayOutInteger(QString intDigits, TIntegerMask m, const QLocale& locale) {
  while (intDigits.size() < m.minDigits) intDigits.prepend('0');
  if (m.thousands && intDigits.size() > 3) {
    const QString sep = locale.groupSeparator();
    QString grouped;
    const qsizetype n = intDigits.size();
    for (qsizetype i = 0; i < n; ++i) {
      grouped.append(intDigits[i]);
      const qsizetype left = n - 1 - i;
      if (left > 0 && left % 3 == 0) grouped.append(sep);
    }
    intDigits = grouped;
  }
  return intDigits;
}

}  // namespace

QString FormatFloat(const QString& mask, double value, const QLocale& locale) {
  const qsizetype dot = mask.indexOf('.');
  const QString fracMask = dot < 0 ? QString() : mask.mid(dot + 1);
  int minFrac = 0, maxFrac = 0;
  for (const QChar c : fracMask) {
    if (c == '0') minFrac = maxFrac + 1;
    if (c == '0' || c == '#') ++maxFrac;
  }

  if (!std::isfinite(value)) return QString::number(value);
  const bool negative = std::signbit(value);
  // Fixed notation rounds half away from zero on the decimal text of the value.
  QString text = QString::number(std::fabs(value), 'f', maxFrac);
  QString intDigits = text, fracDigits;
  if (const qsizetype p = text.indexOf('.'); p >= 0) {
    intDigits = text.left(p);
    fracDigits = text.mid(p + 1);
  }
  while (fracDigits.size() > minFrac && fracDigits.endsWith('0')) fracDigits.chop(1);
  if (intDigits == "0") intDigits.clear();
  intDigits = LayOutInteger(intDigits, IntegerMask(mask), locale);

  QString out = intDigits;
  if (!fracDigits.isEmpty()) out += locale.decimalPoint() + fracDigits;
  if (out.isEmpty()) out = "0";
  // A plain scan: a regular expression here was compiled afresh at every call, and numeric edits
  // format at every status tick.
  const bool allZero = std::none_of(out.cbegin(), out.cend(), [](QChar c) { return c >= '1' && c <= '9'; });
  if (negative && !allZero) out.prepend(locale.negativeSign());
  return out;
}

QString FormatInt64(const QString& mask, std::int64_t value, const QLocale& locale) {
  // The magnitude as unsigned, so that the most negative value has one too.
  const std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
  QString out = LayOutInteger(magnitude == 0 ? QString() : QString::number(magnitude), IntegerMask(mask), locale);
  if (out.isEmpty()) return QStringLiteral("0");
  if (value < 0) out.prepend(locale.negativeSign());
  return out;
}

bool ParseInt64(const QString& textIn, std::int64_t* value, const QLocale& locale) {
  QString text = textIn.trimmed();
  text.remove(locale.groupSeparator());
  bool ok = false;
  const qlonglong v = locale.toLongLong(text, &ok);
  if (!ok) return false;
  *value = v;
  return true;
}

bool ParseLocaleNumber(const QString& textIn, double* value, const QLocale& locale) {
  QString text = textIn.trimmed();
  text.remove(locale.groupSeparator());
  bool ok = false;
  const double v = locale.toDouble(text, &ok);
  if (!ok) return false;
  *value = v;
  return true;
}

}  // namespace zoki
