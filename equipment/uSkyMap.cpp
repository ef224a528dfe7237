#include "equipment/uSkyMap.h"

TfrmSkyMap* frmSkyMap = nullptr;

TfrmSkyMap::TfrmSkyMap(QWidget* parent) : zoki::TForm(parent) { setWindowTitle("Sky Map"); }
