#pragma once
// Number formatting by display mask, as the numeric edits show their values ("#0.0#", "#0.00#",
// "#0000,000,000#"). '0' is a digit that is always shown, '#' one that is shown only when
// significant, ',' anywhere in the integer part turns on thousands separators, '.' marks the
// decimal point. Leading zeros are shown from the first '0' of the integer part on, so
// "#0000,000,000#" shows at least eleven integer digits. Separators come from the locale.
#include <QLocale>
#include <QString>
#include <cstdint>

namespace zoki {

QString FormatFloat(const QString& mask, double value, const QLocale& locale = QLocale());

// A whole number by the same masks (the integer part), exact over all 64 bits.
QString FormatInt64(const QString& mask, std::int64_t value, const QLocale& locale = QLocale());

// Reads a number typed by the operator in the locale's format (group separators allowed);
// returns false when the text is not a number.
bool ParseLocaleNumber(const QString& text, double* value, const QLocale& locale = QLocale());
// The same for a whole number, exact over all 64 bits.
bool ParseInt64(const QString& text, std::int64_t* value, const QLocale& locale = QLocale());

}  // namespace zoki
