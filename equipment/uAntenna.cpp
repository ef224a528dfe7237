#include "equipment/uAntenna.h"

TfrmAntenna* frmAntenna = nullptr;

TfrmAntenna::TfrmAntenna(QWidget* parent) : zoki::TForm(parent) { setWindowTitle("Antenna"); }
