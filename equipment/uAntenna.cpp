// The antenna window: creation, settings, the serial device list, the menu and the test buttons.
// Targets, motors, homing and modes are in uAntenna_Motion.cpp.
#include "equipment/uAntenna.h"

#include <QPainter>
#include <QScreen>
#include <QSerialPortInfo>
#include <QShowEvent>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cmath>

#include "equipment/NMCLibI04.h"
#include "equipment/uAntennaPointing.h"
#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "platform/Ansi.h"
#include "platform/Dialogs.h"
#include "platform/Gauges.h"
#include "platform/Settings.h"
#include "rotor/LineRates.h"
#include "rotor/Rotor.h"
#include "ui_uAntenna.h"

TfrmAntenna* frmAntenna = nullptr;

using namespace zoki;

const QString TfrmAntenna::kRegistryKey = QStringLiteral("\\SOFTWARE\\ZOKI Net\\Antenna");

namespace {

// Every text the home lamp shows: the lamp is sized for the longest.
const QStringList kHomeCaptions = {"Off ", "Off", "Home Req'd", "Homing", "Moving", "Go Home", "Ready",
                                   "Homing failed"};

// A small picture of a band-pass response: flat between two skirts.
QPixmap FilterPicture(int h) {
  QPixmap pm(h * 2, h);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::darkBlue, 2));
  const double w = pm.width();
  const QPointF pts[] = {{2, h - 2.0}, {w * 0.3, h - 2.0}, {w * 0.4, 3}, {w * 0.6, 3}, {w * 0.7, h - 2.0},
                         {w - 2, h - 2.0}};
  p.drawPolyline(pts, 6);
  return pm;
}

// The rotor library's version text (its buffer up to the first NUL).
QString LibraryVersion() {
  char version[256] = {};
  Version(version);
  return QString::fromLatin1(version);
}

}  // namespace

TfrmAntenna::TfrmAntenna(QWidget* parent)
    : TForm(parent), ui(std::make_unique<Ui::TfrmAntenna>()), tmrStatus(new QTimer(this)),
      tmrHoming(new QTimer(this)) {
  ui->setupUi(this);

  // The gauges and their hands.
  ui->gAzMotor->setScale(0, 180, 7);
  ui->gAzMotor->setMainHandColor(Qt::blue);
  ndlAzMotorRed = ui->gAzMotor->addHand(QColor(0xFF, 0x63, 0x47));  // tomato
  ui->gElMotor->setScale(0, 180, 7);
  ui->gElMotor->setMainHandColor(Qt::blue);
  ndlElMotorRed = ui->gElMotor->addHand(QColor(0xFF, 0x63, 0x47));
  ui->gAzimuth->setScale(0, 360, 13);
  ui->gAzimuth->setMainHandVisible(false);
  ndlAzYellow = ui->gAzimuth->addHand(Qt::yellow);
  ndlAzGreen = ui->gAzimuth->addHand(QColor(0, 0xFF, 0));  // lime
  ui->gElevation->setKind(TGauge::Linear);
  ui->gElevation->setScale(0, 90, 10);
  ui->gElevation->setMainHandVisible(false);
  ndlElYellow = ui->gElevation->addHand(Qt::yellow);
  ndlElGreen = ui->gElevation->addHand(QColor(0, 0xFF, 0));
  ndlElYellow->setLength(0.84);  // drawn over 6..90 of the bar's width
  for (TGauge* g : {ui->gAzMotor, ui->gElMotor, ui->gAzimuth, ui->gElevation}) g->setEnabled(false);

  ui->swOnOff->setPositions({"Run", "Off", "Sim"});
  ui->swOnOff->setPosition(antOff);
  ui->ledHome->setCaptions(kHomeCaptions);
  SetHint(ui->ledHome, "Home|Click to search for home");
  SetHint(ui->btnSerialConfig, "Show RS232 Config Dialog");
  ui->neAz->setTextChangeOnly(true);
  ui->neEl->setTextChangeOnly(true);
  ui->imgFilter->setPixmap(FilterPicture(fontMetrics().height()));
  ui->lvProperties->setHeaderLabels({"Property", "Value"});
  for (TUpDown* spin : {ui->sbAz, ui->nsEl}) spin->setFixedWidth(fontMetrics().height() + 4);
  // Device paths are long: the picker shows one whole.
  ui->nrDeviceBox1->setMinimumContentsLength(24);
  ui->nrDeviceBox1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

  // The status panels, each wide enough for the longest text it shows.
  ui->sbAntenna->setPanels({60, 150, 60, 150, 40, 150});
  for (int panel : {CsbAzStatus, CsbElStatus}) ui->sbAntenna->reservePanel(panel, {"StatusText", "Moving", "Move Done"});
  ui->sbAntenna->reservePanel(CsbNote, {"NoteText", "Ready", "Searching for Rotor Motors", "Found Rotor Motors",
                                        "Searching for Motors", "Comm Port DIS Connected",
                                        "Simulating.", "Quick Start Complete. Ready to use.", "No Com Port Selected",
                                        " Homing Required  ", "Rotor Motors NOT found on /dev/ttyUSB0",
                                        kLineLostNote, kAzSilentNote, kElSilentNote, kIoSilentNote,
                                        kHomingFailedNote});
  ui->sbAntenna->setPanelText(CsbAzStatusID, "Az Status:");
  ui->sbAntenna->setPanelText(CsbAzStatus, "StatusText");
  ui->sbAntenna->setPanelText(CsbElStatusID, "El Status:");
  ui->sbAntenna->setPanelText(CsbElStatus, "StatusText");
  ui->sbAntenna->setPanelText(CsbNoteID, "Note:");
  ui->sbAntenna->setPanelText(CsbNote, "NoteText");

  // The serial settings' design values; FormCreate puts the stored ones or the defaults in.
  nrComm1.Port = 3;
  nrComm1.Rate = 9600;
  nrComm1.Parity = 0;
  nrComm1.StopBits = 0;
  nrComm1.DataBits = 8;
  nrComm1.FlowControl = 0;
  ui->nrDeviceBox1->setEditText("COM3 (Communications Port)");

  // The window opens at the size its controls need and cannot be made smaller.
  ui->centralwidget->layout()->setSizeConstraint(QLayout::SetMinimumSize);
  resize(sizeHint());

  tmrStatus->setInterval(250);
  tmrHoming->setInterval(250);
  connect(tmrStatus, &QTimer::timeout, this, &TfrmAntenna::tmrStatusTimer);
  connect(tmrHoming, &QTimer::timeout, this, &TfrmAntenna::tmrHomingTimer);

  connect(ui->swOnOff, &TRotarySwitch::clicked, this, &TfrmAntenna::swOnOffClick);
  connect(ui->ledHome, &QAbstractButton::clicked, this, &TfrmAntenna::ledHomeClick);
  connect(ui->swFilter, &QAbstractButton::clicked, this, &TfrmAntenna::swFilterClick);
  connect(ndlAzYellow, &TGaugeHand::valueChanged, this, &TfrmAntenna::ndlAzYellowChange);
  connect(ndlElYellow, &TGaugeHand::valueChanged, this, &TfrmAntenna::ndlElYellowChange);
  connect(ndlAzGreen, &TGaugeHand::valueChanged, this, &TfrmAntenna::ndlAzGreenChange);
  connect(ndlElGreen, &TGaugeHand::valueChanged, this, &TfrmAntenna::ndlElGreenChange);
  connect(ui->neAz, &TNumEdit::valueChanged, this, &TfrmAntenna::neAzValueChanged);
  connect(ui->neEl, &TNumEdit::valueChanged, this, &TfrmAntenna::neElValueChanged);
  connect(ui->sbAz, &TUpDown::changing, this,
          [this](TUpDown::Direction d) { d == TUpDown::updUp ? sbAzUpClick() : sbAzDownClick(); });
  connect(ui->nsEl, &TUpDown::changing, this,
          [this](TUpDown::Direction d) { d == TUpDown::updUp ? nsElUpClick() : nsElDownClick(); });
  connect(ui->btnQuickStart, &QPushButton::clicked, this, &TfrmAntenna::btnQuickStartClick);
  connect(ui->btnTest, &QPushButton::clicked, this, &TfrmAntenna::btnTestClick);
  connect(ui->btnSimpleMsgBox, &QPushButton::clicked, this, &TfrmAntenna::btnSimpleMsgBoxClick);
  connect(ui->btnSearchAgain, &QPushButton::clicked, this, &TfrmAntenna::btnSearchAgainClick);
  connect(ui->btnSerialConfig, &QPushButton::clicked, this, &TfrmAntenna::btnSerialConfigClick);
  connect(ui->nrDeviceBox1, &QComboBox::currentTextChanged, this, [this] {
    // The operator's pick replaces the device the environment named for the run.
    FRunDevice.clear();
    nrComm1.Device = ui->nrDeviceBox1->currentData().toString();
    if (nrComm1.Device.isEmpty() || ui->nrDeviceBox1->currentText() != ui->nrDeviceBox1->itemText(ui->nrDeviceBox1->currentIndex()))
      nrComm1.Device = ui->nrDeviceBox1->currentText().trimmed();
    nrDeviceBox1Change();
  });
  connect(ui->mnuMount, &QAction::triggered, this, &TfrmAntenna::mnuMountClick);
  connect(ui->mnuSkyMap, &QAction::triggered, this, &TfrmAntenna::mnuSkyMapClick);
  connect(ui->mnuAbout, &QAction::triggered, this, &TfrmAntenna::mnuAboutClick);

  FormCreate();
}

TfrmAntenna::~TfrmAntenna() = default;

void TfrmAntenna::setNote(const QString& text) { ui->sbAntenna->setPanelText(CsbNote, text); }

// ---- Creation and settings

void TfrmAntenna::FormCreate() {
  ReadSettings();
  ui->gbLNAControl->setEnabled(false);
  ElAddr = NMCLibI04::ElAddr;
  AzAddr = NMCLibI04::AzAddr;
  IOAddr = NMCLibI04::IOAddr;
  setNote("Ready");
  setWindowTitle(windowTitle() + " (" + "64" + " Bit)");
  setWindowTitle(windowTitle() + " - Rotor DLL Version: " + LibraryVersion());
  ui->mnuMount->setVisible(false);
  ui->mnuSkyMap->setVisible(false);
}

void TfrmAntenna::ReadSettings() {
  int left = 100, top = 100;
  const bool ok = ReadWindowKey(kRegistryKey, [&](TRegistry& reg) {
    FQuickStartAzMotorPosition = reg.ReadInteger("AzMotorPosition");
    FQuickStartElMotorPosition = reg.ReadInteger("ElMotorPosition");
    nrComm1.Port = reg.ReadInteger("Port");
    nrComm1.Rate = reg.ReadInteger("Baud");
    left = LeftOnThisDesktop(WindowCoordinate(reg.ReadInteger("Left")));
    top = WindowCoordinate(reg.ReadInteger("Top"));
    nrComm1.Device = reg.ReadString("Device");
    // A port or rate the line cannot have is as unreadable as a missing one.
    QString why;
    if (!ValidComSettings(nrComm1, &why) || !rotor::IsLineRate(std::uint32_t(nrComm1.Rate)))
      throw ERegistryException(("Invalid value for '" + (why.isEmpty() ? QString("Baud") : why) + "'").toStdString());
  });
  if (!ok) {
    // First run, or the key was just deleted: the defaults.
    nrComm1.Port = 1;
    nrComm1.Rate = 19200;
    nrComm1.Device.clear();
    left = top = 100;
  }
  // The local run points the window at the rotor network simulator's line, for that run only:
  // the settings keep the station's own line.
  FRunDevice = qEnvironmentVariable("ZOKI_ROTOR_DEVICE").trimmed();
  move(left, top);
}

void TfrmAntenna::WriteSettings() {
  TRegistry reg;
  reg.DeleteKey(kRegistryKey);
  reg.OpenKey(kRegistryKey, true);
  reg.WriteInteger("AzMotorPosition", int(std::lround(ui->neAzMotorPosition->value())));
  reg.WriteInteger("ElMotorPosition", int(std::lround(ui->neElMotorPosition->value())));
  reg.WriteInteger("Port", nrComm1.Port);
  reg.WriteInteger("Baud", nrComm1.Rate);
  reg.WriteInteger("Left", x());
  reg.WriteInteger("Top", y());
  reg.WriteString("Device", nrComm1.Device);
  reg.CloseKey();
}

// Closing stops neither the timers nor the motors.
void TfrmAntenna::FormClose() { WriteSettings(); }

// ---- The serial device list

QString TfrmAntenna::RotorDevice() const { return FRunDevice.isEmpty() ? DevicePath(nrComm1) : FRunDevice; }

void TfrmAntenna::ListPorts() {
  const QString device = RotorDevice();
  QSignalBlocker block(ui->nrDeviceBox1);
  ui->nrDeviceBox1->clear();
  ports_ = QSerialPortInfo::availablePorts();
  for (const QSerialPortInfo& p : ports_) {
    const QString text = p.description().trimmed().isEmpty()
                             ? p.systemLocation()
                             : p.systemLocation() + " (" + p.description().trimmed() + ")";
    ui->nrDeviceBox1->addItem(text, p.systemLocation());
  }
  const int i = ui->nrDeviceBox1->findData(device);
  if (i >= 0) ui->nrDeviceBox1->setCurrentIndex(i);
  else ui->nrDeviceBox1->setEditText(device);
  nrDeviceBox1Change();
}

void TfrmAntenna::nrDeviceBox1Change() {
  ui->lvProperties->clear();
  // Found by its path among the devices listed: a lookup through QSerialPortInfo(name) takes a
  // port name, never a path, and would list the system again besides.
  const QString device = RotorDevice();
  const auto it = std::find_if(ports_.cbegin(), ports_.cend(),
                               [&](const QSerialPortInfo& p) { return p.systemLocation() == device; });
  const QSerialPortInfo info = it == ports_.cend() ? QSerialPortInfo() : *it;
  const QString friendly =
      info.description().trimmed().isEmpty() ? QString() : info.description() + " (" + info.portName() + ")";
  const std::pair<const char*, QString> rows[] = {{"DOS", info.portName()},
                                                  {"Friendly Name", friendly},
                                                  {"Description", info.description()},
                                                  {"Service", QString()},
                                                  {"Manufacturer", info.manufacturer()}};
  for (const auto& [name, value] : rows) {
    if (value.trimmed().isEmpty()) continue;
    new QTreeWidgetItem(ui->lvProperties, {QString::fromLatin1(name), value});
  }
}

void TfrmAntenna::showEvent(QShowEvent* e) {
  TForm::showEvent(e);
  // The device list is made when the window shows, not at creation (it starts hidden, and a
  // listing costs the system's whole device tree); devices come and go while it is hidden, so
  // every showing lists them again, keeping the choice.
  if (!e->spontaneous()) ListPorts();
}

void TfrmAntenna::btnSerialConfigClick() {
  TComPortDialog dlg(nrComm1, this);
  if (dlg.exec() != QDialog::Accepted) return;
  nrComm1 = dlg.settings();
  FRunDevice.clear();
  ListPorts();
}

// Bound to no control: a network search on the picker's device at 19200 baud.
void TfrmAntenna::cmboPortClick() {
  const QString port = ui->nrDeviceBox1->currentText().trimmed();
  auto toOff = [this](const QString& note) {
    setNote(note);
    ui->swOnOff->setPosition(antOff);
  };
  if (port.isEmpty()) {
    setMode(antOff);
    toOff("No Com Port Selected");
    return;
  }
  const int32_t count = NmcInit(ToAnsi(RotorDevice()).constData(), 19200);
  if (count != NMCLibI04::ModuleCount) {
    toOff("Modules Found: " + QString::number(count) + " Error");
    return;
  }
  setNote(" Homing Required  ");
}

// ---- Menu and test buttons

void TfrmAntenna::mnuMountClick() {
  if (frmMount) frmMount->setVisible(!frmMount->isVisible());
}

void TfrmAntenna::mnuSkyMapClick() {
  if (frmSkyMap) frmSkyMap->setVisible(!frmSkyMap->isVisible());
  raise();
}

void TfrmAntenna::btnTestClick() {
  QLocale l = locale();
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  ShowMessage("6^2 = " + l.toString(double(PowerOf2(6)), 'g', 15));
}

void TfrmAntenna::btnSimpleMsgBoxClick() {
  SimpleMsgBox("Testing testing 123");
  setWindowTitle(windowTitle() + " - DLL Version date: " + LibraryVersion());
}
