/*
 * Base station window plus process-wide hint and desktop helpers. TForm runs FormClose through
 * Guarded whenever the window is closed and then accepts the close. The current application hint,
 * its change handler and a monitor-count override live in file-scope globals.
 * ApplicationHintFromWidget finds the first "zokiHint" property from a control up to its window
 * and passes it to setApplicationHint, which calls the handler only when the text changes.
 */
#include "platform/Form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QVariant>
#include <algorithm>

#include "platform/Application.h"

namespace zoki {
namespace {

QString g_hint;
int g_monitors = 0;
std::function<void()> g_onHint;
constexpr const char* kHintProperty = "zokiHint";

void setApplicationHint(const QString& h) {
  // An unchanged hint skips the handler, so repeated enter events for the same control do not run
  // it again.
  if (h == g_hint) return;
  g_hint = h;
  if (g_onHint) g_onHint();
}

}  // namespace

TForm::TForm(QWidget* parent) : QMainWindow(parent) {}

void TForm::closeEvent(QCloseEvent* e) {
  Guarded([this] { FormClose(); });
  e->accept();
}

// A positive override wins; zero or a negative count asks the screens again.
int MonitorCount() { return g_monitors > 0 ? g_monitors : int(QGuiApplication::screens().size()); }
void SetMonitorCount(int count) { g_monitors = count; }
// Example: with one monitor, left 900 becomes 200 while 640 stays 640; with two monitors every
// value is kept.
int LeftOnThisDesktop(int left) { return MonitorCount() == 1 && left > 640 ? 200 : left; }
int WindowCoordinate(int v) { return std::clamp(v, -32768, 32767); }

void SetHint(QWidget* w, const QString& hint) {
  w->setProperty(kHintProperty, hint);
  // Example: "Save|Writes the log" gives the tooltip "Save", and GetLongHint returns "Writes the
  // log". Without a bar, both are the whole text.
  const qsizetype bar = hint.indexOf('|');
  w->setToolTip(bar < 0 ? hint : hint.left(bar));
}

QString GetLongHint(const QString& hint) {
  const qsizetype bar = hint.indexOf('|');
  return bar < 0 ? hint : hint.mid(bar + 1);
}

QString ApplicationHint() { return g_hint; }

void SetOnHint(std::function<void()> handler) { g_onHint = std::move(handler); }

void ApplicationHintFromWidget(QWidget* w, bool entered) {
  // The hint of the nearest control (or its parents) that has one, as the platform finds it.
  for (QWidget* c = w; c; c = c->parentWidget()) {
    const QVariant v = c->property(kHintProperty);
    if (v.isValid()) {
      // Leaving a hinted control clears the hint rather than restoring a parent's hint.
      setApplicationHint(entered ? v.toString() : QString());
      return;
    }
    // The search stops at the control's own window, after checking the window itself.
    if (c->isWindow()) break;
  }
  // Entering a control with no hinted ancestor clears the hint; leaving one changes nothing.
  if (entered) setApplicationHint(QString());
}

}  // namespace zoki
