#pragma once
#include <cstdint>

#include "platform/Form.h"

// The sky map: chart, beam, target and the tracking that keeps the antenna on the target.
class TfrmSkyMap : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmSkyMap(QWidget* parent = nullptr);

  // The redraw and tracking step, run once per state tick.
  void DrawSearchArea() {}
  float StarRa() const { return FStarRA; }
  float StarDEC() const { return FStarDEC; }
  void setStarRa(float v) { FStarRA = v; }
  void setStarDEC(float v) { FStarDEC = v; }
  // The star's hour angle at the station's longitude.
  float StarHa() const;
  float AntennaRa() const { return FAntRA; }
  float AntennaDEC() const { return FAntDEC; }
  bool Locked() const { return FLocked; }
  // While searching, each redraw moves the antenna's targets onto the star.
  bool getSearching() const { return FSearching; }
  void setSearching(bool v) { FSearching = v; }
  // Saves the visible chart as a 942 x 485 24-bit BMP; raises when the file cannot be written.
  void SnapShot(const QString& fileName);

 private:
  float FStarRA = 0;
  float FStarDEC = 0;
  float FAntRA = 0;
  float FAntDEC = 0;
  bool FLocked = false;
  bool FSearching = false;
};

extern TfrmSkyMap* frmSkyMap;
