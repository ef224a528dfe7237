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
    WatchStopSignals();
    // The main window closing ends the program; the others may stay open until then. A close
    // asked for during a tick waits for the tick's end, so the end follows the closing itself.
    QObject::connect(frmZOKI, &TfrmZOKI::formClosed, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    const int rc = app.exec();
    DestroyWindows();
    return rc;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zoki: %s\n", e.what());
    return 1;
  }
}
