#include "tests/support/TextFit.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QTabWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "platform/Controls.h"

namespace zoki::test {
namespace {

QString describe(QWidget* window, QWidget* w, const QString& text, QSize need, QSize has) {
  return QStringLiteral("%1/%2: \"%3\" needs %4x%5, has %6x%7")
      .arg(window->objectName(), w->objectName(), text)
      .arg(need.width())
      .arg(need.height())
      .arg(has.width())
      .arg(has.height());
}

// The size a control needs to show its whole text, or an empty size when it shows none.
QSize needed(QWidget* w, QString* text) {
  if (auto* led = qobject_cast<TLed*>(w)) {
    *text = led->caption();
    return text->isEmpty() ? QSize() : led->sizeHint();
  }
  if (auto* label = qobject_cast<QLabel*>(w)) {
    *text = label->text();
    if (text->isEmpty() || label->wordWrap() || !label->pixmap().isNull()) return {};
    return label->sizeHint();
  }
  if (auto* check = qobject_cast<QCheckBox*>(w)) {
    *text = check->text();
    return text->isEmpty() ? QSize() : check->sizeHint();
  }
  if (auto* radio = qobject_cast<QRadioButton*>(w)) {
    *text = radio->text();
    return text->isEmpty() ? QSize() : radio->sizeHint();
  }
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    *text = button->text();
    if (text->isEmpty()) return {};
    // The text and the button's own frame, without the style's minimum button width.
    QStyleOptionButton opt;
    opt.initFrom(button);
    const int frame = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, button) +
                      2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, button);
    const QFontMetrics fm = button->fontMetrics();
    return {fm.horizontalAdvance(*text) + frame, fm.height()};
  }
  if (auto* group = qobject_cast<QGroupBox*>(w)) {
    *text = group->title();
    if (text->isEmpty()) return {};
    const QFontMetrics fm = group->fontMetrics();
    return {fm.horizontalAdvance(*text) + 8, fm.height()};
  }
  return {};
}

}  // namespace

namespace {

QStringList shownTexts(QWidget* window) {
  QStringList out;
  // Laid-out controls are placed only when their layouts run.
  for (QLayout* l : window->findChildren<QLayout*>()) l->activate();
  QCoreApplication::processEvents();
  const QList<QWidget*> all = window->findChildren<QWidget*>();
  for (QWidget* w : all) {
    if (!w->isVisibleTo(window) || w->isWindow()) continue;
    QString text;
    const QSize need = needed(w, &text);
    if (need.isEmpty()) continue;
    if (need.width() > w->width() || need.height() > w->height()) {
      out << describe(window, w, text, need, w->size());
      continue;
    }
    // A control that fits but lies under a neighbour, or reaches out of a container it sits in,
    // is cut off all the same.
    bool covered = false;
    for (QObject* o : w->parentWidget()->children()) {
      auto* s = qobject_cast<QWidget*>(o);
      if (!s || s == w || s->isWindow() || !s->isVisibleTo(window)) continue;
      if (s->geometry().intersects(w->geometry())) {
        out << QStringLiteral("%1/%2: \"%3\" overlaps %4")
                   .arg(window->objectName(), w->objectName(), text, s->objectName());
        covered = true;
        break;
      }
    }
    if (covered) continue;
    QRect r = w->rect();
    for (QWidget* c = w; c != window && c->parentWidget(); c = c->parentWidget()) {
      r.translate(c->pos());
      QWidget* p = c->parentWidget();
      if (!p->rect().contains(r)) {
        out << QStringLiteral("%1/%2: \"%3\" reaches out of %4")
                   .arg(window->objectName(), w->objectName(), text, p->objectName());
        break;
      }
      r = r.intersected(p->rect());
    }
  }
  return out;
}

}  // namespace

QStringList TextsThatDoNotFit(QWidget* window) {
  const bool shown = window->isVisible();
  window->show();
  QStringList out = shownTexts(window);
  // Every page of every tab control, as the operator turns to it.
  for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
    const int current = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      if (i == current) continue;
      tabs->setCurrentIndex(i);
      out << shownTexts(window);
    }
    tabs->setCurrentIndex(current);
  }
  out.removeDuplicates();
  if (!shown) window->hide();
  return out;
}

}  // namespace zoki::test
