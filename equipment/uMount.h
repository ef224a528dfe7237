#pragma once
#include <cstdint>

#include "platform/Form.h"

// The mount window: the station's site, mount type, pointing limits and beam width. Until its
// window is built it holds the design values.
class TfrmMount : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmMount(QWidget* parent = nullptr);
  // The station's grid square (the grid-square edit's text).
  QString getGridSquare() const { return FGridSquare; }
  QString GridSquare() const { return getGridSquare(); }
  float Latitude() const { return FLatitude; }
  float Longitude() const { return FLongitude; }
  float Azimuth() const { return FAzimuth; }
  float Elevation() const { return FElevation; }
  void setLatitude(float v) { FLatitude = v; }
  void setLongitude(float v) { FLongitude = v; }
  void setAzimuth(float v) { FAzimuth = v; }
  void setElevation(float v) { FElevation = v; }
  void setGridSquare(const QString& v) { FGridSquare = v; }

 private:
  QString FGridSquare = QStringLiteral("Your Grid Square Here");
  float FLatitude = 0;
  float FLongitude = 0;
  float FAzimuth = 180;
  float FElevation = 19.7f;
};

extern TfrmMount* frmMount;
