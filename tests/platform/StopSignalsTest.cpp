// The stop signals' watch: the handler itself only sets the abort flag it was given and leaves the
// work to the event loop, which runs it once for each signal; the signals get their earlier
// handling back when the watch ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <csignal>
#include <unistd.h>

#include "platform/StopSignals.h"

using zoki::TStopSignals;

namespace {

// The handler a signal has now.
void (*HandlerOf(int signal))(int) {
  struct sigaction now = {};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

}  // namespace

TEST(StopSignals, TheHandlerEndsAWaitAtOnceAndTheLoopDoesTheWork) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const auto before = HandlerOf(signal);
    QList<int> stops;
    std::atomic<bool> abort{false};
    {
      TStopSignals watch([&](int s) { stops << s; });
      TStopSignals::SetAbortFlag(&abort);
      ASSERT_EQ(std::raise(signal), 0);  // handled on this thread before it returns
      ASSERT_EQ(std::raise(signal), 0);  // handled on this thread before it returns
      // Before any event is handled: the flag is set, the work not done.
      EXPECT_TRUE(abort);
      EXPECT_TRUE(stops.isEmpty());
      for (int i = 0; i < 20 && stops.size() < 2; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      EXPECT_EQ(stops, (QList<int>{signal, signal}));
      TStopSignals::SetAbortFlag(nullptr);
    }
    EXPECT_EQ(HandlerOf(signal), before) << "the earlier handling did not come back";
  }
}
