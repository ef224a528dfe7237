#include "platform/Application.h"

#include <QCoreApplication>
#include <QString>

#include "platform/Dialogs.h"
#include "platform/EventWait.h"
#include "platform/Form.h"

#include <QEvent>
#include <QWidget>

namespace zoki {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  // Input made during a wait on a peer is taken before Qt handles it: a key is matched against the
  // shortcut map only once it is handed on.
  if (TakenByAWait(receiver, event)) return true;
  const bool tick = event->type() == QEvent::Timer;
  try {
    // The hint follows the pointer.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      if (auto* w = qobject_cast<QWidget*>(receiver))
        ApplicationHintFromWidget(w, event->type() == QEvent::Enter);
    }
    const bool handled = QApplication::notify(receiver, event);
    if (tick && !timerFailures_.isEmpty()) timerFailures_.remove(receiver);
    return handled;
  } catch (...) {
    // A modal box here would run the timer's next ticks inside this one.
    if (tick) {
      timerFailures_[receiver].Failed(CurrentExceptionText());
    } else {
      ShowCurrentException();
    }
    return false;
  }
}

QString CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unknown exception");
  }
}

void ShowCurrentException() { Dialogs().ShowException(CurrentExceptionText()); }

void Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    ShowCurrentException();
  }
}

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void DefaultToOffscreenWithoutDisplay() {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
}

}  // namespace zoki
