// What a refresh tick paints on the shown main window: the tick's heartbeat lamp blinks, and
// nothing else is painted again while what it shows stays the same (the status bar's panels, the
// operation group's controls, the module lamps).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include "control/uZOKI.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

// Gathers where the main window's widgets are painted, in the window's coordinates.
class TPaintWatch : public QObject {
 public:
  TPaintWatch() { qApp->installEventFilter(this); }
  ~TPaintWatch() override { qApp->removeEventFilter(this); }
  QRegion painted;
  QStringList where;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::Paint || !o->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(o);
    if (w->window() != frmZOKI) return false;
    const QRect r = static_cast<QPaintEvent*>(e)->rect();
    const QRect inWindow(w->mapTo(frmZOKI, r.topLeft()), r.size());
    if (!heartbeat().contains(inWindow)) {
      where << QStringLiteral("%1 (%2) %3x%4+%5+%6")
                   .arg(w->objectName(), w->metaObject()->className())
                   .arg(r.width())
                   .arg(r.height())
                   .arg(r.x())
                   .arg(r.y());
    }
    painted += inWindow;
    return false;
  }
  static QRect heartbeat() {
    QWidget* led = frmZOKI->ui->ledUpdate;
    return {led->mapTo(frmZOKI, QPoint(0, 0)), led->size()};
  }
};

class MainWindowRepaint : public StationRig {
 protected:
  void SetUp() override {
    StationRig::SetUp();
    startStation();
    frmZOKI->show();
    // The window system's activation of the new window comes when it comes, and paints the focus
    // of the button that takes it: the window is made active before anything is watched.
    QApplication::setActiveWindow(frmZOKI);
    QCoreApplication::processEvents();
  }
  // Ticks until what the state shows has settled, then watches `n` more ticks with their painting.
  QStringList paintedBeyondHeartbeat(int n) {
    ticks(3);
    // The chirp timer's lamp blinks on a timer of its own, whenever a second has passed.
    frmZOKI->timerChirp->stop();
    QCoreApplication::processEvents();
    TPaintWatch watch;
    for (int i = 0; i < n; ++i) {
      tick();
      QCoreApplication::processEvents();
    }
    // The heartbeat itself is painted at every tick: the watch sees painting at all.
    EXPECT_EQ(watch.painted.boundingRect(), TPaintWatch::heartbeat());
    return watch.where;
  }
};

TEST_F(MainWindowRepaint, IdleOffPaintsOnlyTheHeartbeat) {
  ASSERT_EQ(frmZOKI->getState(), EnterOff);
  EXPECT_EQ(paintedBeyondHeartbeat(4), QStringList());
  EXPECT_EQ(frmZOKI->getState(), ProcessOff);
}

TEST_F(MainWindowRepaint, ARunningScanPaintsOnlyTheHeartbeatWhileNothingChanges) {
  startScan();
  EXPECT_EQ(paintedBeyondHeartbeat(4), QStringList());
  EXPECT_EQ(frmZOKI->getState(), ProcessScan);
}

}  // namespace
