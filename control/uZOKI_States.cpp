// The scan state machine of the main window.
#include "control/uZOKI.h"
#include "ui_uZOKI.h"

void TfrmZOKI::tmrRefreshTimer() {
  ui->ledUpdate->setActive(!ui->ledUpdate->active());
  setPanelText(3, ToString(FState));
}
