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

}  // namespace zoki
