#include "equipment/uSkyMap.h"

#include <QImage>
#include <stdexcept>

#include "equipment/uMount.h"
#include "model/uTime.h"

TfrmSkyMap* frmSkyMap = nullptr;

TfrmSkyMap::TfrmSkyMap(QWidget* parent) : zoki::TForm(parent) { setWindowTitle("S K Y   M A P"); }

float TfrmSkyMap::StarHa() const { return RAToHa(FStarRA, frmMount ? frmMount->Longitude() : 0.0f); }

void TfrmSkyMap::SnapShot(const QString& fileName) {
  QImage chart(942, 485, QImage::Format_RGB888);
  chart.fill(Qt::black);
  if (!chart.save(fileName, "BMP")) throw std::runtime_error("Cannot write " + fileName.toStdString());
}
