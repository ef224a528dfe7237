#include "document/FileManagerControls.h"

#include <QLineEdit>

#include "platform/FormatFloat.h"

namespace zoki {

QString FormatInt64(const QString& mask, std::int64_t value, const QLocale& locale) {
  const qsizetype dot = mask.indexOf('.');
  const QString intMask = dot < 0 ? mask : mask.left(dot);
  int placeholders = 0, firstZero = -1;
  bool thousands = false;
  for (const QChar c : intMask) {
    if (c == '0' && firstZero < 0) firstZero = placeholders;
    if (c == '0' || c == '#') ++placeholders;
    if (c == ',') thousands = true;
  }
  const int minDigits = firstZero < 0 ? 0 : placeholders - firstZero;

  // The magnitude as unsigned, so that the most negative value has one too.
  const std::uint64_t magnitude = value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
  QString digits = magnitude == 0 ? QString() : QString::number(magnitude);
  while (digits.size() < minDigits) digits.prepend('0');
  if (thousands && digits.size() > 3) {
    QString grouped;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
      grouped.append(digits[i]);
      const qsizetype left = n - 1 - i;
      if (left > 0 && left % 3 == 0) grouped.append(locale.groupSeparator());
    }
    digits = grouped;
  }
  if (digits.isEmpty()) return QStringLiteral("0");
  if (value < 0) digits.prepend(locale.negativeSign());
  return digits;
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

// ---- TInt64Edit

TInt64Edit::TInt64Edit(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::editingFinished, this, &TInt64Edit::commitText);
  refresh();
}

void TInt64Edit::setValue(std::int64_t v) {
  const bool changed = v != value_;
  value_ = v;
  refresh();
  if (changed) emit valueChanged(value_);
}

void TInt64Edit::setDisplayMask(const QString& m) {
  mask_ = m;
  refresh();
}

void TInt64Edit::commitText() {
  if (isReadOnly() || text() == FormatInt64(mask_, value_, locale())) return;
  std::int64_t v = 0;
  if (ParseInt64(text(), &v, locale())) {
    setValue(v);
  } else {
    refresh();  // a text that is not a whole number gives way to the value it replaced
  }
}

void TInt64Edit::refresh() { setText(FormatInt64(mask_, value_, locale())); }

// ---- TFloatSpin

TFloatSpin::TFloatSpin(QWidget* parent) : QAbstractSpinBox(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QAbstractSpinBox::editingFinished, this, &TFloatSpin::commitText);
  refresh();
}

void TFloatSpin::setValue(double v) {
  if (v < min_) v = min_;
  if (v > max_) v = max_;
  const bool changed = v != value_;
  value_ = v;
  refresh();
  if (changed) emit valueChanged(value_);
}

void TFloatSpin::setRange(double lo, double hi) {
  min_ = lo;
  max_ = hi;
  setValue(value_);
}

void TFloatSpin::setDisplayMask(const QString& m) {
  mask_ = m;
  refresh();
}

void TFloatSpin::stepBy(int steps) {
  commitText();
  setValue(value_ + steps * increment_);
}

QValidator::State TFloatSpin::validate(QString& input, int&) const {
  double v = 0;
  if (input.trimmed().isEmpty() || input.trimmed() == locale().negativeSign()) return QValidator::Intermediate;
  return ParseLocaleNumber(input, &v, locale()) ? QValidator::Acceptable : QValidator::Intermediate;
}

void TFloatSpin::fixup(QString& input) const { input = FormatFloat(mask_, value_, locale()); }

QAbstractSpinBox::StepEnabled TFloatSpin::stepEnabled() const {
  StepEnabled e = StepNone;
  if (value_ < max_) e |= StepUpEnabled;
  if (value_ > min_) e |= StepDownEnabled;
  return e;
}

void TFloatSpin::commitText() {
  // The shown text is the value rounded by the mask: only a text the operator changed is read.
  if (lineEdit()->text() == FormatFloat(mask_, value_, locale())) return;
  double v = 0;
  if (ParseLocaleNumber(lineEdit()->text(), &v, locale())) {
    setValue(v);
  } else {
    refresh();
  }
}

void TFloatSpin::refresh() {
  const QString shown = FormatFloat(mask_, value_, locale());
  if (lineEdit()->text() != shown) lineEdit()->setText(shown);
}

}  // namespace zoki
