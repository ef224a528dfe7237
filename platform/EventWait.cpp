#include "platform/EventWait.h"

#include <exception>
#include <thread>

namespace zoki {

void WaitWhileEventsFlow(const std::function<void()>& work, std::atomic<bool>& abort,
                         QEventLoop::ProcessEventsFlags flags) {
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
  if (!done) loop.exec(flags);
  if (!done) abort = true;
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zoki
