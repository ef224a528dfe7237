#include "control/uZOKI.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "analyser/AnalyserSettings.h"
#include "analyser/Remoting.h"
#include "control/About/uAbout.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uSkyMap.h"
#include "model/uTime.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/EventWait.h"
#include "platform/FitTexts.h"
#include "platform/Form.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "platform/StationLog.h"
#include "ui_uZOKI.h"

TfrmZOKI* frmZOKI = nullptr;

using namespace zoki;

namespace zoki {
void SetBackground(QWidget* w, const QColor& c) {
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, c);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}
}  // namespace zoki

namespace {

const QString kZOKIKey = QStringLiteral("\\SOFTWARE\\ZOKI Net\\ZOKI");
const QString kFTPKey = QStringLiteral("\\SOFTWARE\\ZOKI Net\\Passwords\\FTP");
const QString kLocalHostKey = QStringLiteral("\\SOFTWARE\\ZOKI Net\\Passwords\\Database\\LocalHost");
const QString kRemoteHostKey =
    QStringLiteral("\\SOFTWARE\\ZOKI Net\\Passwords\\Database\\RemoteHost");

// The module buttons' pictures: a tile with the module's short name.
QPixmap modulePicture(const QString& text, const QColor& colour) {
  QPixmap pm(36, 36);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(colour);
  p.drawRoundedRect(QRectF(1, 1, 34, 34), 6, 6);
  QFont f("Tahoma", 7);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 36, 36), Qt::AlignCenter, text);
  return pm;
}

// Reads one database login in the order the key lists it; the first failure stops the key.
void readConnection(TRegistry& reg, TConnection& c) {
  c.UserID = reg.ReadString("UserID");
  c.Database = reg.ReadString("Database");
  c.Host = reg.ReadString("Host");
  const QString port = reg.ReadString("Port");
  bool ok = false;
  const int p = port.trimmed().toInt(&ok);
  if (!ok) throw ERegistryException("'" + port.toStdString() + "' is not a valid integer value");
  c.Port = p;
  c.Password = reg.ReadString("Password");
}

}  // namespace

TfrmZOKI::TfrmZOKI(QWidget* parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::TfrmZOKI>()),
      tmrRefresh(new QTimer(this)),
      timerChirp(new QTimer(this)),
      tmrInputNote(new QTimer(this)) {
  ui->setupUi(this);
  ui->centralwidget->setFixedSize(763, 272);
  setFixedSize(sizeHint());
  move(40, 0);
  SetBackground(ui->centralwidget, clMoneyGreen);
  SetBackground(ui->pnlTop, clSilver);
  SetBackground(ui->pnlDB, clSilver);
  SetBackground(ui->gbRetest, clSilver);

  tmrRefresh->setInterval(1000);
  timerChirp->setInterval(1000);
  tmrInputNote->setInterval(kInputNoteMs);
  tmrInputNote->setSingleShot(true);
  connect(tmrInputNote, &QTimer::timeout, this, [this] {
    if (FAlertAfterNote) setPanelText(5, *std::exchange(FAlertAfterNote, std::nullopt));
  });

  ui->btnState->setStates({"stOff", "stSetup", "stScan", "stHit"},
                          {QColor(0x40, 0x40, 0x40), Qt::yellow, QColor(0, 0xFF, 0), Qt::red});
  ui->ledBumpReceiver->setActive(true);
  ui->ledScan->setVisible(false);
  ui->ledHit->setVisible(false);
  ui->nsRemainingData->setValue(5);
  ui->neHzPerSec->setValue(1);
  ui->neHzPerMin->setValue(2);
  ui->comboFalsified->addItems({"     <results undefined>", "Open Hit", "Operator Terminated",
                                "Antenna Movement", "Operator Error", "Huge and Ugly",
                                "Other good reason", "Testing"});
  ui->comboFalsified->setEditText("<results undefined>");
  SetBackground(ui->comboFalsified, clCream);
  ui->mnuTest->menuAction()->setVisible(false);

  ui->sbZOKI->setPanels({36, 60, 35, 80, 35, 150, 35, 50, 35, 50, 60, 50});
  ui->sbZOKI->setPanelText(0, "Mode:");
  ui->sbZOKI->setPanelText(2, "State:");
  ui->sbZOKI->setPanelText(4, "Alert:");
  ui->sbZOKI->setPanelText(6, "Scan:");
  ui->sbZOKI->setPanelText(8, "Hit");
  ui->sbZOKI->setPanelText(10, "ZOKI Data:");
  ui->sbZOKI->reservePanel(5, {"Fail DelFiles. SpecAna off line?", "Fail getBin. SpecAna off line?",
                               "Wait:Stuffing ZML to SpedAna", "Waiting for dB OR SpecAna ",
                               kInputNotTaken});

  struct Module {
    TImage* image;
    const char* hint;
    const char* label;
    QColor colour;
  };
  const Module modules[] = {
      {ui->imgStatus, "Stat|Open the Status control", "Stat", QColor(0xF0, 0xE6, 0x8C)},
      {ui->imgAntenna, "Ant Control|Start the antenna", "Ant", QColor(0x87, 0xCE, 0xEB)},
      {ui->imgMount, "Mount|Open the Antenna Mount", "Mount", QColor(0xD2, 0xB4, 0x8C)},
      {ui->imgReceiver, nullptr, "Rx", QColor(0x98, 0xFB, 0x98)},
      {ui->imgDatabase, "dB|Open the Database", "dB", QColor(0xDD, 0xA0, 0xDD)},
      {ui->imgSkyMap, "SkyMap| Opens the SkyMap ", "Sky", QColor(0x46, 0x82, 0xB4)},
      {ui->imgFileManager, "FileManager | Open the File Manager", "Files", QColor(0xFF, 0xDA, 0xB9)},
  };
  for (const Module& m : modules) {
    m.image->setPixmap(modulePicture(m.label, m.colour));
    if (m.hint) SetHint(m.image, m.hint);
    connect(m.image, &TImage::clicked, this, [this, w = m.image] { imageClick(w); });
    connect(m.image, &TImage::mouseEntered, this, [this, w = m.image] { imageMouseEnter(w); });
    connect(m.image, &TImage::mouseLeft, this, [this, w = m.image] { imageMouseLeave(w); });
  }
  SetHint(ui->gbRetest, "ReTest Mode Required");

  connect(tmrRefresh, &QTimer::timeout, this, &TfrmZOKI::tmrRefreshTimer);
  connect(ui->rgOpMode, &TRadioGroup::itemClicked, this, &TfrmZOKI::rgOpModeClick);
  connect(ui->mnuAbout, &QAction::triggered, this, &TfrmZOKI::mnuAboutClick);
  connect(ui->btnState, &TLampButton::mouseDown, this, &TfrmZOKI::btnStateMouseDown);
  connect(timerChirp, &QTimer::timeout, this, &TfrmZOKI::timerChirpTimer);
  connect(ui->swChirp, &QAbstractButton::clicked, this, &TfrmZOKI::swChirpClick);
  connect(ui->btndBConnect, &QPushButton::clicked, this, &TfrmZOKI::btndBConnectClick);
  connect(ui->btnDBDisconnect, &QPushButton::clicked, this, &TfrmZOKI::btnDBDisconnectClick);
  connect(ui->cbSimulation, &QCheckBox::clicked, this, &TfrmZOKI::cbSimulationClick);
  connect(ui->btnDelFiles, &QPushButton::clicked, this, &TfrmZOKI::btnDelFilesClick);
  connect(ui->btnF, &QPushButton::clicked, this, &TfrmZOKI::btnFClick);
  connect(ui->btnReset, &QPushButton::clicked, this, &TfrmZOKI::btnResetClick);
  connect(ui->btnTagFile, &QPushButton::clicked, this, &TfrmZOKI::btnTagFileClick);
  bindRetest();

  // What the station notes on its own (a settings group replaced by its defaults, as this and
  // every later window reads its group) shows where its failures show.
  connect(&StationLog(), &TStationLog::noted, this, &TfrmZOKI::setAlert);

  FitToTexts(ui->centralwidget);
  setFixedSize(sizeHint());
  FormCreate();
}

TfrmZOKI::~TfrmZOKI() { SetOnInputNotTaken({}); }

QString TfrmZOKI::panelText(int i) const { return ui->sbZOKI->panelText(i); }
void TfrmZOKI::setPanelText(int i, const QString& text) { ui->sbZOKI->setPanelText(i, text); }

void TfrmZOKI::setAlert(const QString& text) {
  if (tmrInputNote->isActive()) {
    FAlertAfterNote = text;
    return;
  }
  setPanelText(5, text);
}

void TfrmZOKI::FormCreate() {
  ReadLogins();
  ReadSettings();
  ConfigureLog();
  const TAnalyserSettings analyser = ReadAnalyserSettings();
  ROMessage = std::make_unique<TBinMessage>();
  ROChannel = std::make_unique<THTTPChannel>(analyser);
  setWindowTitle(QStringLiteral("ZOKI Station Control") + " (" + "64" + " Bit Application)" +
                 " SpecAna at: " + ROChannel->TargetURL());
  rgOpModeClick();
  setState(EnterOff);
  show();
  // The close button, pressed while an analyser call waits, leaves a silent analyser only a moment
  // more: the close (the one input a wait heeds at once) then comes as soon as the tick is over.
  WatchCloseRequests(this, [this] { endWaitForClose(); });
  // Input made while the analyser stalled or failed is dropped: the operator learns that it was
  // not taken, and the note stands long enough to be read during a hit, whose ticks write the
  // alert panel every second.
  SetOnInputNotTaken([this] {
    setPanelText(5, kInputNotTaken);
    FAlertAfterNote.reset();
    tmrInputNote->start();
  });
  ui->nsRemainingData->setValue(5);
}

void TfrmZOKI::ReadLogins() {
  try {
    TRegistry::CheckLoginsFile();
  } catch (const ELoginsFileException& e) {
    ShowMessage(QString::fromStdString(e.what()));
    return;
  }
  TRegistry reg;
  struct Key {
    const QString& path;
    const char* failure;
    std::function<void(TRegistry&)> read;
  };
  const Key keys[] = {
      {kFTPKey, "Password Fail FTP",
       [this](TRegistry& r) {
         FFTPHost = r.ReadString("Host");
         FFTPUserName = r.ReadString("UserName");
         FFTPPassword = r.ReadString("Password");
       }},
      {kLocalHostKey, "Password Fail LocalHost",
       [this](TRegistry& r) { readConnection(r, LocalHostConnection); }},
      {kRemoteHostKey, "Password Fail RemoteHost",
       [this](TRegistry& r) { readConnection(r, RemoteHostConnection); }},
  };
  for (const Key& k : keys) {
    try {
      if (reg.KeyExists(k.path) && reg.OpenKey(k.path, false)) k.read(reg);
    } catch (const std::exception&) {
      ShowMessage(k.failure);
    }
    reg.CloseKey();
  }
}

void TfrmZOKI::ReadSettings() {
  const bool read = ReadWindowKey(kZOKIKey, [this](TRegistry& reg) {
    // Each value is brought into its range: a choice the group does not offer is "None", a row
    // number below the first is the first.
    const int choice = reg.ReadInteger("DBItemIndex");
    ui->rgDatabase->setItemIndex(choice >= 0 && choice < ui->rgDatabase->items().size() ? choice : 0);
    PaletteFileName = reg.ReadString("PaletteFileName");
    if (PaletteFileName.isEmpty()) PaletteFileName = "Default.pal";
    LastConstellationRecNo = std::max(1, reg.ReadInteger("LastConstRecNr"));
    LastTargetRecNo = std::max(1, reg.ReadInteger("LastTargetRecNr"));
    const int left = WindowCoordinate(reg.ReadInteger("Left"));
    const int top = WindowCoordinate(reg.ReadInteger("Top"));
    move(left, top);
  });
  if (!read) {
    PaletteFileName = "Default.pal";
    ui->rgDatabase->setItemIndex(0);
    LastConstellationRecNo = 1;
    LastTargetRecNo = 1;
    move(50, 50);
  }
}

void TfrmZOKI::WriteSettings() {
  TRegistry reg;
  reg.DeleteKey(kZOKIKey);
  reg.OpenKey(kZOKIKey, true);
  reg.WriteString("PaletteFileName", QFileInfo(PaletteFileName).fileName());
  reg.WriteInteger("DBItemIndex", ui->rgDatabase->itemIndex());
  // While the database is off line its queries have no current row: keep the row numbers that
  // were restored at start rather than overwrite them with nothing.
  const bool online = frmDB && frmDB->OnLine();
  reg.WriteInteger("LastConstRecNr", online ? frmDB->ConstellationRecNo() : LastConstellationRecNo);
  reg.WriteInteger("LastTargetRecNr", online ? frmDB->TargetRecNo() : LastTargetRecNo);
  reg.WriteInteger("Left", x());
  reg.WriteInteger("Top", y());
  reg.CloseKey();
}

void TfrmZOKI::ConfigureLog() {
  LogFileName = LogFile();
  QDir().mkpath(QFileInfo(LogFileName).absolutePath());
}

void TfrmZOKI::FormActivate() { SetOnHint([this] { DisplayHint(); }); }

void TfrmZOKI::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
  QMainWindow::changeEvent(e);
}

void TfrmZOKI::DisplayHint() { setPanelText(5, GetLongHint(ApplicationHint())); }

QWidget* TfrmZOKI::moduleWindow(QWidget* image) const {
  if (image == ui->imgStatus) return StatusForm;
  if (image == ui->imgAntenna) return frmAntenna;
  if (image == ui->imgMount) return frmMount;
  if (image == ui->imgReceiver) return frmReceiver;
  if (image == ui->imgDatabase) return frmDB;
  if (image == ui->imgSkyMap) return frmSkyMap;
  if (image == ui->imgFileManager) return frmFileManager;
  return nullptr;
}

bool* TfrmZOKI::moduleInUse(QWidget* image) const {
  auto* form = qobject_cast<TForm*>(moduleWindow(image));
  return form ? &form->InUse : nullptr;
}

void TfrmZOKI::imageMouseEnter(QWidget* image) {
  if (QWidget* w = moduleWindow(image)) {
    w->show();
    w->raise();
  }
}

void TfrmZOKI::imageMouseLeave(QWidget* image) {
  if (QWidget* w = moduleWindow(image)) w->setVisible(*moduleInUse(image));
}

void TfrmZOKI::imageClick(QWidget* image) {
  if (bool* inUse = moduleInUse(image)) {
    *inUse = !*inUse;
    moduleWindow(image)->setVisible(*inUse);
  }
}

void TfrmZOKI::rgOpModeClick() {
  if (FOperatingMode == ReTest && frmDB) frmDB->Reset();
  const int index = ui->rgOpMode->itemIndex();
  if (index < Normal || index > ReTest) {
    ShowMessage("Error in OperationgMode Case Switch");
    return;
  }
  setOperatingMode(static_cast<TOperatingMode>(index));
  if (FOperatingMode == ReTest) {
    ui->gbRetest->setEnabled(true);
    SetBackground(ui->gbRetest, clCream);
  } else {
    ui->gbRetest->setEnabled(false);
    SetBackground(ui->gbRetest, clSilver);
    ui->btnMakeFalse->setEnabled(false);
  }
  setPanelText(1, ToString(static_cast<TOperatingMode>(index)));
}

void TfrmZOKI::mnuAboutClick() {
  if (frmAbout) frmAbout->ShowVersion();
}

void TfrmZOKI::Button1Click() {
  ShowMessage("CurrentUTC: " + LocaleDateTimeText(FromDateTime(GetCurrentUTC())));
}

void TfrmZOKI::StartRefresh() { tmrRefresh->start(); }

void TfrmZOKI::btnDelFilesClick() { setDelFiles(); }

void TfrmZOKI::btnFClick() { setScan(false); }

void TfrmZOKI::btnResetClick() { setReset(true); }

void TfrmZOKI::btnTagFileClick() {
  TAnalyserRound round(*this);
  getWAVFileName();
  getJPGFileName();
  setWavZML(frmFileManager->GetZML());
}

void TfrmZOKI::closeEvent(QCloseEvent* e) {
  // Whenever the close comes (inside a wait, as a call ends, between two calls, outside a tick),
  // an analyser that answers is asked what is still to ask; a silent one gets a moment, no more.
  endWaitForClose();
  if (InTick() || (ROChannel && ROChannel->Busy())) {
    // Closing now would pull the windows from under the work in progress: the window closes as
    // soon as the tick is over.
    e->ignore();
    if (!FClosePending) {
      FClosePending = true;
      RunLater(this, [this] {
        FClosePending = false;
        close();
      });
    }
    return;
  }
  if (!closed_) {
    closed_ = true;
    Guarded([this] { FormClose(); });
    // The end held for the closing only: later calls (the status minute's, until the program has
    // ended) ask the analyser as usual.
    if (ROChannel) ROChannel->Resume();
    emit formClosed();
  }
  e->accept();
}

void TfrmZOKI::endWaitForClose() {
  if (ROChannel) ROChannel->End();
}

void TfrmZOKI::FormClose() {
  TAnalyserRound round(*this);
  if (frmDB) {
    if (frmDB->OnLine()) setScan(false);
    // A scan whose database went off line before a tick could leave it (a Disconnect just before
    // the closing) is kept by the post, to be closed when the station meets that database again.
    if (OpenScanId != 0) {
      try {
        frmDB->ScanPost(OpenScanId);
        OpenScanId = 0;
      } catch (const std::exception&) {
        setPanelText(5, "Last Scan NOT posted");
      }
    }
  }
  tmrRefresh->stop();
  if (frmFileManager) frmFileManager->close();
  WriteSettings();
  if (frmAbout) frmAbout->close();
  if (frmFileManager) frmFileManager->close();
  if (frmSkyMap) frmSkyMap->close();
  if (frmDB) frmDB->close();
  if (frmReceiver) frmReceiver->close();
  if (frmAntenna && frmAntenna->Ready()) frmAntenna->close();
  if (frmMount) frmMount->close();
}
