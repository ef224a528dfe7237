#include "platform/EventWait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QWindow>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace zoki {
namespace {

struct TCloseWatch {
  QPointer<QWidget> window;
  std::function<void()> asked;
};
std::vector<TCloseWatch>& closeWatches() {
  static std::vector<TCloseWatch> watches;
  return watches;
}

bool isInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// Holds the operator's input to the windows while it is installed, and hands it on, in its order,
// when it goes. The input is caught where the window system hands it to a window, before any
// control sees it, so it is handed on exactly as it came.
class TInputHold : public QObject {
 public:
  TInputHold() { QCoreApplication::instance()->installEventFilter(this); }
  ~TInputHold() override {
    QCoreApplication::instance()->removeEventFilter(this);
    for (auto& [target, event] : held_) {
      if (target) QCoreApplication::postEvent(target, event.release());
    }
  }

  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!receiver->isWindowType() || !isInput(event->type())) return false;
    if (event->type() == QEvent::Close) {
      for (const TCloseWatch& w : closeWatches()) {
        if (w.window && w.window->windowHandle() == receiver) w.asked();
      }
    }
    held_.push_back({QPointer<QObject>(receiver), std::unique_ptr<QEvent>(event->clone())});
    return true;
  }

 private:
  std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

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
  if (!done) {
    if (events == TWaitEvents::PaintOnly) {
      const TInputHold hold;
      loop.exec(QEventLoop::X11ExcludeTimers);
    } else {
      loop.exec();
    }
  }
  if (!done) abort = true;
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

void WatchCloseRequests(QWidget* window, std::function<void()> asked) {
  std::vector<TCloseWatch>& watches = closeWatches();
  std::erase_if(watches, [](const TCloseWatch& w) { return !w.window; });
  watches.push_back({window, std::move(asked)});
}

}  // namespace zoki
