#include "platform/EventWait.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QWindow>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace zoki {
namespace {

std::atomic<int> g_paintOnlyWaits{0};

struct TCloseWatch {
  QPointer<QWidget> window;
  std::function<void()> asked;
};
std::vector<TCloseWatch>& closeWatches() {
  static std::vector<TCloseWatch> watches;
  return watches;
}

std::function<void()>& onInputNotTaken() {
  static std::function<void()> noted;
  return noted;
}

// What paints, and what Qt does on its own while it paints or follows the window system's
// geometry: these go on inside a paint-only wait.
bool paints(QEvent::Type type) {
  switch (type) {
    case QEvent::Paint:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Expose:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::StyleAnimationUpdate:
    case QEvent::PlatformSurface:
    case QEvent::WinIdChange:
    case QEvent::ScreenChangeInternal:
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
    case QEvent::ChildRemoved:
      return true;
    default:
      return false;
  }
}

// What the window system's focus and activation tell the windows.
bool focusChange(QEvent::Type type) {
  switch (type) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::FocusAboutToChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
      return true;
    default:
      return false;
  }
}

enum class TInput {
  None,
  // The operator did something: a press, a click, a key, the wheel, a drop.
  Action,
  // What goes with an action or between actions: releases, moves, the pointer crossing a control.
  Motion,
  // What Qt makes from input as it handles it, or asks about it (the shortcut map's events, tool
  // tips, hovers): the input it comes from is taken, so this never is.
  Derived,
};

// The operator's input, in every form Qt hands it on: to the window, to a control, to the
// shortcut map's action or shortcut, to the help and drag machinery.
TInput inputKind(QEvent::Type type, bool isInputEvent) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::NativeGesture:
      return TInput::Action;
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethodQuery:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::QueryWhatsThis:
    case QEvent::WhatsThisClicked:
    case QEvent::EnterWhatsThisMode:
    case QEvent::LeaveWhatsThisMode:
    case QEvent::StatusTip:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::Gesture:
    case QEvent::GestureOverride:
      return TInput::Derived;
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
      return TInput::Motion;
    default:
      return isInputEvent ? TInput::Motion : TInput::None;
  }
}
TInput inputKind(const QEvent& e) { return inputKind(e.type(), e.isInputEvent()); }

using THeldEvent = std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>;

// A copy of `event` for `receiver`, or nothing when a copy would lose what the event carries.
std::optional<THeldEvent> copyOf(QObject* receiver, const QEvent& event) {
  std::unique_ptr<QEvent> copy(event.clone());
  if (typeid(*copy) != typeid(event)) return std::nullopt;
  return THeldEvent{QPointer<QObject>(receiver), std::move(copy)};
}

// The operator's input held for later: what it is and where it goes. A pointer's event is made
// anew when it is handed on: Qt keeps one point a pointing device, shared by every event made
// for it, so a copy kept now would show the pointer where the next event put it.
struct THeldInput {
  QPointer<QObject> target;
  QEvent::Type type;
  std::function<std::unique_ptr<QEvent>()> make;
};

std::optional<THeldInput> keptInput(QObject* receiver, const QEvent& event) {
  const QEvent::Type type = event.type();
  std::function<std::unique_ptr<QEvent>()> make;
  if (const auto* m = dynamic_cast<const QMouseEvent*>(&event); m && typeid(event) == typeid(QMouseEvent)) {
    make = [type, local = m->position(), scene = m->scenePosition(), global = m->globalPosition(),
            button = m->button(), buttons = m->buttons(), modifiers = m->modifiers(),
            device = m->pointingDevice(), time = m->timestamp()] {
      auto e = std::make_unique<QMouseEvent>(type, local, scene, global, button, buttons, modifiers, device);
      e->setTimestamp(time);
      return std::unique_ptr<QEvent>(std::move(e));
    };
  } else if (const auto* w = dynamic_cast<const QWheelEvent*>(&event); w && typeid(event) == typeid(QWheelEvent)) {
    make = [local = w->position(), global = w->globalPosition(), pixels = w->pixelDelta(),
            angle = w->angleDelta(), buttons = w->buttons(), modifiers = w->modifiers(), phase = w->phase(),
            inverted = w->inverted(), source = w->source(), device = w->pointingDevice(), time = w->timestamp()] {
      auto e = std::make_unique<QWheelEvent>(local, global, pixels, angle, buttons, modifiers, phase, inverted,
                                             source, device);
      e->setTimestamp(time);
      return std::unique_ptr<QEvent>(std::move(e));
    };
  } else if (const auto* n = dynamic_cast<const QEnterEvent*>(&event); n && typeid(event) == typeid(QEnterEvent)) {
    make = [local = n->position(), scene = n->scenePosition(), global = n->globalPosition(),
            device = n->pointingDevice()] {
      return std::unique_ptr<QEvent>(std::make_unique<QEnterEvent>(local, scene, global, device));
    };
  } else if (event.isPointerEvent() || type == QEvent::Drop || type == QEvent::DragEnter ||
             type == QEvent::DragMove) {
    // Touch and tablet points, or a drag's data that is gone once the drag is over: not kept.
    return std::nullopt;
  } else {
    std::optional<THeldEvent> copy = copyOf(receiver, event);
    if (!copy) return std::nullopt;
    make = [copy = std::make_shared<std::unique_ptr<QEvent>>(std::move(copy->second))] { return std::move(*copy); };
  }
  return THeldInput{QPointer<QObject>(receiver), type, std::move(make)};
}

// What the waits of one handler took from the operator and from the window system's focus, kept
// until the handler is over (the program back in its event loop, no wait on).
struct THeld {
  std::vector<THeldInput> input;
  std::vector<THeldEvent> focus;
  // Where the focus and the activation were when the first of these waits began.
  QPointer<QWidget> focusBefore;
  QPointer<QWidget> activeBefore;
  bool handOverPosted = false;
  // While a stall ends: the input still queued is dropped, not held.
  bool dropping = false;
  int actionsDropped = 0;
  // When the first of the input held now was taken.
  std::chrono::steady_clock::time_point heldSince;
  // The wait cursor shows because input has been held a while.
  bool cursorShown = false;
  // A press handed on before it was dropped along with its release: it is ended without acting.
  bool endPress = false;
};
THeld& held() {
  static THeld h;
  return h;
}

bool nothingHeld() {
  const THeld& h = held();
  return h.input.empty() && h.focus.empty() && !h.handOverPosted && !h.endPress;
}

// The press of a mouse button that went on to the program, until its release goes on too: a
// button, a check box or a module picture acts on the release, and until then Qt sends the
// pointer's events to that control alone.
struct TPress {
  QPointer<QObject> target;
  Qt::MouseButton button = Qt::NoButton;
};
TPress& pressHandedOn() {
  static TPress p;
  return p;
}

void followPresses(QObject* receiver, const QEvent& event) {
  TPress& p = pressHandedOn();
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // The window's press first; the control's, which Qt makes of it, is the same press.
      if (!p.target) p = {QPointer<QObject>(receiver), static_cast<const QMouseEvent&>(event).button()};
      break;
    case QEvent::MouseButtonRelease:
      if (static_cast<const QMouseEvent&>(event).buttons() == Qt::NoButton) p = {};
      break;
    default:
      break;
  }
}

void showBusyCursor(THeld& h) {
  if (h.cursorShown || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  h.cursorShown = true;
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void endBusyCursor(THeld& h) {
  if (!h.cursorShown) return;
  h.cursorShown = false;
  QGuiApplication::restoreOverrideCursor();
}

// An input of `type` is not taken. A release whose press went on takes that press with it: the
// press is ended where it went without acting, and the click counts as dropped.
void noteDropped(THeld& h, QEvent::Type type) {
  if (inputKind(type, true) == TInput::Action) {
    ++h.actionsDropped;
  } else if (type == QEvent::MouseButtonRelease && pressHandedOn().target && !h.endPress) {
    h.endPress = true;
    ++h.actionsDropped;
  }
}

// Drops the input held now.
void dropHeld(THeld& h) {
  for (const THeldInput& e : h.input) noteDropped(h, e.type);
  h.input.clear();
  endBusyCursor(h);
}

// Ends the press handed on before its release was dropped: the release comes far outside the
// control, where a button, a check box or a picture takes it as a click given up, and the pointer
// is free again for every other control (the next hover over a picture opens its window).
void endPressHandedOn() {
  const TPress p = pressHandedOn();
  pressHandedOn() = {};
  if (!p.target) return;
  const QPointF away(-1e6, -1e6);
  QMouseEvent release(QEvent::MouseButtonRelease, away, away, away, p.button, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(p.target, &release);
}

// Whether a modal box keeps input from `target`: Qt drops such input without a word.
bool blockedByABox(QObject* target) {
  QWidget* box = QApplication::activeModalWidget();
  if (!box || !target) return false;
  QWidget* w = qobject_cast<QWidget*>(target);
  if (!w) {
    if (auto* window = qobject_cast<QWindow*>(target)) {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window) w = top;
      }
    }
  }
  if (!w) return false;
  for (QWidget* p = w; p; p = p->parentWidget()) {
    if (p == box) return false;
  }
  if (box->windowModality() != Qt::WindowModal) return true;
  for (QWidget* p = box->parentWidget(); p; p = p->parentWidget()) {
    if (p->window() == w->window()) return true;
  }
  return false;
}

void handOverHeld();
void handInputOn(const std::shared_ptr<std::deque<THeldInput>>& rest);
void tellInputNotTaken();

// Hands what the handler's waits held on once the handler is over: a call for later is held by
// every further wait of the handler, as the program's other work is.
void handOverLater() {
  THeld& h = held();
  if (h.handOverPosted || (h.input.empty() && h.focus.empty() && !h.endPress)) return;
  h.handOverPosted = true;
  RunLater(QCoreApplication::instance(), handOverHeld);
}

void handOverHeld() {
  THeld h = std::move(held());
  held() = THeld{};
  endBusyCursor(h);
  if (h.endPress) endPressHandedOn();
  // Focus and activation that came back to where they were changed nothing: handing their
  // steps on would, as a focus that enters a control anew (a memo that shows its document again).
  const bool moved = QApplication::focusWidget() != h.focusBefore.data() ||
                     QApplication::activeWindow() != h.activeBefore.data();
  if (moved) {
    for (auto& [target, event] : h.focus) {
      if (target) QCoreApplication::sendEvent(target, event.get());
    }
  }
  handInputOn(std::make_shared<std::deque<THeldInput>>(std::make_move_iterator(h.input.begin()),
                                                       std::make_move_iterator(h.input.end())));
}

// Sends the input on, each event once, in its order, before the event loop goes on to anything
// else (posted, it would wait behind the next tick whenever a tick is due at once, and then be
// taken by that tick's waits again). An input whose handler runs a loop of its own (a box) leaves
// the rest to that loop: the rest is offered to it, and taken back when the loop never ran.
void handInputOn(const std::shared_ptr<std::deque<THeldInput>>& rest) {
  while (!rest->empty()) {
    THeldInput next = std::move(rest->front());
    rest->pop_front();
    const auto taken = std::make_shared<bool>(false);
    if (!rest->empty()) {
      RunLater(QCoreApplication::instance(), [rest, taken] {
        if (!std::exchange(*taken, true)) handInputOn(rest);
      });
    }
    if (blockedByABox(next.target)) {
      // A box the handler or an earlier input opened stands in its way: Qt would drop the input
      // without a word.
      if (inputKind(next.type, true) == TInput::Action) tellInputNotTaken();
    } else if (next.target) {
      const std::unique_ptr<QEvent> event = next.make();
      QCoreApplication::sendEvent(next.target, event.get());
    }
    if (std::exchange(*taken, true)) return;
  }
}

// Told once for all the input dropped until the telling runs.
void tellInputNotTaken() {
  static bool posted = false;
  if (!onInputNotTaken() || std::exchange(posted, true)) return;
  RunLater(QCoreApplication::instance(), [] {
    posted = false;
    if (onInputNotTaken()) onInputNotTaken()();
  });
}

// Lets through only what paints while it is installed. The operator's input is taken before Qt
// handles it (TakenByAWait); what the window system's focus did is kept for the handler's end;
// the program's other work is kept and handed on, in its order, when the wait is over.
class TPaintOnly : public QObject {
 public:
  TPaintOnly() {
    ++g_paintOnlyWaits;
    if (nothingHeld()) {
      held().focusBefore = QApplication::focusWidget();
      held().activeBefore = QApplication::activeWindow();
    }
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~TPaintOnly() override {
    QCoreApplication::instance()->removeEventFilter(this);
    if (cursorShown_) QGuiApplication::restoreOverrideCursor();
    --g_paintOnlyWaits;
    // A notifier's descriptor is still ready: its handler runs as soon as it is watched again.
    for (const QPointer<QSocketNotifier>& n : quiet_) {
      if (n) n->setEnabled(true);
    }
    for (auto& [target, event] : held_) {
      if (target) QCoreApplication::postEvent(target, event.release());
    }
  }
  TPaintOnly(const TPaintOnly&) = delete;
  TPaintOnly& operator=(const TPaintOnly&) = delete;

  void showWaitCursor() {
    if (cursorShown_ || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    cursorShown_ = true;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    const QEvent::Type type = event->type();
    // A queued call goes on: the wait's own wake-up is one, and Qt keeps no copy of a queued call
    // to hold (the program's own later work comes as RunLater, which is held).
    if (paints(type) || type == QEvent::MetaCall) return false;
    if (type == QEvent::Close) {
      // A close sent to a control comes from code already running here, which needs its answer.
      // A window's close request (its close button, or QWidget::close of a window) is heeded at
      // once and carried out after the wait; until then the window has not closed.
      if (!receiver->isWindowType()) return false;
      for (const TCloseWatch& w : closeWatches()) {
        if (w.window && w.window->windowHandle() == receiver) w.asked();
      }
      const bool kept = hold(held_, receiver, *event);
      if (kept) event->ignore();
      return kept;
    }
    // Input the application did not ask about first (it always does: TApplication).
    if (inputKind(*event) != TInput::None) return TakenByAWait(receiver, event);
    if (focusChange(type)) return hold(held().focus, receiver, *event);
    if (type == QEvent::SockAct || type == QEvent::SockClose) {
      // A serial line's data waits in its descriptor until the notifier is watched again.
      if (auto* n = qobject_cast<QSocketNotifier*>(receiver)) {
        n->setEnabled(false);
        quiet_.push_back(n);
        return true;
      }
    }
    return hold(held_, receiver, *event);
  }

 private:
  // An event of Qt's own whose copy would lose what it carries goes on.
  static bool hold(std::vector<THeldEvent>& into, QObject* receiver, const QEvent& event) {
    std::optional<THeldEvent> copy = copyOf(receiver, event);
    if (!copy) return false;
    into.push_back(std::move(*copy));
    return true;
  }

  std::vector<THeldEvent> held_;
  std::vector<QPointer<QSocketNotifier>> quiet_;
  bool cursorShown_ = false;
};

// Tells the wait's loop once the wait has lasted kStallAfter (`stalled`), and once the input held
// has waited kStallAfter (`busy`; from the moment it is told that input is held).
class TWaitClock {
 public:
  using TClock = std::chrono::steady_clock;
  TWaitClock(QObject* loop, TClock::time_point began, std::function<void()> stalled, std::function<void()> busy)
      : stallAt_(began + kStallAfter) {
    thread_ = std::thread([this, loop, stalled = std::move(stalled), busy = std::move(busy)] {
      std::unique_lock lock(mutex_);
      bool stallTold = false;
      while (!over_) {
        TClock::time_point next = stallTold ? TClock::time_point::max() : stallAt_;
        if (busyArmed_) next = std::min(next, busyAt_);
        if (next == TClock::time_point::max()) {
          woken_.wait(lock);
        } else {
          woken_.wait_until(lock, next);
        }
        if (over_) break;
        const TClock::time_point now = TClock::now();
        if (!stallTold && now >= stallAt_) {
          stallTold = true;
          QMetaObject::invokeMethod(loop, stalled, Qt::QueuedConnection);
        }
        if (busyArmed_ && now >= busyAt_) {
          busyArmed_ = false;
          QMetaObject::invokeMethod(loop, busy, Qt::QueuedConnection);
        }
      }
    });
  }
  ~TWaitClock() { stop(); }
  TWaitClock(const TWaitClock&) = delete;
  TWaitClock& operator=(const TWaitClock&) = delete;
  void heldSince(TClock::time_point since) {
    {
      const std::lock_guard lock(mutex_);
      busyAt_ = since + kStallAfter;
      busyArmed_ = true;
    }
    woken_.notify_one();
  }
  void stop() {
    {
      const std::lock_guard lock(mutex_);
      over_ = true;
    }
    woken_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool over_ = false;
  const TClock::time_point stallAt_;
  TClock::time_point busyAt_;
  bool busyArmed_ = false;
  std::thread thread_;
};

// The clock of the wait that is on.
TWaitClock* g_clock = nullptr;

class TLaterEvent : public QEvent {
 public:
  TLaterEvent(QObject* context, std::function<void()> call)
      : QEvent(Kind()), context_(context), call_(std::move(call)) {}
  TLaterEvent(const TLaterEvent&) = default;
  TLaterEvent* clone() const override { return new TLaterEvent(*this); }
  static QEvent::Type Kind() {
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
  }
  void run() const {
    if (context_) call_();
  }

 private:
  QPointer<QObject> context_;
  std::function<void()> call_;
};

// One receiver for all of it, so the calls keep the order they were asked in.
class TLaterRunner : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != TLaterEvent::Kind()) return QObject::event(e);
    static_cast<TLaterEvent*>(e)->run();
    return true;
  }
};

QObject* laterRunner() {
  static std::mutex mutex;
  static QPointer<TLaterRunner> runner;
  const std::lock_guard lock(mutex);
  if (!runner) {
    runner = new TLaterRunner;
    runner->moveToThread(QCoreApplication::instance()->thread());
    runner->setParent(QCoreApplication::instance());
  }
  return runner;
}

}  // namespace

namespace {

// The paint-only wait under WaitWhileEventsFlow and WaitForAnswer.
void waitPaintingOnly(const std::function<bool()>& work, std::atomic<bool>& abort) {
  QEventLoop loop;
  std::atomic<bool> done{false};
  bool answered = false;
  std::exception_ptr failure;
  const auto began = std::chrono::steady_clock::now();
  std::thread worker([&] {
    try {
      answered = work();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  {
    // Serial lines and timers are held at their source. The window system's events go on: its
    // close requests must be heard at once; the input among them is taken as the application
    // delivers it (TakenByAWait), and the filter catches the rest of what Qt delivers.
    constexpr QEventLoop::ProcessEventsFlags kFlags =
        QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    TPaintOnly paintOnly;
    bool stalled = false;
    TWaitClock clock(
        &loop, began,
        [&] {
          stalled = true;
          paintOnly.showWaitCursor();
        },
        [] {
          if (!held().input.empty()) showBusyCursor(held());
        });
    TWaitClock* const outerClock = std::exchange(g_clock, &clock);
    struct Restore {
      TWaitClock* outer;
      ~Restore() { g_clock = outer; }
    } restore{outerClock};
    if (!held().input.empty()) clock.heldSince(held().heldSince);
    if (!done) loop.exec(kFlags);
    if (!done) abort = true;
    worker.join();
    clock.stop();
    stalled = stalled || std::chrono::steady_clock::now() - began >= kStallAfter;
    THeld& h = held();
    if (stalled || !answered || failure) {
      // What the window system still holds was made during the stall too.
      h.dropping = true;
      QCoreApplication::processEvents(kFlags);
      h.dropping = false;
      dropHeld(h);
    } else {
      // The input and the program's work that came until now are taken or held, so they keep
      // their order.
      QCoreApplication::processEvents(kFlags);
    }
  }
  THeld& h = held();
  if (h.actionsDropped > 0) {
    h.actionsDropped = 0;
    tellInputNotTaken();
  }
  handOverLater();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void WaitWhileEventsFlow(const std::function<void()>& work, std::atomic<bool>& abort,
                         TWaitEvents events) {
  if (events == TWaitEvents::PaintOnly) {
    waitPaintingOnly(
        [&] {
          work();
          return true;
        },
        abort);
    return;
  }
  QEventLoop loop;
  std::atomic<bool> done{false};
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    done = true;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  if (!done) loop.exec();
  if (!done) abort = true;
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

void WaitForAnswer(const std::function<bool()>& work, std::atomic<bool>& abort) {
  waitPaintingOnly(work, abort);
}

bool InPaintOnlyWait() { return g_paintOnlyWaits > 0; }

bool TakenByAWait(QObject* receiver, QEvent* event) {
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) return false;
  if (g_paintOnlyWaits == 0) {
    followPresses(receiver, *event);
    return false;
  }
  const TInput kind = inputKind(*event);
  if (kind == TInput::None) return false;
  if (kind == TInput::Derived) {
    // A key the window system hands on is first offered to the shortcut map: taken as wanted by
    // the focus, it comes as the key itself next, and is taken with the rest.
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    return true;
  }
  THeld& h = held();
  if (h.dropping) {
    noteDropped(h, event->type());
    return true;
  }
  std::optional<THeldInput> kept = keptInput(receiver, *event);
  if (!kept) {
    noteDropped(h, event->type());
    return true;
  }
  if (h.input.size() >= kMostInputHeld) {
    // Held past the bound: none of it is taken, as in a stall.
    dropHeld(h);
    noteDropped(h, event->type());
    return true;
  }
  if (h.input.empty()) {
    h.heldSince = std::chrono::steady_clock::now();
    if (g_clock) g_clock->heldSince(h.heldSince);
  }
  h.input.push_back(std::move(*kept));
  return true;
}

void DropHeldInput() {
  THeld& h = held();
  dropHeld(h);
  if (h.actionsDropped > 0) {
    h.actionsDropped = 0;
    tellInputNotTaken();
  }
  handOverLater();
}

void SetOnInputNotTaken(std::function<void()> noted) { onInputNotTaken() = std::move(noted); }

void WatchCloseRequests(QWidget* window, std::function<void()> asked) {
  std::vector<TCloseWatch>& watches = closeWatches();
  std::erase_if(watches, [](const TCloseWatch& w) { return !w.window; });
  watches.push_back({window, std::move(asked)});
}

void RunLater(QObject* context, std::function<void()> call) {
  QCoreApplication::postEvent(laterRunner(), new TLaterEvent(context, std::move(call)));
}

}  // namespace zoki
