#include "tests/support/TextFit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTableView>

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
    if (text->isEmpty() || !label->pixmap().isNull()) return {};
    // A label that wraps its text needs the height of its lines at the width it has.
    if (label->wordWrap()) return {label->width(), label->heightForWidth(label->width())};
    return label->sizeHint();
  }
  if (auto* bar = qobject_cast<QStatusBar*>(w)) {
    *text = bar->currentMessage();
    if (text->isEmpty()) return {};
    // The message is drawn from the bar's left edge, a few pixels in, on one line.
    return {bar->fontMetrics().horizontalAdvance(*text) + 8, bar->fontMetrics().height()};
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

// What a grid's column needs to show its title and the widest of its values (every row the grid
// holds, shown or scrolled to).
struct TColumnNeeds {
  int title = 0;
  int cells = 0;
  int widestRow = -1;
  QString widest;
};

TColumnNeeds columnNeeds(const QTableView* grid, int c) {
  TColumnNeeds n;
  const QAbstractItemModel* m = grid->model();
  const QHeaderView* titles = grid->horizontalHeader();
  // The title's text and the style's room around it, as the header sizes a section.
  const QString title = m->headerData(c, Qt::Horizontal).toString();
  QStyleOptionHeader opt;
  opt.initFrom(titles);
  opt.section = c;
  opt.text = title;
  opt.fontMetrics = titles->fontMetrics();
  const QSize text(titles->fontMetrics().horizontalAdvance(title), titles->fontMetrics().height());
  if (titles->isVisibleTo(grid))
    n.title = titles->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, text, titles).width();
  // An item's text stands this far from each side of its cell.
  const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
  static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
  for (int r = 0; r < m->rowCount(); ++r) {
    // A cell shows one line: what follows a line end stays below it.
    const QString value = m->index(r, c).data().toString().section(lineEnd, 0, 0);
    if (value.isEmpty()) continue;
    const int need = grid->fontMetrics().horizontalAdvance(value) + 2 * margin;
    if (need > n.cells) {
      n.cells = need;
      n.widest = value;
      n.widestRow = r;
    }
  }
  return n;
}

QString gridPlace(QWidget* window, const QTableView* grid, const QString& where) {
  return QStringLiteral("%1/%2%3").arg(window->objectName(), grid->objectName(), where);
}

// The titles and the widest cells of a grid's columns that are narrower than their texts.
QStringList cutGridTexts(QWidget* window, QTableView* grid) {
  QStringList out;
  const QAbstractItemModel* m = grid->model();
  if (!m) return out;
  for (int c = 0; c < m->columnCount(); ++c) {
    if (grid->isColumnHidden(c)) continue;
    const int has = grid->columnWidth(c);
    const TColumnNeeds n = columnNeeds(grid, c);
    if (n.title > has) {
      out << QStringLiteral("%1: \"%2\" needs %3, has %4")
                 .arg(gridPlace(window, grid, QStringLiteral("[title %1]").arg(c)),
                      m->headerData(c, Qt::Horizontal).toString())
                 .arg(n.title)
                 .arg(has);
    }
    if (n.cells > has) {
      out << QStringLiteral("%1: \"%2\" needs %3, has %4")
                 .arg(gridPlace(window, grid, QStringLiteral("[%1,%2]").arg(n.widestRow).arg(c)), n.widest)
                 .arg(n.cells)
                 .arg(has);
    }
  }
  return out;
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
    if (auto* grid = qobject_cast<QTableView*>(w)) {
      out << cutGridTexts(window, grid);
      continue;
    }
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

QStringList GridColumnsWiderThanTheirTexts(QTableView* grid, int slack) {
  QStringList out;
  const QAbstractItemModel* m = grid->model();
  if (!m) return out;
  for (int c = 0; c < m->columnCount(); ++c) {
    if (grid->isColumnHidden(c)) continue;
    const TColumnNeeds n = columnNeeds(grid, c);
    // The header asks for the room of a highlighted (bold) title: that much is the title's own.
    const QHeaderView* titles = grid->horizontalHeader();
    const int title = titles->isVisibleTo(grid) ? qMax(n.title, titles->sectionSizeHint(c)) : 0;
    const int need = qMax(title, n.cells);
    if (grid->columnWidth(c) > need + slack) {
      out << QStringLiteral("%1: needs %2, has %3")
                 .arg(gridPlace(grid->window(), grid,
                                QStringLiteral("[%1]").arg(m->headerData(c, Qt::Horizontal).toString())))
                 .arg(need)
                 .arg(grid->columnWidth(c));
    }
  }
  return out;
}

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
