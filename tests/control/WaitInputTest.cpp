// The operator's input while a tick waits for the analyser. While the analyser answers normally
// (on the network, tens of ms a call) every click and key acts once the tick is over, in its
// order, once: a key through the shortcut map. While it stalls, none of them may act, inside the
// wait or after it on a state the operator never saw, and the alert panel says so. A serial
// line's data waits for the wait's end and is not lost.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTabWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "analyser/Remoting.h"
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uSDRConsole.h"
#include "platform/Controls.h"
#include "platform/Settings.h"
#include "status/uStatus.h"
#include "tests/support/StationRig.h"
#include "ui_uFileManager.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

// Where a handler ran: inside the analyser's wait, or after it.
const char* where() { return frmZOKI && frmZOKI->ROChannel && frmZOKI->ROChannel->Busy() ? "inside" : "after"; }

// Runs `work` on this thread once, `ms` after now, from a posted call.
class PostLater {
 public:
  PostLater(int ms, std::function<void()> work)
      : thread_([ms, work = std::move(work)]() mutable {
          std::this_thread::sleep_for(std::chrono::milliseconds(ms));
          QMetaObject::invokeMethod(qApp, std::move(work), Qt::QueuedConnection);
        }) {}
  ~PostLater() { thread_.join(); }

 private:
  std::thread thread_;
};

void postClick(QWidget* control, Qt::MouseButton button) {
  QWidget* window = control->window();
  const QPointF at = control->mapTo(window, QPointF(control->rect().center()));
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QCoreApplication::postEvent(window->windowHandle(),
                                new QMouseEvent(type, at, window->mapToGlobal(at), button,
                                                type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                                                Qt::NoModifier));
  }
}

// A key as a recorded or replayed key reaches the window's focus: Qt first matches it against its
// shortcut map and hands a match to the action.
void postShortcut(QWidget* window, const QKeySequence& keys) {
  const QKeyCombination k = keys[0];
  QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
  QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyPress, k.key(), k.keyboardModifiers()));
  QCoreApplication::postEvent(focus, new QKeyEvent(QEvent::KeyRelease, k.key(), k.keyboardModifiers()));
}

class WaitInput : public StationRig {
 protected:
  void SetUp() override {
    StationRig::SetUp();
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\Analyser", true));
    reg.WriteInteger("ConnectTimeout", 1000);
    reg.WriteInteger("LowSpeedTime", 1);
    reg.CloseKey();
  }
  // The analyser falls silent: every call is answered only long after the link gives up on it.
  void stall() { analyser.sim().AddRule({"*", sim::TFault::Delay, -1, 3000}); }
  // The analyser is healthy but away on the network: every call waits a little for its answer.
  void away(int ms) { analyser.sim().AddRule({"*", sim::TFault::Delay, -1, ms}); }
  void recover() { analyser.sim().ClearRules(); }
  // The note that input was not taken has stood its time: the alert panel is free again.
  void noteOver() {
    frmZOKI->tmrInputNote->stop();
    frmZOKI->setAlert(QString());
  }
  // Back to a running scan after a failure left the station in Setup.
  void scanAgain() {
    for (int i = 0; i < 6 && frmZOKI->getState() != ProcessScan; ++i) {
      const TState s = frmZOKI->getState();
      if (s == ProcessOff || s == ProcessSetup) frmZOKI->btnStateMouseDown(Qt::LeftButton);
      tick();
    }
    ASSERT_EQ(frmZOKI->getState(), ProcessScan) << alert().toStdString();
  }

  // Writes down every action, button and lamp handler of the file manager and the main window
  // that runs, with where it ran.
  void watchHandlers() {
    for (QWidget* window : {static_cast<QWidget*>(frmZOKI), static_cast<QWidget*>(frmFileManager)}) {
      for (QAction* a : window->findChildren<QAction*>()) {
        QObject::connect(a, &QAction::triggered, &context,
                         [this, a] { ran << a->objectName() + " " + where(); });
      }
    }
    QObject::connect(frmZOKI->ui->btnState, &TLampButton::mouseDown, &context,
                     [this](Qt::MouseButton b) {
                       ran << QString(b == Qt::RightButton ? "right" : "left") + " lamp " + where();
                     });
  }
  // One tick while `input` comes `ms` into it; then what the input left behind is handed on.
  void tickWithInput(int ms, const std::function<void()>& input) {
    {
      PostLater later(ms, input);
      tick();
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  // The file manager's document is open, so each tick asks the analyser for its values too.
  void FileManagerOpen() { ASSERT_TRUE(frmFileManager->DocumentActive()); }
  // A scan in AutoScan with the file manager the active window, its handlers watched.
  void scanningWithTheFileManagerActive() {
    startStation();
    frmZOKI->ui->rgOpMode->click(AutoScan);
    startScan();
    frmFileManager->show();
    QApplication::setActiveWindow(frmFileManager);
    QCoreApplication::processEvents();
    watchHandlers();
  }

  QObject context;
  QStringList ran;
};

struct KeyCase {
  const char* name;
  const char* keys;
};

const KeyCase kFileManagerKeys[] = {
    {"Open", "Ctrl+O"},
    {"Save", "Ctrl+S"},
    {"Print", "Ctrl+P"},
};

TEST_F(WaitInput, TheStatPictureTakesEveryClickWhateverTheAnalysersDelay) {
  // Clicks on the "Stat" picture while the station scans: each pins the status window or lets it
  // go again. Each click comes during a tick, at another moment of it.
  const int delays[] = {0, 8, 30, 100};
  startStation();
  frmZOKI->ui->rgOpMode->click(AutoScan);
  startScan();
  FileManagerOpen();
  for (const int ms : delays) {
    SCOPED_TRACE(testing::Message() << "the analyser " << ms << " ms away");
    away(ms);
    tick();  // how long a tick takes now
    QElapsedTimer t;
    t.start();
    tick();
    const int tickMs = std::max<int>(1, int(t.elapsed()));
    constexpr int kClicks = 10;
    int taken = 0;
    for (int click = 0; click < kClicks; ++click) {
      const bool before = frmStatus->InUse;
      tickWithInput(click * tickMs / kClicks, [] { postClick(frmZOKI->ui->imgStatus, Qt::LeftButton); });
      if (frmStatus->InUse != before) ++taken;
      ASSERT_EQ(frmZOKI->getState(), ProcessScan) << alert().toStdString();
    }
    EXPECT_EQ(taken, kClicks);
    EXPECT_NE(alert(), TfrmZOKI::kInputNotTaken);
    recover();
  }
}

TEST_F(WaitInput, TheFileManagersShortcutsDuringAWaitOnAHealthyAnalyserActOnceAfterIt) {
  scanningWithTheFileManagerActive();
  away(30);
  for (const KeyCase& c : kFileManagerKeys) {
    SCOPED_TRACE(c.name);
    ran.clear();
    dialogs.fileDialogs.clear();
    dialogs.printDialogs = 0;
    tickWithInput(50, [&] { postShortcut(frmFileManager, QKeySequence(c.keys)); });
    ASSERT_EQ(ran.size(), 1) << ran.join('|').toStdString();
    EXPECT_TRUE(ran[0].endsWith(" after")) << ran[0].toStdString();
    EXPECT_LE(dialogs.fileDialogs.size() + dialogs.printDialogs, 1);
    EXPECT_EQ(frmZOKI->getState(), ProcessScan) << alert().toStdString();
  }
}

TEST_F(WaitInput, TheFileManagersMemoKeepsWhatItShowsWhenTheFocusLeavesAndComesBackDuringAWait) {
  // The memo shows the document anew whenever the focus enters it. The operator's window loses
  // the activation during a tick's wait and gets it back: after the tick the memo still shows
  // what it showed.
  scanningWithTheFileManagerActive();
  QPlainTextEdit* memo = frmFileManager->ui->moZML;
  // The memo's tab ("ZML") in front.
  for (QWidget* w = memo; w; w = w->parentWidget()) {
    if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
      tabs->setCurrentWidget(w);
  }
  memo->setFocus();
  QCoreApplication::processEvents();
  ASSERT_TRUE(memo->hasFocus());
  memo->setPlainText("what the memo shows");
  away(30);
  auto activate = [](QWidget* w) {
    QMetaObject::invokeMethod(qApp, [w] { QApplication::setActiveWindow(w); }, Qt::QueuedConnection);
  };
  {
    PostLater away(40, [&] { activate(frmZOKI); });
    PostLater back(80, [&] { activate(frmFileManager); });
    tick();
  }
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(memo->hasFocus());
  EXPECT_EQ(memo->toPlainText(), "what the memo shows");
}

TEST_F(WaitInput, TheFileManagersShortcutsDoNothingDuringAStallOrAfterItAndTheAlertSaysSo) {
  scanningWithTheFileManagerActive();
  for (const KeyCase& c : kFileManagerKeys) {
    SCOPED_TRACE(c.name);
    ran.clear();
    dialogs.fileDialogs.clear();
    dialogs.printDialogs = 0;
    // Outside a wait the key reaches its action.
    postShortcut(frmFileManager, QKeySequence(c.keys));
    QCoreApplication::processEvents();
    ASSERT_EQ(ran.size(), 1) << "the key itself does nothing";
    EXPECT_TRUE(ran[0].endsWith(" after")) << ran[0].toStdString();
    ran.clear();
    dialogs.fileDialogs.clear();
    dialogs.printDialogs = 0;
    noteOver();

    stall();
    tickWithInput(300, [&] { postShortcut(frmFileManager, QKeySequence(c.keys)); });
    EXPECT_EQ(ran, QStringList());
    EXPECT_TRUE(dialogs.fileDialogs.isEmpty());
    EXPECT_EQ(dialogs.printDialogs, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(alert(), TfrmZOKI::kInputNotTaken);
    recover();
    frmZOKI->btnStateMouseDown(Qt::LeftButton);
    ran.clear();
  }
}

TEST_F(WaitInput, ARightClickOnTheRedLampDuringAStallDoesNotEndWhatFollows) {
  startStation();
  watchHandlers();
  hitIn(AutoScan);
  tick();  // the hit is entered; the lamp is red
  ASSERT_EQ(frmZOKI->getState(), ProcessHit) << alert().toStdString();
  stall();
  // Meant: end this hit. The tick's calls fail meanwhile and the machine falls back.
  tickWithInput(300, [] { postClick(frmZOKI->ui->btnState, Qt::RightButton); });
  EXPECT_EQ(ran, QStringList()) << "the click acted";
  const TState fallenBackTo = frmZOKI->getState();
  EXPECT_NE(fallenBackTo, ExitSetup);
  // The station recovers by itself once the analyser answers again.
  recover();
  ticks(3);
  EXPECT_NE(frmZOKI->getState(), ProcessOff) << "the station went off";
  EXPECT_EQ(ran, QStringList());
}

TEST_F(WaitInput, ASerialLinesDataIsReadAfterTheWaitNotInsideIt) {
  startStation();
  frmZOKI->ui->rgOpMode->click(AutoScan);
  startScan();
  QStringList reads;
  QObject::connect(frmReceiver->ComPort, &QSerialPort::readyRead, &context,
                   [&] { reads << where(); });
  stall();
  // The SDR program reports its frequency while the tick waits.
  tickWithInput(300, [this] { peer.write(TSDRPeer::Reply(1420500000)); });
  ASSERT_FALSE(reads.isEmpty()) << "the line's data was lost";
  EXPECT_EQ(reads.count("inside"), 0) << "the line's handler ran inside the wait";
}

}  // namespace

namespace {

// A mouse event of `type` at the middle of `control`, as the window system hands it to its window.
void postMouse(QWidget* control, QEvent::Type type, Qt::MouseButton button) {
  QWidget* window = control->window();
  const QPointF at = control->mapTo(window, QPointF(control->rect().center()));
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
  QCoreApplication::postEvent(window->windowHandle(), new QMouseEvent(type, at, window->mapToGlobal(at),
                                                                      type == QEvent::MouseMove ? Qt::NoButton : button,
                                                                      held, Qt::NoModifier));
}

struct TFailingCall {
  const char* name;
  sim::TFault fault;
  int ms;       // how late the analyser answers getScan
  TState left;  // where the answer leaves the station
};

const TFailingCall kFailingCalls[] = {
    {"an HTTP error", sim::TFault::Http500, 300, EnterSetup},
    {"the analyser's exception", sim::TFault::Exception, 300, EnterSetup},
    {"an answer of the wrong type", sim::TFault::WrongType, 300, EnterSetup},
    {"a right answer after a second", sim::TFault::Delay, 1000, ProcessScan},
};

}  // namespace

TEST_F(WaitInput, InputMadeDuringACallThatFailsOrIsSlowIsDroppedAndTheStationStaysWhereTheCallLeftIt) {
  // The operator clicks while the tick's getScan waits for its answer; the answer then fails (or
  // comes after a second). The click was made for the running scan: it must not act on the state
  // the failure left (a right click on the green lamp in Setup switches the station off).
  startStation();
  frmZOKI->ui->rgOpMode->click(AutoScan);
  startScan();
  watchHandlers();
  struct TClick {
    const char* name;
    QWidget* control;
    Qt::MouseButton button;
  };
  const TClick clicks[] = {
      {"a right click on the green lamp", frmZOKI->ui->btnState, Qt::RightButton},
      {"a click on the \"Stat\" picture", frmZOKI->ui->imgStatus, Qt::LeftButton},
  };
  std::atomic<QWidget*> control{nullptr};
  std::atomic<Qt::MouseButton> button{Qt::NoButton};
  analyser.server().SetBeforeAnswer([&](const std::string& operation) {
    if (operation != "getScan") return;
    if (QWidget* c = control.exchange(nullptr)) {
      postMouse(c, QEvent::MouseButtonPress, button);
      postMouse(c, QEvent::MouseButtonRelease, button);
    }
  });
  for (const TFailingCall& call : kFailingCalls) {
    for (const TClick& click : clicks) {
      SCOPED_TRACE(std::string(click.name) + " during " + call.name);
      scanAgain();
      noteOver();
      ran.clear();
      const bool pinned = frmStatus->InUse;
      analyser.sim().AddRule({"getScan", call.fault, 1, call.ms});
      button = click.button;
      control = click.control;
      tick();
      for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
      ASSERT_EQ(control.load(), nullptr) << "the tick made no getScan";
      EXPECT_EQ(frmZOKI->getState(), call.left);
      EXPECT_EQ(ran, QStringList()) << "the click acted";
      EXPECT_EQ(frmStatus->InUse, pinned) << "the click acted";
      EXPECT_EQ(alert(), TfrmZOKI::kInputNotTaken);
      recover();
    }
  }
  analyser.server().SetBeforeAnswer({});
}

TEST_F(WaitInput, APressBeforeAStallWithItsReleaseInsideIsDroppedWholeAndTheNextHoverOpensItsWindow) {
  // The module pictures act on the release. Pressed before a tick, released while the tick's
  // analyser stalls: no click, the operator is told, and the pointer is free again.
  startStation();
  frmZOKI->ui->rgOpMode->click(AutoScan);
  startScan();
  frmDB->hide();
  const bool pinned = frmStatus->InUse;
  postMouse(frmZOKI->ui->imgStatus, QEvent::MouseButtonPress, Qt::LeftButton);
  QCoreApplication::processEvents();
  stall();
  tickWithInput(300, [] { postMouse(frmZOKI->ui->imgStatus, QEvent::MouseButtonRelease, Qt::LeftButton); });
  EXPECT_EQ(frmStatus->InUse, pinned) << "the click acted";
  EXPECT_EQ(alert(), TfrmZOKI::kInputNotTaken);
  recover();
  // The pointer goes on to the database's picture: its window opens, as a hover opens it.
  ASSERT_FALSE(frmDB->isVisible());
  postMouse(frmZOKI->ui->imgDatabase, QEvent::MouseMove, Qt::NoButton);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(frmDB->isVisible()) << "the hover over a module picture did nothing";
}

TEST_F(WaitInput, TheNoteThatInputWasNotTakenStandsAFewSecondsWhileTheTicksGoOn) {
  // The ticks of a scan write the alert panel every second: the note stands a few seconds first,
  // then the latest text shows.
  startStation();
  frmZOKI->ui->rgOpMode->click(AutoScan);
  startScan();
  stall();
  tickWithInput(300, [] { postClick(frmZOKI->ui->imgStatus, Qt::LeftButton); });
  ASSERT_EQ(alert(), TfrmZOKI::kInputNotTaken);
  recover();
  scanAgain();
  tick();
  EXPECT_EQ(alert(), TfrmZOKI::kInputNotTaken) << "the note was overwritten at once";
  QElapsedTimer t;
  t.start();
  while (alert() == TfrmZOKI::kInputNotTaken && t.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(alert(), "Waiting for Frame Complete") << "the tick's text did not follow the note";
}

// ---- The window system's own keys and clicks (an X server, driven by xdotool)

namespace {

// Runs xdotool with `args` (its commands, "sleep 0.3" among them) without waiting for it.
class XInput {
 public:
  explicit XInput(const QStringList& args) { tool_.start(QStringLiteral("xdotool"), args); }
  ~XInput() { tool_.waitForFinished(10000); }
  bool started() { return tool_.waitForStarted(5000); }

 private:
  QProcess tool_;
};

bool OnX11() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 && x11->connection() && !QStandardPaths::findExecutable("xdotool").isEmpty();
}

}  // namespace

TEST_F(WaitInput, TheWindowSystemsKeysAndClicksDuringAWaitActOnceAfterIt) {
  if (!OnX11()) GTEST_SKIP() << "needs an X11 display and xdotool: the tests' xvfb entry runs it";
  scanningWithTheFileManagerActive();
  // Every call of a tick waits a while for the healthy analyser: a key pressed a moment into the
  // tick comes during one of its waits.
  away(120);
  const QString fileManager = QString::number(frmFileManager->winId());
  const QPoint stat = frmZOKI->ui->imgStatus->mapToGlobal(frmZOKI->ui->imgStatus->rect().center());
  struct Case {
    const char* name;
    QStringList xdotool;
    std::function<bool()> acted;
  };
  const bool pinned = frmStatus->InUse;
  const Case cases[] = {
      {"Ctrl+O on the file manager",
       {"windowfocus", "--sync", fileManager, "sleep", "0.4", "key", "ctrl+o"},
       [&] { return ran == QStringList{"mnuOpenZML after"} && dialogs.fileDialogs.size() == 1; }},
      {"a click on the \"Stat\" picture",
       {"mousemove", "--sync", QString::number(stat.x()), QString::number(stat.y()), "sleep", "0.4", "click", "1",
        "sleep", "0.1", "mousemove", "0", "0"},
       [&] { return frmStatus->InUse != pinned && ran.isEmpty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ran.clear();
    dialogs.fileDialogs.clear();
    int insideAWait = 0;
    {
      XInput input(c.xdotool);
      ASSERT_TRUE(input.started());
      QElapsedTimer t;
      t.start();
      tick();
      // The tick took longer than the input took to come: it came during the tick.
      ASSERT_GT(t.elapsed(), 1000) << "the tick was over before the input came";
      insideAWait = int(ran.filter(" inside").size());
    }
    for (int i = 0; i < 20 && !c.acted(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(insideAWait, 0);
    EXPECT_TRUE(c.acted()) << ran.join('|').toStdString();
    EXPECT_NE(alert(), TfrmZOKI::kInputNotTaken);
  }
}
