#include "control/ZOKIApp.h"

#include "control/About/uAbout.h"
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uSkyMap.h"
#include "status/uStatus.h"

namespace {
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

void DestroyWindows() {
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
