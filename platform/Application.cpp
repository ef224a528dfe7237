#include "platform/Application.h"

#include <QCoreApplication>
#include <QString>

#include "platform/Dialogs.h"
#include "platform/Form.h"

#include <QEvent>
#include <QWidget>

namespace zoki {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
      if (auto* w = qobject_cast<QWidget*>(receiver))
        ApplicationHintFromWidget(w, event->type() == QEvent::Enter);
    }
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}

void ShowCurrentException() {
  QString text;
  try {
    throw;
  } catch (const std::exception& e) {
    text = QString::fromUtf8(e.what());
  } catch (...) {
    text = QStringLiteral("Unknown exception");
  }
  Dialogs().ShowException(text);
}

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
