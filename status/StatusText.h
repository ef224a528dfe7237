#pragma once
// The pieces of the status report's text and picture, as plain functions so tables of cases can
// test them without the window.
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "model/uZOKICommon.h"

namespace zoki {

// A number in the general format: rounded to `precision` significant digits, no trailing zeros
// and no trailing decimal separator, fixed notation while the rounded value has at most
// `precision` integer digits and is 0 or at least 0.0001 in magnitude, else scientific notation
// ("1.235E005": the first digit, the further digits when there are any, "E", a minus sign for a
// negative exponent and the exponent with at least `exponentDigits` digits). The locale gives the
// decimal separator.
QString FormatGeneral(double value, int precision, int exponentDigits,
                      const QLocale& locale = QLocale());
// The report's two number formats: 4 significant digits with at least 3 or 4 exponent digits.
inline QString G4(double value, const QLocale& locale = QLocale()) {
  return FormatGeneral(value, 4, 3, locale);
}
inline QString G4_4(double value, const QLocale& locale = QLocale()) {
  return FormatGeneral(value, 4, 4, locale);
}

// The receiver frequency's digits with a comma before the last 3 characters and another before
// the last 7 ("1420,000,000"); a comma that would fall before the first character goes in front.
QString FrequencyWithCommas(std::int64_t hz);

// The state as the report names it; a held hit names the receiver frequency and the hit's bin.
QString StatusStateText(TState state, std::int64_t receiverHz, std::int32_t bin,
                        const QLocale& locale = QLocale());
// The operating mode as the report names it.
QString StatusModeText(TOperatingMode mode);

// A date-time in the locale's short date and long time (without the time-zone field); the time is
// left out when the value is exactly midnight.
QString StatusDateTimeText(const QDateTime& value, const QLocale& locale = QLocale());

// The report's text as a monochrome picture: one line every text height of `font`, drawn at x 5
// and y h * i + 5, black on white; h * lines + 40 pixels high and memoWidth + 10 wide. Line feeds
// and tabs in a line are drawn as blanks.
QImage RenderStatusBitmap(const QStringList& lines, int memoWidth, const QFont& font);

}  // namespace zoki
