/*
 * Runs the status window's cycle. A one-minute timer, gated by the main window's state, calls
 * runCycle. runCycle reads the settings once, builds the memo text from the station's windows,
 * writes the memo's rendering and the snapshots into the status folder, and uploads the files over
 * FTP while events keep flowing. FBusy stops ticks or clicks that arrive during the upload's wait
 * from starting a second cycle. FSettings feeds both the file paths and the upload. PrepareStatus
 * darkens the fail lamp, and either the preparation or the upload can light it again.
 */
#include "status/uStatus.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QStatusBar>
#include <atomic>
#include <stdexcept>

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSkyMap.h"
#include "model/uTime.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/EventWait.h"
#include "platform/Files.h"
#include "status/StatusText.h"
#include "ui_uStatus.h"

TfrmStatus* frmStatus = nullptr;

using namespace zoki;

TfrmStatus::TfrmStatus(QWidget* parent)
    : TForm(parent), ui(std::make_unique<Ui::TfrmStatus>()), tmrUpdate(new QTimer(this)) {
  ui->setupUi(this);
  // The label is a child of the form's status bar and gets stretch 1, so it takes the bar's spare
  // width and can wrap long texts.
  lblStatusText = new QLabel(ui->sbStatus);
  lblStatusText->setObjectName(QStringLiteral("lblStatusText"));
  lblStatusText->setTextFormat(Qt::PlainText);
  lblStatusText->setWordWrap(true);
  ui->sbStatus->addWidget(lblStatusText, 1);
  QFont memoFont = ui->moStatus->font();
  memoFont.setPixelSize(12);
  ui->moStatus->setFont(memoFont);
  ui->moStatus->setPlainText(QString());  // one empty line
  ui->ledFail->setActive(false);
  ui->swStatus->setChecked(true);
  SetHint(ui->swStatus, "Refresh|Starts the 1/Sec update of the system");
  // The window never starts smaller than its layout's minimum size hint.
  resize(size().expandedTo(minimumSizeHint()));
  move(0, 353);

  // 60000 ms gives one cycle a minute.
  tmrUpdate->setInterval(60000);
  connect(tmrUpdate, &QTimer::timeout, this, &TfrmStatus::tmrUpdateTimer);
  connect(ui->swStatus, &QAbstractButton::clicked, this, &TfrmStatus::swStatusClick);
  connect(ui->btnTest, &QAbstractButton::clicked, this, &TfrmStatus::btnTestClick);
  // The switch is checked just above, so starting the timer here matches the switch's state.
  FormCreate();
}

TfrmStatus::~TfrmStatus() = default;

void TfrmStatus::FormCreate() {
  // The upload keeps events flowing by itself (WaitWhileEventsFlow); nothing else to set up.
  tmrUpdate->start();
}

void TfrmStatus::showStatus(const QString& text) {
  lblStatusText->setText(text);
  emit statusShown(text);
}

QString TfrmStatus::StatusText() const { return lblStatusText->text(); }

QStringList TfrmStatus::MemoLines() const { return ui->moStatus->toPlainText().split('\n'); }

// ---- Cycle

void TfrmStatus::tmrUpdateTimer() {
  // With no main window yet, a tick does nothing.
  if (!frmZOKI) return;
  // Only the setup, scan and hit-processing states run a cycle. Any other state, EnterHit
  // included, lets the tick pass.
  switch (frmZOKI->getState()) {
    case EnterSetup:
    case ProcessSetup:
    case ProcessScan:
    case ProcessHit: runCycle(); break;
    default: break;
  }
}

void TfrmStatus::swStatusClick() {
  if (ui->swStatus->isChecked()) {
    tmrUpdate->start();
    // Switching on runs a cycle at once rather than up to a minute later. It goes through the tick
    // handler, so the state gate still applies.
    tmrUpdateTimer();
  } else {
    tmrUpdate->stop();
  }
}

void TfrmStatus::btnTestClick() {
  // The test button runs a cycle whatever the state. Stopping the timer first means the next tick
  // comes a full minute after the test.
  tmrUpdate->stop();
  struct Restart {
    QTimer* timer;
    // The guard's destructor restarts the timer however the function leaves, by return or by
    // exception.
    ~Restart() { timer->start(); }
  } restart{tmrUpdate};
  runCycle();
}

void TfrmStatus::runCycle() {
  // A tick (or a click) that comes while a cycle waits for its upload is skipped, not stacked.
  if (FBusy) return;
  FBusy = true;
  // FBusy is cleared on every exit, exceptions included, so one failed cycle cannot block all
  // later ones.
  struct Release {
    bool& busy;
    ~Release() { busy = false; }
  } release{FBusy};
  // The settings as they stand now serve the whole cycle.
  FSettings = ReadStatusSettings();
  // An analyser that does not answer is waited for once a cycle, not once a value.
  TfrmZOKI::TAnalyserRound round(*frmZOKI);
  // The order matters. PrepareStatus renders the lines LoadMemo wrote, and SendStatus uploads the
  // files PrepareStatus wrote.
  LoadMemo();
  PrepareStatus();
  SendStatus();
}

// ---- The text

void TfrmStatus::LoadMemo() {
  // A default QLocale formats the numbers and dates in the system's locale.
  const QLocale locale;
  QStringList lines;
  // If there is no database window or it is offline, the report names no target.
  if (frmDB && frmDB->OnLine()) {
    const QString target = frmDB->getTarget().name;
    const QString constellation = frmDB->getConstellation().name;
    lines << "Monitoring: " + target + " In: " + constellation;
  } else {
    lines << "No Target Selected";
  }
  const TState state = frmZOKI->getState();
  // The receiver frequency goes into the state text only in the two hit states; otherwise 0 is
  // passed.
  const bool hit = state == EnterHit || state == ProcessHit;
  QString stateLine = "   State: " + StatusStateText(state, hit ? frmZOKI->getFrequencyReceiver() : 0,
                                                     frmZOKI->ET.Bin, locale);
  if (frmZOKI->Simulation()) stateLine += "  (  S I M U L A T I O N   )";
  lines << stateLine;
  lines << "   Mode: " + StatusModeText(frmZOKI->getOperatingMode());
  lines << "";
  lines << "Last Status";
  lines << "   " + StatusDateTimeText(FromDateTime(GetCurrentUTC()), locale) + "  UTC";
  lines << "   " + StatusDateTimeText(Clock().NowUTC().toLocalTime(), locale) +
               "  Station Local Time";
  lines << "";
  const QString grid = frmMount->GridSquare();
  lines << "Station:    " + grid + " - Operator: " + frmFileManager->getSysOpName();
  // The report prints the class's fixed site constants, not the mount window's site.
  lines << "   Lat: " + G4(kSiteLatitude, locale) + ";" + "   " + "Lon: " + G4(kSiteLongitude, locale);
  const QString observers = frmFileManager->getObserversNames();
  // The file manager's text "none" means no observers, and the line is left out.
  if (observers != "none") lines << "   Observer: " + observers;
  lines << "";
  lines << "Antenna:";
  lines << (frmSkyMap->Locked() ? "   Status:Locked to target position"
                                : "   Status: Not Locked to target position");
  lines << "   RA: " + G4(frmSkyMap->AntennaRa(), locale) + ";" + "   " +
               "DEC: " + G4(frmSkyMap->AntennaDEC(), locale);
  lines << "   Az: " + G4(frmMount->Azimuth(), locale) + ";" + "   " +
               "El:  " + G4(frmMount->Elevation(), locale);
  lines << (frmAntenna->getFilter() ? "   Band Pass Filter ON Line" : "   Band Pass Filter: OFF Line");
  lines << "";
  lines << "Receiver:";
  lines << "   " + FrequencyWithCommas(frmZOKI->getFrequencyReceiver()) + " Hz";
  lines << "   Mode:    " + QStringLiteral("Upper Sideband");
  lines << "   Chirp: " + G4_4(frmFileManager->getChirp(), locale) + " Hz/Sec";
  lines << "";
  lines << "Detection Settings:";
  // Each value is one analyser call, in this order. A call that failed gave no value: its line
  // says so rather than publish the call's fallback as the analyser's setting.
  const auto answer = [](const QString& text) {
    return frmZOKI->LastAnalyserCallFailed ? QString(kNoAnswer) : text;
  };
  // Each value is fetched into a local before its line is built. That way the failure flag that
  // answer reads belongs to this one call, not to a later one.
  const double threshold = frmZOKI->getThreshold();
  lines << "   Threshhold: " + answer(G4(threshold, locale) + "%");
  const std::int32_t segmentSize = frmZOKI->getSegmentSize();
  lines << "   Segment Size: " + answer(QString::number(segmentSize));
  const std::int32_t fftSize = frmZOKI->getFFTSize();
  lines << "   FFT Size: " + answer(QString::number(fftSize));
  const double integration = frmZOKI->getIntegration();
  lines << "   Integration: " + answer(G4_4(integration, locale) + "  Sec");
  const double binWidth = frmZOKI->getBinWidth();
  lines << "   Hz/Bin: " + answer(G4_4(binWidth, locale));
  const std::int32_t linesPerFrame = frmZOKI->getLinesPerFrame();
  lines << "   Lines/Frame: " + answer(QString::number(linesPerFrame));

  // The memo is cleared first, so the new text replaces the old; each appendPlainText adds one
  // line.
  ui->moStatus->clear();
  for (const QString& line : lines) ui->moStatus->appendPlainText(line);
}

// ---- The pictures

void TfrmStatus::Bmp2Jpg(const QString& BmpFileName, const QString& JpgFileName) {
  QImage bitmap;
  // The load is forced to the BMP format. A failure throws, and PrepareStatus's step turns that
  // into its failure text.
  if (!bitmap.load(BmpFileName, "BMP"))
    throw std::runtime_error("Cannot read the bitmap " + BmpFileName.toStdString());
  WriteImageAtomic(JpgFileName, bitmap, "JPG");
}

void TfrmStatus::PrepareStatus() {
  // The lamp tells the outcome of this cycle: it starts dark, and the preparation and the upload
  // may light it.
  Fails = 0;
  ui->ledFail->setActive(false);
  // A failed mkpath is not reported here; the writes below then fail and are counted.
  if (!QFileInfo(FSettings.Folder).isDir()) {
    if (QDir().mkpath(FSettings.Folder)) showStatus("Created the status folder " + FSettings.Folder);
  }

  // Each step stands alone: its failure shows in the status bar until the next step's text.
  auto step = [this](const char* progress, const char* failure, const auto& work) {
    showStatus(progress);
    try {
      work();
      return true;
    } catch (...) {
      showStatus(failure);
      return false;
    }
  };
  // Fails was zeroed above, so setting 1 here equals an increment. For example, if the bitmap and
  // the SkyMap snapshot fail, Fails ends at 2 and the lamp lights.
  if (!step("Try to create TBitmap", "Failed on TBitmap.Create", [&] {
        WriteImageAtomic(path(kStatusFile), RenderStatusBitmap(MemoLines(), ui->moStatus->width(), QFont()),
                         "BMP");
      }))
    Fails = 1;
  // The wrapper reports an analyser failure itself (alert panel, fallback state).
  if (!step("Try to collect SpecAna Snapshot", "Failed on SpecAna SnapShot",
            [&] { frmZOKI->setSnapShot(path(kSpecAnaFile)); }))
    ++Fails;
  if (!step("Try to collect SkyMap Snapshot", "Failed SkyMap Snapshot",
            [&] { frmSkyMap->SnapShot(path(kSkyMapBmpFile)); }))
    ++Fails;
  // The conversion reads the skymap.bmp the step before it wrote.
  if (!step("Try to convert SkyMap snap to JPG", "Failed on BMP2JPG for SkyMap",
            [&] { Bmp2Jpg(path(kSkyMapBmpFile), path(kSkyMapFile)); }))
    ++Fails;

  if (Fails > 0) ui->ledFail->setActive(true);
  // This text replaces whatever failure text the last step left in the bar.
  showStatus("Send Status Complete");
}

// ---- The upload

void TfrmStatus::SendStatus() {
  showStatus("Sending Status to server");
  showStatus("Try to Connect to server");
  const TFtpLogin login{frmZOKI->FTPUserName(), frmZOKI->FTPPassword()};
  // The upload order is fixed. No step of this cycle writes waterfall.jpg, so it must already be
  // in the status folder; a missing local file ends the upload there.
  const QStringList files = {path(kSpecAnaFile), path(kSkyMapFile), path(kWaterfallFile),
                             path(kStatusFile)};
  // The one flag goes to both the wait and the upload, and UploadStatusFiles ends at once once it
  // is set.
  std::atomic<bool> abort{false};
  TUploadResult result;
  QString failure;
  WaitWhileEventsFlow(
      [&] {
        try {
          // EStatusUpload derives from std::runtime_error, so a connect, login or folder failure
          // lands in the handler below with its text.
          result = UploadStatusFiles(FSettings, login, files, abort);
        } catch (const std::exception& e) {
          failure = QString::fromUtf8(e.what());
        }
      },
      abort);

  // A connection-level failure feeds the failure streak and ends here. A failed store of one file
  // only lights the lamp and shows its text.
  if (!failure.isEmpty()) {
    ui->ledFail->setActive(true);
    showStatus("Upload failed at " + StatusDateTimeText(Clock().NowUTC().toLocalTime()) + ": " +
               failure);
    // The next minutes try again whether or not the operator has closed the box.
    FUploadFailures.Failed(failure);
    return;
  }
  // The connection worked, so the streak resets even if a single store failed afterwards.
  FUploadFailures.Succeeded();
  if (!result.Complete) {
    ui->ledFail->setActive(true);
    showStatus("Upload stopped at " + result.FailedFile + ": " + result.Reason);
  }
}
