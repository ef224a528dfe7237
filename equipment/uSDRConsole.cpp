#include "equipment/uSDRConsole.h"

TfrmReceiver* frmReceiver = nullptr;

TfrmReceiver::TfrmReceiver(QWidget* parent) : zoki::TForm(parent) { setWindowTitle("Receiver"); }
