#include "equipment/uMount.h"

#include <cmath>

#include "equipment/uAntenna.h"
#include "equipment/uMountGeometry.h"
#include "equipment/uSkyMap.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Gauges.h"
#include "platform/Settings.h"
#include "ui_uMount.h"

TfrmMount* frmMount = nullptr;

using namespace zoki;

const QString TfrmMount::kRegistryKey = QStringLiteral("\\SOFTWARE\\ZOKI Net\\Mount");

namespace {

// The client area of the window's design; it grows only where its texts need more room.
constexpr int kClientWidth = 531;
constexpr int kClientHeight = 272;

// The gauges' values until the antenna window first reports a position.
constexpr double kDesignAzimuth = 275;
constexpr double kDesignElevation = 45;

// The frequency and dish of the design, where both start at every creation.
constexpr double kDesignFreqMHz = 1420;
constexpr double kDesignDishMetres = 3.2;

constexpr TMount kItemMounts[] = {mtDrift, mtBirdBath, mtAzEl};

// The zone hand's tip shows the zone: this many pixels wider than the zone is degrees.
constexpr double kZoneTipExtra = 5;

}  // namespace

TfrmMount::TfrmMount(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TfrmMount>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  ui->gZone->setKind(TGauge::Angular);
  ui->gZone->setScale(0, 360, 13);
  ui->gZone->setValue(kDesignAzimuth);
  ndlZone = ui->gZone->addHand(QColor(0xFF, 0, 0));
  ui->gElMinMax->setKind(TGauge::Linear);
  ui->gElMinMax->setScale(0, 90, 10);
  ui->gElMinMax->setValue(kDesignElevation);
  ndlElStart = ui->gElMinMax->addHand(QColor(0, 0, 0xFF));
  ndlElStop = ui->gElMinMax->addHand(QColor(0xFF, 0, 0));
  RestoreZoneHandLook();

  ui->nsOpFreq->setRange(0.1, 10000);
  ui->nsOpFreq->setValue(kDesignFreqMHz);
  ui->nsDishDia->setValue(kDesignDishMetres);
  ui->nsZoneWidth->setValue(10);
  ui->nsElStop->setValue(90);
  ndlZone->setTipWidth(10 + kZoneTipExtra);
  // The spins size to the numbers they show, the frequency's five digits and a sign included.
  for (TFloatSpin* spin : {ui->nsLongitude, ui->nsLatitude, ui->nsOpFreq, ui->nsDishDia, ui->nsElStart,
                           ui->nsElStop}) {
    spin->setMinimumWidth(spin->fontMetrics().horizontalAdvance(QStringLiteral("-00000.00")) + 28);
  }
  ui->nsZoneWidth->setMinimumWidth(ui->nsZoneWidth->fontMetrics().horizontalAdvance(QStringLiteral("-0000")) + 28);
  // The label is rewritten by every beam computation; room for the longest text it shows.
  ui->lblHPBW->setMinimumWidth(
      ui->lblHPBW->fontMetrics().horizontalAdvance(QStringLiteral("HPBW: 8.8E-88 deg.")) + 4);

  SetHint(ui->nsLongitude, "Longitude|Enter you current Longitude (decimal only)");
  SetHint(ui->nsLatitude, "Latitude|Enter your current Latitude (decimal only)");
  SetHint(ui->nsOpFreq, "Frequency|Receiving Freq (optional)");
  SetHint(ui->nsDishDia, "Diameter|Dish Diameter (mtrs)");
  SetHint(ui->lblHPBW, "HPBW|Half Power Beam Width");
  SetHint(ui->rgMount, "Type|Mount Type in use");

  connect(ui->nsLongitude, &TFloatSpin::valueChanged, this, &TfrmMount::nsLongitudeChange);
  connect(ui->nsLatitude, &TFloatSpin::valueChanged, this, &TfrmMount::nsLatitudeChange);
  connect(ui->rgMount, &TRadioGroup::itemClicked, this, &TfrmMount::rgMountClick);
  connect(ui->btnReset, &QPushButton::clicked, this, &TfrmMount::btnResetClick);
  connect(ndlZone, &TGaugeHand::valueChanged, this, &TfrmMount::ndlZoneChange);
  connect(ui->spinZoneCenter, &TUpDown::changing, this, [this](TUpDown::Direction d) {
    if (d == TUpDown::updUp) {
      spinZoneCenterUp();
    } else {
      spinZoneCenterDown();
    }
  });
  connect(ui->nsZoneWidth, &QSpinBox::valueChanged, this, &TfrmMount::nsZoneWidthChange);
  connect(ui->nsElStart, &TFloatSpin::valueChanged, this, &TfrmMount::nsElStartChange);
  connect(ui->nsElStop, &TFloatSpin::valueChanged, this, &TfrmMount::nsElStopChange);
  connect(ndlElStart, &TGaugeHand::valueChanged, this, &TfrmMount::ndlElStartChange);
  connect(ndlElStop, &TGaugeHand::valueChanged, this, &TfrmMount::ndlElStopChange);

  // The limit hands start where their spins stand.
  ndlElStop->setValue(ui->nsElStop->value());
  ndlElStart->setValue(ui->nsElStart->value());

  const QSize hint = centralWidget()->sizeHint();
  resize(qMax(hint.width(), kClientWidth), qMax(hint.height(), kClientHeight));
  // Right of the main window, so that showing it never covers the pictures that show it.
  move(860, 40);

  FormCreate();
}

TfrmMount::~TfrmMount() = default;

// ---- Properties

QString TfrmMount::getGridSquare() const { return ui->edGridSquare->text(); }
void TfrmMount::setGridSquare(const QString& v) { ui->edGridSquare->setText(v); }

void TfrmMount::setLatitude(float v) {
  FLatitude = v;
  ui->nsLatitude->setValue(v);
}

void TfrmMount::setLongitude(float v) {
  FLongitude = v;
  ui->nsLongitude->setValue(v);
}

void TfrmMount::setAzimuth(float v) {
  FAzimuth = v;
  ui->gZone->setValue(v);
}

void TfrmMount::setElevation(float v) {
  FElevation = v;
  ui->gElMinMax->setValue(v);
}

int TfrmMount::ZoneCentre() const { return static_cast<int>(ui->neZoneCenter->value()); }
int TfrmMount::ZoneWidth() const { return ui->nsZoneWidth->value(); }

float TfrmMount::getAzStart() const {
  return static_cast<float>(mount::ZoneEdges(ZoneCentre(), ZoneWidth()).Start);
}
float TfrmMount::getAzStop() const {
  return static_cast<float>(mount::ZoneEdges(ZoneCentre(), ZoneWidth()).Stop);
}
float TfrmMount::getElStart() const { return static_cast<float>(ui->nsElStart->value()); }
float TfrmMount::getElStop() const { return static_cast<float>(ui->nsElStop->value()); }

double TfrmMount::getAzBlack() const { return ui->gZone->value(); }
double TfrmMount::getElBlack() const { return ui->gElMinMax->value(); }
void TfrmMount::setAzBlack(double v) { ui->gZone->setValue(v); }
void TfrmMount::setElBlack(double v) { ui->gElMinMax->setValue(v); }

float TfrmMount::getHPBW() {
  // Asked for at every tick; the label is only written again when the width or the locale changed.
  const float hpbw = mount::BeamWidth(ui->nsOpFreq->value(), ui->nsDishDia->value());
  const QLocale locale;
  const bool same = hpbw == FHPBW || (std::isnan(hpbw) && std::isnan(FHPBW));
  if (!FHPBWLabelled || !same || locale != FHPBWLocale) {
    ui->lblHPBW->setText(mount::BeamWidthLabel(hpbw, locale));
    FHPBWLabelled = true;
    FHPBWLocale = locale;
  }
  FHPBW = hpbw;
  return FHPBW;
}

// The centre the edges come from: one zone for the edges and the test.
bool TfrmMount::InZone(int TestValue, int& Dif) const {
  return mount::InZone(ZoneCentre(), ZoneWidth(), TestValue, Dif);
}

bool TfrmMount::getNewAntennaAzElAvailable() {
  if (!frmSkyMap || !frmSkyMap->getNewAntAvailable()) return false;
  if (frmAntenna && frmAntenna->Ready()) {
    frmAntenna->SetAzYellow(frmSkyMap->MouseAz());
    frmAntenna->SetElYellow(frmSkyMap->MouseEl());
  }
  return true;
}

// ---- Controls

void TfrmMount::nsLongitudeChange() { FLongitude = static_cast<float>(ui->nsLongitude->value()); }
void TfrmMount::nsLatitudeChange() { FLatitude = static_cast<float>(ui->nsLatitude->value()); }

void TfrmMount::rgMountClick() {
  const int i = ui->rgMount->itemIndex();
  if (i >= 0 && i < 3) Mount = kItemMounts[i];
}

void TfrmMount::ndlZoneChange() {
  ui->neZoneCenter->setValue(qBound(0.0, std::trunc(ndlZone->value()), 360.0));
}

// The centre goes round the dial: one step past 360 is 1, one below 0 is 359, so the hand and
// the centre edit never disagree.
void TfrmMount::spinZoneCenterUp() {
  double v = ndlZone->value() + 1;
  if (v >= 360) v -= 360;
  ndlZone->setValue(v);
}

void TfrmMount::spinZoneCenterDown() {
  double v = ndlZone->value() - 1;
  if (v < 0) v += 360;
  ndlZone->setValue(v);
}

void TfrmMount::nsZoneWidthChange() { ndlZone->setTipWidth(ZoneWidth() + kZoneTipExtra); }

void TfrmMount::nsElStartChange() {
  const double v = ui->nsElStart->value();
  if (v > getElStop()) {
    ndlElStart->setValue(double(getElStop()) - 0.1);
    MessageBeep();
  } else {
    ndlElStart->setValue(v);
  }
}

void TfrmMount::nsElStopChange() {
  const double v = ui->nsElStop->value();
  if (v < getElStart()) {
    ndlElStop->setValue(double(getElStart()) + 0.1);
    MessageBeep();
  } else {
    ndlElStop->setValue(v);
  }
}

void TfrmMount::ndlElStartChange() { ui->nsElStart->setValue(ndlElStart->value()); }
void TfrmMount::ndlElStopChange() { ui->nsElStop->setValue(ndlElStop->value()); }

void TfrmMount::RestoreZoneHandLook() {
  ndlZone->setColor(QColor(0xFF, 0, 0));
  ndlZone->setLength(0.8);
  ndlZone->setTail(1, 0.01, 1);
  ndlZone->setTipWidth(10);
}

void TfrmMount::btnResetClick() {
  setGridSquare(mount::kDefaultGridSquare);
  setLongitude(mount::kDefaultLongitude);
  setLatitude(mount::kDefaultLatitude);
  Mount = mtAzEl;
  // The upper limit first, so that one below 9 cannot push the lower limit back under it; but a
  // lower limit above 90 would push the upper one back above it: then the lower limit first.
  if (getElStart() > 90) {
    ui->nsElStart->setValue(9);
    ui->nsElStop->setValue(90);
  } else {
    ui->nsElStop->setValue(90);
    ui->nsElStart->setValue(9);
  }
  ui->rgMount->setItemIndex(2);
  setElevation(9);
  ndlZone->setValue(181);
  ui->nsZoneWidth->setValue(2);
  ui->nsOpFreq->setValue(kDesignFreqMHz);
  ui->nsDishDia->setValue(kDesignDishMetres);
  RestoreZoneHandLook();
  nsZoneWidthChange();
}

// ---- Creation, settings and closing

void TfrmMount::FormCreate() {
  ReadSettings();
  hide();
}

void TfrmMount::ReadSettings() {
  const bool read = ReadWindowKey(kRegistryKey, [this](TRegistry& reg) {
    // Each value goes through its control, whose change behaviour runs as for the operator.
    const int type = reg.ReadInteger("MountType");
    if (type >= 0 && type < 3) {
      Mount = kItemMounts[type];
      ui->rgMount->setItemIndex(type);
    }
    // Each value is brought into its range first: the file may hold anything.
    ndlZone->setValue(mount::ZoneCentreInRange(reg.ReadInteger("ZoneCenter")));
    ui->nsZoneWidth->setValue(mount::ZoneWidthInRange(reg.ReadInteger("ZoneWidth")));
    ui->nsElStop->setValue(mount::ElevationLimitInRange(reg.ReadInteger("ElStop")));
    ui->nsElStart->setValue(mount::ElevationLimitInRange(reg.ReadInteger("ElStart")));
    setGridSquare(reg.ReadString("GridSquare"));
    ui->nsLongitude->setValue(mount::LongitudeInRange(reg.ReadFloat("Longitude")));
    ui->nsLatitude->setValue(mount::LatitudeInRange(reg.ReadFloat("Latitude")));
  });
  // First run, or the group was unreadable and is gone: nothing is written until the window closes.
  if (!read) ApplyDefaults();
}

void TfrmMount::ApplyDefaults() {
  setLongitude(mount::kDefaultLongitude);
  setLatitude(mount::kDefaultLatitude);
  ndlZone->setValue(180);
  ui->nsZoneWidth->setValue(10);
  ndlElStop->setValue(90);
  ndlElStart->setValue(0);
  setAzimuth(180);
  setElevation(19.7f);
  Mount = mtAzEl;
  // The type shown follows the type in use, also when a failed read had already set another.
  ui->rgMount->setItemIndex(2);
  setGridSquare(mount::kDefaultGridSquare);
}

void TfrmMount::WriteSettings() {
  TRegistry reg;
  reg.DeleteKey(kRegistryKey);
  reg.OpenKey(kRegistryKey, true);
  reg.WriteInteger("MountType", static_cast<int>(Mount));
  reg.WriteFloat("OpFreq", ui->nsOpFreq->value());
  reg.WriteFloat("Latitude", FLatitude);
  reg.WriteFloat("Longitude", FLongitude);
  reg.WriteFloat("Azimuth", FAzimuth);
  reg.WriteFloat("Elevation", FElevation);
  reg.WriteInteger("ElStart", mount::RoundHalfEven(ui->nsElStart->value()));
  reg.WriteInteger("ElStop", mount::RoundHalfEven(ui->nsElStop->value()));
  reg.WriteInteger("ZoneCenter", static_cast<int>(std::trunc(ndlZone->value())));
  reg.WriteInteger("ZoneWidth", ZoneWidth());
  reg.WriteString("GridSquare", getGridSquare());
  reg.CloseKey();
}

void TfrmMount::FormClose() { WriteSettings(); }
