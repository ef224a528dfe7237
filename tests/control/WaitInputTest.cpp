// The operator's input while a tick waits for a silent analyser: a key Qt matches against its
// shortcut map, a menu key, a click on the state lamp; none of them may run inside the wait, and
// none may act after it on a state the operator never saw. A serial line's data waits for the
// wait's end and is not lost.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSerialPort>
#include <QWindow>
#include <chrono>
#include <functional>
#include <thread>

#include "analyser/Remoting.h"
#include "control/uZOKI.h"
#include "document/uFileManager.h"
#include "equipment/uSDRConsole.h"
#include "platform/Controls.h"
#include "platform/Settings.h"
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
  void recover() { analyser.sim().ClearRules(); }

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
  // One tick that waits for the silent analyser while `input` comes 300 ms into the wait; then
  // what the input left behind is handed on.
  void tickWithInput(const std::function<void()>& input) {
    {
      PostLater later(300, input);
      tick();
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  QObject context;
  QStringList ran;
};

struct KeyCase {
  const char* name;
  const char* keys;
};

TEST_F(WaitInput, TheFileManagersShortcutsDoNothingDuringAWaitOrAfterIt) {
  const KeyCase cases[] = {
      {"Open", "Ctrl+O"},
      {"Save", "Ctrl+S"},
      {"Print", "Ctrl+P"},
  };
  startStation();
  frmZOKI->ui->rgOpMode->click(AutoScan);
  startScan();
  frmFileManager->show();
  QApplication::setActiveWindow(frmFileManager);
  QCoreApplication::processEvents();
  watchHandlers();
  for (const KeyCase& c : cases) {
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

    stall();
    tickWithInput([&] { postShortcut(frmFileManager, QKeySequence(c.keys)); });
    EXPECT_EQ(ran, QStringList());
    EXPECT_TRUE(dialogs.fileDialogs.isEmpty());
    EXPECT_EQ(dialogs.printDialogs, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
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
  tickWithInput([] { postClick(frmZOKI->ui->btnState, Qt::RightButton); });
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
  tickWithInput([this] { peer.write(TSDRPeer::Reply(1420500000)); });
  ASSERT_FALSE(reads.isEmpty()) << "the line's data was lost";
  EXPECT_EQ(reads.count("inside"), 0) << "the line's handler ran inside the wait";
}

}  // namespace
