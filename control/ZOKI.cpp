// The program: creates the nine windows and runs the message loop until the main window closes.
#include <QIcon>
#include <cstdio>
#include <exception>

#include "control/ZOKIApp.h"
#include "control/uZOKI.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  try {
    zoki::TApplication app(argc, argv);
    app.setApplicationName("ZOKI");
    app.setOrganizationName("ZOKI Net");
    app.setQuitOnLastWindowClosed(false);
    CreateWindows();
    // The main window closing ends the program; the others may stay open until then.
    struct Quit : QObject {
      bool eventFilter(QObject* o, QEvent* e) override {
        if (o == frmZOKI && e->type() == QEvent::Close) QMetaObject::invokeMethod(qApp, "quit", Qt::QueuedConnection);
        return false;
      }
    } quit;
    frmZOKI->installEventFilter(&quit);
    const int rc = app.exec();
    DestroyWindows();
    return rc;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zoki: %s\n", e.what());
    return 1;
  }
}
