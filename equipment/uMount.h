#pragma once
#include <cstdint>

#include "model/uZOKICommon.h"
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

  // The mount type in use.
  TMount Mount = mtAzEl;
  // The forbidden azimuth zone's edges (AzStart is the upper edge) and the elevation limits.
  float getAzStart() const { return FAzStart; }
  float getAzStop() const { return FAzStop; }
  float getElStart() const { return FElStart; }
  float getElStop() const { return FElStop; }
  float FAzStart = 185, FAzStop = 175, FElStart = 0, FElStop = 90;
  double getAzBlack() const { return FAzimuth; }
  double getElBlack() const { return FElevation; }
  // Half-power beam width in degrees.
  float getHPBW() { return 0; }
  // Whether an azimuth lies in the forbidden zone; Dif is how far it lies from the nearer edge.
  bool InZone(int TestValue, int& Dif) const {
    const int c = int(FAzStart + FAzStop) / 2, h = int(FAzStart - FAzStop) / 2;
    Dif = TestValue - c;
    return c - h <= TestValue && TestValue <= c + h;
  }
  // Whether a target clicked on the sky map waits to be taken into the antenna's targets.
  bool getNewAntennaAzElAvailable() { return false; }

 private:
  QString FGridSquare = QStringLiteral("Your Grid Square Here");
  float FLatitude = 0;
  float FLongitude = 0;
  float FAzimuth = 180;
  float FElevation = 19.7f;
};

extern TfrmMount* frmMount;
