// A paint-only wait on a peer: what it lets run while the peer's work goes on (paints only), what
// it holds for after the wait (the operator's input while the peer answers normally, the program's
// posted work, a serial line's data, a close request), what it drops (the input made during a
// stall or an unanswered exchange, which is said) and what it hands on only when it changed
// something (focus and activation). Each input is first shown to work outside a wait, so a
// dropped input is not a dead one.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <functional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/Dialogs.h"
#include "platform/EventWait.h"
#include "platform/Form.h"

using namespace zoki;

namespace {

// Set from the moment a wait begins until the wait has returned to its caller: whatever
// runs on this thread meanwhile runs inside the wait.
std::atomic<bool> g_inWait{false};

const char* where() { return g_inWait ? "inside" : "after"; }

// Runs a paint-only wait whose work calls `during` on its own thread and then lets `ms` pass, so
// that what `during` posted reaches this thread while the wait is on; `atEnd` runs on this thread
// in the wait's last moment (posted just before the work ends). `answered`: whether the peer
// answered. The default is a peer that answers normally, well before the wait would stall.
void waitWhile(const std::function<void()>& during, int ms = 150, const std::function<void()>& atEnd = {},
               bool answered = true) {
  std::atomic<bool> abort{false};
  g_inWait = true;
  WaitForAnswer(
      [&] {
        if (during) during();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        if (atEnd) QMetaObject::invokeMethod(qApp, atEnd, Qt::QueuedConnection);
        return answered;
      },
      abort);
  g_inWait = false;
}

// A wait that stalls: it lasts past the moment the wait cursor shows.
void stallWhile(const std::function<void()>& during, const std::function<void()>& atEnd = {}) {
  waitWhile(during, int(kStallAfter.count()) + 150, atEnd);
}

// A wait whose peer did not answer: it fails in a moment.
void failWhile(const std::function<void()>& during, const std::function<void()>& atEnd = {}) {
  waitWhile(during, 150, atEnd, false);
}

// A peer that answers after a second: slow, and a stall for the operator, who saw nothing happen.
void answerAfterASecond(const std::function<void()>& during, const std::function<void()>& atEnd = {}) {
  waitWhile(during, 1000, atEnd);
}

// A peer that answers at once with a failure (an error status): the exchange failed after its
// wait, and the handler says so.
void failAfterTheAnswer(const std::function<void()>& during, const std::function<void()>& atEnd = {}) {
  waitWhile(during, 150, atEnd);
  DropHeldInput();
}

// Counts how often the program was told that input was not taken.
class NotTaken {
 public:
  NotTaken() { SetOnInputNotTaken([this] { ++told; }); }
  ~NotTaken() { SetOnInputNotTaken({}); }
  int told = 0;
};

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A window with the controls an operator reaches: a button, a field with the focus, a window
// shortcut (Ctrl+O) and a context menu. Every handler that runs is written down with where it ran.
class Probe : public QWidget {
 public:
  Probe() {
    button = new QPushButton("Go", this);
    button->setGeometry(10, 10, 80, 30);
    edit = new QLineEdit(this);
    edit->setGeometry(10, 50, 80, 30);
    open = new QAction("Open", this);
    open->setShortcut(QKeySequence("Ctrl+O"));
    addAction(open);
    QObject::connect(button, &QPushButton::clicked, this, [this] { note("click"); });
    QObject::connect(open, &QAction::triggered, this, [this] { note("shortcut"); });
    QObject::connect(edit, &QLineEdit::textEdited, this, [this] { note("typed"); });
    SetHint(button, "Go|Starts it");
    SetOnHint([this] {
      if (!ApplicationHint().isEmpty()) note("hint");
    });
    resize(200, 120);
    show();
    QApplication::setActiveWindow(this);
    edit->setFocus();
    settle();
  }
  ~Probe() override { SetOnHint({}); }
  void note(const QString& handler) { ran << handler + " " + where(); }
  std::function<void()> onPaint;
  QStringList ran;
  int paintsInside = 0;
  int paintsAfter = 0;
  QPushButton* button;
  QLineEdit* edit;
  QAction* open;

 protected:
  void contextMenuEvent(QContextMenuEvent*) override { note("context menu"); }
  void paintEvent(QPaintEvent*) override {
    ++(g_inWait ? paintsInside : paintsAfter);
    if (onPaint) onPaint();
  }
};

// Posts a press and a release of `button` at `at` (in `target`'s coordinates).
void postClick(QObject* target, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
  QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonPress, at, at, button, button,
                                                      Qt::NoModifier));
  QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, at, at, button,
                                                      Qt::NoButton, Qt::NoModifier));
}

void postKey(QObject* target, int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

// The window system asks for the whole window to be painted again.
void postExpose(QWidget& w) {
  QCoreApplication::postEvent(w.windowHandle(), new QExposeEvent(QRegion(w.rect())));
}

struct InputCase {
  const char* name;
  const char* handler;
  std::function<void(Probe&)> post;
};

const InputCase kInputs[] = {
    {"a click as the window system hands it to the window", "click",
     [](Probe& p) { postClick(p.windowHandle(), p.button->geometry().center()); }},
    {"a click handed to the control itself", "click",
     [](Probe& p) { postClick(p.button, QPointF(5, 5)); }},
    {"a key Qt matches against its shortcut map", "shortcut",
     [](Probe& p) { postKey(p.edit, Qt::Key_O, Qt::ControlModifier); }},
    {"a shortcut key as the window system hands it", "shortcut",
     [](Probe& p) { postKey(p.windowHandle(), Qt::Key_O, Qt::ControlModifier); }},
    {"a key typed into the field, as the window system hands it", "typed",
     [](Probe& p) { postKey(p.windowHandle(), Qt::Key_X, Qt::NoModifier, "x"); }},
    {"the pointer entering a control with a hint", "hint",
     [](Probe& p) {
       QCoreApplication::postEvent(p.button, new QEnterEvent(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15)));
     }},
    {"a context menu", "context menu",
     [](Probe& p) {
       QCoreApplication::postEvent(&p, new QContextMenuEvent(QContextMenuEvent::Mouse, QPoint(150, 100), QPoint(150, 100)));
     }},
};

// Outside a wait the input does what it is for; the probe is then as it was before.
void expectItWorks(Probe& probe, const InputCase& c) {
  c.post(probe);
  settle();
  ASSERT_EQ(probe.ran, QStringList{QString(c.handler) + " after"}) << "the input itself does nothing";
  probe.ran.clear();
  probe.edit->setFocus();
  ApplicationHintFromWidget(probe.button, false);  // the pointer left again
}

TEST(PaintOnlyWait, KeepsTheInputMadeWhileThePeerAnswersAndHandsItOnOnceAfterTheWait) {
  for (const InputCase& c : kInputs) {
    SCOPED_TRACE(c.name);
    Probe probe;
    NotTaken notTaken;
    expectItWorks(probe, c);
    const QStringList once{QString(c.handler) + " after"};

    // Made during the wait: nothing of it runs inside; it acts once the wait is over, once.
    waitWhile([&] { c.post(probe); });
    EXPECT_EQ(probe.ran, QStringList());
    settle();
    EXPECT_EQ(probe.ran, once);
    probe.ran.clear();
    probe.edit->setFocus();
    ApplicationHintFromWidget(probe.button, false);

    // Queued before the wait began and reaching the window during it.
    c.post(probe);
    waitWhile({});
    EXPECT_EQ(probe.ran, QStringList());
    settle();
    EXPECT_EQ(probe.ran, once);
    probe.ran.clear();
    probe.edit->setFocus();
    ApplicationHintFromWidget(probe.button, false);

    // Queued in the wait's last moment, when the work is already done.
    waitWhile({}, 150, [&] { c.post(probe); });
    EXPECT_EQ(probe.ran, QStringList());
    settle();
    EXPECT_EQ(probe.ran, once);
    EXPECT_EQ(notTaken.told, 0);
  }
}

TEST(PaintOnlyWait, HandsTheInputOfSeveralWaitsOnInTheOrderItWasMadeOnceTheWorkIsOver) {
  // One handler's exchanges: several waits, with the handler's own work between them. The input
  // of all of them acts once the handler is over, in its order, each input once.
  Probe probe;
  NotTaken notTaken;
  QStringList ranDuringTheHandler;
  RunLater(&probe, [&] {
    waitWhile([&] { postKey(probe.windowHandle(), Qt::Key_X, Qt::NoModifier, "x"); });
    waitWhile([&] { postClick(probe.windowHandle(), probe.button->geometry().center()); });
    waitWhile([&] { postKey(probe.edit, Qt::Key_O, Qt::ControlModifier); });
    ranDuringTheHandler = probe.ran;
  });
  settle();
  EXPECT_EQ(ranDuringTheHandler, QStringList());
  EXPECT_EQ(probe.ran, (QStringList{"typed after", "click after", "shortcut after"}));
  EXPECT_EQ(notTaken.told, 0);
}

TEST(PaintOnlyWait, HandsTheInputOnBeforeATickThatIsDueAtOnce) {
  // Ticks that come back to back, each waiting on the peer: the input made during one acts before
  // the next tick begins, not only once a tick is late for once.
  Probe probe;
  QStringList order;
  QObject::connect(probe.button, &QPushButton::clicked, [&] { order << "click"; });
  int ticks = 0;
  QTimer tick;
  tick.setInterval(0);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    order << "tick";
    waitWhile([&] {
      if (ticks == 0) postClick(probe.windowHandle(), probe.button->geometry().center());
    }, 30);
    if (++ticks == 4) tick.stop();
  });
  tick.start();
  for (int i = 0; i < 200 && tick.isActive(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(order, (QStringList{"tick", "click", "tick", "tick", "tick"}));
}

TEST(PaintOnlyWait, InputAfterAnInputThatOpensABoxReachesThatBoxWhereItWasMade) {
  // Two clicks made during one wait: the first one's handler runs a loop of its own (a box) until
  // the second ends it. Each click acts where it was made.
  Probe probe;
  auto* second = new QPushButton("Done", &probe);
  second->setGeometry(100, 10, 80, 30);
  second->show();
  bool secondInsideTheBox = false;
  QEventLoop* box = nullptr;
  QObject::connect(probe.button, &QPushButton::clicked, [&] {
    QEventLoop loop;
    box = &loop;
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);  // the test ends either way
    loop.exec();
    box = nullptr;
  });
  QObject::connect(second, &QPushButton::clicked, [&] {
    secondInsideTheBox = box != nullptr;
    if (box) box->quit();
  });
  waitWhile([&] {
    postClick(probe.windowHandle(), probe.button->geometry().center());
    // One click after the other, as the window system hands them on: Qt keeps one point for the
    // pointer, which each new event of it moves.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    postClick(probe.windowHandle(), second->geometry().center());
  });
  settle();
  EXPECT_EQ(probe.ran, QStringList{"click after"});
  EXPECT_TRUE(secondInsideTheBox) << "the input after the box's waited for the box to end";
}

TEST(PaintOnlyWait, DropsTheInputOfAStallOrOfAFailedExchangeAndSaysSo) {
  using TWait = std::function<void(const std::function<void()>&, const std::function<void()>&)>;
  const std::pair<const char*, TWait> waits[] = {
      {"a wait that stalls", stallWhile},
      {"a wait whose peer did not answer", failWhile},
      {"a wait answered after a second", answerAfterASecond},
      {"a wait whose peer answered with a failure", failAfterTheAnswer},
  };
  for (const auto& [wait, run] : waits) {
    for (const InputCase& c : kInputs) {
      SCOPED_TRACE(std::string(wait) + ": " + c.name);
      Probe probe;
      expectItWorks(probe, c);
      NotTaken notTaken;

      // Made during the wait: dropped, not handed on afterwards; the program is told, once.
      run([&] { c.post(probe); }, {});
      settle();
      EXPECT_EQ(probe.ran, QStringList());
      // Pointer moves are no actions: nothing was asked that could be refused.
      const int told = c.handler == std::string("hint") ? 0 : 1;
      EXPECT_EQ(notTaken.told, told);

      // Queued before the wait began and reaching the window during it: made while the program
      // was busy, dropped too.
      c.post(probe);
      run({}, {});
      settle();
      EXPECT_EQ(probe.ran, QStringList());
      EXPECT_EQ(notTaken.told, 2 * told);

      // Still queued by the window system as the wait ends.
      run({}, [&] { c.post(probe); });
      settle();
      EXPECT_EQ(probe.ran, QStringList());
      EXPECT_EQ(notTaken.told, 3 * told);
    }
  }
  // Input made after the stall is the operator's next, and acts.
  Probe probe;
  stallWhile({});
  expectItWorks(probe, kInputs[0]);
}

TEST(PaintOnlyWait, FocusThatComesBackWhereItWasChangesNothingAfterTheWait) {
  // A memo that shows its document anew whenever the focus enters it, as the file manager's does:
  // the window system's activation steps of a wait must not replace what it shows meanwhile.
  Probe probe;
  QWidget other;
  other.resize(100, 50);
  other.show();
  settle();
  QApplication::setActiveWindow(&probe);
  probe.edit->setFocus();
  settle();
  ASSERT_TRUE(probe.edit->hasFocus());
  int entered = 0;
  class FocusWatch : public QObject {
   public:
    explicit FocusWatch(int& n) : n_(n) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::FocusIn) ++n_;
      return false;
    }

   private:
    int& n_;
  } watch(entered);
  probe.edit->installEventFilter(&watch);
  auto activate = [](QWidget* w) {
    // As the window system's activation reaches the program during the wait.
    QMetaObject::invokeMethod(qApp, [w] { QApplication::setActiveWindow(w); }, Qt::QueuedConnection);
  };

  // Away and back during the wait: nothing to hand on.
  waitWhile([&] {
    activate(&other);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    activate(&probe);
  });
  settle();
  EXPECT_EQ(entered, 0) << "the focus entered the field anew after the wait";
  EXPECT_TRUE(probe.edit->hasFocus());

  // Away for good: the window and the field learn it after the wait, once.
  bool deactivated = false;
  class ActivationWatch : public QObject {
   public:
    explicit ActivationWatch(bool& d) : d_(d) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::WindowDeactivate) d_ = true;
      return false;
    }

   private:
    bool& d_;
  } activation(deactivated);
  probe.installEventFilter(&activation);
  waitWhile([&] { activate(&other); });
  EXPECT_FALSE(deactivated) << "the window learnt it inside the wait";
  settle();
  EXPECT_TRUE(deactivated);
  EXPECT_EQ(QApplication::activeWindow(), &other);

  // And back again during a later wait: the field is entered again, as outside a wait.
  waitWhile([&] { activate(&probe); });
  EXPECT_EQ(entered, 0);
  settle();
  EXPECT_EQ(entered, 1);
  probe.edit->removeEventFilter(&watch);
  probe.removeEventFilter(&activation);
}

TEST(PaintOnlyWait, PaintsGoOnAndAStallShowsTheWaitCursor) {
  Probe probe;
  class ExposeWatch : public QObject {
   public:
    explicit ExposeWatch(QWindow* w) : window(w) { w->installEventFilter(this); }
    QWindow* window;
    int inside = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Expose && g_inWait) ++inside;
      return false;
    }
  } exposes(probe.windowHandle());
  QList<int> shapes;
  probe.onPaint = [&] {
    const QCursor* c = QGuiApplication::overrideCursor();
    shapes << (c ? int(c->shape()) : -1);
  };
  // What the handler changed before it began to wait is painted during the wait, and the window
  // system's expose events reach the window.
  probe.edit->setText("changed");
  probe.update();
  waitWhile([&] {
    for (int i = 0; i < 5; ++i) {
      postExpose(probe);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  });
  EXPECT_GT(probe.paintsInside, 0) << "the window did not paint during the wait";
  EXPECT_EQ(exposes.inside, 5);
  ASSERT_FALSE(shapes.isEmpty());
  // A peer that answers in a moment is no stall: the pointer stays as it was.
  EXPECT_EQ(shapes.count(-1), shapes.size()) << "a short wait showed the wait cursor";

  // A stall: the paints after its first moments are under the wait cursor.
  shapes.clear();
  stallWhile([&] {
    std::this_thread::sleep_for(kStallAfter + std::chrono::milliseconds(50));
    // A repaint the window system asks for, as a window moved across it would.
    QMetaObject::invokeMethod(&probe, [&] { probe.update(); }, Qt::QueuedConnection);
  });
  ASSERT_FALSE(shapes.isEmpty());
  EXPECT_EQ(shapes.last(), int(Qt::WaitCursor)) << "the stall did not show the wait cursor";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor stayed";
}

TEST(PaintOnlyWait, ASerialLinesDataIsHandledAfterTheWait) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
  QStringList reads;
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    char c;
    if (::read(fds[0], &c, 1) == 1) reads << QString(QChar(c)) + " " + where();
  });
  waitWhile([&] { ASSERT_EQ(::write(fds[1], "a", 1), 1); });
  EXPECT_EQ(reads, QStringList()) << "the line's handler ran inside the wait";
  settle();
  EXPECT_EQ(reads, QStringList{"a after"}) << "the line's data was lost";
  // The line stays watched.
  ASSERT_EQ(::write(fds[1], "b", 1), 1);
  settle();
  EXPECT_EQ(reads, (QStringList{"a after", "b after"}));
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(PaintOnlyWait, PostedWorkOfTheProgramRunsAfterTheWaitInItsOrder) {
  // The program's calls for later, an event of its own kind, and an object it let go.
  static const QEvent::Type kWork = QEvent::Type(QEvent::registerEventType());
  class Worker : public QObject {
   public:
    QStringList done;
    bool event(QEvent* e) override {
      if (e->type() != kWork) return QObject::event(e);
      done << QString("work ") + where();
      return true;
    }
  } worker;
  auto later = [&](const QString& name) {
    RunLater(&worker, [&worker, name] { worker.done << name + " " + where(); });
  };
  QPointer<QObject> letGo = new QObject;
  letGo->deleteLater();
  later("asked before the wait");
  auto* gone = new QObject;
  RunLater(gone, [&] { worker.done << "the call of a context that is gone"; });
  delete gone;
  waitWhile([&] {
    later("asked during the wait");
    QCoreApplication::postEvent(&worker, new QEvent(kWork));
    later("asked after the work");
  });
  EXPECT_FALSE(letGo.isNull()) << "an object was deleted inside the wait";
  EXPECT_EQ(worker.done, QStringList());
  later("asked after the wait");
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(worker.done, (QStringList{"asked before the wait after", "asked during the wait after",
                                      "work after", "asked after the work after",
                                      "asked after the wait after"}));
  EXPECT_TRUE(letGo.isNull()) << "a deferred delete was lost";
}

TEST(PaintOnlyWait, ACloseRequestIsSeenAtOnceAndClosesTheWindowAfterTheWait) {
  class Closing : public QWidget {
   public:
    QStringList closes;

   protected:
    void closeEvent(QCloseEvent* e) override {
      closes << where();
      e->accept();
    }
  } window;
  window.show();
  settle();
  std::atomic<bool> asked{false};
  QStringList askedWhere;
  WatchCloseRequests(&window, [&] {
    asked = true;
    askedWhere << where();
  });
  std::atomic<bool> abort{false};
  g_inWait = true;
  WaitWhileEventsFlow(
      [&] {
        QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
        // The work heeds the request and ends early.
        for (int i = 0; i < 500 && !asked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      },
      abort, TWaitEvents::PaintOnly);
  g_inWait = false;
  EXPECT_EQ(askedWhere, QStringList{"inside"});
  EXPECT_EQ(window.closes, QStringList()) << "the window closed under the waiting work";
  settle();
  EXPECT_EQ(window.closes, QStringList{"after"}) << "the close request was lost";
  EXPECT_FALSE(window.isVisible());

  // The same for a closing asked for by code that runs inside the wait (a queued call): the
  // window says it has not closed yet, and closes after the wait.
  window.closes.clear();
  window.show();
  settle();
  asked = false;
  askedWhere.clear();
  int closedAtOnce = -1;
  waitWhile([&] {
    QMetaObject::invokeMethod(&window, [&] { closedAtOnce = window.close(); }, Qt::QueuedConnection);
  });
  EXPECT_EQ(askedWhere, QStringList{"inside"});
  EXPECT_EQ(closedAtOnce, 0);
  EXPECT_TRUE(window.isVisible());
  settle();
  EXPECT_EQ(window.closes, QStringList{"after"});
  EXPECT_FALSE(window.isVisible());
}

TEST(PaintOnlyWait, NoBoxOpensInsideAWait) {
  SetDialogs(nullptr);  // the real boxes
  Probe probe;
  // A box that did open is closed again after a while, so the test ends either way.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box->hide();
    }
  });
  closer.start(300);
  class ModalWatch : public QObject {
   public:
    ModalWatch() { qApp->installEventFilter(this); }
    ~ModalWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->isWindow() && w->isModal()) ++shown;
      }
      return false;
    }
  } modal;
  // Asked for by something that runs inside the wait (here a queued call, which Qt hands on).
  int answer = -1;
  waitWhile([&] {
    QMetaObject::invokeMethod(
        &probe, [&] { answer = MessageDlg("Delete the frame?", TMsgDlgType::mtConfirmation, mbYes | mbNo); },
        Qt::QueuedConnection);
  });
  closer.stop();
  EXPECT_EQ(modal.shown, 0) << "a modal box opened inside the wait";
  EXPECT_EQ(answer, mrCancel);
  // The text is not lost: it stands in a failure box, which holds nothing.
  QStringList standing;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
      standing << b->text();
      EXPECT_FALSE(b->isModal());
      b->close();
    }
  }
  EXPECT_EQ(standing, QStringList{"Delete the frame?"});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(PaintOnlyWait, APressMadeBeforeAStallWhoseReleaseCameInItIsDroppedWithItAndSaid) {
  // The button acts on the release: its press went on before the wait, its release came during
  // the stall. The click is dropped whole: the button is up again without having clicked, and
  // the next click acts.
  Probe probe;
  NotTaken notTaken;
  const QPointF at = probe.button->geometry().center();
  QCoreApplication::postEvent(probe.windowHandle(), new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                                    Qt::LeftButton, Qt::NoModifier));
  settle();
  ASSERT_TRUE(probe.button->isDown());
  stallWhile([&] {
    QCoreApplication::postEvent(probe.windowHandle(), new QMouseEvent(QEvent::MouseButtonRelease, at, at,
                                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  });
  settle();
  EXPECT_EQ(probe.ran, QStringList());
  EXPECT_FALSE(probe.button->isDown()) << "the press was left standing";
  EXPECT_EQ(notTaken.told, 1);
  expectItWorks(probe, kInputs[0]);

  // Released while a peer answers normally: the click is taken, after the wait.
  QCoreApplication::postEvent(probe.windowHandle(), new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                                    Qt::LeftButton, Qt::NoModifier));
  settle();
  waitWhile([&] {
    QCoreApplication::postEvent(probe.windowHandle(), new QMouseEvent(QEvent::MouseButtonRelease, at, at,
                                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  });
  EXPECT_EQ(probe.ran, QStringList());
  settle();
  EXPECT_EQ(probe.ran, QStringList{"click after"});
  EXPECT_EQ(notTaken.told, 1);
}

TEST(PaintOnlyWait, InputHeldForItsControlThatIsGoneIsNotHandedOn) {
  // The handler deletes the control after its wait: the click made for it goes nowhere.
  Probe probe;
  NotTaken notTaken;
  // The input devices the events name are made here, not on the thread that sends them.
  QPointingDevice::primaryPointingDevice();
  QInputDevice::primaryKeyboard();
  QPointer<QPushButton> doomed = new QPushButton("Gone", &probe);
  doomed->setGeometry(100, 10, 80, 30);
  doomed->show();
  int clicked = 0;
  QObject::connect(doomed, &QPushButton::clicked, [&] { ++clicked; });
  RunLater(&probe, [&] {
    waitWhile([&] {
      postClick(doomed.data(), QPointF(5, 5));
      postKey(doomed.data(), Qt::Key_Space, Qt::NoModifier, " ");
    });
    delete doomed.data();
  });
  settle();
  EXPECT_TRUE(doomed.isNull());
  EXPECT_EQ(clicked, 0);
  // The other controls take the next input as ever.
  expectItWorks(probe, kInputs[0]);
}

TEST(PaintOnlyWait, InputHeldHalfASecondShowsTheWaitCursorUntilItIsHandedOn) {
  // A handler of many short waits, none of them a stall: the click made in the first is held
  // until the handler is over. Once it has been held a while the pointer says the program is busy.
  Probe probe;
  NotTaken notTaken;
  std::vector<int> cursorInWait;  // the pointer's shape as each wait painted; -1 the usual one
  int wait = 0;
  probe.onPaint = [&] {
    const QCursor* c = QGuiApplication::overrideCursor();
    if (g_inWait) cursorInWait[std::size_t(wait)] = c ? int(c->shape()) : -1;
  };
  constexpr int kWaits = 8;
  cursorInWait.assign(kWaits, -2);
  RunLater(&probe, [&] {
    for (wait = 0; wait < kWaits; ++wait) {
      waitWhile(
          [&] {
            if (wait == 0) postClick(probe.windowHandle(), probe.button->geometry().center());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            QMetaObject::invokeMethod(&probe, [&] { probe.update(); }, Qt::QueuedConnection);
          },
          50);
    }
  });
  settle();
  EXPECT_EQ(probe.ran, QStringList{"click after"});
  EXPECT_EQ(notTaken.told, 0);
  EXPECT_EQ(cursorInWait.front(), -1) << "a click held a moment showed the wait cursor";
  EXPECT_EQ(cursorInWait.back(), int(Qt::WaitCursor)) << "a click held over a second showed no wait cursor";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor stayed";
}

TEST(PaintOnlyWait, InputHeldPastItsBoundIsDroppedAndSaid) {
  Probe probe;
  NotTaken notTaken;
  constexpr int kKeys = int(kMostInputHeld);  // a press and a release each: twice the bound
  waitWhile([&] {
    for (int i = 0; i < kKeys; ++i) postKey(probe.windowHandle(), Qt::Key_X, Qt::NoModifier, "x");
  });
  settle();
  EXPECT_LT(probe.edit->text().size(), kKeys) << "more than the bound was held";
  EXPECT_EQ(notTaken.told, 1);
}

TEST(PaintOnlyWait, AClickHeldForAWindowThatABoxThenKeepsIsSaidAsDropped) {
  // The handler opens a box after its wait: the click held for the window behind it never
  // reaches its button (which is right), and the operator is told.
  Probe probe;
  NotTaken notTaken;
  RunLater(&probe, [&] {
    waitWhile([&] { postClick(probe.windowHandle(), probe.button->geometry().center()); });
    QDialog box;
    box.setModal(true);
    QTimer::singleShot(300, &box, &QDialog::reject);
    box.exec();
  });
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  settle();
  EXPECT_EQ(probe.ran, QStringList());
  EXPECT_EQ(notTaken.told, 1);
  expectItWorks(probe, kInputs[0]);
}

}  // namespace
