/*
 * Runs the sky map window: the constructor builds the bars, the left column and the fixed-size
 * chart panel, and FormCreate sizes the window, takes the chart scale and leaves the clean chart
 * pending. TSkyImage holds the picture plus at most one pending painter, and picture() runs that
 * painter before returning, so paint events, snapshots and direct drawing all see the newest
 * redraw. DrawSearchArea is the per-tick step: Refresh does tracking and read-outs, DrawL4L5 and
 * AntennaMarks fill FScene, and a copy of FScene goes into the pending painter, which PaintScene
 * later lays over a fresh copy of the clean chart. Clicks and finder buttons draw straight onto
 * the current picture.
 */
#include "equipment/uSkyMap.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uMountGeometry.h"
#include "equipment/uStarChart.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Files.h"
#include "platform/Paths.h"

TfrmSkyMap* frmSkyMap = nullptr;

using namespace zoki;
using skymap::kChartHeight;
using skymap::kChartWidth;

namespace {

// The chart panel holds the chart with a small margin.
constexpr int kPanelWidth = 950;
constexpr int kPanelHeight = 490;
// Width of the column of lamp, switch and finders left of the chart; FormCreate adds it to the
// panel width when sizing the window.
constexpr int kLeftColumn = 33;

const QColor kLime(0, 0xFF, 0);
const QColor kYellow(0xFF, 0xFF, 0);
const QColor kSilver(0xC0, 0xC0, 0xC0);

// The clean chart of a data folder, drawn once per process and folder: a second window on the
// same files (tests create many) shares the first one's picture.
struct TCleanChart {
  // The chart with no marks on it; LoadChart copies it into FCleanChart.
  QImage Picture;
  // Chart data files that were not found; LoadChart joins them into the note in the bottom bar.
  QStringList Missing;
};

// The first request for a folder loads its data and draws it at the chart size; later requests
// with the same folder string return the stored entry without reading files again. Entries are
// never removed. LoadChart copies from the returned reference at once, since a later insertion can
// move the hash's entries.
const TCleanChart& CleanChart(const QString& folder) {
  static QHash<QString, TCleanChart> charts;
  auto it = charts.find(folder);
  if (it == charts.end()) {
    const skymap::TChartData data = skymap::LoadChartData(folder);
    it = charts.insert(folder, {skymap::DrawCleanChart(data, kChartWidth, kChartHeight), data.Missing});
  }
  return *it;
}

// A 16 x 16 transparent icon of four black 2-pixel strokes around an empty centre: a diagonal X
// for the star finder, an upright plus for the antenna finder, the same shapes the finders draw in
// yellow.
QIcon FinderGlyph(bool diagonal) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::black, 2));
  if (diagonal) {
    p.drawLine(2, 2, 6, 6);
    p.drawLine(10, 10, 14, 14);
    p.drawLine(2, 14, 6, 10);
    p.drawLine(10, 6, 14, 2);
  } else {
    p.drawLine(8, 1, 8, 5);
    p.drawLine(8, 11, 8, 15);
    p.drawLine(1, 8, 5, 8);
    p.drawLine(11, 8, 15, 8);
  }
  return QIcon(pm);
}

}  // namespace

// ---- TSkyImage

TSkyImage::TSkyImage(QWidget* parent) : QWidget(parent) {
  // Without mouse tracking Qt reports moves only while a button is held; the bottom read-outs
  // follow every move.
  setMouseTracking(true);
  // Fixed to the chart's size and placed at the panel's origin, so widget coordinates are chart
  // pixels, as PicCoorToRealCoor expects.
  setFixedSize(kChartWidth, kChartHeight);
}

QImage& TSkyImage::picture() {
  // pending_ is cleared before the painter runs, so a call to picture() made while it runs returns
  // the image as it stands instead of running the same painting again.
  if (pending_) {
    const std::function<void(QImage&)> paint = std::move(pending_);
    pending_ = nullptr;
    paint(picture_);
  }
  return picture_;
}

// The const overload also runs a pending paint, so a const caller sees the same picture as a paint
// event.
const QImage& TSkyImage::picture() const { return const_cast<TSkyImage*>(this)->picture(); }

// Any earlier painter is dropped unpainted. On a hidden widget update() has no effect, and the
// painter waits for the next picture() call.
void TSkyImage::setPending(std::function<void(QImage&)> paint) {
  pending_ = std::move(paint);
  update();
}

void TSkyImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // picture() first applies any pending painting, so the screen shows the newest redraw.
  p.drawImage(0, 0, picture());
}

void TSkyImage::mouseMoveEvent(QMouseEvent* e) {
  // The position is rounded to whole widget pixels, which are chart pixels.
  const QPoint at = e->position().toPoint();
  emit mouseMoved(at.x(), at.y());
}

void TSkyImage::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  emit mouseDown(e->button(), at.x(), at.y());
}

// ---- TfrmSkyMap

TfrmSkyMap::TfrmSkyMap(QWidget* parent) : TForm(parent) {
  setWindowTitle(QStringLiteral("S K Y   M A P"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint);
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(4, 4, 4, 4);
  outer->setSpacing(4);

  // The top bar: the antenna and star read-outs and the close button.
  auto* top = new QFrame(central);
  top->setFrameStyle(QFrame::Panel | QFrame::Raised);
  auto* topGrid = new QGridLayout(top);
  topGrid->setContentsMargins(4, 3, 4, 3);
  topGrid->setHorizontalSpacing(6);
  topGrid->setVerticalSpacing(2);
  lblAnt = new QLabel(QStringLiteral("Ant Pos (Left Clk)"), top);
  lblStar = new QLabel(QStringLiteral("Star Pos (Right Clk)"), top);
  sbAnt = new TStatusBar(top);
  sbStar = new TStatusBar(top);
  sbAnt->setPanels({70, 70, 70, 70, 70});
  sbStar->setPanels({70, 70, 70, 70, 50});
  // Room for the widest read-out each panel shows.
  for (int i = 0; i < 5; ++i) {
    sbAnt->reservePanel(i, {QStringLiteral("DEC: -888.88"), QStringLiteral("RA:  -8.88E-88")});
    sbStar->reservePanel(i, {QStringLiteral("DEC: -888.88"), QStringLiteral("RA:  -8.88E-88")});
  }
  btnCloseMap = new QPushButton(QStringLiteral(" Close Map"), top);
  topGrid->addWidget(lblAnt, 0, 0);
  topGrid->addWidget(sbAnt, 0, 1);
  topGrid->addWidget(lblStar, 1, 0);
  topGrid->addWidget(sbStar, 1, 1);
  // The close button spans both rows in column 3; column 2 is empty and takes the spare width,
  // which keeps the button at the right edge.
  topGrid->addWidget(btnCloseMap, 0, 3, 2, 1, Qt::AlignVCenter);
  topGrid->setColumnStretch(2, 1);
  outer->addWidget(top);

  // The left column of lamp, switch and finders beside the chart panel.
  auto* middle = new QHBoxLayout();
  middle->setSpacing(2);
  auto* column = new QWidget(central);
  column->setFixedWidth(kLeftColumn);
  auto* col = new QVBoxLayout(column);
  col->setContentsMargins(2, 2, 2, 2);
  col->setSpacing(6);
  ledLocked = new TLed(column);
  ledLocked->setFixedSize(18, 18);
  swSearch = new TSwitch(column);
  swSearch->setVertical(QStringLiteral("1"), QStringLiteral("0"), kLime, QColor(0xFF, 0, 0));
  btnFindStar = new QToolButton(column);
  btnFindStar->setIcon(FinderGlyph(true));
  btnFindAnt = new QToolButton(column);
  btnFindAnt->setIcon(FinderGlyph(false));
  col->addWidget(ledLocked, 0, Qt::AlignHCenter);
  col->addWidget(swSearch, 0, Qt::AlignHCenter);
  col->addWidget(btnFindStar, 0, Qt::AlignHCenter);
  col->addWidget(btnFindAnt, 0, Qt::AlignHCenter);
  col->addStretch(1);
  middle->addWidget(column);
  pnlSkyMap = new QFrame(central);
  pnlSkyMap->setFixedSize(kPanelWidth, kPanelHeight);
  // A plain child at the panel's top-left rather than a layout item, so it keeps the chart's fixed
  // size and the panel's extra room lies right of and below it.
  imgSkyMap = new TSkyImage(pnlSkyMap);
  imgSkyMap->move(0, 0);
  middle->addWidget(pnlSkyMap);
  middle->addStretch(1);
  outer->addLayout(middle);

  // The bottom bar: the mouse read-outs and the note on the chart's data.
  statusControls = new TStatusBar(central);
  // Panels 0 to 4 are the mouse's RA, DEC, AZ, EL and HA, 5 and 6 its pixel x and y, and 7
  // (kChartNotePanel) the note on missing chart files.
  statusControls->setPanels({100, 100, 100, 100, 100, 50, 50, 100});
  for (int i = 0; i < 5; ++i) statusControls->reservePanel(i, {QStringLiteral("DEC:-888:88:88.88")});
  statusControls->reservePanel(5, {QStringLiteral("pixX:8888")});
  statusControls->reservePanel(6, {QStringLiteral("pixY:8888")});
  outer->addWidget(statusControls);

  SetHint(btnCloseMap, "Close Map|Close this picture");
  SetHint(statusControls, "Mouse|Current mouse position");
  SetHint(btnFindStar, "Star|Current Star Finder");
  SetHint(btnFindAnt, "Antenna|Current Antenna Finder");
  SetHint(sbAnt, "Antenna|Current antenna position");
  SetHint(sbStar, "Star|Current Star position");

  connect(btnCloseMap, &QPushButton::clicked, this, &TfrmSkyMap::btnCloseMapClick);
  connect(btnFindStar, &QToolButton::clicked, this, &TfrmSkyMap::btnFindStarClick);
  connect(btnFindAnt, &QToolButton::clicked, this, &TfrmSkyMap::btnFindAntClick);
  // toggled fires for the user's flips and for setChecked alike, and swSearchChange copies the new
  // state into FSearching.
  connect(swSearch, &QAbstractButton::toggled, this, &TfrmSkyMap::swSearchChange);
  connect(imgSkyMap, &TSkyImage::mouseMoved, this, &TfrmSkyMap::imgSkyMapMouseMove);
  connect(imgSkyMap, &TSkyImage::mouseDown, this, &TfrmSkyMap::imgSkyMapMouseDown);

  // Runs after every control exists, since it measures the central widget and sets the image's
  // pending painting.
  FormCreate();
}

TfrmSkyMap::~TfrmSkyMap() = default;

void TfrmSkyMap::FormCreate() {
  // As wide as the chart panel and the left column with a margin, and as high as the chart panel
  // and the bars; wider or higher only where the bars' texts need it.
  const QSize hint = centralWidget()->sizeHint();
  // With the constants 950 + 33 + 20 = 1003, the window is at least 1003 wide; the height is the
  // layout's own hint.
  resize(qMax(hint.width(), kPanelWidth + kLeftColumn + 20), hint.height());
  // Below the main window and beside the receiver window, so that showing it covers neither the
  // pictures that show it nor the receiver.
  move(600, 400);
  // Every conversion in this window goes through FScale; the three public fields only mirror its
  // values.
  FScale = skymap::ScaleFor(kChartWidth, kChartHeight);
  RAPixPerHour = FScale.RAPixPerHour;
  DECPixPerDeg = FScale.DECPixPerDeg;
  DECDegPerPix = FScale.DECDegPerPix;
  // Until the first redraw the chart is the clean one, drawn when it is first looked at.
  imgSkyMap->setPending([this](QImage& picture) { picture = imgTemp(); });
  // Starts hidden, so the chart files are read only when the window is first shown or its picture
  // first used.
  hide();
}

const QImage& TfrmSkyMap::imgTemp() {
  // A null FCleanChart marks the chart as not loaded yet; the first call loads it, later calls
  // return the stored copy.
  if (FCleanChart.isNull()) LoadChart();
  return FCleanChart;
}

void TfrmSkyMap::showEvent(QShowEvent* e) {
  // The chart's note and the room it takes are there before the window first shows.
  imgTemp();
  TForm::showEvent(e);
}

void TfrmSkyMap::LoadChart() {
  const TCleanChart& chart = CleanChart(ChartDataDir());
  FCleanChart = chart.Picture;
  QString note;
  // Two missing files a and b give "Chart data missing: a; Chart data missing: b"; none give an
  // empty note, which clears the panel.
  for (const QString& file : chart.Missing) {
    note += (note.isEmpty() ? QString() : QStringLiteral("; ")) + "Chart data missing: " + file;
  }
  statusControls->setPanelText(kChartNotePanel, note);
  // Only a non-empty note grows the bar's minimum width and the window's width; qMax keeps the
  // window from shrinking.
  if (!note.isEmpty()) {
    statusControls->setMinimumWidth(statusControls->sizeHint().width());
    resize(qMax(width(), centralWidget()->sizeHint().width()), height());
  }
}

// ---- Chart coordinates

void TfrmSkyMap::RAToPix(float RA, int& PixX) const { PixX = skymap::RAToPix(RA, FScale); }
void TfrmSkyMap::DECToPix(float DEC, int& PixY) const { PixY = skymap::DECToPix(DEC, FScale); }
void TfrmSkyMap::PicCoorToRealCoor(int px, int py, float& RA, float& DEC) const {
  skymap::PicCoorToRealCoor(px, py, RA, DEC, FScale);
}

// Uses the mount's latitude and longitude, so frmMount must be set; each caller in this file
// checks it first.
QPoint TfrmSkyMap::AzElToPix(float az, float el) const {
  float ra = 0, dec = 0;
  AzElToRaDec(az, el, frmMount->Latitude(), frmMount->Longitude(), ra, dec);
  int x = 0, y = 0;
  RAToPix(ra, x);
  DECToPix(dec, y);
  return {x, y};
}

// Needs no station: the star's stored RA and DEC go straight to chart pixels.
QPoint TfrmSkyMap::StarPix() const {
  int x = 0, y = 0;
  RAToPix(FStarRA, x);
  DECToPix(FStarDEC, y);
  return {x, y};
}

// ---- Properties

void TfrmSkyMap::setStarRa(float v) {
  FStarRA = v;
  FNewStarAvailable = true;
}

void TfrmSkyMap::setStarDEC(float v) {
  FStarDEC = v;
  FNewStarAvailable = true;
}

// Az and El set here hold only until the next Refresh, which recomputes them from the star's RA
// and DEC.
void TfrmSkyMap::setStarAz(float v) {
  FStarAz = v;
  FNewStarAvailable = true;
}

void TfrmSkyMap::setStarEl(float v) {
  FStarEl = v;
  FNewStarAvailable = true;
}

// Without a mount the hour angle is taken at longitude 0.
float TfrmSkyMap::StarHa() const { return RAToHa(FStarRA, frmMount ? frmMount->Longitude() : 0.0f); }

float TfrmSkyMap::AntennaHa() const { return RAToHa(FAntRA, frmMount ? frmMount->Longitude() : 0.0f); }

float TfrmSkyMap::AntennaRa() const { return HaToRA(AntennaHa(), frmMount ? frmMount->Longitude() : 0.0f); }

float TfrmSkyMap::AntennaDEC() const { return FAntDEC; }

bool TfrmSkyMap::getNewAntAvailable() {
  // A second call before anything sets the flag again returns false.
  const bool v = FNewAntAvailable;
  FNewAntAvailable = false;
  return v;
}

bool TfrmSkyMap::getNewStarAvailable() {
  const bool v = FNewStarAvailable;
  FNewStarAvailable = false;
  return v;
}

void TfrmSkyMap::setSearching(bool v) {
  // FSearching is set directly as well, because setChecked emits toggled only when the switch's
  // state actually changes.
  FSearching = v;
  swSearch->setChecked(v);
}

void TfrmSkyMap::swSearchChange() { FSearching = swSearch->isChecked(); }

// ---- Drawing

void TfrmSkyMap::DrawPolyline(QPainter& p, const QVector<QPoint>& points) {
  // Strokes whose ends lie too far apart across the chart are dropped, so a line that wraps past
  // the RA seam stays open instead of crossing the whole picture.
  const QVector<QLine> lines = skymap::PolylineStrokes(points);
  if (!lines.isEmpty()) p.drawLines(lines);
}

void TfrmSkyMap::DrawCross(QPainter& p, int x, int y) {
  // An upright plus with a 2-pixel empty centre and arms reaching 7 pixels out: at (100, 50) the
  // upper arm runs from y 48 to 43.
  p.drawLine(x, y - 2, x, y - 7);
  p.drawLine(x + 2, y, x + 7, y);
  p.drawLine(x, y + 2, x, y + 7);
  p.drawLine(x - 2, y, x - 7, y);
}

void TfrmSkyMap::DrawSearchArea() {
  if (!frmMount) return;
  // The beam width is read once, so tracking, the beam ellipse and the scene all use the same
  // value.
  const float beam = frmMount->getHPBW();
  // Refresh goes first: it recomputes the star's Az and El and resets the pending painting before
  // the scene is filled.
  Refresh(beam);
  DrawL4L5();
  FScene.Star = StarPix();
  // AntennaMarks also stores the antenna's RA and DEC that AntennaRa and AntennaDEC report.
  FScene.Antenna = AntennaMarks(beam);
  FScene.Shape = {frmMount->Latitude(), frmMount->getElStart(), frmMount->getElStop(),
                  frmMount->getAzStart(), frmMount->getAzStop()};
  FScene.Lon = frmMount->Longitude();
  FScene.Lst = GetLSiderealTime(FScene.Lon);
  // Painted when the chart is looked at: at once while the window shows, otherwise when it is
  // shown, saved or drawn on. Only the last redraw's picture is ever seen.
  imgSkyMap->setPending([this, scene = FScene](QImage& picture) { PaintScene(picture, scene); });
}

void TfrmSkyMap::PaintScene(QImage& picture, const TScene& scene) {
  // Each paint starts from a fresh copy of the clean chart, so marks from earlier redraws never
  // pile up.
  picture = imgTemp();
  QPainter p(&picture);
  PaintLabels(p, scene);
  PaintStar(p, scene.Star);
  PaintAntenna(p, scene.Antenna);
  p.setPen(QPen(Qt::white, 1));
  // The station lines go on last, in white, over the labels and marks.
  DrawStationLines(p, scene);
}

QVector<skymap::TStationLine> TfrmSkyMap::StationLines(const TStationShape& shape, float lon) const {
  const auto [lat, elStart, elStop, azStart, azStop] = shape;
  QVector<skymap::TStationLine> lines;
  // The latitude is copied in by name: clang before 16 cannot capture a structured binding.
  auto point = [&, lat = lat](float az, float el) {
    float ra = 0, dec = 0;
    AzElToRaDec(az, el, lat, lon, ra, dec);
    lines.back().RA << ra;
    lines.back().Y << skymap::DECToPix(dec, FScale);
  };
  // The horizon at the lower limit, from north round the whole circle.
  lines.emplaceBack();
  // 361 points, azimuth 360 down to 0, so the horizon closes on itself.
  for (int az = 360; az >= 0; --az) point(float(az), elStart);
  // The side edges: from the upper limit down to the lower one at each edge of the zone.
  const int top = static_cast<int>(std::trunc(elStop)), bottom = static_cast<int>(std::trunc(elStart));
  for (const float az : {azStop, azStart}) {
    lines.emplaceBack();
    point(az, elStop);
    for (int e = top; e >= bottom; --e) point(az, float(e));
  }
  // The lower and upper edges: round the azimuths outside the zone, from AzStop down through
  // north to AzStart.
  const int steps = skymap::SearchEdgeSteps(azStart, azStop);
  for (const float el : {elStart, elStop}) {
    lines.emplaceBack();
    for (int k = 0; k <= steps; ++k) point(azStop - float(k), el);
  }
  return lines;
}

void TfrmSkyMap::DrawStationLines(QPainter& p, const TScene& scene) {
  // Rebuilt only when there are no lines yet or the latitude or limits changed; a change of
  // longitude alone is carried by the sidereal time difference.
  if (FStationLines.Lines.isEmpty() || scene.Shape != FStationLines.Shape) {
    FStationLines = {scene.Shape, GetLSiderealTime(scene.Lon), StationLines(scene.Shape, scene.Lon)};
  }
  // Lines built at LST 10.0 and drawn at 10.5 have each right ascension moved on by 0.5 h.
  const double since = double(scene.Lst) - double(FStationLines.Lst);
  for (const skymap::TStationLine& line : FStationLines.Lines) {
    DrawPolyline(p, skymap::TurnedPoints(line, since, FScale));
  }
}

void TfrmSkyMap::Refresh(float beam) {
  // Drops any earlier redraw's marks from the pending painting; DrawSearchArea replaces it again
  // with its own scene.
  imgSkyMap->setPending([this](QImage& picture) { picture = imgTemp(); });
  // Dereferences frmMount with no check; DrawSearchArea checks it before calling.
  const float lat = frmMount->Latitude(), lon = frmMount->Longitude();
  RaDecToAzEl(FStarRA, FStarDEC, lat, lon, FStarAz, FStarEl);
  if (FSearching) {
    const float a = static_cast<float>(frmMount->getAzBlack());
    const float e = static_cast<float>(frmMount->getElBlack());
    const float half = beam / 2;
    // A beam of unknown width (NaN) locks neither axis, so tracking keeps sending the targets.
    const bool azLocked = skymap::AxisLocked(a, FStarAz, half, true);
    if (!azLocked && frmAntenna) frmAntenna->SetAzYellow(FStarAz);
    const bool elLocked = skymap::AxisLocked(e, FStarEl, half, false);
    if (!elLocked && frmAntenna) frmAntenna->SetElYellow(FStarEl);
    FLocked = azLocked && elLocked;
    // Lime when both axes are within the beam, yellow while either is still off.
    ledLocked->setColorOn(FLocked ? kLime : kYellow);
    ledLocked->setActive(true);
  } else {
    // Outside a search the switch is forced off and the lamp shows silver.
    swSearch->setChecked(false);
    ledLocked->setColorOff(kSilver);
    ledLocked->setActive(false);
  }
  using skymap::ReadoutNumber;
  sbAnt->setPanelText(0, "RA:  " + ReadoutNumber(AntennaRa()));
  sbAnt->setPanelText(1, "DEC: " + ReadoutNumber(AntennaDEC()));
  sbAnt->setPanelText(2, "AZ:  " + ReadoutNumber(frmMount->Azimuth()));
  sbAnt->setPanelText(3, "EL:  " + ReadoutNumber(frmMount->Elevation()));
  sbAnt->setPanelText(4, "Hr:  " + ReadoutNumber(AntennaHa()));
  sbStar->setPanelText(0, "RA:  " + ReadoutNumber(FStarRA));
  sbStar->setPanelText(1, "DEC: " + ReadoutNumber(FStarDEC));
  sbStar->setPanelText(2, "AZ:  " + ReadoutNumber(FStarAz));
  sbStar->setPanelText(3, "EL:  " + ReadoutNumber(FStarEl));
  // The star's hour angle uses the longitude read above, not StarHa's fallback of 0.
  sbStar->setPanelText(4, "Hr:  " + ReadoutNumber(RAToHa(FStarRA, lon)));
}

void TfrmSkyMap::DrawL4L5() {
  // Each point is the Sun's position at a time a fixed interval before (L4) or after (L5) now,
  // both taken from the same reading of the clock.
  const QDateTime now = Clock().NowUTC();
  const TEquatorialStarLoc l4 = getSunPosition(skymap::L4Date(now));
  const TEquatorialStarLoc l5 = getSunPosition(skymap::L5Date(now));
  FL4Ra = l4.RA;
  FL4DEC = l4.DEC;
  FL5Ra = l5.RA;
  FL5DEC = l5.DEC;
  FScene.L4 = {skymap::RAToPix(l4.RA, FScale), skymap::DECToPix(l4.DEC, FScale)};
  FScene.L5 = {skymap::RAToPix(l5.RA, FScale), skymap::DECToPix(l5.DEC, FScale)};
}

void TfrmSkyMap::PaintLabels(QPainter& p, const TScene& scene) {
  const QFontMetrics fm(p.font());
  for (const auto& [text, at] : {std::pair{QStringLiteral(" L4 "), scene.L4}, std::pair{QStringLiteral(" L5 "), scene.L5}}) {
    // The label's top-left corner sits on the point rather than the label centring on it; the box
    // is as wide and high as the text in the painter's font.
    const QRect box(at.x(), at.y(), fm.horizontalAdvance(text), fm.height());
    p.fillRect(box, kYellow);
    p.setPen(Qt::black);
    p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
  }
}

void TfrmSkyMap::PaintStar(QPainter& p, QPoint c) {
  const int x = c.x(), y = c.y();
  p.setPen(QPen(Qt::white, 1));
  // A diagonal X with a 2-pixel empty centre, unlike the antenna's upright cross.
  p.drawLine(x - 2, y - 2, x - 7, y - 7);
  p.drawLine(x + 2, y + 2, x + 7, y + 7);
  p.drawLine(x - 2, y + 2, x - 7, y + 7);
  p.drawLine(x + 2, y - 2, x + 7, y - 7);
}

void TfrmSkyMap::DrawStar() {
  // picture() applies any pending redraw first, so the star is drawn over the newest scene rather
  // than being overwritten by it later.
  QPainter p(&imgSkyMap->picture());
  PaintStar(p, StarPix());
  imgSkyMap->update();
}

TfrmSkyMap::TAntennaMarks TfrmSkyMap::AntennaMarks(float beam) {
  const float az = static_cast<float>(frmMount->getAzBlack());
  const float el = static_cast<float>(frmMount->getElBlack());
  AzElToRaDec(az, el, frmMount->Latitude(), frmMount->Longitude(), FAntRA, FAntDEC);
  // Beam stays empty when the beam width is not known, and only the cross is drawn.
  TAntennaMarks marks;
  RAToPix(FAntRA, marks.Cross.rx());
  DECToPix(FAntDEC, marks.Cross.ry());
  // The beam: the whole beam width to each side of the antenna on both axes.
  if (mount::BeamKnown(beam)) {
    // The side points lie one whole beam width each way: with azimuth 100 and a beam of 5 they
    // come from azimuths 95 and 105 at the same elevation.
    const int x1 = AzElToPix(az - beam, el).x(), x2 = AzElToPix(az + beam, el).x();
    const int y1 = AzElToPix(az, el - beam).y(), y2 = AzElToPix(az, el + beam).y();
    // Gives one rectangle, or two when the short way between the side points crosses the RA seam.
    marks.Beam = skymap::BeamEllipseRects(x1, x2, y1, y2, FScale.Width);
  }
  return marks;
}

void TfrmSkyMap::PaintAntenna(QPainter& p, const TAntennaMarks& marks) {
  p.setPen(QPen(Qt::white, 1));
  DrawCross(p, marks.Cross.x(), marks.Cross.y());
  // No brush, so the beam ellipses are outlines and the chart shows through.
  p.setBrush(Qt::NoBrush);
  for (const QRect& r : marks.Beam) p.drawEllipse(r);
}

void TfrmSkyMap::DrawAntenna(float beam) {
  if (!frmMount) return;
  const TAntennaMarks marks = AntennaMarks(beam);
  QPainter p(&imgSkyMap->picture());
  PaintAntenna(p, marks);
  imgSkyMap->update();
}

// ---- Finders

void TfrmSkyMap::btnFindStarClick() {
  const QPoint c = StarPix();
  const int x = c.x(), y = c.y();
  {
    QPainter p(&imgSkyMap->picture());
    p.setPen(QPen(kYellow, 1));
    p.drawLine(x - 10, y - 10, x - 50, y - 50);
    p.drawLine(x + 10, y + 10, x + 50, y + 50);
    p.drawLine(x + 10, y - 10, x + 50, y - 50);
    p.drawLine(x - 10, y + 10, x - 50, y + 50);
  }
  // Redraws the star's cross in white over the yellow finder lines.
  DrawStar();
}

void TfrmSkyMap::btnFindAntClick() {
  if (!frmMount) return;
  // Marks the antenna where the mount reports it now, not where the last redraw drew it.
  const QPoint c = AzElToPix(static_cast<float>(frmMount->getAzBlack()),
                             static_cast<float>(frmMount->getElBlack()));
  const int x = c.x(), y = c.y();
  {
    QPainter p(&imgSkyMap->picture());
    p.setPen(QPen(kYellow, 1));
    // An upright cross whose arms run from 20 to 70 pixels out, leaving the antenna's own cross
    // visible.
    p.drawLine(x, y - 20, x, y - 70);
    p.drawLine(x + 20, y, x + 70, y);
    p.drawLine(x, y + 20, x, y + 70);
    p.drawLine(x - 20, y, x - 70, y);
  }
  DrawStar();
}

// ---- Mouse

void TfrmSkyMap::imgSkyMapMouseMove(int X, int Y) {
  if (!frmMount) return;
  float ra = 0, dec = 0;
  PicCoorToRealCoor(X, Y, ra, dec);
  // Points beyond the chart's edges are clamped before conversion, so the read-outs stay within
  // the given limits.
  ra = qBound(-skymap::kMouseRALimit, ra, skymap::kMouseRALimit);
  dec = qBound(-skymap::kMouseDECLimit, dec, skymap::kMouseDECLimit);
  float az = 0, el = 0;
  RaDecToAzEl(ra, dec, frmMount->Latitude(), frmMount->Longitude(), az, el);
  // Kept for MouseAz and MouseEl; a left click relies on this to store the clicked point.
  FMouseAz = az;
  FMouseEl = el;
  statusControls->setPanelText(0, "RA:" + HrsToSex(ra));
  statusControls->setPanelText(1, "DEC:" + DegsToSex(dec));
  statusControls->setPanelText(2, "AZ:" + DegsToSex(az));
  statusControls->setPanelText(3, "EL:" + DegsToSex(el));
  statusControls->setPanelText(4, "HA:" + DegsToSex(RAToHa(ra, frmMount->Longitude())));
  statusControls->setPanelText(5, "pixX:" + QString::number(X));
  statusControls->setPanelText(6, "pixY:" + QString::number(Y));
}

void TfrmSkyMap::imgSkyMapMouseDown(Qt::MouseButton Button, int X, int Y) {
  if (!frmMount) return;
  if (Button == Qt::RightButton) {
    float ra = 0, dec = 0;
    PicCoorToRealCoor(X, Y, ra, dec);
    // Both setters raise FNewStarAvailable; the star's Az and El are recomputed from the new RA
    // and DEC at once rather than waiting for the next Refresh.
    setStarDEC(dec);
    setStarRa(ra);
    RaDecToAzEl(FStarRA, FStarDEC, frmMount->Latitude(), frmMount->Longitude(), FStarAz, FStarEl);
    DrawStar();
    FNewStarAvailable = true;
  } else if (Button == Qt::LeftButton) {
    // The target is the clicked point also when no movement over it was reported first.
    imgSkyMapMouseMove(X, Y);
    // Draws the antenna where the mount reports it, not at the clicked point.
    DrawAntenna(frmMount->getHPBW());
    // Stays set until getNewAntAvailable reads it.
    FNewAntAvailable = true;
  }
}

// ---- Snapshot

void TfrmSkyMap::SnapShot(const QString& fileName) {
  // picture() applies any pending redraw first, so the file holds the newest scene, in 24-bit RGB.
  WriteImageAtomic(fileName, imgSkyMap->picture().convertToFormat(QImage::Format_RGB888), "BMP");
}
