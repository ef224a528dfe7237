#include "platform/FormatFloat.h"

#include <QRegularExpression>
#include <cmath>

namespace zoki {

QString FormatFloat(const QString& mask, double value, const QLocale& locale) {
  const qsizetype dot = mask.indexOf('.');
  const QString intMask = dot < 0 ? mask : mask.left(dot);
  const QString fracMask = dot < 0 ? QString() : mask.mid(dot + 1);

  int placeholders = 0, firstZero = -1;
  bool thousands = false;
  for (const QChar c : intMask) {
    if (c == '0' && firstZero < 0) firstZero = placeholders;
    if (c == '0' || c == '#') ++placeholders;
    if (c == ',') thousands = true;
  }
  const int minInt = firstZero < 0 ? 0 : placeholders - firstZero;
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
  while (intDigits.size() < minInt) intDigits.prepend('0');

  if (thousands && intDigits.size() > 3) {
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

  QString out = intDigits;
  if (!fracDigits.isEmpty()) out += locale.decimalPoint() + fracDigits;
  if (out.isEmpty()) out = "0";
  const bool allZero = !out.contains(QRegularExpression("[1-9]"));
  if (negative && !allZero) out.prepend(locale.negativeSign());
  return out;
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
