#include "platform/EventWait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWindow>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>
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

// The operator's input, in every form Qt hands it on: to the window, to a control, to the
// shortcut map's action or shortcut, to the help and drag machinery.
bool operatorInput(const QEvent& e) {
  if (e.isInputEvent()) return true;  // mouse, keys (shortcut overrides too), wheel, touch, tablet, hover, context menu
  switch (e.type()) {
    case QEvent::Shortcut:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::InputMethodQuery:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::QueryWhatsThis:
    case QEvent::WhatsThisClicked:
    case QEvent::EnterWhatsThisMode:
    case QEvent::LeaveWhatsThisMode:
    case QEvent::StatusTip:
    case QEvent::Gesture:
    case QEvent::GestureOverride:
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
      return true;
    default:
      return false;
  }
}

// Lets through only what paints while it is installed. The operator's input is dropped where Qt
// delivers it, before any control, action or shortcut sees it; the program's other work is kept
// and handed on, in its order, when the wait is over.
//
// What counts as made during the wait is what reaches the program while the wait is on, input
// that was queued before the wait began included: it was made while the station was busy, for a
// state the wait may change, so it is dropped too. (The input's own timestamps are in the window
// system's clock, which the program cannot read without a round trip through that same stream.)
// Input still on its way from the window system when the wait ends is the operator's next input.
class TPaintOnly : public QObject {
 public:
  TPaintOnly() {
    ++g_paintOnlyWaits;
    QCoreApplication::instance()->installEventFilter(this);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~TPaintOnly() override {
    QCoreApplication::instance()->removeEventFilter(this);
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::restoreOverrideCursor();
    --g_paintOnlyWaits;
    // A notifier's descriptor is still ready: its handler runs as soon as it is watched again.
    for (const QPointer<QSocketNotifier>& n : quiet_) {
      if (n) n->setEnabled(true);
    }
    for (auto& [target, event] : held_) {
      if (target) QCoreApplication::postEvent(target, event.release());
    }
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
      const bool held = hold(receiver, *event);
      if (held) event->ignore();
      return held;
    }
    if (operatorInput(*event)) return true;
    if (type == QEvent::SockAct || type == QEvent::SockClose) {
      // A serial line's data waits in its descriptor until the notifier is watched again.
      if (auto* n = qobject_cast<QSocketNotifier*>(receiver)) {
        n->setEnabled(false);
        quiet_.push_back(n);
        return true;
      }
    }
    return hold(receiver, *event);
  }

 private:
  bool hold(QObject* receiver, const QEvent& event) {
    std::unique_ptr<QEvent> copy(event.clone());
    // An event of Qt's own whose copy would lose what it carries goes on.
    if (typeid(*copy) != typeid(event)) return false;
    held_.push_back({QPointer<QObject>(receiver), std::move(copy)});
    return true;
  }

  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
  std::vector<QPointer<QSocketNotifier>> quiet_;
};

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

void WaitWhileEventsFlow(const std::function<void()>& work, std::atomic<bool>& abort,
                         TWaitEvents events) {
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
  if (events == TWaitEvents::PaintOnly) {
    // Serial lines and timers are held at their source; the filter catches what Qt delivers.
    constexpr QEventLoop::ProcessEventsFlags kFlags =
        QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers;
    const TPaintOnly paintOnly;
    if (!done) loop.exec(kFlags);
    if (!done) abort = true;
    worker.join();
    // The input that reached the program by the end of the wait was made during it.
    QCoreApplication::processEvents(kFlags);
  } else {
    if (!done) loop.exec();
    if (!done) abort = true;
    worker.join();
  }
  if (failure) std::rethrow_exception(failure);
}

bool InPaintOnlyWait() { return g_paintOnlyWaits > 0; }

void WatchCloseRequests(QWidget* window, std::function<void()> asked) {
  std::vector<TCloseWatch>& watches = closeWatches();
  std::erase_if(watches, [](const TCloseWatch& w) { return !w.window; });
  watches.push_back({window, std::move(asked)});
}

void RunLater(QObject* context, std::function<void()> call) {
  QCoreApplication::postEvent(laterRunner(), new TLaterEvent(context, std::move(call)));
}

}  // namespace zoki
