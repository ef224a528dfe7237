#pragma once
// The mount window: the station's geometry and pointing limits. It holds the mount type, the site
// (latitude, longitude, grid square), the rotator's forbidden azimuth zone (centre and width),
// the elevation limits, the receiving frequency and dish diameter from which it computes the beam
// width, and shows the antenna's current azimuth and elevation on two gauges. The antenna window,
// the sky map, the scan control, the database window and the status report read its values.
#include <QLocale>
#include <QString>
#include <memory>

#include "model/uZOKICommon.h"
#include "platform/Form.h"

namespace Ui {
class TfrmMount;
}
namespace zoki {
class TGaugeHand;
}

class TfrmMount : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmMount(QWidget* parent = nullptr);
  ~TfrmMount() override;

  // ---- Controls (from the form) and the gauges' extra hands
  std::unique_ptr<Ui::TfrmMount> ui;
  zoki::TGaugeHand* ndlZone;     // the zone centre on the azimuth gauge
  zoki::TGaugeHand* ndlElStart;  // the lower elevation limit
  zoki::TGaugeHand* ndlElStop;   // the upper elevation limit

  // ---- Fields
  float FLongitude = 0;  // degrees, east positive
  float FLatitude = 0;   // degrees, north positive
  float FAzimuth = 0;    // the antenna's azimuth as last reported by the antenna window
  float FElevation = 0;  // its elevation
  float FHPBW = 0;       // beam width of the last computation
  bool FHPBWLabelled = false;  // lblHPBW shows FHPBW in FHPBWLocale
  QLocale FHPBWLocale;
  // The mount type in use.
  TMount Mount = mtAzEl;

  // ---- Properties
  QString getGridSquare() const;
  QString GridSquare() const { return getGridSquare(); }
  void setGridSquare(const QString& v);
  float Latitude() const { return FLatitude; }
  float Longitude() const { return FLongitude; }
  float Azimuth() const { return FAzimuth; }
  float Elevation() const { return FElevation; }
  // Store the field and set the spin.
  void setLatitude(float v);
  void setLongitude(float v);
  // Store the field and move the gauge's main hand (the antenna window's actual position).
  void setAzimuth(float v);
  void setElevation(float v);

  // The forbidden zone's edges: AzStart = centre + width div 2 (the upper edge), AzStop =
  // centre - width div 2, integer arithmetic. A zone across north keeps them unfolded.
  float getAzStart() const;
  float getAzStop() const;
  // The elevation limits (the spins' values).
  float getElStart() const;
  float getElStop() const;
  // The gauges' main hands: the reported position within the gauges' ranges.
  double getAzBlack() const;
  double getElBlack() const;
  void setAzBlack(double v);
  void setElBlack(double v);
  // Half-power beam width in degrees, recomputed on every read; also updates the label. NaN when
  // the frequency and dish give no beam (a dish of zero or less).
  float getHPBW();
  // Whether an azimuth lies in the forbidden zone, both edges included and measured around the
  // circle; Dif is its offset from the centre (negative below it): the side it leaves by.
  bool InZone(int TestValue, int& Dif) const;
  // Takes a target clicked on the sky map into the antenna's targets when the antenna is ready;
  // true when there was a click (also when the antenna was not ready and the click is dropped).
  bool getNewAntennaAzElAvailable();

  // ---- Handlers; tests call them as the controls would.
  void FormCreate();
  void btnResetClick();
  void rgMountClick();
  void nsLongitudeChange();
  void nsLatitudeChange();
  void ndlZoneChange();
  void spinZoneCenterUp();
  void spinZoneCenterDown();
  void nsZoneWidthChange();
  void nsElStartChange();
  void nsElStopChange();
  void ndlElStartChange();
  void ndlElStopChange();

  // The window's settings key.
  static const QString kRegistryKey;

 protected:
  void FormClose() override;

 private:
  int ZoneCentre() const;
  int ZoneWidth() const;
  void ReadSettings();
  void WriteSettings();
  void ApplyDefaults();
  void RestoreZoneHandLook();
};

extern TfrmMount* frmMount;
