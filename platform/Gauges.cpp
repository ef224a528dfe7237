/*
 * Draws a dial or vertical-bar gauge and lets the operator drag its extra hands. The geometry
 * helpers (centre, radius, bar, angleOf) are recomputed from the widget size and font on every
 * call. pointOf and valueAt map values to positions and back, and painting and dragging both use
 * them. Extra hands are QObject children that repaint the gauge on every change. A left press
 * picks the nearest extra hand, which then follows the mouse until release. Only the main hand's
 * value is clamped by setValue.
 */
#include "platform/Gauges.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace zoki {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180;

// Six significant digits keep labels short, so 1234567 is shown as "1.23457e+06".
QString TickLabel(double v) { return QString::number(v, 'g', 6); }

}  // namespace

// ---- TGaugeHand

TGaugeHand::TGaugeHand(TGauge* gauge) : QObject(gauge), gauge_(gauge) {}

// Hands do not draw themselves, so every change repaints the owning gauge.
void TGaugeHand::setValue(double v) {
  value_ = v;
  gauge_->update();
  emit valueChanged(value_);
}

void TGaugeHand::setColor(const QColor& c) {
  color_ = c;
  gauge_->update();
}

void TGaugeHand::setLength(double fraction) {
  length_ = fraction;
  gauge_->update();
}

void TGaugeHand::setTipWidth(double px) {
  tipWidth_ = px;
  gauge_->update();
}

void TGaugeHand::setTail(double length, double width, double indent) {
  tailLength_ = length;
  tailWidth_ = width;
  tailIndent_ = indent;
  gauge_->update();
}

// ---- TGauge

TGauge::TGauge(QWidget* parent) : QWidget(parent) {}

// sizeHint depends on the kind, so the layout is asked to query it again.
void TGauge::setKind(Kind k) {
  kind_ = k;
  updateGeometry();
  update();
}

// An empty or reversed range becomes one unit and fewer than two ticks become two. Example:
// setScale(5, 5, 1) gives 5..6 with 2 ticks, which keeps `steps` above zero in the tick loops. The
// main value is clamped again to the new range.
void TGauge::setScale(double lo, double hi, int majorTicks) {
  min_ = lo;
  max_ = hi > lo ? hi : lo + 1;
  ticks_ = majorTicks < 2 ? 2 : majorTicks;
  value_ = qBound(min_, value_, max_);
  updateGeometry();
  update();
}

void TGauge::setCaption(const QString& c) {
  caption_ = c;
  updateGeometry();
  update();
}

void TGauge::setValue(double v) {
  // A NaN value is shown at the minimum instead of going through qBound's comparisons.
  value_ = std::isnan(v) ? min_ : qBound(min_, v, max_);
  update();
}

void TGauge::setMainHandColor(const QColor& c) {
  mainColor_ = c;
  update();
}

void TGauge::setMainHandVisible(bool on) {
  mainVisible_ = on;
  update();
}

// The hand is parented to the gauge, so it is deleted with it; it stays in hands_ for the gauge's
// lifetime.
TGaugeHand* TGauge::addHand(const QColor& color) {
  auto* h = new TGaugeHand(this);
  h->setColor(color);
  hands_ << h;
  return h;
}

// The test is exact: a span of exactly 360 (0..360 or -180..180) goes round the full dial, and a
// span like 0..100 uses 270 degrees.
double TGauge::sweep() const { return max_ - min_ == 360 ? 360 : 270; }

QSize TGauge::sizeHint() const {
  const QFontMetrics fm(font());
  if (kind_ == Angular) {
    const int label = fm.horizontalAdvance(TickLabel(max_)) + fm.height();
    const int d = qMax(130, 2 * label + 90);
    return {d, d + fm.height()};
  }
  const int label = qMax(fm.horizontalAdvance(TickLabel(max_)), fm.horizontalAdvance(TickLabel(min_)));
  return {qMax(fm.horizontalAdvance(caption_) + 8, 40 + label + 12), 11 * fm.height() + 20};
}

// The centre is the middle of the area below the caption line.
QPointF TGauge::centre() const {
  const QFontMetrics fm(font());
  return {width() / 2.0, (height() - fm.height()) / 2.0 + fm.height()};
}

double TGauge::radius() const {
  const QFontMetrics fm(font());
  const int label = fm.horizontalAdvance(TickLabel(max_)) + fm.height() / 2;
  return qMax(10.0, qMin(width(), height() - fm.height()) / 2.0 - label - 4);
}

// The bar is 24 px wide at x=8. Its top is below the caption plus a gap and half a line, so the
// top tick label is not clipped.
QRectF TGauge::bar() const {
  const QFontMetrics fm(font());
  const double top = fm.height() + 6 + fm.height() / 2.0;
  const double bottom = height() - fm.height() / 2.0 - 4;
  return {8, top, 24, qMax(10.0, bottom - top)};
}

// Example on 0..100 with a 270-degree sweep: 0 maps to -135, 50 maps to 0 (north) and 100 maps to
// 135. A full-circle scale starts at north.
double TGauge::angleOf(double value) const {
  const double a = (value - min_) / (max_ - min_) * sweep();
  return sweep() == 360 ? a : a - sweep() / 2;
}

QPointF TGauge::pointOf(double value) const {
  if (kind_ == Angular) {
    const double a = angleOf(value) * kDegToRad;
    // sin and -cos put 0 degrees at the top, because screen y grows downward, and make angles grow
    // clockwise.
    return centre() + QPointF(std::sin(a), -std::cos(a)) * radius();
  }
  const QRectF b = bar();
  // The point is on the bar's right edge, with the minimum at the bottom and the maximum at the
  // top.
  return {b.right(), b.bottom() - (value - min_) / (max_ - min_) * b.height()};
}

double TGauge::valueAt(const QPointF& p) const {
  if (kind_ == Angular) {
    const QPointF d = p - centre();
    // atan2 here returns -180..180.
    double a = std::atan2(d.x(), -d.y()) / kDegToRad;  // clockwise from north
    if (sweep() == 360) {
      if (a < 0) a += 360;
    } else {
      // Points in the dial's gap snap to the nearer end: a point at 150 degrees is clamped to 135,
      // shifted to 270, and gives the maximum.
      a = qBound(-sweep() / 2, a, sweep() / 2) + sweep() / 2;
    }
    return min_ + a / sweep() * (max_ - min_);
  }
  const QRectF b = bar();
  const double f = (b.bottom() - p.y()) / b.height();
  // Points above or below the bar give the maximum or minimum.
  return min_ + qBound(0.0, f, 1.0) * (max_ - min_);
}

// On a dial, points within 8 px of the centre pick no hand because their angle is unreliable. A
// hand within 12 degrees is accepted, and the remainder wraps so 355 and 5 are 10 apart. On a bar
// the limit is 8 px vertically. The nearest hand wins, the earlier hand wins a tie, and null is
// returned when no hand is close.
TGaugeHand* TGauge::handNear(const QPointF& p) const {
  TGaugeHand* best = nullptr;
  double bestDistance = 0;
  for (TGaugeHand* h : hands_) {
    double d = 0;
    if (kind_ == Angular) {
      const QPointF v = p - centre();
      if (std::hypot(v.x(), v.y()) < 8) continue;
      const double a = std::atan2(v.x(), -v.y()) / kDegToRad;
      d = std::fabs(std::remainder(a - angleOf(h->value()), 360.0));
      if (d > 12) continue;
    } else {
      d = std::fabs(p.y() - pointOf(h->value()).y());
      if (d > 8) continue;
    }
    if (!best || d < bestDistance) {
      best = h;
      bestDistance = d;
    }
  }
  return best;
}

void TGauge::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  // The picked hand jumps at once to the pressed point. A press away from every hand leaves
  // dragging_ null, so later moves do nothing, and the main hand is never dragged.
  dragging_ = handNear(e->position());
  if (dragging_) dragging_->setValue(valueAt(e->position()));
}

void TGauge::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_) dragging_->setValue(valueAt(e->position()));
}

// Releasing any button ends the drag.
void TGauge::mouseReleaseEvent(QMouseEvent*) { dragging_ = nullptr; }

void TGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (kind_ == Angular) {
    paintAngular(p);
  } else {
    paintLinear(p);
  }
}

void TGauge::paintAngular(QPainter& p) {
  const QPointF c = centre();
  const double r = radius();
  const QFontMetrics fm(font());
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(QRectF(0, 0, width(), fm.height()), Qt::AlignCenter, caption_);
  p.setBrush(QColor(0xF4, 0xF4, 0xF0));
  p.drawEllipse(c, r, r);
  // Major ticks with their labels, minor ticks between them.
  const int minorPerMajor = 5;
  // Five minor ticks per major tick: 13 major ticks give 60 steps, so a 0..360 scale has a tick
  // every 6 units and a label every 30.
  const int steps = (ticks_ - 1) * minorPerMajor;
  for (int i = 0; i <= steps; ++i) {
    const double v = min_ + (max_ - min_) * i / steps;
    const double a = angleOf(v) * kDegToRad;
    const QPointF dir(std::sin(a), -std::cos(a));
    const bool major = i % minorPerMajor == 0;
    p.drawLine(c + dir * r, c + dir * (r - (major ? 8 : 4)));
    // On a full circle the last label would lie on top of the first, so it is skipped.
    if (major && !(sweep() == 360 && i == steps)) {
      const QString t = TickLabel(v);
      // The label centre is pushed out by half a line plus half the text width, so text clears the
      // ring in any direction.
      const QPointF at = c + dir * (r + fm.height() * 0.5 + fm.horizontalAdvance(t) / 2.0 + 1);
      const QRectF box(at.x() - 30, at.y() - fm.height() / 2.0, 60, fm.height());
      p.drawText(box, Qt::AlignCenter, t);
    }
  }
  // Each needle is a quadrilateral: 3 px wide at the tail point behind the centre, tapering or
  // widening to `tip` at its end.
  auto needle = [&](double value, const QColor& color, double length, double tip, double tail) {
    const double a = angleOf(value) * kDegToRad;
    const QPointF dir(std::sin(a), -std::cos(a));
    const QPointF side(-dir.y(), dir.x());
    const QPointF end = c + dir * (r * length);
    const QPointF back = c - dir * tail;
    QPolygonF poly;
    poly << back + side * 1.5 << end + side * (tip / 2) << end - side * (tip / 2) << back - side * 1.5;
    p.setPen(QPen(color.darker(130), 1));
    p.setBrush(color);
    p.drawPolygon(poly);
  };
  // Extra hands are drawn first so the main hand lies over them.
  for (TGaugeHand* h : hands_) needle(h->value(), h->color(), h->length(), qMax(1.0, h->tipWidth()), h->tailLength());
  if (mainVisible_) needle(value_, mainColor_, 0.9, 2, 6);
  p.setBrush(Qt::black);
  p.setPen(Qt::NoPen);
  // The hub is drawn last so it covers every needle's root.
  p.drawEllipse(c, 3, 3);
}

void TGauge::paintLinear(QPainter& p) {
  const QRectF b = bar();
  const QFontMetrics fm(font());
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(QRectF(0, 0, width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, caption_);
  p.setBrush(QColor(0xF4, 0xF4, 0xF0));
  p.drawRect(b);
  const int minorPerMajor = 5;
  const int steps = (ticks_ - 1) * minorPerMajor;
  for (int i = 0; i <= steps; ++i) {
    const double v = min_ + (max_ - min_) * i / steps;
    const double y = pointOf(v).y();
    const bool major = i % minorPerMajor == 0;
    // Ticks run right from the bar's edge, and labels start 11 px right of it, past the longest
    // tick.
    p.drawLine(QPointF(b.right(), y), QPointF(b.right() + (major ? 8 : 4), y));
    if (major) {
      p.drawText(QRectF(b.right() + 11, y - fm.height() / 2.0, width() - b.right() - 11, fm.height()),
                 Qt::AlignLeft | Qt::AlignVCenter, TickLabel(v));
    }
  }
  for (TGaugeHand* h : hands_) {
    const double y = pointOf(h->value()).y();
    const double half = qMax(2.0, h->tipWidth() / 2);
    // Hand triangles start 6 px left of the bar and reach `length` of the bar's width.
    const double left = b.left() - 6, right = b.left() + b.width() * h->length();
    QPolygonF poly;
    poly << QPointF(left, y - half) << QPointF(right, y) << QPointF(left, y + half);
    p.setPen(QPen(h->color().darker(130), 1));
    p.setBrush(h->color());
    p.drawPolygon(poly);
  }
  if (mainVisible_) {
    const double y = pointOf(value_).y();
    p.setPen(QPen(mainColor_, 2));
    // The main hand is a 2 px line across the bar to the end of a major tick.
    p.drawLine(QPointF(b.left(), y), QPointF(b.right() + 8, y));
  }
}

}  // namespace zoki
