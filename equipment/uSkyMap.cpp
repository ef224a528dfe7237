#include "equipment/uSkyMap.h"

#include "equipment/uMount.h"
#include "model/uTime.h"

TfrmSkyMap* frmSkyMap = nullptr;

TfrmSkyMap::TfrmSkyMap(QWidget* parent) : zoki::TForm(parent) { setWindowTitle("S K Y   M A P"); }

float TfrmSkyMap::StarHa() const { return RAToHa(FStarRA, frmMount ? frmMount->Longitude() : 0.0f); }
