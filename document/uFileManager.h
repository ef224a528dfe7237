#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "model/uZOKICommon.h"
#include "platform/Form.h"

// The file manager: holds the one live station document and the form that edits it. The scan
// control pushes the observation's values into the form through the write-only properties below;
// they reach the document when the form is stored into it.
class TfrmFileManager : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmFileManager(QWidget* parent = nullptr);

  // Values pushed by the scan control, as the form's controls hold them.
  struct TPushed {
    QString Constellation, Target, ZMLCreateDateTime, OperatingMode, StationGridSquare;
    std::int32_t ConstellationID = 0, TargetID = 0, ScanID = 0, HitID = 0, ZOKIDataID = 0;
    float Latitude = 0, Longitude = 0, Azimuth = 0, Elevation = 0, Declination = 0,
          RightAscension = 0;
    bool SkyMapLocked = false, Falsified = false;
    float VerticalRange = 0, BinWidth = 0, Chirp = 0, Amplitude = 0;
    std::int32_t FFTSize = 0, Integration = 0, Threshold = 0, SegmentSize = 0, LinesPerFrame = 0,
                 ETBin = 0;
    std::int64_t CenterFrequency = 0;
  } Pushed;

  // Whether the document is active (loaded).
  bool DocumentActive() const { return true; }

  void setStationConstellation(const QString& v) { Pushed.Constellation = v; }
  void setConstellation(const QString& v) { setStationConstellation(v); }
  void setStationTarget(const QString& v) { Pushed.Target = v; }
  void setTarget(const QString& v) { setStationTarget(v); }
  void setConstellationID(std::int32_t v) { Pushed.ConstellationID = v; }
  void setTargetID(std::int32_t v) { Pushed.TargetID = v; }
  void setScanID(std::int32_t v) { Pushed.ScanID = v; }
  void setHitID(std::int32_t v) { Pushed.HitID = v; }
  void setZOKI_Data(std::int32_t v) { Pushed.ZOKIDataID = v; }
  void setZOKIDataID(std::int32_t v) { setZOKI_Data(v); }
  void setZMLCreateDateTime(const QString& v) { Pushed.ZMLCreateDateTime = v; }
  void setOperatingMode(const QString& v) { Pushed.OperatingMode = v; }
  void setLatitude(float v) { Pushed.Latitude = v; }
  void setLongitude(float v) { Pushed.Longitude = v; }
  void setStationGridSquare(const QString& v) { Pushed.StationGridSquare = v; }
  void setAzimuth(float v) { Pushed.Azimuth = v; }
  void setElevation(float v) { Pushed.Elevation = v; }
  void setDeclination(float v) { Pushed.Declination = v; }
  void setRightAscension(float v) { Pushed.RightAscension = v; }
  void setSkyMapLocked(bool v) { Pushed.SkyMapLocked = v; }
  void setFalsified(bool v) { Pushed.Falsified = v; }
  void setVerticalRange(float v) { Pushed.VerticalRange = v; }
  void setFFTSize(std::int32_t v) { Pushed.FFTSize = v; }
  void setIntegration(std::int32_t v) { Pushed.Integration = v; }
  void setThreshold(std::int32_t v) { Pushed.Threshold = v; }
  void setSegmentSize(std::int32_t v) { Pushed.SegmentSize = v; }
  void setLinesPerFrame(std::int32_t v) { Pushed.LinesPerFrame = v; }
  void setBinWidth(float v) { Pushed.BinWidth = v; }
  void setCenterFrequency(std::int64_t v) { Pushed.CenterFrequency = v; }
  void setChirp(float v) { Pushed.Chirp = v; }
  void setETBin(std::int32_t v) { Pushed.ETBin = v; }
  void setAmplitude(float v) { Pushed.Amplitude = v; }

  void setWAVFileName(const QString& v) { FWAVFileName = v; }
  void setJPGFileName(const QString& v) { FJPGFileName = v; }
  QString WAVFileName() const { return FWAVFileName; }
  QString JPGFileName() const { return FJPGFileName; }

  // The whole station document as 8-bit ANSI text.
  QByteArray GetZML() { return QByteArray(); }

 private:
  QString FWAVFileName, FJPGFileName;
};

extern TfrmFileManager* frmFileManager;
