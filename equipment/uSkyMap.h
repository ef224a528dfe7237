#pragma once
// The sky map: a star chart in right ascension and declination with the target star, the
// antenna's beam, the horizon at the lower elevation limit, the edges of the search area and the
// Earth-Sun points L4 and L5. While its search switch is on, every redraw compares the antenna's
// azimuth and elevation with the star's and moves the antenna window's targets for each axis that
// is off by half a beam width or more. The arithmetic lives in uSkyMapGeometry.h, the clean chart
// in uStarChart.h.
#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "equipment/uSkyMapGeometry.h"
#include "model/uTime.h"
#include "platform/Form.h"

class QLabel;
class QPainter;
class QPushButton;
class QToolButton;
namespace zoki {
class TLed;
class TStatusBar;
class TSwitch;
}  // namespace zoki

// The visible chart: shows its picture and reports the mouse over it in picture coordinates.
// The picture is painted when somebody looks at it: a redraw that nobody sees (the window hidden)
// only leaves its painting pending, and showing, saving or drawing on the picture paints it first.
class TSkyImage : public QWidget {
  Q_OBJECT
 public:
  explicit TSkyImage(QWidget* parent = nullptr);
  QImage& picture();
  const QImage& picture() const;
  // The painting a redraw leaves; it replaces one still pending, since each redraw starts again
  // from the clean chart.
  void setPending(std::function<void(QImage&)> paint);
  bool pending() const { return bool(pending_); }

 signals:
  void mouseMoved(int x, int y);
  void mouseDown(Qt::MouseButton button, int x, int y);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  mutable QImage picture_;
  mutable std::function<void(QImage&)> pending_;
};

class TfrmSkyMap : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmSkyMap(QWidget* parent = nullptr);
  ~TfrmSkyMap() override;

  // ---- Controls
  QWidget* pnlSkyMap;
  TSkyImage* imgSkyMap;  // the visible chart, painted by every redraw
  QPushButton* btnCloseMap;
  zoki::TStatusBar* statusControls;  // mouse read-outs, then a note on the chart's data
  zoki::TLed* ledLocked;
  zoki::TSwitch* swSearch;
  QToolButton* btnFindStar;
  QToolButton* btnFindAnt;
  QLabel* lblAnt;
  zoki::TStatusBar* sbAnt;
  QLabel* lblStar;
  zoki::TStatusBar* sbStar;
  // The panel of statusControls after the mouse read-outs: which chart file was missing.
  static constexpr int kChartNotePanel = 7;
  // The clean chart, drawn from the catalogue when it is first needed (the window first shown,
  // or its picture first painted or saved), which also tells which chart files were missing.
  const QImage& imgTemp();

  // ---- Fields
  double RAPixPerHour = 0;
  double DECPixPerDeg = 0;
  double DECDegPerPix = 0;
  bool FNewAntAvailable = false;
  float FAntRA = 0, FAntDEC = 0;  // the antenna as last drawn: one reading, one instant
  bool FNewStarAvailable = false;
  float FStarDEC = 0, FStarRA = 0;
  bool FLocked = false;
  float FL4Ra = 0, FL5Ra = 0, FL4DEC = 0, FL5DEC = 0;
  float FMouseAz = 0, FMouseEl = 0;
  float FStarAz = 0, FStarEl = 0;
  bool FSearching = false;

  // ---- Operations and properties other windows use
  // The redraw and tracking step, run once per state tick.
  void DrawSearchArea();
  float StarRa() const { return FStarRA; }
  float StarDEC() const { return FStarDEC; }
  // Store the star's position and note that a new star is available.
  void setStarRa(float v);
  void setStarDEC(float v);
  // The star's hour angle at the station's longitude.
  float StarHa() const;
  float StarAz() const { return FStarAz; }
  float StarEl() const { return FStarEl; }
  void setStarAz(float v);
  void setStarEl(float v);
  // The antenna's equatorial position as last drawn; the right ascension in [0, 24).
  float AntennaRa() const;
  float AntennaDEC() const;
  float AntennaHa() const;
  bool Locked() const { return FLocked; }
  float MouseAz() const { return FMouseAz; }
  float MouseEl() const { return FMouseEl; }
  // Read and clear.
  bool getNewAntAvailable();
  bool getNewStarAvailable();
  float L4Ra() const { return FL4Ra; }
  float L4DEC() const { return FL4DEC; }
  float L5Ra() const { return FL5Ra; }
  float L5DEC() const { return FL5DEC; }
  // While searching, each redraw moves the antenna's targets onto the star.
  bool getSearching() const { return FSearching; }
  void setSearching(bool v);
  // Saves the visible chart as a 942 x 485 24-bit BMP; raises when the file cannot be written.
  void SnapShot(const QString& fileName);

  // ---- Chart coordinates of this chart
  void RAToPix(float RA, int& PixX) const;
  void DECToPix(float DEC, int& PixY) const;
  void PicCoorToRealCoor(int px, int py, float& RA, float& DEC) const;

  // ---- The steps of a redraw; `beam` is the mount's beam width, read once per redraw.
  // Tracking and the read-outs; the picture starts again from the clean chart.
  void Refresh(float beam);
  // The L4 and L5 points of now, labelled on the picture.
  void DrawL4L5();
  // The star's cross and the antenna's cross and beam, drawn on the picture at once (the clicks
  // and the finders draw them over what is there).
  void DrawStar();
  void DrawAntenna(float beam);

  // ---- Handlers; tests call them as the controls would.
  void FormCreate();
  void imgSkyMapMouseMove(int X, int Y);
  void imgSkyMapMouseDown(Qt::MouseButton Button, int X, int Y);
  void btnFindStarClick();
  void btnFindAntClick();
  void btnCloseMapClick() { close(); }
  void swSearchChange();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // The horizon at the lower limit and the search area's outline stand still at the station:
  // their points are converted once for the latitude and limits that shape them, and each redraw
  // turns them on by the local sidereal time that has passed since (which also carries them to
  // another longitude).
  using TStationShape = std::array<float, 5>;  // latitude, ElStart, ElStop, AzStart, AzStop
  struct TStationLines {
    TStationShape Shape{};
    float Lst = 0;  // the local sidereal time of their right ascensions, hours
    QVector<skymap::TStationLine> Lines;
  };
  // What a redraw puts on the clean chart, taken at the redraw: painted then or, while nobody
  // sees the chart, when it is first looked at, it is the same picture.
  struct TAntennaMarks {
    QPoint Cross;
    QVector<QRect> Beam;
  };
  struct TScene {
    QPoint L4, L5;
    QPoint Star;
    TAntennaMarks Antenna;
    TStationShape Shape{};
    float Lon = 0;
    float Lst = 0;  // the local sidereal time of the redraw, hours
  };
  // The chart point of a horizontal position at the station now.
  QPoint AzElToPix(float az, float el) const;
  QPoint StarPix() const;
  // Takes the antenna's position from the mount into FAntRA, FAntDEC and gives its marks.
  TAntennaMarks AntennaMarks(float beam);
  void DrawPolyline(QPainter& p, const QVector<QPoint>& points);
  void DrawCross(QPainter& p, int x, int y);
  void PaintLabels(QPainter& p, const TScene& scene);
  void PaintStar(QPainter& p, QPoint c);
  void PaintAntenna(QPainter& p, const TAntennaMarks& marks);
  void PaintScene(QImage& picture, const TScene& scene);
  QVector<skymap::TStationLine> StationLines(const TStationShape& shape, float lon) const;
  void DrawStationLines(QPainter& p, const TScene& scene);
  void LoadChart();

  skymap::TChartScale FScale;
  QImage FCleanChart;
  TScene FScene;
  TStationLines FStationLines;
};

extern TfrmSkyMap* frmSkyMap;
