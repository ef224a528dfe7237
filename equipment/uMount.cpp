#include "equipment/uMount.h"

TfrmMount* frmMount = nullptr;

TfrmMount::TfrmMount(QWidget* parent) : zoki::TForm(parent) { setWindowTitle("Mount"); }
