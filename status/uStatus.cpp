#include "status/uStatus.h"

TfrmStatus* frmStatus = nullptr;

TfrmStatus::TfrmStatus(QWidget* parent) : zoki::TForm(parent) { setWindowTitle("Status"); }
