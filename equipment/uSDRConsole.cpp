/*
 * Drives an SDR program over a serial line with CAT text. Opening the link sends a query and the
 * last frequency. A one-second timeout timer then repeats both until a parsed reply sets
 * FrequencyReady, after which a one-second refresh timer keeps querying. Received bytes pass
 * through the file-wide framer to ProcessIncomingPacket, which updates FFrequency, the display and
 * LastRecFreq. Settings come from the registry key at creation, falling back to defaults when
 * missing or invalid, and are written back in FormClose. Simulation mode leaves the port alone and
 * reports a fixed frequency.
 */
#include "equipment/uSDRConsole.h"

#include <QActionGroup>
#include <QEvent>

#include "platform/Dialogs.h"
#include "platform/EventWait.h"
#include "platform/FitTexts.h"
#include "platform/Settings.h"
#include "ui_uSDRConsole.h"

TfrmReceiver* frmReceiver = nullptr;

using namespace zoki;

const QString TfrmReceiver::kRegistryKey = QStringLiteral("\\SOFTWARE\\ZOKI Net\\Receiver\\R7000");

namespace {

// Who answers "Help" > "Help".
const QString kSupportContact = QStringLiteral("the ZOKI Net station support");

// The reply framing: one set for the process, as there is one serial line.
cat::TFramer Framer(";");

// The radio group's items in order.
constexpr TReceiverMode kItemModes[] = {rmAM, rmFMW, rmFMN, rmSSB};

}  // namespace

TfrmReceiver::TfrmReceiver(QWidget* parent)
    : TForm(parent),
      ui(std::make_unique<Ui::TfrmReceiver>()),
      ComPort(new QSerialPort(this)),
      tmrTimeOut(new QTimer(this)),
      tmrRefresh(new QTimer(this)) {
  ui->setupUi(this);
  ui->centralwidget->setFixedSize(540, 145);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(sizeHint());

  SetHint(ui->swOpen, "Open|Start the receiver");
  SetHint(ui->cbSim, "Sim|Check for simulation");
  SetHint(ui->ledOpFreq, "Freq|Should match the receiver display");
  SetHint(ui->frequd10, "Set to same as receiver GHz switch");
  SetHint(ui->rgMode,
          "OpMode|Select the operating mode.  AM for use with a spectrum analyzer  on the audio");

  ui->sbReceiver->setPanels({50, 150, 50, 150});
  ui->sbReceiver->setPanelText(sbModeID, "Mode:");
  ui->sbReceiver->setPanelText(sbAlertID, "Status:");

  // Grouping the two simulation actions makes them exclusive; setSimulation still sets both
  // explicitly.
  auto* simGroup = new QActionGroup(this);
  simGroup->setExclusive(true);
  simGroup->addAction(ui->mnuSimOff);
  simGroup->addAction(ui->mnuSimOn);

  // Hints are off until the operator turns them on.
  for (QWidget* w : {static_cast<QWidget*>(ui->gbR7000), static_cast<QWidget*>(ui->rgMode)}) {
    // The filter goes on each group and every child, so eventFilter can swallow all their tooltips
    // while hints are off.
    w->installEventFilter(this);
    for (QWidget* c : w->findChildren<QWidget*>()) c->installEventFilter(this);
  }

  tmrTimeOut->setInterval(1000);
  tmrRefresh->setInterval(1000);
  connect(tmrTimeOut, &QTimer::timeout, this, &TfrmReceiver::tmrTimeOutTimer);
  connect(tmrRefresh, &QTimer::timeout, this, &TfrmReceiver::tmrRefreshTimer);

  // The serial component's buffers and its design-time settings; FormCreate replaces the settings
  // with the stored ones or the defaults.
  ComPort->setReadBufferSize(8192);
  ComPort->setBaudRate(19200);
  ComPort->setParity(QSerialPort::NoParity);
  ComPort->setStopBits(QSerialPort::OneStop);
  ComPort->setDataBits(QSerialPort::Data8);
  ComPort->setFlowControl(QSerialPort::HardwareControl);
  // Each arrival is drained completely and handed to the framer, which joins replies that were
  // split across arrivals.
  connect(ComPort, &QSerialPort::readyRead, this,
          [this] { ComPortAfterReceive(ComPort->readAll()); });
  connect(ComPort, &QIODevice::aboutToClose, this, &TfrmReceiver::ComPortClose);
  connect(ComPort, &QSerialPort::errorOccurred, this, &TfrmReceiver::ComPortError);

  connect(ui->swOpen, &QAbstractButton::clicked, this, &TfrmReceiver::swOpenClick);
  connect(ui->cbSim, &QAbstractButton::clicked, this, &TfrmReceiver::cbSimClick);
  connect(ui->mnuSimOff, &QAction::triggered, this, &TfrmReceiver::mnuSimulationClick);
  connect(ui->mnuSimOn, &QAction::triggered, this, &TfrmReceiver::mnuSimulationClick);
  connect(ui->btnConfig, &QPushButton::clicked, this, &TfrmReceiver::btnConfigClick);
  TUpDown* const digits[] = {ui->frequd1, ui->frequd2, ui->frequd3, ui->frequd4, ui->frequd5,
                             ui->frequd6, ui->frequd7, ui->frequd8, ui->frequd9, ui->frequd10};
  // Each digit control passes its own pointer, so a single handler can find its decade by
  // position.
  for (TUpDown* d : digits) {
    connect(d, &TUpDown::changing, this,
            [this, d](TUpDown::Direction dir) { frequd1ChangingEx(d, dir); });
  }
  connect(ui->knobFreq, &TKnob::valueChanged, this, &TfrmReceiver::knobFreqValueChange);
  connect(ui->rgMode, &TRadioGroup::itemClicked, this, &TfrmReceiver::rgModeClick);
  connect(ui->mnuHelpHelp, &QAction::triggered, this, &TfrmReceiver::mnuHelpClick);
  connect(ui->mnuHints, &QAction::triggered, this, &TfrmReceiver::mnuHintsClick);
  connect(ui->mnuAbout, &QAction::triggered, this, &TfrmReceiver::mnuAboutClick);

  FitToTexts(ui->centralwidget);
  setFixedSize(sizeHint());
  // Below the main window, so that showing it never covers the picture that shows it.
  move(40, 400);
  // FormCreate runs last, once the port, timers and controls exist, because it applies stored
  // settings to the port and sets the mode and knob.
  FormCreate();
}

TfrmReceiver::~TfrmReceiver() {
  // The port's close event must not reach a half-destroyed window.
  disconnect(ComPort, nullptr, this, nullptr);
}

void TfrmReceiver::setAlert(const QString& text) { ui->sbReceiver->setPanelText(sbAlert, text); }

// ---- Creation and settings

void TfrmReceiver::FormCreate() {
  // A new window starts with an empty reply, whatever an earlier one left half received.
  Framer.Reset();
  ReadSettings();
  // SetMode has no item for rmPowerOff, so neither FMode nor the radio group changes here.
  SetMode(rmPowerOff);
  setAlert(" Turn on Hints through HELP menu... ");
  ui->sbReceiver->setPanelText(sbMode, "Off");
  FSimFreq = 1420000000;
  ui->knobFreq->setValue(5000);
  setWindowTitle(windowTitle() + " " + "64" + " Bit Platform");
}

void TfrmReceiver::ReadSettings() {
  TComSettings s;
  qint64 lastRecFreq = 1420000000;
  bool ghz = false;
  const bool ok = ReadWindowKey(kRegistryKey, [&](TRegistry& reg) {
    s.Port = reg.ReadInteger("Port");
    s.Rate = reg.ReadInteger("Rate");
    s.Parity = reg.ReadInteger("Parity");
    s.DataBits = reg.ReadInteger("DataBits");
    s.StopBits = reg.ReadInteger("Stopbits");
    s.FlowControl = reg.ReadInteger("FlowControl");
    lastRecFreq = reg.ReadInt64("LastRecFreq");
    ghz = reg.ReadBool("swGHZ");
    s.Device = reg.ReadString("Device");
    QString why;
    // A code with no meaning on the line is as unreadable as a missing one, and so is a
    // frequency below zero, which no command can carry.
    if (!ValidComSettings(s, &why))
      throw ERegistryException(("Invalid value for '" + why + "'").toStdString());
    // Throwing from the reader rejects the whole key; the values read so far stay in locals.
    if (lastRecFreq < 0) throw ERegistryException("Invalid value for 'LastRecFreq'");
  });
  if (!ok) {
    // First run, or the key was just deleted: the defaults.
    s = TComSettings();
    lastRecFreq = 1420000000;
    ghz = false;
  }
  // The members and the port are touched only here, after the whole key has been accepted or
  // replaced by the defaults, so a half-read key never mixes with them.
  ComSettings = s;
  ApplyComSettings(*ComPort, ComSettings);
  LastRecFreq = lastRecFreq;
  swGHz = ghz;
}

void TfrmReceiver::WriteSettings() {
  TRegistry reg;
  // The key is deleted and rebuilt, so only the values written below remain under it.
  reg.DeleteKey(kRegistryKey);
  reg.OpenKey(kRegistryKey, true);
  reg.WriteInteger("Port", ComSettings.Port);
  reg.WriteInteger("Rate", ComSettings.Rate);
  reg.WriteInteger("Parity", ComSettings.Parity);
  reg.WriteInteger("DataBits", ComSettings.DataBits);
  reg.WriteInteger("StopBits", ComSettings.StopBits);
  reg.WriteInteger("FlowControl", ComSettings.FlowControl);
  // Whole: frequencies above 2^31 Hz must survive a restart.
  reg.WriteInt64("LastRecFreq", LastRecFreq);
  reg.WriteBool("swGHZ", swGHz);
  reg.WriteString("Device", ComSettings.Device);
  reg.CloseKey();
}

void TfrmReceiver::FormClose() {
  // The link is dropped before saving, and the saved values include the last frequency the program
  // reported.
  if (Ready()) setReady(false);
  WriteSettings();
}

// ---- The link

bool TfrmReceiver::getOpen() const { return FSimulation || ComPort->isOpen(); }

void TfrmReceiver::SetOpen(bool value) {
  // In simulation the port is left untouched, since getOpen already reports the link as open.
  if (FSimulation) return;
  if (!value) {
    CloseLink();
    return;
  }
  if (!ComPort->isOpen()) {
    ApplyComSettings(*ComPort, ComSettings);
    if (!ComPort->open(QIODevice::ReadWrite)) {
      // On a failed open the port is closed again in case it reports itself open, and the link
      // stays off.
      if (ComPort->isOpen()) ComPort->close();
      ShowMessage("Port did not open - ck settings");
      return;
    }
  }
  // A loss reported during the previous session must not close this one.
  lostPending_ = false;
  setAlert("Port to SDR Console open ");
  ui->swOpen->setChecked(true);
  ui->ledOpFreq->setText("Searching ");
  // A reply from an earlier session must not count as this search's answer.
  RequestReceiverFrequency();
  // The query clears FrequencyReady before the retune goes out. The timeout timer then checks once
  // a second whether a reply has arrived.
  SendFrequency(LastRecFreq);
  ScanSeconds = 0;
  tmrTimeOut->start();
}

void TfrmReceiver::CloseLink() {
  if (ComPort->isOpen()) ComPort->close();
  tmrRefresh->stop();
  tmrTimeOut->stop();
  setAlert("Port to SDR Console closed ");
  ui->ledOpFreq->setText("Closed");
  ui->swOpen->setChecked(false);
}

void TfrmReceiver::ComPortClose() { ui->ledOpen->setActive(false); }

void TfrmReceiver::ComPortError(QSerialPort::SerialPortError error) {
  // The device went away (unplugged, or the peer closed its end): it cannot come back on this
  // descriptor, and the port would keep reporting the same error. Closed from the event loop,
  // not from inside the port's own call that reported it.
  const bool lost = error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
                    error == QSerialPort::WriteError;
  // Only the first loss report on an open port schedules a close; lostPending_ absorbs repeats
  // until ComPortLost runs.
  if (!lost || !ComPort->isOpen() || lostPending_) return;
  lostPending_ = true;
  RunLater(this, [this] { ComPortLost(); });
}

void TfrmReceiver::ComPortLost() {
  // A reopen between scheduling and running clears lostPending_, so a stale close does not hit the
  // new link.
  if (!lostPending_) return;
  lostPending_ = false;
  if (!ComPort->isOpen()) return;
  CloseLink();
  setAlert("Port to SDR Console lost ");
}

void TfrmReceiver::Send(const QByteArray& bytes) {
  // As on the station's serial component, a send on a closed port is dropped without a word.
  if (bytes.isEmpty() || !ComPort->isOpen()) return;
  ComPort->write(bytes);
  // Flushing pushes the bytes to the device now rather than when the event loop next runs.
  ComPort->flush();
}

void TfrmReceiver::SendQuery() {
  // The query goes out one byte per write.
  for (const char c : cat::kQuery) Send(QByteArray(1, c));
}

void TfrmReceiver::SendFrequency(qint64 hertz) {
  Send(QByteArray::fromStdString(cat::EncodeSetFrequency(hertz)));
}

void TfrmReceiver::RequestReceiverFrequency() {
  SendQuery();
  // Only a reply parsed after this point sets FrequencyReady again.
  FrequencyReady = false;
}

void TfrmReceiver::tmrTimeOutTimer() {
  // ScanSeconds counts ticks since the link opened, so the alert shows how long the search has
  // taken.
  ++ScanSeconds;
  const QString notFound = "SDR Console Not Found : " + QString::number(ScanSeconds) + " sec";
  setAlert(notFound);
  if (FrequencyReady) {
    tmrTimeOut->stop();
    setAlert("SDR Found after : " + QString::number(ScanSeconds) + " sec");
    // Once found, the search stops and the refresh timer takes over, querying once a second.
    tmrRefresh->start();
  } else {
    setAlert(notFound);
    // While not found, retuning and querying again let a program started late still pick up the
    // frequency.
    SendFrequency(LastRecFreq);
    SendQuery();
  }
}

void TfrmReceiver::tmrRefreshTimer() {
  GetReceiverFrequency();
  DisplayRecFreq(GetReceiverFrequency());
}

void TfrmReceiver::ComPortAfterReceive(const QByteArray& block) {
  for (const std::string& reply : Framer.Feed(std::string_view(block.constData(), block.size())))
    ProcessIncomingPacket(reply);
  // Any received block, whether it holds a valid reply or not, enables the frequency controls and
  // lights the open indicator.
  ui->gbFreq->setEnabled(true);
  ui->ledOpen->setActive(true);
}

void TfrmReceiver::ProcessIncomingPacket(const std::string& reply) {
  // A reply that is no frequency (junk, or an empty reply) is dropped; the replies after it in
  // the same block are still read.
  const std::optional<std::int64_t> f = cat::ParseReply(reply);
  if (!f) return;
  // A parsed reply updates the cached frequency, the display and the value saved at close, and
  // ends a search in progress.
  FFrequency = *f;
  DisplayRecFreq(FFrequency);
  LastRecFreq = FFrequency;
  FrequencyReady = true;
}

// ---- Properties

qint64 TfrmReceiver::GetReceiverFrequency() {
  if (FSimulation) {
    ui->ledOpFreq->setText(QString::number(FSimFreq));
    // In simulation the fixed simulated frequency is shown and returned without sending anything.
    return FSimFreq;
  }
  RequestReceiverFrequency();
  // The answer to this query arrives later through ComPortAfterReceive, so this returns the last
  // frequency already parsed.
  return FFrequency;
}

void TfrmReceiver::setReceiverFrequency(qint64 hertz) { SendFrequency(hertz); }

void TfrmReceiver::DisplayRecFreq(qint64 hertz) {
  ui->ledOpFreq->setText(QString::fromStdString(cat::DisplayText(hertz)));
}

void TfrmReceiver::setSimulation(bool value) {
  FSimulation = value;
  ui->cbSim->setChecked(value);
  ui->mnuSimOn->setChecked(value);
  ui->mnuSimOff->setChecked(!value);
}

TReceiverMode TfrmReceiver::GetMode() const { return FSimulation ? rmAM : FMode; }

void TfrmReceiver::SetMode(TReceiverMode m) {
  // In simulation the mode is not changed, and GetMode reports rmAM whatever FMode holds.
  if (FSimulation) return;
  int item;
  switch (m) {
    case rmAM: item = 0; break;
    case rmFMW: item = 1; break;
    case rmFMN: item = 2; break;
    case rmSSB:
    case rmCW:
    case rmLSB:
    // CW, LSB and USB share the SSB item, so FMode becomes rmSSB for each of them: setting rmUSB
    // reads back as rmSSB.
    case rmUSB: item = 3; break;
    // Modes with no item, rmPowerOff among them, change nothing.
    default: return;
  }
  FMode = kItemModes[item];
  ui->rgMode->setItemIndex(item);
}

// ---- Controls

void TfrmReceiver::swOpenClick() { setReady(ui->swOpen->isChecked()); }

void TfrmReceiver::cbSimClick() { setSimulation(ui->cbSim->isChecked()); }

void TfrmReceiver::mnuSimulationClick() { setSimulation(ui->mnuSimOn->isChecked()); }

void TfrmReceiver::btnConfigClick() {
  TComPortDialog dlg(ComSettings, this);
  if (dlg.exec() != QDialog::Accepted) return;
  ComSettings = dlg.settings();
  // The new settings take effect on an open port at once, except the device, which waits for the
  // next open. They are stored only by WriteSettings.
  ApplyComSettings(*ComPort, ComSettings);
}

void TfrmReceiver::frequd1ChangingEx(TUpDown* sender, TUpDown::Direction direction) {
  TUpDown* const digits[] = {ui->frequd1, ui->frequd2, ui->frequd3, ui->frequd4, ui->frequd5,
                             ui->frequd6, ui->frequd7, ui->frequd8, ui->frequd9, ui->frequd10};
  // The step grows tenfold per position: frequd1 steps 1 Hz, frequd4 steps 1000 Hz and frequd10
  // steps 1 GHz.
  qint64 amount = 1;
  for (TUpDown* d : digits) {
    if (d == sender) {
      ChangeRecFreq(direction, amount);
      return;
    }
    amount *= 10;
  }
}

void TfrmReceiver::ChangeRecFreq(TUpDown::Direction direction, qint64 amount) {
  // The cached FFrequency is stepped and sent; the next parsed reply overwrites the cache with
  // what the program reports.
  FFrequency += direction == TUpDown::updUp ? amount : -amount;
  SendFrequency(FFrequency);
}

void TfrmReceiver::knobFreqValueChange() {
  const std::int32_t p = std::int32_t(qRound(ui->knobFreq->value()));
  // Each knob change sends a 1 kHz step from the cached frequency, up when the value rose and down
  // otherwise, however far the knob moved.
  SendFrequency(p > CurrentKnobPos ? FFrequency + 1000 : FFrequency - 1000);
  CurrentKnobPos = p;
  ui->sbReceiver->setPanelText(sbMode, QString::number(p));
}

void TfrmReceiver::rgModeClick() {
  const int i = ui->rgMode->itemIndex();
  // The index is range-checked because the group can report no selection.
  if (i >= 0 && i < int(std::size(kItemModes))) SetMode(kItemModes[i]);
}

void TfrmReceiver::mnuHelpClick() { ShowMessage("Help available from " + kSupportContact); }

void TfrmReceiver::mnuHintsClick() {
  // The action checks and unchecks itself on every click.
  ShowHints(ui->mnuHints->isChecked());
  if (!ui->mnuHints->isChecked()) setAlert(" Turn on Hints through top menu... ");
}

// hintsShown_ only gates tooltips in eventFilter; DisplayHint reads the menu check itself.
void TfrmReceiver::ShowHints(bool on) { hintsShown_ = on; }

void TfrmReceiver::mnuAboutClick() { emit aboutRequested(); }

void TfrmReceiver::ComPortDeviceArrival(const QString& deviceName) {
  ShowMessage("here " + deviceName);
}

// ---- Hints

void TfrmReceiver::FormActivate() { SetOnHint([this] { DisplayHint(); }); }

void TfrmReceiver::changeEvent(QEvent* e) {
  // Registering on each activation makes this window's DisplayHint the one that answers
  // application hints while it is active.
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
  TForm::changeEvent(e);
}

void TfrmReceiver::DisplayHint() {
  if (ui->mnuHints->isChecked()) setAlert(GetLongHint(ApplicationHint()));
}

bool TfrmReceiver::eventFilter(QObject* watched, QEvent* e) {
  // Returning true consumes the tooltip, so no hint appears while hints are off.
  if (e->type() == QEvent::ToolTip && !hintsShown_) return true;
  return TForm::eventFilter(watched, e);
}
