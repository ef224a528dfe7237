#include "control/ZOKIApp.h"

#include <QTimer>
#include <memory>

#include "analyser/Remoting.h"
#include "control/About/uAbout.h"
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uSkyMap.h"
#include "platform/StopSignals.h"
#include "status/uStatus.h"

namespace {

std::unique_ptr<zoki::TStopSignals> g_stopSignals;

void StopStation() {
  if (!frmZOKI) return;
  // The station is to end: no tick and no status minute starts any more (a silent analyser would
  // hold the closing for each of them).
  frmZOKI->tmrRefresh->stop();
  if (frmStatus) frmStatus->tmrUpdate->stop();
  if (frmStatus && frmStatus->Busy()) {
    // The status minute's upload lets every event through: the closing comes once it is over.
    constexpr int kRetryMs = 50;
    QTimer::singleShot(kRetryMs, frmZOKI, StopStation);
    return;
  }
  // As the close button: a silent analyser gets only a moment, and the closing comes once the
  // tick under way is over.
  frmZOKI->close();
}

template <class T>
void create(T*& instance) {
  instance = new T();
}
template <class T>
void destroy(T*& instance) {
  T* w = instance;
  instance = nullptr;
  delete w;
}
}  // namespace

void CreateWindows() {
  create(frmZOKI);
  create(frmAbout);
  create(frmFileManager);
  create(frmSkyMap);
  create(frmStatus);
  create(frmDB);
  create(frmReceiver);
  create(frmAntenna);
  create(frmMount);
  // Lower windows tell the windows above them through signals, never by calling up.
  for (zoki::TForm* w : std::initializer_list<zoki::TForm*>{frmFileManager, frmSkyMap, frmStatus, frmDB,
                                                           frmReceiver, frmAntenna, frmMount}) {
    QObject::connect(w, &zoki::TForm::aboutRequested, frmAbout, [] { frmAbout->ShowVersion(); });
  }
  frmZOKI->StatusForm = frmStatus;
  QObject::connect(frmDB, &TfrmDB::pingFailed, frmZOKI, [] { frmZOKI->DatabasePingFailed(); });
  QObject::connect(frmDB, &TfrmDB::storeFailed, frmZOKI,
                   [](const QString& text) { frmZOKI->setAlert(text); });
  QObject::connect(frmDB, &TfrmDB::gridNote, frmZOKI,
                   [](const QString& text) { frmZOKI->setAlert(text); });
  frmZOKI->StartRefresh();
}

void WatchStopSignals() {
  g_stopSignals = std::make_unique<zoki::TStopSignals>([](int) { StopStation(); });
  zoki::TStopSignals::SetAbortFlag(frmZOKI->ROChannel->EndFlag());
}

void DestroyWindows() {
  // The handler must not reach the analyser link once it is gone.
  zoki::TStopSignals::SetAbortFlag(nullptr);
  g_stopSignals.reset();
  if (frmZOKI) frmZOKI->tmrRefresh->stop();
  destroy(frmMount);
  destroy(frmAntenna);
  destroy(frmReceiver);
  destroy(frmDB);
  destroy(frmStatus);
  destroy(frmSkyMap);
  destroy(frmFileManager);
  destroy(frmAbout);
  destroy(frmZOKI);
}
