/*
 * Draws two widgets by hand. TRotarySwitch lays its position names in one row centred across its
 * width. labelRect derives each name's box from the summed text widths and gaps, and painting, the
 * pointer and hit testing all go through it, so sizeHint must keep the same sums. TBlinkLamp keeps
 * a colour scheme and a blink interval; a timer flips phase_ and repaints. followBlink starts or
 * stops that timer whenever the scheme, interval or visibility changes.
 */
#include "platform/Switches.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>

namespace zoki {

namespace {
constexpr int kGap = 10;  // between position names
}

// ---- TRotarySwitch

TRotarySwitch::TRotarySwitch(QWidget* parent) : QWidget(parent) {
  // A new switch starts with three names, so position 0 is valid and there is something to paint.
  setPositions({"1", "2", "3"});
}

void TRotarySwitch::setPositions(const QStringList& names) {
  positions_ = names;
  // Keeps the position inside the new list: position 4 with three names becomes 2; an empty list
  // leaves 0.
  position_ = qBound(0, position_, int(names.size()) - 1);
  updateGeometry();
  update();
}

void TRotarySwitch::setPosition(int i) {
  if (i < 0 || i >= positions_.size() || i == position_) return;
  position_ = i;
  update();
}

void TRotarySwitch::click(int i) {
  // A disabled switch ignores clicks. clicked() is emitted even when the position was already i,
  // because only setPosition skips repeats.
  if (i < 0 || i >= positions_.size() || !isEnabled()) return;
  setPosition(i);
  emit clicked();
}

double TRotarySwitch::knobRadius() const { return fontMetrics().height() * 1.2; }

QPointF TRotarySwitch::knobCentre() const {
  // The knob sits under the row of names: one text height, a 6-pixel gap, then its radius down to
  // its centre.
  return {width() / 2.0, fontMetrics().height() + 6 + knobRadius()};
}

QRect TRotarySwitch::labelRect(int i) const {
  const QFontMetrics fm(font());
  int total = 0;
  for (const QString& s : positions_) total += fm.horizontalAdvance(s);
  // With three names 7 pixels wide each, total is 21 + 2 × 10 = 41; in a widget 101 wide the first
  // name starts at x = 30 and the second at 47.
  total += kGap * int(positions_.size() - 1);
  int x = (width() - total) / 2;
  for (int k = 0; k < i; ++k) x += fm.horizontalAdvance(positions_[k]) + kGap;
  return {x, 0, fm.horizontalAdvance(positions_.value(i)), fm.height()};
}

QSize TRotarySwitch::sizeHint() const {
  const QFontMetrics fm(font());
  int total = 0;
  for (const QString& s : positions_) total += fm.horizontalAdvance(s);
  total += kGap * int(positions_.size() - 1) + 4;
  const int knob = int(2 * knobRadius()) + 2;
  // Height is the name row, the 6-pixel gap, the knob's diameter and 2 pixels; width is never less
  // than the knob plus 4.
  return {qMax(total, knob + 4), fm.height() + 6 + knob + 2};
}

void TRotarySwitch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor text = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
  for (int i = 0; i < positions_.size(); ++i) {
    QFont f = font();
    f.setBold(false);
    p.setFont(f);
    p.setPen(i == position_ ? text : text.lighter(160));
    p.drawText(labelRect(i), Qt::AlignCenter, positions_[i]);
  }
  const QPointF c = knobCentre();
  const double r = knobRadius();
  p.setPen(QPen(Qt::black, 1));
  QRadialGradient g(c - QPointF(r / 3, r / 3), r * 1.4);
  g.setColorAt(0, QColor(0xE0, 0xE0, 0xE0));
  g.setColorAt(1, QColor(0x70, 0x70, 0x70));
  p.setBrush(g);
  p.drawEllipse(c, r, r);
  // The pointer: from the knob's centre towards the name of the position it stands at.
  const QPointF target = labelRect(position_).center();
  const QPointF d = target - c;
  const double len = std::hypot(d.x(), d.y());
  // Guards the division below when a name's centre coincides with the knob's.
  if (len > 0) {
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
    // Scales the direction to 0.9 of the radius, so the pointer stays inside the knob.
    p.drawLine(c, c + d * (r * 0.9 / len));
  }
}

void TRotarySwitch::mousePressEvent(QMouseEvent* e) {
  int best = -1;
  double bestDist = 1e9;
  for (int i = 0; i < positions_.size(); ++i) {
    // Only horizontal distance counts, so a press anywhere, the knob included, picks the nearest
    // name in x. With no names, best stays -1 and click ignores it.
    const double dist = std::abs(labelRect(i).center().x() - e->position().x());
    if (dist < bestDist) {
      bestDist = dist;
      best = i;
    }
  }
  click(best);
}

// ---- TBlinkLamp

TBlinkLamp::TBlinkLamp(QWidget* parent) : QAbstractButton(parent), timer_(new QTimer(this)) {
  connect(timer_, &QTimer::timeout, this, [this] {
    phase_ = !phase_;
    update();
  });
}

void TBlinkLamp::setColorIndex(int i) {
  // The antenna's status tick sets the lamp every few milliseconds, mostly to what it shows.
  i = qBound(1, i, 4);
  if (i == colorIndex_) return;
  colorIndex_ = i;
  followBlink();
  update();
}

void TBlinkLamp::setBlink(int ms) {
  blink_ = qMax(0, ms);
  // Stopping first lets followBlink restart the timer with the new interval; a running timer would
  // otherwise keep the old one.
  phase_ = false;
  timer_->stop();
  followBlink();
  update();
}

bool TBlinkLamp::blinking() const { return timer_->isActive(); }

void TBlinkLamp::followBlink() {
  // Colours 2 and 3 alternate with silver; 1 is silver and 4 is steady lime.
  const bool shows = blink_ > 0 && isVisible() && (colorIndex_ == 2 || colorIndex_ == 3);
  // A timer already running is left alone, so repeated calls do not restart its period.
  if (shows && !timer_->isActive()) timer_->start(blink_);
  if (!shows) timer_->stop();
}

void TBlinkLamp::showEvent(QShowEvent* e) {
  QAbstractButton::showEvent(e);
  followBlink();
}

void TBlinkLamp::hideEvent(QHideEvent* e) {
  QAbstractButton::hideEvent(e);
  followBlink();
}

QColor TBlinkLamp::currentColor() const {
  static const QColor silver(0xC0, 0xC0, 0xC0);
  QColor second = silver;
  switch (colorIndex_) {
    case 2: second = QColor(0x80, 0, 0); break;    // maroon
    case 3: second = QColor(0xFF, 0xFF, 0); break;  // yellow
    case 4: return QColor(0, 0xFF, 0);              // lime
    default: return silver;
  }
  // The first half of each blink period is silver, and so is the start after setBlink. With no
  // interval the second colour shows steadily.
  return blink_ > 0 && !phase_ ? silver : second;
}

void TBlinkLamp::setCaptions(const QStringList& captions) {
  captions_ = captions;
  updateGeometry();
}

QSize TBlinkLamp::sizeHint() const {
  const QFontMetrics fm(font());
  int w = fm.horizontalAdvance(text());
  for (const QString& c : captions_) w = qMax(w, fm.horizontalAdvance(c));
  const int d = fm.height() + 4;
  // Lamp diameter plus a 6-pixel gap, then the widest text plus an 8-pixel margin.
  return {d + 6 + w + 8, d + 6};
}

void TBlinkLamp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.setPen(palette().color(QPalette::Mid));
  p.setBrush(palette().color(isDown() ? QPalette::Mid : QPalette::Button));
  p.drawRoundedRect(r, 4, 4);
  // The lamp shrinks to fit when the widget is shorter than its size hint.
  const int d = qMin(height() - 6, fontMetrics().height() + 4);
  const QRect lamp(3, (height() - d) / 2, d, d);
  p.setPen(Qt::black);
  p.setBrush(currentColor());
  p.drawEllipse(lamp);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  p.drawText(QRect(lamp.right() + 6, 0, width() - lamp.right() - 6, height()),
             Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace zoki
