// The station's own start and end around one hit sound played through the real sound player:
// the process must end cleanly (the sanitizer build turns any heap fault into a failed exit).
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "control/ZOKIApp.h"
#include "control/uZOKI.h"
#include "platform/Application.h"

int main(int argc, char** argv) {
  zoki::DefaultToOffscreenWithoutDisplay();
  QTemporaryDir config, data;
  qputenv("ZOKI_CONFIG_DIR", config.path().toUtf8());
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  int rc = 0;
  {
    zoki::TApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    CreateWindows();
    frmZOKI->btnHearEtClick();
    QTimer::singleShot(500, frmZOKI, [&app] {
      frmZOKI->close();
      app.quit();
    });
    rc = app.exec();
    DestroyWindows();
  }
  std::puts("ended");
  return rc;
}
