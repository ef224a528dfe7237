// Failure boxes and waits of the timed work: a failure box holds nothing and stands once a streak,
// whatever the wording of its failures; a timer whose handler raises shows its failure that way,
// and a wait on a peer keeps painting without running a timer or a click inside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/Dialogs.h"
#include "platform/EventWait.h"
#include "tests/support/Fixtures.h"

using namespace zoki;
using namespace zoki::test;

namespace {

class FailureBox : public StationTest {};

struct StreakCase {
  const char* name;
  QStringList steps;  // a text: that failure; "": a success
  QStringList shown;
};

TEST_F(FailureBox, OneBoxAStreakOfFailures) {
  const StreakCase cases[] = {
      {"a streak shows once", {"lost", "lost", "lost"}, {"lost"}},
      {"a success ends the streak", {"lost", "", "lost"}, {"lost", "lost"}},
      // The server's two time limits, firing in turn, say one cause in two wordings.
      {"a change of wording goes on with the streak",
       {"max_statement_time exceeded", "Lock wait timeout exceeded", "max_statement_time exceeded"},
       {"max_statement_time exceeded"}},
      {"after a success another failure opens its own box", {"lost", "", "full", "lost"}, {"lost", "full"}},
      {"a success alone shows nothing", {"", ""}, {}},
  };
  for (const StreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.failures.clear();
    TFailureStreak streak;
    for (const QString& step : c.steps) {
      if (step.isEmpty()) {
        streak.Succeeded();
      } else {
        streak.Failed(step);
      }
    }
    EXPECT_EQ(dialogs.failures, c.shown);
    EXPECT_TRUE(dialogs.messages.isEmpty());
  }
}

TEST_F(FailureBox, ATimerThatRaisesShowsAFailureBoxOnceAStreakNotTheErrorBox) {
  QTimer timer;
  timer.setInterval(1);
  int ticks = 0;
  QEventLoop loop;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++ticks;
    if (ticks >= 12) loop.quit();
    if ((ticks >= 2 && ticks <= 5) || (ticks >= 8 && ticks <= 9)) throw std::runtime_error("no answer");
  });
  timer.start();
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  timer.stop();
  EXPECT_GE(ticks, 12);
  EXPECT_EQ(dialogs.failures, (QStringList{"no answer", "no answer"}));
  EXPECT_TRUE(dialogs.exceptions.isEmpty());

  // Outside a timer the application's error box reports as before.
  QObject target;
  QMetaObject::invokeMethod(&target, [] { throw std::runtime_error("clicked"); }, Qt::QueuedConnection);
  QCoreApplication::processEvents();
  EXPECT_EQ(dialogs.exceptions, QStringList{"clicked"});
}

TEST(RealFailureBox, StandsWithoutHoldingAndIsNotDoubled) {
  auto boxes = [] {
    QList<QMessageBox*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) shown << b;
    }
    return shown;
  };
  ASSERT_TRUE(boxes().isEmpty());
  Dialogs().ShowFailure("The table 'zoki_data' is full");  // returns at once: nothing to answer
  Dialogs().ShowFailure("The table 'zoki_data' is full");
  Dialogs().ShowFailure("Cannot reach the status server");
  const QList<QMessageBox*> shown = boxes();
  ASSERT_EQ(shown.size(), 2);
  for (QMessageBox* b : shown) {
    EXPECT_FALSE(b->isModal());
    EXPECT_EQ(b->windowModality(), Qt::NonModal);
    b->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(boxes().isEmpty());
}

TEST(EventWait, PostedEventsFlowButNoTimerAndTheWorksFailureComesBack) {
  QTimer timer;
  int fired = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
  timer.start(1);
  QObject target;
  int posted = 0;
  std::atomic<bool> abort{false};
  WaitWhileEventsFlow(
      [&] {
        for (int i = 0; i < 5; ++i) {
          QMetaObject::invokeMethod(&target, [&] { ++posted; }, Qt::QueuedConnection);
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      },
      abort, TWaitEvents::PaintOnly);
  timer.stop();
  EXPECT_EQ(posted, 5);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(abort);

  EXPECT_THROW(WaitWhileEventsFlow([] { throw std::runtime_error("peer gone"); }, abort),
               std::runtime_error);
}

}  // namespace
