#include "document/FileManagerControls.h"

#include "platform/FormatFloat.h"

namespace zoki {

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
