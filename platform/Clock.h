#pragma once
// The clock seam: UTC now and the 32-bit millisecond tick count. Tests install a manual clock.
#include <QDateTime>
#include <cstdint>

namespace zoki {

class IClock {
 public:
  virtual ~IClock() = default;
  virtual QDateTime NowUTC() = 0;
  // Milliseconds since an arbitrary start; wraps at 2^32 like the platform's tick count.
  virtual std::uint32_t TickCount() = 0;
  // Lets up to `ms` of this clock's milliseconds pass in the event loop: sleeps until a window
  // message arrives or the time is up, and processes what arrived. Returns early after a message.
  virtual void WaitForMessages(std::uint32_t ms);
};

IClock& Clock();
void SetClock(IClock* c);  // not owned; nullptr restores the system clock

}  // namespace zoki
