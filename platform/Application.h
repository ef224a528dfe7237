#pragma once
// The application object. It is the one guard between the Qt event loop and the program: an
// exception that escapes any handler (a slot, a timer, a paint) is caught here and shown in the
// application's error box, so it never unwinds through Qt.
#include <QApplication>
#include <QHash>
#include <exception>
#include <functional>

#include "platform/Dialogs.h"

namespace zoki {

class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  // A timer whose handler raises does so again at every tick: its failure is shown as a failure
  // box (which holds nothing), once for each streak, and the timer's next clean tick ends it.
  QHash<QObject*, TFailureStreak> timerFailures_;
};

// The text of the exception being handled (call inside a catch block).
QString CurrentExceptionText();
// Shows the application error box for the exception being handled (call inside a catch block).
void ShowCurrentException();

// Runs `fn` under the same guard; for calls that do not come through the event loop.
void Guarded(const std::function<void()>& fn);

// Processes pending window messages once (timers, paints, input): the message pump that Delay and
// the blocking uploads call.
void ProcessMessages();

// Without a display, fall back to the offscreen platform so tests and test discovery run headless.
void DefaultToOffscreenWithoutDisplay();

}  // namespace zoki
