// The file manager's life cycle and files: settings, the start document, the document events,
// station-document files, and the WAV and JPG carriers of the document.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

#include "document/uFileManager.h"
#include "document/uJPGComments.h"
#include "model/uTime.h"
#include "platform/Application.h"
#include "platform/DateTime.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Form.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "ui_uFileManager.h"

using namespace zoki;

namespace {

// The two looks of a file group: busy (or without a document), the scroll-bar grey, and ready
// for use, the light blue of an active caption's gradient.
QColor GroupBusyColour() { return QColor(0xC8, 0xC8, 0xC8); }
QColor GroupReadyColour() { return QColor(0xB9, 0xD1, 0xEA); }

const QString kSettingsKey = QStringLiteral("\\SOFTWARE\\ZOKI Net\\File Manager");
const TFourCC kZmlChunk("ZML ");

// A file dialog as the window declares it; the filter in the pairs form "Text|pattern|...".
struct TFileDialog {
  const char* title;  // empty: the platform's title
  const char* filter;
  const char* defaultExt;
  // Last: where the window's last file dialog ended (home before any), as a dialog without a
  // folder of its own follows the one before it; never the folder the station was started from.
  enum { Last, Home, Data } folder;
};

const TFileDialog dlgOpenZML{"ZML File To Open", "XML Files (*.xml)|*.xml|ZML Files (*.zml)|*.zml", "", TFileDialog::Home};
const TFileDialog dlgSaveZML{"", "XML Files (*.xml)|*.xml|ZML Files (*.zml)|*.zml", "xml", TFileDialog::Home};
const TFileDialog dlgOpenWAV{"WAV File to modify", "Wav Files (*.wav)|*.wav", "WAV", TFileDialog::Last};
const TFileDialog dlgSaveWAV{"", "Wav Files (*.wav)|*.wav", "WAV", TFileDialog::Last};
const TFileDialog dlgOpenJPG{"JPG FIle to Open", "JPG Files (*.jpg)|*.jpg", "", TFileDialog::Data};
const TFileDialog dlgSaveJPG{"", "JPG Files (*.JPG)|*.jpg", "jpg", TFileDialog::Last};

// "Text (*.x)|*.x|..." as Qt writes filters: "Text (*.x);;...". A text that does not end in its
// own pattern gets the pattern appended, since Qt takes the pattern from the text.
QString QtFilter(const QString& pairs) {
  const QStringList parts = pairs.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& text = parts[i];
    const QString pattern = parts[i + 1];
    filters << (text.endsWith(QLatin1Char('(') + pattern + QLatin1Char(')'))
                    ? text
                    : text + QStringLiteral(" (") + QString(pattern).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                          QLatin1Char(')'));
  }
  return filters.join(QStringLiteral(";;"));
}

QString InitialFolder(const TFileDialog& d, const QString& last) {
  switch (d.folder) {
    case TFileDialog::Home: return QDir::homePath();
    case TFileDialog::Data: return DataDir();
    case TFileDialog::Last: break;
  }
  return last.isEmpty() ? QDir::homePath() : last;
}

// A chosen name without an extension gets the dialog's default extension.
QString WithDefaultExt(const QString& name, const TFileDialog& d) {
  if (name.isEmpty() || !*d.defaultExt || !QFileInfo(name).suffix().isEmpty()) return name;
  return name + QLatin1Char('.') + QLatin1String(d.defaultExt);
}

// `last`: the folder where the window's last file dialog ended; a chosen name moves it.
QString Chosen(const QString& name, const TFileDialog& d, QString& last) {
  if (!name.isEmpty()) last = QFileInfo(name).absolutePath();
  return WithDefaultExt(name, d);
}

QString RunOpen(const TFileDialog& d, QString& last) {
  return Chosen(Dialogs().OpenFileName(QLatin1String(d.title), InitialFolder(d, last), QtFilter(QLatin1String(d.filter))), d, last);
}

QString RunSave(const TFileDialog& d, QString& last) {
  return Chosen(Dialogs().SaveFileName(QLatin1String(d.title), InitialFolder(d, last), QtFilter(QLatin1String(d.filter))), d, last);
}

}  // namespace

// ---- Wiring

void TfrmFileManager::connectFileControls() {
  auto on = [this](auto* sender, auto signal, void (TfrmFileManager::*handler)()) {
    connect(sender, signal, this, [this, handler] { (this->*handler)(); });
  };
  on(ui->btnOpenZMLFile, &QPushButton::clicked, &TfrmFileManager::btnOpenZMLFileClick);
  on(ui->btnDefaultZML, &QPushButton::clicked, &TfrmFileManager::btnDefaultZMLClick);
  on(ui->btnZMLSave, &QPushButton::clicked, &TfrmFileManager::btnZMLSaveClick);
  on(ui->btnZMLSaveAs, &QPushButton::clicked, &TfrmFileManager::btnZMLSaveAsClick);
  on(ui->btnWaveFileOpen, &QPushButton::clicked, &TfrmFileManager::btnWaveFileOpenClick);
  on(ui->btnSaveWAV, &QPushButton::clicked, &TfrmFileManager::btnSaveWAVClick);
  on(ui->btnSaveAsWAV, &QPushButton::clicked, &TfrmFileManager::btnSaveAsWAVClick);
  on(ui->btnJPGFileOpen, &QPushButton::clicked, &TfrmFileManager::btnJPGFileOpenClick);
  on(ui->btnSaveJPG, &QPushButton::clicked, &TfrmFileManager::btnSaveJPGClick);
  on(ui->btnSaveAsJPG, &QPushButton::clicked, &TfrmFileManager::btnSaveAsJPGClick);
  on(ui->btnRefreshZML, &QPushButton::clicked, &TfrmFileManager::btnRefreshZMLClick);
  on(ui->btnStartLogging, &QPushButton::clicked, &TfrmFileManager::btnStartLoggingClick);
  on(ui->btnClearLog, &QPushButton::clicked, &TfrmFileManager::btnClearLogClick);

  on(ui->mnuDefaultZML, &QAction::triggered, &TfrmFileManager::mnuDefaultZMLClick);
  on(ui->mnuOpenZML, &QAction::triggered, &TfrmFileManager::btnOpenZMLFileClick);
  on(ui->mnuSaveZML, &QAction::triggered, &TfrmFileManager::btnZMLSaveClick);
  on(ui->mnuSaveAsZML, &QAction::triggered, &TfrmFileManager::btnZMLSaveAsClick);
  on(ui->mnuPrint, &QAction::triggered, &TfrmFileManager::FilePrintItemClick);
  on(ui->mnuFileExitItem, &QAction::triggered, &TfrmFileManager::mnuFileExitItemClick);
  on(ui->mnuOpenWAV, &QAction::triggered, &TfrmFileManager::btnWaveFileOpenClick);
  on(ui->mnuSaveWAV, &QAction::triggered, &TfrmFileManager::btnSaveWAVClick);
  on(ui->mnuSaveAsWAV, &QAction::triggered, &TfrmFileManager::btnSaveAsWAVClick);
  on(ui->mnuOpenJPG, &QAction::triggered, &TfrmFileManager::btnJPGFileOpenClick);
  on(ui->mnuSaveJPG, &QAction::triggered, &TfrmFileManager::btnSaveJPGClick);
  on(ui->mnuSaveAsJPG, &QAction::triggered, &TfrmFileManager::btnSaveAsJPGClick);
  // The item checks itself when chosen; the handler toggles it, as it does at creation.
  connect(ui->mnuShowHints, &QAction::triggered, this, [this] {
    ui->mnuShowHints->setChecked(!ui->mnuShowHints->isChecked());
    mnuShowHintsClick();
  });
  on(ui->mnuAbout, &QAction::triggered, &TfrmFileManager::mnuAboutClick);
  on(ui->Test1, &QAction::triggered, &TfrmFileManager::Test1Click);
  ui->mnuShowHints->setToolTip(QStringLiteral("turn on/off all hints"));
  // The page control's hints follow "Show Hints": their tooltips are held back while it is off.
  ui->pcFileManager->installEventFilter(this);
  for (QWidget* w : ui->pcFileManager->findChildren<QWidget*>()) w->installEventFilter(this);
  ui->mnuShowHints->setStatusTip(QStringLiteral("turn on/off all hints"));
  setMenuEnabled(ui->mnuWAVFile, false);
  setMenuEnabled(ui->mnuJPGFile, false);

  // The hint state stands beside the tabs.
  ui->pcFileManager->setCornerWidget(ui->LblHints, Qt::TopRightCorner);
  // The block diagram (imgBlockDiagram) is drawn from its SVG when its page first shows
  // (eventFilter), not at start-up for a page that may never be looked at.
  showFileName(0, QStringLiteral("{XML file Name - auto set}"));
  showFileName(1, QStringLiteral("{JPG file Name - auto set}"));
  showFileName(2, QStringLiteral(" {WAV file Name - auto set}"));
  for (QGroupBox* g : {ui->gbZML, ui->gbWavFile, ui->gbJPGFile}) setGroupReady(g, false);
}

void TfrmFileManager::setMenuEnabled(QMenu* menu, bool on) {
  menu->setEnabled(on);
  menu->menuAction()->setEnabled(on);
}

void TfrmFileManager::setGroupReady(QGroupBox* group, bool ready) {
  QPalette p = group->palette();
  p.setColor(QPalette::Window, ready ? GroupReadyColour() : GroupBusyColour());
  group->setPalette(p);
}

bool TfrmFileManager::GroupReady(const QWidget* group) {
  return group->palette().color(QPalette::Window) == GroupReadyColour();
}

// ---- Saves

class TfrmFileManager::TSaveRun {
 public:
  explicit TSaveRun(TfrmFileManager* w) : w_(w) {
    if (w_->FSaves++ > 0) return;
    for (QAction* a : fileActions()) {
      actions_.push_back({a, a->isEnabled()});
      a->setEnabled(false);
    }
    for (QMenu* m : {w_->ui->mnuWAVFile, w_->ui->mnuJPGFile}) {
      menus_.push_back({m, m->menuAction()->isEnabled()});
      setMenuEnabled(m, false);
    }
    filesEnabled_ = w_->ui->gbFiles->isEnabled();
    w_->ui->gbFiles->setEnabled(false);
  }
  ~TSaveRun() {
    if (--w_->FSaves > 0) return;
    for (const auto& [a, on] : actions_) a->setEnabled(on);
    for (const auto& [m, on] : menus_) setMenuEnabled(m, on);
    w_->ui->gbFiles->setEnabled(filesEnabled_);
  }
  TSaveRun(const TSaveRun&) = delete;
  TSaveRun& operator=(const TSaveRun&) = delete;

 private:
  QList<QAction*> fileActions() const {
    return {w_->ui->mnuDefaultZML, w_->ui->mnuOpenZML, w_->ui->mnuSaveZML, w_->ui->mnuSaveAsZML};
  }
  TfrmFileManager* w_;
  QList<QPair<QAction*, bool>> actions_;
  QList<QPair<QMenu*, bool>> menus_;
  bool filesEnabled_ = true;
};

// A save's group is busy (off, in the busy colour) while the save runs. Every road out of the
// save gives the group back as it was, a refusal and a failed write included; only a file written
// leaves it enabled and ready, whatever it was before.
class TfrmFileManager::TGroupBusy {
 public:
  TGroupBusy(TfrmFileManager* w, QGroupBox* group)
      // The group's own state: a save's run has switched off the box around it already.
      : w_(w), group_(group), enabled_(!group->testAttribute(Qt::WA_ForceDisabled)), ready_(GroupReady(group)) {
    group_->setEnabled(false);
    w_->setGroupReady(group_, false);
  }
  ~TGroupBusy() {
    group_->setEnabled(enabled_);
    w_->setGroupReady(group_, ready_);
  }
  void Written() { enabled_ = ready_ = true; }
  TGroupBusy(const TGroupBusy&) = delete;
  TGroupBusy& operator=(const TGroupBusy&) = delete;

 private:
  TfrmFileManager* w_;
  QGroupBox* group_;
  bool enabled_;
  bool ready_;
};

// ---- Life cycle

void TfrmFileManager::FormCreate() {
  {
    TRegistry ZOKINetReg;
    if (ZOKINetReg.KeyExists(kSettingsKey) && ZOKINetReg.OpenKey(kSettingsKey, false)) {
      try {
        move(WindowCoordinate(ZOKINetReg.ReadInteger(QStringLiteral("Left"))), y());
        move(x(), WindowCoordinate(ZOKINetReg.ReadInteger(QStringLiteral("Top"))));
        move(LeftOnThisDesktop(x()), y());
        FZMLFileName = ZOKINetReg.ReadString(QStringLiteral("ZMLFile"));
      } catch (const ERegistryException& e) {
        NoteSettingsFallBack(ZOKINetReg, kSettingsKey, e);
        ZOKINetReg.WriteInteger(QStringLiteral("Left"), 10);
        ZOKINetReg.WriteInteger(QStringLiteral("Top"), 100);
        ZOKINetReg.WriteString(QStringLiteral("ZMLFile"), QString());
      }
      ZOKINetReg.CloseKey();
    }
  }
  ui->pcFileManager->setCurrentWidget(ui->tsZOKIStation);
  mnuShowHintsClick();
  hide();
  InUse = false;
  // The window is created even when its document cannot be loaded; the error is shown. A
  // remembered file that no longer parses is shown once and forgotten, and the default document
  // takes its place, so it cannot keep every later start from having a document. A file that
  // parses but lacks values stays the document: the form shows what it holds, the error what it
  // lacks, and the file is not written for having been read.
  try {
    if (!FZMLFileName.isEmpty() && QFileInfo(FZMLFileName).isFile()) {
      try {
        OpenZML(FZMLFileName);
      } catch (const EZMLFillError&) {
        ShowCurrentException();
      } catch (...) {
        ShowCurrentException();
        LoadDefaultZML();
      }
    } else {
      LoadDefaultZML();
    }
  } catch (...) {
    ShowCurrentException();
  }
  ui->moZML->clear();
}

void TfrmFileManager::FormActivate() {
  SetOnHint([this] { DisplayHint(); });
}

void TfrmFileManager::DisplayHint() { setPanelText(3, GetLongHint(ApplicationHint())); }

void TfrmFileManager::changeEvent(QEvent* e) {
  TForm::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TfrmFileManager::FormClose() {
  docZML->SetActive(false);
  {
    TRegistry ZOKINetReg;
    if (ZOKINetReg.OpenKey(kSettingsKey, true)) {
      ZOKINetReg.WriteInteger(QStringLiteral("Left"), x());
      ZOKINetReg.WriteInteger(QStringLiteral("Top"), y());
      ZOKINetReg.WriteString(QStringLiteral("ZMLFile"), FZMLFileName);
      ZOKINetReg.CloseKey();
    }
  }
  WAVRiff.reset();
}

// ---- Document events

void TfrmFileManager::docZMLAfterOpen() {
  setPanelText(1, QStringLiteral("Doc Now Open"));
  ui->gbWavFile->setEnabled(true);
  setGroupReady(ui->gbWavFile, true);
  setGroupReady(ui->gbZML, true);
  setMenuEnabled(ui->mnuWAVFile, true);
  ui->btnWaveFileOpen->setEnabled(true);
  ui->btnSaveWAV->setEnabled(false);
  ui->btnSaveAsWAV->setEnabled(false);
  ui->gbJPGFile->setEnabled(true);
  setGroupReady(ui->gbJPGFile, true);
  setMenuEnabled(ui->mnuJPGFile, true);
  ui->btnJPGFileOpen->setEnabled(true);
  ui->btnSaveJPG->setEnabled(false);
  ui->btnSaveAsJPG->setEnabled(false);
  ui->btnZMLSaveAs->setEnabled(true);
  ui->ledZMLOpen->setActive(true);
}

void TfrmFileManager::docZMLBeforeClose() {
  setPanelText(1, QStringLiteral("Doc about to close"));
  setGroupReady(ui->gbWavFile, false);
  setGroupReady(ui->gbZML, false);
  setMenuEnabled(ui->mnuWAVFile, false);
  setMenuEnabled(ui->mnuJPGFile, false);
  ui->ledZMLOpen->setActive(false);
}

void TfrmFileManager::docZMLAfterClose() {
  ui->ledZMLOpen->setActive(false);
  ui->gbWavFile->setEnabled(false);
  ui->gbJPGFile->setEnabled(false);
  setMenuEnabled(ui->mnuWAVFile, false);
  setMenuEnabled(ui->mnuJPGFile, false);
}

// ---- Station-document files

void TfrmFileManager::btnDefaultZMLClick() {
  if (saveRunning()) return;
  if (MessageDlg(QStringLiteral("Default ZML will overwrite any current. Continue?"), TMsgDlgType::mtCustom,
                 mbYes | mbCancel) != mrYes)
    return;
  setPanelText(1, LoadDefaultZML() ? QStringLiteral("ZML is Active") : QStringLiteral("ZML NOT Active"));
}

void TfrmFileManager::OpenZML(const QString& name) {
  if (name.isEmpty()) {
    ShowMessage(QStringLiteral("File Manager ZML File is blank. Select and restart ZOKI"));
    return;
  }
  docZML->LoadFromFile(name);
  setPanelText(1, docZML->Active() ? QStringLiteral("ZML is Active") : QStringLiteral("ZML NOT Active"));
  Bind();
  // Values the file lacks leave the document open from the file all the same; the error follows.
  std::exception_ptr unreadable;
  try {
    Fill();
  } catch (const EZMLFillError&) {
    unreadable = std::current_exception();
  }
  showFileName(0, name);
  showFormatted();
  if (unreadable) std::rethrow_exception(unreadable);
}

void TfrmFileManager::btnOpenZMLFileClick() {
  if (saveRunning()) return;
  ui->btnZMLSave->setEnabled(true);
  ui->mnuSaveZML->setEnabled(true);
  const QString name = RunOpen(dlgOpenZML, FLastDialogFolder);
  if (name.isEmpty()) return;
  dlgOpenZMLFileName = name;
  FZMLFileName = name;
  try {
    OpenZML(name);
  } catch (const EZMLFillError&) {
    // The file is the document, lacking some values: it stays remembered and the target of Save.
    ui->btnZMLSaveAs->setEnabled(true);
    throw;
  } catch (...) {
    // A file that failed to parse is neither remembered for the next start nor a target of Save.
    FZMLFileName.clear();
    dlgOpenZMLFileName.clear();
    throw;
  }
  ui->btnZMLSave->setEnabled(true);
  ui->btnZMLSaveAs->setEnabled(true);
}

void TfrmFileManager::SaveZML(const QString& name) {
  if (!docZML->Active()) {
    setPanelText(5, QStringLiteral("... No ZML saved."));
    return;
  }
  const TSaveRun run(this);
  TGroupBusy busy(this, ui->gbZML);
  ProcessMessages();
  Store();
  docZML->SaveToFile(name);
  showFileName(0, name);
  busy.Written();
}

void TfrmFileManager::btnZMLSaveClick() {
  if (saveRunning() || dlgOpenZMLFileName.isEmpty()) return;
  const QString name = dlgOpenZMLFileName;
  setPanelText(1, QStringLiteral("... SAVE working..."));
  SaveZML(name);
  FZMLFileName = name;
  setPanelText(1, QStringLiteral("Save Complete"));
}

void TfrmFileManager::mnuSaveZMLClick() {
  if (saveRunning()) return;
  if (!dlgOpenZMLFileName.isEmpty()) SaveZML(QString(dlgOpenZMLFileName));
}

void TfrmFileManager::btnZMLSaveAsClick() {
  if (saveRunning()) return;
  // A Save As that is cancelled or fails leaves the status and the Save button as they were.
  auto restore = qScopeGuard([this, status = panelText(1), save = ui->btnZMLSave->isEnabled(),
                              saveItem = ui->mnuSaveZML->isEnabled()] {
    setPanelText(1, status);
    ui->btnZMLSave->setEnabled(save);
    ui->mnuSaveZML->setEnabled(saveItem);
  });
  ui->btnZMLSave->setEnabled(true);
  ui->mnuSaveZML->setEnabled(true);
  setPanelText(1, QStringLiteral("... SaveAs working..."));
  const QString name = RunSave(dlgSaveZML, FLastDialogFolder);
  if (name.isEmpty()) return;
  ui->edDateTimeUTC->setText(LocaleDateTimeText(FromDateTime(GetCurrentUTC())));
  SaveZML(name);
  restore.dismiss();
  FZMLFileName = name;
  setPanelText(1, QStringLiteral("SaveAs Complete"));
}

void TfrmFileManager::mnuCloseFileClick() {
  if (saveRunning()) return;
  ui->moZML->clear();
  if (!docZML->Active()) return;
  docZML->ClearXML();
  ui->moZML->clear();
  FZMLFileName = QStringLiteral("No File");
  docZML->SetActive(false);
}

// ---- Documents carried by WAV and JPG files

void TfrmFileManager::setCarrierOpen(TLed* led, QPushButton* save, QPushButton* saveAs, bool open) {
  led->setActive(open);
  save->setEnabled(open);
  saveAs->setEnabled(open);
}

int TfrmFileManager::askTakeDocument(const QString& shortFileName) {
  return MessageDlg(QStringLiteral("File: '") + shortFileName + QStringLiteral("' Contains ZML ") +
                        QStringLiteral("\r\n - Yes to Overwrite current ZML from this file. ") +
                        QStringLiteral("\r\n - No Don't change current ZML"),
                    TMsgDlgType::mtCustom, mbYes | mbNo | mbCancel);
}

void TfrmFileManager::showTakenDocument(const QString& text) {
  // The text as the file carries it, line by line, not formatted: the XML tab shows the formatted
  // document again at the next change of it.
  ui->moZML->clear();
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  ui->moZML->setPlainText(lines);
  Bind();
  Fill();
}

void TfrmFileManager::btnWaveFileOpenClick() {
  if (saveRunning()) return;
  const QString name = RunOpen(dlgOpenWAV, FLastDialogFolder);
  if (name.isEmpty()) return;
  dlgOpenWAVFileName = name;
  FWAVFileName = name;
  OpenWAVfile(name);
}

void TfrmFileManager::OpenWAVfile(const QString& name) {
  ui->ledWAVOpen->setActive(false);
  showFileName(2, name);
  const QString shown = shortName(name);
  // A store that failed or was cancelled is dropped whole: saved, it would write a WAV file with
  // less than it had. Its save buttons go off with it.
  auto dropStore = [this] {
    WAVRiff.reset();
    setCarrierOpen(ui->ledWAVOpen, ui->btnSaveWAV, ui->btnSaveAsWAV, false);
  };
  WAVRiff = std::make_unique<TRiff>();
  try {
    WAVRiff->LoadFromFile(name);
  } catch (const std::exception&) {
    setPanelText(5, QStringLiteral("Error Loading file."));
    dropStore();
    return;
  }
  if (WAVRiff->IndexOf(TFourCC("fmt ")) < 0 || WAVRiff->IndexOf(TFourCC("data")) < 0) {
    setPanelText(5, QStringLiteral("Corrupt file: ") + shown);
    ShowMessage(QStringLiteral("This WAV File is corrupt..."));
    dropStore();
    return;
  }
  const std::int32_t zml = WAVRiff->IndexOf(kZmlChunk);
  if (zml < 0) {
    setPanelText(5, shown + QStringLiteral(" No ZML"));
    setCarrierOpen(ui->ledWAVOpen, ui->btnSaveWAV, ui->btnSaveAsWAV, true);
    return;
  }
  switch (askTakeDocument(shown)) {
    case mrYes: {
      const QByteArray bytes = WAVRiff->GetChunk(zml)->data();
      docZML->LoadFromStream(bytes);
      showTakenDocument(DecodeXMLBytes(bytes));
      setCarrierOpen(ui->ledWAVOpen, ui->btnSaveWAV, ui->btnSaveAsWAV, true);
      showFileName(2, name);
      break;
    }
    case mrNo:
      setCarrierOpen(ui->ledWAVOpen, ui->btnSaveWAV, ui->btnSaveAsWAV, true);
      break;
    default:
      dropStore();
      break;
  }
}

void TfrmFileManager::btnSaveWAVClick() {
  if (saveRunning()) return;
  const QString name = dlgOpenWAVFileName;
  if (!name.isEmpty()) SaveWAV(name);
  showFileName(2, name);
}

void TfrmFileManager::btnSaveAsWAVClick() {
  if (saveRunning()) return;
  const QString name = RunSave(dlgSaveWAV, FLastDialogFolder);
  if (name.isEmpty()) return;
  saveCarrierAs(name, FWAVFileName, 2, [&] { return SaveWAV(name); });
}

void TfrmFileManager::saveCarrierAs(const QString& name, QString& fileName, int which,
                                    const std::function<bool()>& save) {
  // A name that was not written to is not the file's name, nor the one the document names.
  auto restore = qScopeGuard([this, &fileName, which, was = fileName, wasShown = FShownFiles[which],
                              shown = fileNameEdit(which)->text()] {
    fileName = was;
    FShownFiles[which] = wasShown;
    fileNameEdit(which)->setText(shown);
  });
  fileName = name;
  showFileName(which, name);
  if (save()) restore.dismiss();
}

bool TfrmFileManager::SaveWAV(const QString& name) {
  const TSaveRun run(this);
  setPanelText(5, QStringLiteral("Start Saving WAV file"));
  TGroupBusy busy(this, ui->gbWavFile);
  ProcessMessages();
  Bind();
  Store();
  if (!WAVRiff) {
    setPanelText(5, QStringLiteral("Nothing saved: no WAV file is open"));
    ShowMessage(QStringLiteral("No WAVRiff..."));
    return false;
  }
  const QByteArray text = docZML->AnsiXML();
  WAVRiff->DeleteChunkByFourCC(kZmlChunk);
  WAVRiff->AddChunk(kZmlChunk)->write(text);
  WAVRiff->SaveToFile(name);
  busy.Written();
  setPanelText(5, QStringLiteral("... WAV save complete"));
  return true;
}

void TfrmFileManager::btnJPGFileOpenClick() {
  if (saveRunning()) return;
  const QString name = RunOpen(dlgOpenJPG, FLastDialogFolder);
  if (name.isEmpty()) return;
  dlgOpenJPGFileName = name;
  FJPGFileName = name;
  OpenJPG(name);
}

void TfrmFileManager::OpenJPG(const QString& name) {
  msJPG = std::make_unique<QBuffer>();
  FJPGPictureFile.clear();
  try {
    msJPG->setData(ReadWholeFile(name));
  } catch (const std::exception&) {
    ui->btnSaveAsJPG->setEnabled(false);
    ShowMessage(QFileInfo(name).fileName() + QStringLiteral(" is invalid or not a recognized JPG format"));
    ui->ledJPGOpen->setActive(false);
    return;
  }
  FJPGPictureFile = name;
  showFileName(1, name);
  const QString shown = shortName(name);
  QPixmap picture;
  picture.loadFromData(msJPG->data());
  ui->JvImage1->setPixmap(picture);
  const QString comment = ExtractComment(*msJPG);
  if (comment.isEmpty()) {
    setPanelText(5, shown + QStringLiteral(" No ZML"));
    setCarrierOpen(ui->ledJPGOpen, ui->btnSaveJPG, ui->btnSaveAsJPG, true);
    return;
  }
  switch (askTakeDocument(shown)) {
    case mrYes:
      docZML->ClearXML();
      docZML->LoadFromXML(comment);
      showTakenDocument(comment);
      setCarrierOpen(ui->ledJPGOpen, ui->btnSaveJPG, ui->btnSaveAsJPG, true);
      break;
    case mrNo:
      setCarrierOpen(ui->ledJPGOpen, ui->btnSaveJPG, ui->btnSaveAsJPG, true);
      break;
    default:
      ui->edJPGFileName->setText(QStringLiteral("No JPG Selected"));
      msJPG->buffer().clear();
      FJPGPictureFile.clear();
      setCarrierOpen(ui->ledJPGOpen, ui->btnSaveJPG, ui->btnSaveAsJPG, false);
      break;
  }
}

void TfrmFileManager::btnSaveJPGClick() {
  if (saveRunning()) return;
  const QString name = dlgOpenJPGFileName;
  if (!name.isEmpty()) SaveJPG(name, msJPG);
  showFileName(1, name);
}

void TfrmFileManager::btnSaveAsJPGClick() {
  if (saveRunning()) return;
  const QString name = RunSave(dlgSaveJPG, FLastDialogFolder);
  if (name.isEmpty()) return;
  saveCarrierAs(name, FJPGFileName, 1, [&] { return SaveJPG(name, msJPG); });
}

bool TfrmFileManager::SaveJPG(const QString& name, std::unique_ptr<QBuffer>& picture) {
  const TSaveRun run(this);
  TGroupBusy busy(this, ui->gbJPGFile);
  ProcessMessages();
  Bind();
  Store();
  QBuffer text;
  text.setData(docZML->AnsiXML());
  // A picture consumed by an earlier save is the file opened last, as it is on disk now; without
  // one (nothing opened, the open failed or was cancelled) nothing is written.
  if (!picture || picture->data().isEmpty()) {
    if (FJPGPictureFile.isEmpty()) {
      setPanelText(5, QStringLiteral("Nothing saved: no JPG picture is open"));
      return false;
    }
    picture = std::make_unique<QBuffer>();
    picture->setData(ReadWholeFile(FJPGPictureFile));
  }
  if (QFileInfo::exists(name)) {
    setPanelText(2, QStringLiteral("File Exists.  "));
  } else {
    setPanelText(2, QStringLiteral("File Does Not Exist so creating"));
    showFileName(1, name);
  }
  AddCommentToStream(name, picture, text);
  busy.Written();
  setPanelText(5, QStringLiteral("... JPG save complete"));
  return true;
}

// ---- Other handlers

void TfrmFileManager::mnuFileExitItemClick() { close(); }

void TfrmFileManager::mnuAboutClick() { emit aboutRequested(); }

void TfrmFileManager::FilePrintItemClick() {
  if (Dialogs().PrintDialog()) ShowMessage(QStringLiteral("This function not implemented yet."));
}

void TfrmFileManager::mnuShowHintsClick() {
  const bool on = !ui->mnuShowHints->isChecked();
  ui->mnuShowHints->setChecked(on);
  ui->LblHints->setText(on ? QStringLiteral("Hints On") : QStringLiteral("Hints Off"));
}

void TfrmFileManager::btnClearLogClick() { ui->moLog->clear(); }

void TfrmFileManager::btnSaveCombinedClick() { ShowMessage(QStringLiteral("SaveCombined")); }

void TfrmFileManager::ComboBox1KeyPress(QChar& Key) {
  if (Key == QChar(u'\r')) MessageBeep();
}

void TfrmFileManager::ComboBox3KeyPress(QChar& Key) {
  if (Key == QChar(u'\r')) MessageBeep();
}
