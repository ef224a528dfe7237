/*
 * Grows controls that sit at fixed positions until their text fits, without changing which control
 * lies beside or below which. FitToTexts polishes every widget so fonts and style metrics are
 * final, then fitContainer walks the container's placed children. For each child it first fits
 * that child's own children recursively, then compares TextSizeNeeded with the design geometry.
 * Any extra width or height is opened by openBand as a band through the whole container, and the
 * sum of the bands is returned to the parent, which treats it as that container's inner need.
 */
#include "platform/FitTexts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>

#include "platform/Controls.h"

namespace zoki {
namespace {

// Only direct, non-window children are returned, because a dialog or popup parented here is not
// positioned inside the container.
QList<QWidget*> placedChildren(QWidget* container) {
  QList<QWidget*> out;
  for (QObject* o : container->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && !w->isWindow()) out << w;
  }
  return out;
}

// Opens `d` pixels of room at x = `at` (vertical: y = `at`) inside the container. What reaches
// across the band, or to the container's far edge, stretches with it.
void openBand(QWidget* container, Qt::Orientation o, int at, int d, const QWidget* grown) {
  // `edge` is the container's size before it grows, so a child that touches the far edge keeps
  // touching it after widening.
  const int edge = o == Qt::Horizontal ? container->width() : container->height();
  for (QWidget* s : placedChildren(container)) {
    if (s == grown) continue;
    QRect g = s->geometry();
    const int start = o == Qt::Horizontal ? g.left() : g.top();
    const int end = start + (o == Qt::Horizontal ? g.width() : g.height());
    // Example with at=100 and d=20: a child at 120..150 moves to 140..170, one at 50..130 widens
    // to 50..150, and one at 10..60 stays as it is.
    if (start >= at) {
      g.translate(o == Qt::Horizontal ? QPoint(d, 0) : QPoint(0, d));
    } else if (end > at || end >= edge) {
      if (o == Qt::Horizontal) g.setWidth(g.width() + d);
      else g.setHeight(g.height() + d);
    } else {
      continue;
    }
    s->setGeometry(g);
  }
}

// QWidget::resize is bounded by the minimum and maximum sizes, so a widget whose minimum equals
// its maximum would not grow without setFixedSize.
void setGrownSize(QWidget* w, QSize size) {
  // A fixed size set by the design has to move with the growth.
  if (w->minimumSize() == w->maximumSize()) w->setFixedSize(size);
  w->resize(size);
}

// Fits the children of a container placed at fixed positions; returns its growth.
QSize fitContainer(QWidget* container) {
  // A layout already places its children, so nothing is moved by hand and the parent sees no
  // growth.
  if (container->layout()) return {0, 0};
  const QSize before = container->size();
  QSize grow(0, 0);
  for (QWidget* ch : placedChildren(container)) {
    const QRect design = ch->geometry();
    // What the child's own contents need: a tab widget as much as its most grown page.
    QSize inner(0, 0);
    if (auto* tabs = qobject_cast<QTabWidget*>(ch)) {
      // All pages share one area, so the tab widget grows by the largest page growth, not by their
      // sum.
      for (int i = 0; i < tabs->count(); ++i) inner = inner.expandedTo(fitContainer(tabs->widget(i)));
    } else if (!ch->layout()) {
      inner = fitContainer(ch);
    }
    // A hidden child has no text need, but any growth of its own children still counts.
    const QSize need = ch->isVisibleTo(container) ? TextSizeNeeded(ch) : QSize(0, 0);
    // The child grows by whichever is larger: its inner growth or its text shortfall. Example:
    // design width 80, need 95 and inner 10 give dw=15. An empty need gives a negative shortfall,
    // so nothing grows.
    const int dw = qMax(inner.width(), need.width() - design.width());
    const int dh = qMax(inner.height(), need.height() - design.height());
    if (dw > 0) {
      // The band starts at the first pixel right of the child, so every sibling that starts there
      // or later shifts.
      openBand(container, Qt::Horizontal, design.right() + 1, dw, ch);
      // Every band adds to the container's growth, even when two bands lie at the same height or
      // column.
      grow.rwidth() += dw;
    }
    if (dh > 0) {
      openBand(container, Qt::Vertical, design.bottom() + 1, dh, ch);
      grow.rheight() += dh;
    }
    setGrownSize(ch, design.size() + QSize(qMax(dw, 0), qMax(dh, 0)));
  }
  if (grow.width() > 0 || grow.height() > 0) setGrownSize(container, before + grow);
  return grow;
}

}  // namespace

// Returns an empty QSize when there is nothing to fit; fitContainer then sees a negative shortfall
// and grows nothing.
QSize TextSizeNeeded(const QWidget* w) {
  if (auto* led = qobject_cast<const TLed*>(w)) return led->caption().isEmpty() ? QSize() : led->sizeHint();
  if (w->layout()) return w->minimumSizeHint();
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    // A word-wrapped label or a label with a pixmap reports no need, so it keeps its design size.
    if (label->text().isEmpty() || label->wordWrap() || !label->pixmap().isNull()) return {};
    return label->sizeHint();
  }
  if (auto* box = qobject_cast<const QCheckBox*>(w)) return box->text().isEmpty() ? QSize() : box->sizeHint();
  if (auto* radio = qobject_cast<const QRadioButton*>(w)) {
    return radio->text().isEmpty() ? QSize() : radio->sizeHint();
  }
  if (auto* button = qobject_cast<const QPushButton*>(w)) {
    if (button->text().isEmpty()) return {};
    QStyleOptionButton opt;
    opt.initFrom(button);
    const QStyle* st = button->style();
    // The width is the text advance plus the button margin and two frame widths (advance 60,
    // margin 6, frame 2 give 70). The height is one font line, so a button is made no taller than
    // its text.
    const int frame = st->pixelMetric(QStyle::PM_ButtonMargin, &opt, button) +
                      2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, button);
    const QFontMetrics fm = button->fontMetrics();
    return {fm.horizontalAdvance(button->text()) + frame, fm.height()};
  }
  if (auto* group = qobject_cast<const QGroupBox*>(w)) {
    if (group->title().isEmpty()) return {};
    // A height of 0 never exceeds the design height, so a group box only ever widens for its
    // title.
    return {group->fontMetrics().horizontalAdvance(group->title()) + 8, 0};
  }
  return {};
}

QSize FitToTexts(QWidget* form) {
  // Style sheets and fonts only take effect on polishing, so every widget is polished before
  // anything is measured.
  form->ensurePolished();
  for (QWidget* w : form->findChildren<QWidget*>()) w->ensurePolished();
  return fitContainer(form);
}

}  // namespace zoki
