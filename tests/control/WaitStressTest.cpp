// Thousands of the operator's inputs while ticks wait for the analyser: every shortcut and menu key
// of every window, by both roads Qt takes with a key (the window system's, and the shortcut map's
// for a key handed to the focus), and a left, right and double click on every control of every
// window, sent only while a wait is on. Run with the analyser frozen (SIGSTOP: every tick waits
// until the link gives up) and with a healthy one that answers each call a little late (many
// short waits). Nothing of the program may run inside a wait, no input may pass it, a frozen
// analyser's waits leave nothing to act later while a healthy one's input acts after its waits,
// and the station never freezes: every tick returns, no box is left standing, and the station
// scans again afterwards.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QSerialPort>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "control/About/uAbout.h"
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uSkyMap.h"
#include "platform/Controls.h"
#include "platform/EventWait.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "status/uStatus.h"
#include "tests/support/NestedLoopDialogs.h"
#include "tests/support/SimProcess.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

// One input as the window system or a replayed key would bring it: the events to post and where.
struct TInput {
  QPointer<QObject> target;
  QString name;
  std::function<QList<QEvent*>()> events;
};

QList<QEvent*> click(QPointF at, QPointF global, Qt::MouseButton button, bool twice) {
  QList<QEvent*> events;
  const QList<QEvent::Type> types =
      twice ? QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}
            : QList<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
  for (QEvent::Type t : types) {
    events << new QMouseEvent(t, at, global, button, t == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                              Qt::NoModifier);
  }
  return events;
}

QList<QEvent*> key(QKeyCombination k) {
  return {new QKeyEvent(QEvent::KeyPress, k.key(), k.keyboardModifiers()),
          new QKeyEvent(QEvent::KeyRelease, k.key(), k.keyboardModifiers())};
}

// Keys every window gets besides its own shortcuts and menu keys.
const QKeyCombination kPlainKeys[] = {
    Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Up, Qt::Key_Down,
    Qt::Key_Delete, Qt::Key_F1, Qt::Key_F10, Qt::Key_Alt, Qt::CTRL | Qt::Key_Q, Qt::ALT | Qt::Key_F4,
};

// Every input an operator can make on `window`: its shortcuts and menu keys, by both roads, and
// the clicks on each of its controls.
QList<TInput> inputsOf(QWidget* window) {
  QList<TInput> inputs;
  QList<QKeyCombination> keys(std::begin(kPlainKeys), std::end(kPlainKeys));
  for (QAction* a : window->findChildren<QAction*>()) {
    for (const QKeySequence& s : a->shortcuts()) keys << s[0];
  }
  for (QShortcut* s : window->findChildren<QShortcut*>()) keys << s->key()[0];
  for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
    for (QAction* menu : bar->actions()) {
      const QKeySequence mnemonic = QKeySequence::mnemonic(menu->text());
      if (!mnemonic.isEmpty()) keys << mnemonic[0];
    }
  }
  QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
  for (const QKeyCombination k : keys) {
    const QString name = window->objectName() + " " + QKeySequence(k).toString();
    inputs << TInput{window->windowHandle(), name + " (window)", [k] { return key(k); }};
    inputs << TInput{focus, name + " (shortcut map)", [k] { return key(k); }};
  }
  for (QWidget* c : window->findChildren<QWidget*>()) {
    if (!c->isVisible() || c->isWindow() || c->rect().isEmpty()) continue;
    // The controls an operator clicks; their children (a spin box's field, a view's viewport) get
    // the click at the same place.
    if (!c->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty() &&
        !qobject_cast<QAbstractSpinBox*>(c) && !qobject_cast<QComboBox*>(c) &&
        !qobject_cast<QAbstractItemView*>(c))
      continue;
    const QPointF at = c->mapTo(window, QPointF(c->rect().center()));
    const QPointF global = window->mapToGlobal(at);
    const QString name = window->objectName() + " " + c->objectName() + " " + c->metaObject()->className();
    for (auto [button, twice, how] : {std::tuple{Qt::LeftButton, false, "left"},
                                      std::tuple{Qt::RightButton, false, "right"},
                                      std::tuple{Qt::LeftButton, true, "double"}}) {
      inputs << TInput{window->windowHandle(), name + " " + how,
                       [at, global, button, twice] { return click(at, global, button, twice); }};
    }
  }
  return inputs;
}

// Writes down every handler of every window that runs, and every event of the operator's kind
// that a wait let through to the program.
class TWatch : public QObject {
 public:
  explicit TWatch(const QList<QWidget*>& windows) {
    // Installed before any wait's own filter: it sees what the wait let through.
    qApp->installEventFilter(this);
    for (QWidget* w : windows) {
      for (QAction* a : w->findChildren<QAction*>()) {
        QObject::connect(a, &QAction::triggered, this, [this, a] { ran(a, "triggered"); });
      }
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
        QObject::connect(b, &QAbstractButton::pressed, this, [this, b] { ran(b, "pressed"); });
        QObject::connect(b, &QAbstractButton::clicked, this, [this, b] { ran(b, "clicked"); });
      }
      for (QComboBox* b : w->findChildren<QComboBox*>()) {
        QObject::connect(b, &QComboBox::activated, this, [this, b] { ran(b, "activated"); });
      }
      for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
        QObject::connect(e, &QLineEdit::textEdited, this, [this, e] { ran(e, "edited"); });
      }
      for (QAbstractItemView* v : w->findChildren<QAbstractItemView*>()) {
        QObject::connect(v, &QAbstractItemView::pressed, this, [this, v] { ran(v, "pressed"); });
      }
      for (TLampButton* l : w->findChildren<TLampButton*>()) {
        QObject::connect(l, &TLampButton::mouseDown, this, [this, l] { ran(l, "mouse down"); });
      }
    }
    QObject::connect(frmReceiver->ComPort, &QSerialPort::readyRead, this, [this] {
      if (InPaintOnlyWait()) inside << "serial line read";
    });
  }
  ~TWatch() override { qApp->removeEventFilter(this); }

  bool eventFilter(QObject* o, QEvent* e) override {
    if (!InPaintOnlyWait()) return false;
    const QEvent::Type t = e->type();
    const bool input = e->isInputEvent() || t == QEvent::Shortcut || t == QEvent::ContextMenu ||
                       (t == QEvent::Close && o->isWindowType());
    if (input || t == QEvent::Timer || t == QEvent::SockAct)
      passed << QString("%1 to %2").arg(int(t)).arg(o->metaObject()->className());
    if (t == QEvent::Show) {
      auto* w = qobject_cast<QWidget*>(o);
      if (w && w->isWindow() && (w->isModal() || w->windowType() == Qt::Popup))
        inside << QString("%1 shown").arg(w->metaObject()->className());
    }
    return false;
  }
  void ran(QObject* o, const char* what) {
    const QString text = o->objectName() + " " + what;
    (InPaintOnlyWait() ? inside : after) << text;
  }

  QStringList inside;  // handlers that ran inside a wait
  QStringList after;   // handlers that ran outside the waits
  QStringList passed;  // the operator's input (or a timer, a line's data) let through a wait
};

// Records where each box was asked for.
class WhereDialogs : public NestedLoopDialogs {
 public:
  QStringList insideAWait;
  void ShowMessage(const QString& text) override {
    note(text);
    NestedLoopDialogs::ShowMessage(text);
  }
  int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override {
    note(text);
    return NestedLoopDialogs::MessageDlg(text, type, buttons);
  }
  QString OpenFileName(const QString& t, const QString& f, const QString& x) override {
    note(t);
    return NestedLoopDialogs::OpenFileName(t, f, x);
  }
  QString SaveFileName(const QString& t, const QString& f, const QString& x) override {
    note(t);
    return NestedLoopDialogs::SaveFileName(t, f, x);
  }
  bool PrintDialog() override {
    note("print");
    return NestedLoopDialogs::PrintDialog();
  }

 private:
  void note(const QString& text) {
    if (InPaintOnlyWait()) insideAWait << text;
  }
};

class WaitStress : public StationRig {
 protected:
  void TearDown() override {
    stopSending();
    endWatchdog();
    sim.stop();
    StationRig::TearDown();
  }

  // The test's thread comes back here between its steps. Away for a minute means the station
  // froze: the test ends there rather than hang.
  void beat() { lastBeat = clock.elapsed(); }
  void startWatchdog() {
    clock.start();
    beat();
    watchdog = std::thread([this] {
      while (!watchdogDone) {
        if (clock.elapsed() - lastBeat > 60000) {
          std::fprintf(stderr, "the station froze: the test's thread was away for a minute (%d inputs sent)\n",
                       sent.load());
          std::abort();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  }
  void endWatchdog() {
    watchdogDone = true;
    if (watchdog.joinable()) watchdog.join();
  }
  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      beat();
    }
  }

  // The station scanning in AutoScan against a simulator process, its nine windows shown.
  void startOn(const QStringList& simOptions) {
    startWatchdog();
    SetDialogs(&boxes);
    boxes.holdMs = 100;
    // Between the waits an input may open a dialog or a popup of Qt's own; the operator closes it
    // again, as the boxes above stand only a while.
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
      if (QWidget* p = QApplication::activePopupWidget()) p->close();
    });
    closer.start(250);
    // The status minute (a click on the status window starts one) has the analyser write its
    // snapshot into the status folder: a healthy analyser does.
    const QString statusFolder = DataDir() + "/www";
    QDir().mkpath(statusFolder);
    sim.start(QStringList{"--frame-ms", "86400000", "--hit-every", "0", "--snapshot-dir", statusFolder} + simOptions);
    analyserURL = sim.url();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\Analyser", true));
    reg.WriteInteger("ConnectTimeout", 1000);
    reg.WriteInteger("LowSpeedTime", 1);
    reg.CloseKey();
    startStation();
    frmZOKI->ui->rgOpMode->click(AutoScan);
    startScan();
    windows = {frmZOKI, frmAbout, frmFileManager, frmSkyMap, frmStatus, frmDB, frmReceiver, frmAntenna, frmMount};
    for (QWidget* w : windows) w->show();
    QCoreApplication::processEvents();
    for (QWidget* w : windows) inputs << inputsOf(w);
    // The input devices the events name are made here, not on the thread that sends them.
    QPointingDevice::primaryPointingDevice();
    QInputDevice::primaryKeyboard();
  }

  // Posts the inputs, round after round, while a wait is on (and, when `early` is given, only in
  // the first `early` ms of a wait; when `perWait` is, at most that many a wait), until `total`
  // were sent.
  void startSending(int total, int early, int perWait = 0) {
    sender = std::thread([this, total, early, perWait] {
      using clock = std::chrono::steady_clock;
      bool waiting = false;
      clock::time_point began;
      int sentInWait = 0;
      int next = 0;
      while (!stop && sent < total) {
        const bool now = InPaintOnlyWait();
        if (now && !waiting) {
          began = clock::now();
          sentInWait = 0;
        }
        waiting = now;
        const bool inTime = early <= 0 || clock::now() - began < std::chrono::milliseconds(early);
        if (!waiting || !inTime || (perWait > 0 && sentInWait >= perWait)) {
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          continue;
        }
        const TInput& input = inputs[next++ % inputs.size()];
        if (input.target) {
          for (QEvent* e : input.events()) QCoreApplication::postEvent(input.target, e);
        }
        ++sent;
        ++sentInWait;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
    });
  }
  void stopSending() {
    stop = true;
    if (sender.joinable()) sender.join();
  }

  // Ticks until `total` inputs were sent.
  void tickThroughTheInputs(int total) {
    int window = 0;
    while (sent < total && clock.elapsed() < 240000) {
      // The shortcuts of one window after the other go through the shortcut map.
      QApplication::setActiveWindow(windows[window++ % windows.size()]);
      // The operator sends the machine back to Setup whenever a failure took it to Off.
      if (frmZOKI->getState() == ProcessOff) frmZOKI->btnStateMouseDown(Qt::LeftButton);
      tick();
      ++ticked;
      settle();
    }
  }

  void expectNothingRanInsideAWait() {
    EXPECT_EQ(watch->inside, QStringList()) << "handlers ran inside a wait";
    EXPECT_EQ(watch->passed, QStringList()) << "the operator's input passed a wait";
    EXPECT_EQ(boxes.insideAWait, QStringList()) << "boxes were asked for inside a wait";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a box was left standing";
  }

  // The station still works: with the analyser answering, the operator starts a scan again. The
  // inputs acted on every control: the operator first puts back the simulation (which chooses
  // the local database and connects it), wherever the last clicks on it and on the database
  // choice left them.
  void expectTheStationScansAgain() {
    for (QWidget* w : windows) {
      if (w != frmZOKI) w->hide();
    }
    frmZOKI->ui->rgOpMode->click(AutoScan);
    frmZOKI->ui->cbSimulation->setChecked(true);
    frmZOKI->cbSimulationClick();
    if (!frmDB->OnLine()) frmZOKI->btndBConnectClick();
    for (int i = 0; i < 12 && frmZOKI->getState() != ProcessScan; ++i) {
      const TState s = frmZOKI->getState();
      if (s == ProcessOff || s == ProcessSetup) frmZOKI->btnStateMouseDown(Qt::LeftButton);
      tick();
      beat();
    }
    EXPECT_EQ(frmZOKI->getState(), ProcessScan) << alert().toStdString();
  }

  SimProcess sim;
  WhereDialogs boxes;
  QList<QWidget*> windows;
  QList<TInput> inputs;
  std::unique_ptr<TWatch> watch;
  std::thread sender;
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  int ticked = 0;
  QTimer closer;
  QElapsedTimer clock;
  std::atomic<qint64> lastBeat{0};
  std::thread watchdog;
  std::atomic<bool> watchdogDone{false};
};

constexpr int kInputs = 3000;

TEST_F(WaitStress, EveryKeyAndClickDuringTheWaitsOnAFrozenAnalyser) {
  startOn({});
  watch = std::make_unique<TWatch>(windows);
  sim.pause();
  // Each tick waits a second for the frozen analyser; the inputs come in its first 600 ms, so
  // each of them is made during a wait.
  startSending(kInputs, 600);
  tickThroughTheInputs(kInputs);
  stopSending();
  std::printf("%d inputs of %lld kinds sent during the waits of %d ticks\n", sent.load(),
              qlonglong(inputs.size()), ticked);
  EXPECT_GE(sent, kInputs);
  expectNothingRanInsideAWait();
  // Made during the waits, none of it acted afterwards.
  settle();
  EXPECT_EQ(watch->after, QStringList()) << "input made during a wait acted after it";
  watch.reset();
  sim.resume();
  expectTheStationScansAgain();
}

TEST_F(WaitStress, EveryKeyAndClickDuringTheShortWaitsOnAHealthyAnalyser) {
  // Each call is answered 10 ms late: every call of a tick waits a little. A few inputs a wait, as
  // an operator's: sent as fast as the machine allows, a loaded machine's longer ticks would
  // gather hundreds of inputs each, and a box that one of them opens (the receiver's port dialog)
  // keeps all of the rest from their windows.
  startOn({"--script", "*=delay@10"});
  watch = std::make_unique<TWatch>(windows);
  startSending(kInputs, 0, 5);
  tickThroughTheInputs(kInputs);
  stopSending();
  std::printf("%d inputs of %lld kinds sent during the waits of %d ticks; %lld handlers ran between "
              "the waits\n",
              sent.load(), qlonglong(inputs.size()), ticked, qlonglong(watch->after.size()));
  EXPECT_GE(sent, kInputs);
  expectNothingRanInsideAWait();
  // Made while the analyser answered, the input acted after the waits: most kinds of it run a
  // handler (a plain key on a label or a click on a frame runs none).
  settle();
  EXPECT_GT(watch->after.size(), kInputs / 2) << "the input made during the waits was lost";
  watch.reset();
  expectTheStationScansAgain();
}

}  // namespace
