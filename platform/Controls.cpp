/*
 * Implements the station's custom widgets: an LED with a caption, a row of lamps, numeric edits
 * and spin boxes, a radio group in columns, a status bar, a clickable image and a two-state
 * switch. The numeric controls hold their value as the truth: refresh redraws the text from it
 * through FormatFloat and the mask, and a finished edit is parsed with ParseLocaleNumber and fed
 * through setValue, or replaced by the old text when it does not parse. Painted widgets keep their
 * state in fields and call update() on each change so paintEvent redraws them. The status bar
 * recomputes every panel width whenever a text, the size or the visibility changes.
 */
#include "platform/Controls.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <limits>

#include "platform/FormatFloat.h"

namespace zoki {

// ---- TLed

TLed::TLed(QWidget* parent) : QWidget(parent) {}

void TLed::setActive(bool on) {
  // An unchanged state returns before update(), so a caller may set it on every tick without
  // repaints.
  if (active_ == on) return;
  active_ = on;
  update();
}

void TLed::setCaption(const QString& c) {
  caption_ = c;
  update();
}

void TLed::setColorOn(const QColor& c) {
  colorOn_ = c;
  update();
}

void TLed::setColorOff(const QColor& c) {
  colorOff_ = c;
  update();
}

QSize TLed::sizeHint() const {
  // 16 px for the lamp, then the caption, then 6 px; height at least 16. A caption 40 px wide
  // gives a hint of 62 wide.
  return {16 + fontMetrics().horizontalAdvance(caption_) + 6, qMax(16, fontMetrics().height())};
}

void TLed::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The lamp is at most 14 px across and centred vertically; the caption starts 5 px right of it.
  const int d = qMin(height(), 14);
  const QRect led(1, (height() - d) / 2, d, d);
  p.setPen(Qt::black);
  // Without a valid off colour the off lamp is the on colour darkened by darker(350).
  p.setBrush(active_ ? colorOn_ : colorOff_.isValid() ? colorOff_ : colorOn_.darker(350));
  p.drawEllipse(led);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(QRect(led.right() + 5, 0, width() - led.right() - 5, height()),
             Qt::AlignVCenter | Qt::AlignLeft, caption_);
}

void TLed::mouseReleaseEvent(QMouseEvent* e) {
  // Fires only when the release is inside the widget, so dragging off cancels the click.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

// ---- TLampButton

TLampButton::TLampButton(QWidget* parent) : QWidget(parent) {}

// Every lamp starts unlit; a lamp with no matching colour entry gets a default-constructed QColor
// from value().
void TLampButton::setStates(const QStringList& names, const QVector<QColor>& colours) {
  names_ = names;
  colours_ = colours;
  lit_ = QVector<bool>(names.size(), false);
  update();
}

void TLampButton::setLit(int i, bool on) {
  // An index outside the lamps is ignored.
  if (i < 0 || i >= lit_.size()) return;
  lit_[i] = on;
  update();
}

void TLampButton::lightOnly(int i) {
  // An index outside the lamps, such as -1, turns every lamp off.
  for (int k = 0; k < lit_.size(); ++k) lit_[k] = (k == i);
  update();
}

int TLampButton::litIndex() const {
  // The first lit lamp, or -1 when none is lit.
  for (int k = 0; k < lit_.size(); ++k)
    if (lit_[k]) return k;
  return -1;
}

void TLampButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0x40, 0x40, 0x40));
  // At least 1 so a widget with no states does not divide by zero.
  const int n = qMax(1, int(lit_.size()));
  // Lamps share the width equally: 90 px and 3 lamps give lamps 26 px wide at x = 2, 32 and 62;
  // leftover pixels stay background.
  const int w = width() / n;
  for (int k = 0; k < lit_.size(); ++k) {
    const QRect r(k * w + 2, 2, w - 4, height() - 4);
    p.setPen(Qt::black);
    p.setBrush(lit_[k] ? colours_.value(k) : unlit_);
    p.drawRoundedRect(r, 3, 3);
  }
}

// Any button pressed anywhere on the widget emits the button only, not which lamp was under the
// pointer.
void TLampButton::mousePressEvent(QMouseEvent* e) { emit mouseDown(e->button()); }

// ---- TNumEdit

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QLineEdit::editingFinished, this, &TNumEdit::commitText);
  // Shows the initial value through the default mask.
  refresh();
}

void TNumEdit::setValue(double v) {
  const QString before = text();
  const bool changed = v != value_;
  value_ = v;
  refresh();
  // With textChangeOnly_ the signal fires only when the shown text changes, so two values that
  // round to the same text under the mask emit nothing; otherwise any change of value emits, even
  // with the same text.
  if (textChangeOnly_ ? text() != before : changed) emit valueChanged(value_);
}

void TNumEdit::setDisplayMask(const QString& m) {
  mask_ = m;
  refresh();
}

void TNumEdit::commitText() {
  // A read-only edit never reads its text back.
  if (isReadOnly()) return;
  double v = 0;
  if (ParseLocaleNumber(text(), &v, locale())) {
    setValue(v);
  } else {
    refresh();  // a text that is not a number gives way to the value it replaced
  }
}

void TNumEdit::refresh() { setText(FormatFloat(mask_, value_, locale())); }

// ---- TNumSpin

TNumSpin::TNumSpin(QWidget* parent) : QSpinBox(parent) { applyRange(); }

void TNumSpin::setMinValue(int v) {
  min_ = v;
  applyRange();
}
void TNumSpin::setMaxValue(int v) {
  max_ = v;
  applyRange();
}
void TNumSpin::setEnforceMin(bool on) {
  enforceMin_ = on;
  applyRange();
}
void TNumSpin::setEnforceMax(bool on) {
  enforceMax_ = on;
  applyRange();
}

int TNumSpin::maxLength() const { return lineEdit()->maxLength(); }
void TNumSpin::setMaxLength(int n) { lineEdit()->setMaxLength(n); }

// A bound that is not enforced becomes the int limit; min_ and max_ stay stored, so turning
// enforcement back on restores them.
void TNumSpin::applyRange() {
  setRange(enforceMin_ ? min_ : std::numeric_limits<int>::min(),
           enforceMax_ ? max_ : std::numeric_limits<int>::max());
}

// ---- TFloatSpin

TFloatSpin::TFloatSpin(QWidget* parent) : QAbstractSpinBox(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(this, &QAbstractSpinBox::editingFinished, this, &TFloatSpin::commitText);
  refresh();
}

void TFloatSpin::setValue(double v) {
  // The value is clamped before comparison: with range 0..10, setValue(12) stores 10 and emits
  // only if the value was not already 10.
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
  // Re-clamps the current value, which can emit valueChanged. With lo above hi the upper test runs
  // last: setRange(5, 2) leaves the value at 2.
  setValue(value_);
}

void TFloatSpin::setDisplayMask(const QString& m) {
  mask_ = m;
  refresh();
}

void TFloatSpin::stepBy(int steps) {
  // Typed text is committed first, so the arrows step from what the operator typed, increment_ per
  // step.
  commitText();
  setValue(value_ + steps * increment_);
}

QValidator::State TFloatSpin::validate(QString& input, int&) const {
  double v = 0;
  // An empty text or a lone minus sign is Intermediate so typing can go on; no input is ever
  // Invalid, so every keystroke is accepted and fixup restores the value's text.
  if (input.trimmed().isEmpty() || input.trimmed() == locale().negativeSign()) return QValidator::Intermediate;
  return ParseLocaleNumber(input, &v, locale()) ? QValidator::Acceptable : QValidator::Intermediate;
}

void TFloatSpin::fixup(QString& input) const { input = FormatFloat(mask_, value_, locale()); }

QAbstractSpinBox::StepEnabled TFloatSpin::stepEnabled() const {
  StepEnabled e = StepNone;
  // Each arrow is disabled once the value sits on its bound.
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
  // setText runs only on a real difference, so an unchanged text keeps the editor's cursor and
  // undo history.
  if (lineEdit()->text() != shown) lineEdit()->setText(shown);
}

// ---- TRadioGroup

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), group_(new QButtonGroup(this)) {
  group_->setExclusive(true);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 2, 6, 2);
  grid->setSpacing(0);
  // The id is dropped; listeners read the choice through itemIndex.
  connect(group_, &QButtonGroup::idClicked, this, [this](int) { emit itemClicked(); });
}

void TRadioGroup::setItems(const QStringList& items) {
  // Old buttons are deleted; each new button's id in the group is its index, and none starts
  // checked, so itemIndex is -1 until one is chosen.
  qDeleteAll(buttons_);
  buttons_.clear();
  items_ = items;
  for (int i = 0; i < items.size(); ++i) {
    auto* b = new QRadioButton(items[i], this);
    group_->addButton(b, i);
    buttons_ << b;
  }
  relayout();
}

void TRadioGroup::setColumns(int n) {
  columns_ = qMax(1, n);
  relayout();
}

void TRadioGroup::relayout() {
  auto* grid = static_cast<QGridLayout*>(layout());
  for (QRadioButton* b : buttons_) grid->removeWidget(b);
  // Items fill the first column top to bottom, then the next.
  const int n = int(buttons_.size());
  // Rows are the ceiling of n / columns: 7 items in 3 columns give 3 rows, item 4 lands at row 1,
  // column 1, and the last column holds only item 6.
  const int rows = qMax(1, (n + columns_ - 1) / columns_);
  for (int i = 0; i < n; ++i) grid->addWidget(buttons_[i], i % rows, i / rows);
}

// -1 when no button is checked.
int TRadioGroup::itemIndex() const { return group_->checkedId(); }

void TRadioGroup::setItemIndex(int i) {
  // An index outside the items clears the selection; an exclusive group will not uncheck its
  // checked button, so exclusivity is lifted around the uncheck.
  if (i >= 0 && i < buttons_.size()) {
    buttons_[i]->setChecked(true);
  } else if (QAbstractButton* b = group_->checkedButton()) {
    group_->setExclusive(false);
    b->setChecked(false);
    group_->setExclusive(true);
  }
}

// nullptr for an index outside the items.
QRadioButton* TRadioGroup::button(int i) const { return buttons_.value(i); }

void TRadioGroup::click(int i) {
  // Clicks as the operator would, so itemClicked is emitted.
  if (i >= 0 && i < buttons_.size()) buttons_[i]->click();
}

// ---- TStatusBar

namespace {
QLabel* newPanelLabel(QWidget* parent) {
  auto* lab = new QLabel(parent);
  lab->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // Plain text, so a panel text is never read as rich text.
  lab->setTextFormat(Qt::PlainText);
  return lab;
}
}  // namespace

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent), measure_(newPanelLabel(this)) {
  // Hidden and never added to the layout; it has the panels' frame and exists only to measure
  // texts in widthFor.
  measure_->hide();
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(2);
}

// The widths are the designed widths; old labels are deleted, texts cleared, and each panel is
// named after the bar plus "Panel" and its index.
void TStatusBar::setPanels(const QVector<int>& widths) {
  qDeleteAll(labels_);
  labels_.clear();
  widths_ = widths;
  texts_ = QVector<QString>(widths.size());
  for (int i = 0; i < widths.size(); ++i) {
    QLabel* lab = newPanelLabel(this);
    lab->setObjectName(objectName() + QStringLiteral("Panel") + QString::number(i));
    layout()->addWidget(lab);
    labels_ << lab;
  }
  arrange();
}

void TStatusBar::reservePanel(int i, const QStringList& texts) {
  if (i < 0 || i >= labels_.size()) return;
  // Grows the designed width to fit the widest given text; it never shrinks it.
  for (const QString& t : texts) widths_[i] = qMax(widths_[i], widthFor(t));
  arrange();
}

int TStatusBar::widthFor(const QString& text) const {
  measure_->setText(text);
  return measure_->sizeHint().width();
}

void TStatusBar::setSparePanel(int i) {
  // The last panel cannot be the spare one; any other invalid index clears it to -1.
  spare_ = i >= 0 && i + 1 < labels_.size() ? i : -1;
  arrange();
}

void TStatusBar::arrange() {
  const int n = int(labels_.size());
  if (n == 0) return;
  // Until the bar is shown its window may still be sizing itself from it: every panel asks for
  // its whole text then.
  const bool bounded = isVisible();
  // The bar's width less the gaps between panels.
  const int room = width() - layout()->spacing() * (n - 1);
  QVector<int> needs(n), widths(n), floors(n);
  int others = 0;
  for (int j = 0; j < n; ++j) {
    needs[j] = texts_[j].isEmpty() ? 0 : widthFor(texts_[j]);
    // Each panel asks for the larger of its designed width and its text's width.
    widths[j] = qMax(widths_[j], needs[j]);
    if (j != spare_) others += widths[j];
  }
  // The spare panel takes what the others leave, up to its designed width but never below its
  // text: room 500, others 380, designed 200, text 90 give min(200, 120) = 120.
  if (spare_ >= 0) widths[spare_] = qMax(needs[spare_], qMin(widths_[spare_], room - others));
  // Room is taken back from the panels that stand furthest over their designed widths first;
  // no panel gives up its designed width (a spare one: the room its text leaves unused).
  int total = 0;
  for (int j = 0; j < n; ++j) {
    // A spare panel given less than its designed width has that smaller width as its floor.
    floors[j] = qMin(widths[j], widths_[j]);
    total += widths[j];
  }
  int excess = bounded ? total - room : 0;
  // Each pass finds the panel furthest over its floor and the next largest overhang, and takes the
  // difference (at least 1), capped at the excess. Overhangs 30 and 10 with excess 25 take 20
  // first; then equal overhangs lose 1 px per pass in turn.
  while (excess > 0) {
    int widest = -1;
    int next = 0;
    for (int j = 0; j < n; ++j) {
      const int over = widths[j] - floors[j];
      if (over <= 0) continue;
      if (widest < 0 || over > widths[widest] - floors[widest]) {
        if (widest >= 0) next = qMax(next, widths[widest] - floors[widest]);
        widest = j;
      } else {
        next = qMax(next, over);
      }
    }
    // When no panel is over its floor the loop stops, and the panels may stay wider than the room.
    if (widest < 0) break;
    const int take = qMin(excess, qMax(1, widths[widest] - floors[widest] - next));
    widths[widest] -= take;
    excess -= take;
  }
  for (int j = 0; j < n; ++j) {
    QLabel* lab = labels_[j];
    // Every panel but the last is fixed; the last gets only a minimum so the layout gives it what
    // is left.
    if (j + 1 < n) lab->setFixedWidth(widths[j]);
    lab->setMinimumWidth(widths[j]);
    const QString& text = texts_[j];
    if (needs[j] <= widths[j] || text.isEmpty()) {
      lab->setText(text);
      lab->setToolTip(QString());
      continue;
    }
    // The frame and margins the label keeps around its text, then as much text as still fits.
    const QFontMetrics fm = lab->fontMetrics();
    // needs minus the text's advance is the label's frame and margins, so this is the space left
    // for the text itself.
    int textRoom = widths[j] - (needs[j] - fm.horizontalAdvance(text));
    QString shown;
    // Elides, then narrows by 2 px until the label's hint fits or no room remains; the tooltip
    // keeps the whole text.
    do {
      shown = fm.elidedText(text, Qt::ElideRight, qMax(0, textRoom));
      lab->setText(shown);
      textRoom -= 2;
    } while (lab->sizeHint().width() > widths[j] && textRoom > 0);
    lab->setToolTip(text);
  }
}

void TStatusBar::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  arrange();
}

void TStatusBar::showEvent(QShowEvent* e) {
  // Rearranging on show matters because the widths become bounded only once the bar is visible.
  QWidget::showEvent(e);
  arrange();
}

QString TStatusBar::panelText(int i) const {
  // The stored whole text, not the elided one shown.
  return i >= 0 && i < texts_.size() ? texts_[i] : QString();
}

void TStatusBar::setPanelText(int i, const QString& text) {
  if (i < 0 || i >= labels_.size()) return;
  // Ticks write their panels every second; the same text needs no new arrangement.
  if (texts_[i] == text) return;
  texts_[i] = text;
  arrange();
}

// ---- TImage

TImage::TImage(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignCenter); }
void TImage::enterEvent(QEnterEvent* e) {
  // The base handling runs first, then the event is forwarded as a signal.
  QLabel::enterEvent(e);
  emit mouseEntered();
}
void TImage::leaveEvent(QEvent* e) {
  QLabel::leaveEvent(e);
  emit mouseLeft();
}
void TImage::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

// ---- TSwitch

TSwitch::TSwitch(QWidget* parent) : QAbstractButton(parent) { setCheckable(true); }

void TSwitch::setVertical(const QString& onText, const QString& offText, const QColor& onColor,
                          const QColor& offColor) {
  // Switches to the stacked look, on half above off half; updateGeometry because the size hint now
  // depends on the texts.
  vertical_ = true;
  onText_ = onText;
  offText_ = offText;
  onColor_ = onColor;
  offColor_ = offColor;
  updateGeometry();
  update();
}

QSize TSwitch::sizeHint() const {
  // Horizontal is a fixed 40 by 20; vertical is the wider text plus 12 (at least 22) by two text
  // lines plus 16.
  if (!vertical_) return {40, 20};
  const QFontMetrics fm(font());
  const int w = qMax(fm.horizontalAdvance(onText_), fm.horizontalAdvance(offText_)) + 12;
  return {qMax(22, w), 2 * fm.height() + 16};
}

void TSwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect r = rect().adjusted(1, 1, -1, -1);
  p.setPen(Qt::black);
  p.setBrush(QColor(0x60, 0x60, 0x60));
  p.drawRoundedRect(r, 4, 4);
  QRect on, off;
  if (vertical_) {
    const int half = r.height() / 2;
    on = QRect(r.left(), r.top(), r.width(), half);
    off = QRect(r.left(), r.top() + half, r.width(), r.height() - half);
  } else {
    const int half = r.width() / 2;
    // Horizontally the on half is on the right and the off half on the left.
    on = QRect(r.left() + half, r.top(), r.width() - half, r.height());
    off = QRect(r.left(), r.top(), half, r.height());
  }
  p.setBrush(isChecked() ? onColor_ : offColor_);
  // Only the active half is filled, inset 2 px, in the on colour when checked and the off colour
  // otherwise; both texts are drawn over it.
  p.drawRoundedRect((isChecked() ? on : off).adjusted(2, 2, -2, -2), 3, 3);
  p.drawText(on, Qt::AlignCenter, onText_);
  p.drawText(off, Qt::AlignCenter, offText_);
}

}  // namespace zoki
