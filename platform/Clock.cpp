#include "platform/Clock.h"

#include <QElapsedTimer>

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

IClock& Clock() {
  static SystemClock real;
  return g_installed ? *g_installed : real;
}

void SetClock(IClock* c) { g_installed = c; }

}  // namespace zoki
