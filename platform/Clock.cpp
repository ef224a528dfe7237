#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <limits>

namespace zoki {
namespace {

class SystemClock final : public IClock {
 public:
  SystemClock() { timer_.start(); }
  QDateTime NowUTC() override { return QDateTime::currentDateTimeUtc(); }
  std::uint32_t TickCount() override {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(timer_.elapsed()) & 0xFFFFFFFFu);
  }

 private:
  QElapsedTimer timer_;
};

IClock* g_installed = nullptr;

}  // namespace

void IClock::WaitForMessages(std::uint32_t ms) {
  // The timer wakes the loop when no message comes; it fires on time, not up to 5% early.
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  wake.start(static_cast<int>(std::min<std::uint32_t>(ms, std::numeric_limits<int>::max())));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

IClock& Clock() {
  static SystemClock real;
  return g_installed ? *g_installed : real;
}

void SetClock(IClock* c) { g_installed = c; }

}  // namespace zoki
