/*
 * Binds the file-manager window's controls to the live station document and keeps its XML tab
 * current. A TControls table, built once from the mapping's field tables, pairs each named control
 * with a member of TFileManagerFields. Fields() can then read the whole form into one record, and
 * SetFields() can put a record back with signals blocked. Fill steps read document nodes into that
 * record; store steps write the record into the nodes. Both run as batches counted by FBatch, so
 * the memo is regenerated, and dropped characters are reported, once when the outermost batch
 * ends. Bind must run after each load, because requireDocument refuses to fill or store without
 * the bound nodes.
 */
#include "document/uFileManager.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <stdexcept>
#include <vector>

#include "document/FileManagerControls.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Files.h"
#include "platform/FitTexts.h"
#include "ui_uFileManager.h"

using namespace zoki;

TfrmFileManager* frmFileManager = nullptr;

namespace {

// File names are shown shortened to this many pixels in the window's font.
constexpr int kShortNameWidth = 170;

// Finds a child of type W by object name and throws logic_error naming it when absent, so a
// control listed in a mapping table but missing from the form fails at construction, not on first
// use.
template <class W>
W* Control(QObject* form, const char* name) {
  W* w = form->findChild<W*>(QString::fromLatin1(name));
  if (!w) throw std::logic_error(std::string("The file manager has no control ") + name);
  return w;
}

}  // namespace

// The controls of the mapping's tables, looked up once.
struct TfrmFileManager::TControls {
  // A pointer-to-member lets Fields and SetFields copy every value with f.*member without naming
  // the fields one by one.
  template <class W, class T>
  struct TBound {
    W* control;
    T TFileManagerFields::*member;
  };
  // One vector per control kind, since each kind reads and writes its value through a different
  // call.
  std::vector<TBound<QLineEdit, QString>> edits;
  std::vector<TBound<QLabel, QString>> labels;
  std::vector<TBound<TNumEdit, double>> numbers;
  std::vector<TBound<TInt64Edit, std::int64_t>> frequencies;
  std::vector<TBound<TFloatSpin, double>> spins;
  std::vector<TBound<QCheckBox, bool>> checks;
  std::vector<TBound<TLed, bool>> leds;
  std::vector<TBound<TRadioGroup, int>> radios;

  // Each table entry becomes one binding; a control not found throws out of the whole
  // construction.
  template <class W, class T, class Table>
  static void bind(QObject* form, std::vector<TBound<W, T>>& into, Table table) {
    for (const auto& entry : table) into.push_back({Control<W>(form, entry.control), entry.member});
  }
  // The spin boxes also take their range from the table here, once, before the first SetFields
  // puts values into them.
  explicit TControls(QObject* form) {
    bind(form, edits, EditFields());
    bind(form, labels, LabelFields());
    bind(form, numbers, NumberFields());
    bind(form, frequencies, FrequencyFields());
    for (const TSpinOf& s : SpinFields()) {
      TFloatSpin* spin = Control<TFloatSpin>(form, s.control);
      spin->setRange(s.range.lo, s.range.hi);
      spins.push_back({spin, s.member});
    }
    bind(form, checks, CheckFields());
    bind(form, leds, LedFields());
    bind(form, radios, RadioFields());
  }
};

TfrmFileManager::TfrmFileManager(QWidget* parent)
    : zoki::TForm(parent), ui(new Ui::TfrmFileManager), docZML(new TXMLDocument(this)) {
  ui->setupUi(this);
  // Six panels: captions at 0, 2 and 4, texts at 1, 3 and 5.
  ui->sbFileManager->setPanels({50, 150, 50, 250, 50, 150});
  ui->sbFileManager->setPanelText(0, QStringLiteral("Stat:"));
  ui->sbFileManager->setPanelText(2, QStringLiteral("Hint:"));
  ui->sbFileManager->setPanelText(4, QStringLiteral("Event"));
  // What the window says of a file (its name and what became of it) takes the room the hint
  // panel leaves unused.
  ui->sbFileManager->setSparePanel(3);
  // Must follow setupUi: the lookups find the children it creates.
  FControls = std::make_unique<TControls>(this);
  // A default-constructed record puts every control, the visibility of the antenna groups and the
  // three file names to the mapping's defaults.
  SetFields(TFileManagerFields{});

  docZML->SetAutoSave(true);
  connect(docZML, &TXMLDocument::AfterNodeChange, this, &TfrmFileManager::docZMLAfterNodeChange);
  connect(docZML, &TXMLDocument::AfterOpen, this, &TfrmFileManager::docZMLAfterOpen);
  connect(docZML, &TXMLDocument::BeforeClose, this, &TfrmFileManager::docZMLBeforeClose);
  connect(docZML, &TXMLDocument::AfterClose, this, &TfrmFileManager::docZMLAfterClose);
  // Each place is listed once however often it loses characters; endBatch reports the list and
  // empties it.
  connect(docZML, &TXMLDocument::CharactersDropped, this, [this](const QString& where) {
    if (!FDropped.contains(where)) FDropped << where;
  });
  connect(ui->rgKind, &TRadioGroup::itemClicked, this, &TfrmFileManager::rgKindClick);
  connect(ui->neFrequency, &TInt64Edit::valueChanged, this, &TfrmFileManager::neFrequencyValueChanged);
  // The filter regenerates the memo's text whenever the memo takes the focus (see eventFilter).
  ui->moZML->installEventFilter(this);
  connectFileControls();
  // The built-in position, and a client area of 768 by 611 pixels below the menu, grown by what
  // the texts in the fonts found need.
  move(40, 312);
  // With a 24-pixel menu bar and no growth from the texts, the window is 768 by 635 pixels.
  resize(QSize(768, 611 + menuBar()->sizeHint().height()) + FitToTexts(ui->centralwidget));

  // Runs last, once the controls, connections and size are in place.
  FormCreate();
}

TfrmFileManager::~TfrmFileManager() {
  // The document goes first, while the handler of its change notifications can still run.
  disconnect(docZML, nullptr, this, nullptr);
}

// ---- Document

void TfrmFileManager::Bind() {
  // The two nodes taken here are what requireDocument checks before any fill or store.
  ZOKI_Station = GetZOKI_Station(*docZML);
  TitleBlockNode = ZOKI_Station->Get_TitleBlock();
  EquipmentSetupNode = ZOKI_Station->Get_EquipmentSetup();
}

// The save buttons stay off while the built-in document loads; Save stays off afterwards too,
// since the document has no file name yet.
bool TfrmFileManager::LoadDefaultZML() {
  ui->btnZMLSave->setEnabled(false);
  ui->mnuSaveZML->setEnabled(false);
  ui->btnZMLSaveAs->setEnabled(false);
  docZML->LoadFromStream(ReadWholeFile(QStringLiteral(":/GeneratedZML")));
  setPanelText(1, docZML->Active() ? QStringLiteral("ZML is Active") : QStringLiteral("ZML NOT Active"));
  Bind();
  // Names the files in the title block: ZML as "<default>", WAV and JPG as the window's current
  // names, in one batch.
  store([&] {
    const auto files = TitleBlockNode->Get_Files();
    files->Set_ZML(QStringLiteral("<default>"));
    files->Set_WAV(FWAVFileName);
    files->Set_JPG(FJPGFileName);
  });
  // If Fill raises, the rest is skipped: Save As stays off and FZMLFileName keeps its value.
  Fill();
  showFormatted();
  ui->btnZMLSave->setEnabled(false);
  ui->mnuSaveZML->setEnabled(false);
  ui->btnZMLSaveAs->setEnabled(true);
  FZMLFileName.clear();
  return docZML->Active();
}

// All three are needed: an active document alone is not enough without the nodes Bind took.
void TfrmFileManager::requireDocument() const {
  if (!docZML->Active() || !TitleBlockNode || !EquipmentSetupNode)
    throw EXMLDocError("The file manager holds no active station document");
}

// The store first, so values pushed into the controls since the last store are in the text.
QByteArray TfrmFileManager::GetZML() {
  requireDocument();
  Store();
  return docZML->AnsiXML();
}

// ---- Fill and store

template <class Step>
void TfrmFileManager::fill(Step step) {
  // The step fills a snapshot of the current form, so fields it does not touch keep the values the
  // controls hold.
  requireDocument();
  TFileManagerFields f = Fields();
  // A fill only reads: the empty values its look-ups leave in the document are no change of it,
  // so a file that was only read is not written back when it closes.
  const bool modified = docZML->Modified();
  // While the count is above zero, node changes only mark the memo stale.
  ++FBatch;
  try {
    step(f);
  } catch (...) {
    docZML->SetModified(modified);
    SetFields(f);
    endBatch();
    throw;
  }
  docZML->SetModified(modified);
  SetFields(f);
  endBatch();
}

template <class Steps>
void TfrmFileManager::store(Steps steps) {
  // Unlike fill, store leaves the document's modified flag as its writes set it.
  requireDocument();
  ++FBatch;
  try {
    steps();
  } catch (...) {
    endBatch();
    throw;
  }
  endBatch();
}

// Batches nest: Store raises the count to 1, each of its three steps to 2 and back to 1, so only
// the last endBatch reaches 0 and regenerates the memo once.
void TfrmFileManager::endBatch() {
  if (--FBatch > 0) return;
  if (FMemoStale) {
    FMemoStale = false;
    showFormatted();
  }
  // A station document cannot carry control characters; the operator learns which values lost some.
  if (!FDropped.isEmpty()) {
    // For example "Control characters dropped from A, B" when two places lost characters.
    setPanelText(5, QStringLiteral("Control characters dropped from ") + FDropped.join(QStringLiteral(", ")));
    FDropped.clear();
  }
}

void TfrmFileManager::TitleZMLToControls() {
  fill([&](TFileManagerFields& f) { TitleZMLToFields(TitleBlockNode, f); });
}
void TfrmFileManager::AntennaZMLToControls() {
  fill([&](TFileManagerFields& f) { AntennaZMLToFields(EquipmentSetupNode, f); });
}
void TfrmFileManager::ReceiverZMLToControls() {
  fill([&](TFileManagerFields& f) { ReceiverZMLToFields(EquipmentSetupNode, f); });
}

// Each step runs even if an earlier one failed. With antenna and receiver unreadable, the title
// still fills and the error carries two lines. Errors other than EZMLFillError, such as
// EXMLDocError, leave at once.
void TfrmFileManager::Fill() {
  QStringList unreadable;
  for (void (TfrmFileManager::*step)() : {&TfrmFileManager::TitleZMLToControls,
                                          &TfrmFileManager::AntennaZMLToControls,
                                          &TfrmFileManager::ReceiverZMLToControls}) {
    try {
      (this->*step)();
    } catch (const EZMLFillError& e) {
      unreadable << QString::fromUtf8(e.what());
    }
  }
  if (!unreadable.isEmpty()) throw EZMLFillError(unreadable.join('\n').toStdString());
}

// Each step reads the whole form afresh through Fields().
void TfrmFileManager::TitleControlsToZML() {
  store([&] { TitleFieldsToZML(Fields(), TitleBlockNode); });
}
void TfrmFileManager::AntennaControlsToZML() {
  store([&] { AntennaFieldsToZML(Fields(), EquipmentSetupNode); });
}
void TfrmFileManager::ReceiverControlsToZML() {
  store([&] { ReceiverFieldsToZML(Fields(), EquipmentSetupNode); });
}

// The outer store makes the three steps one batch.
void TfrmFileManager::Store() {
  store([&] {
    TitleControlsToZML();
    AntennaControlsToZML();
    ReceiverControlsToZML();
  });
}

TFileManagerFields TfrmFileManager::Fields() const {
  TFileManagerFields f;
  // Reads every bound control into the record through its member pointer.
  for (const auto& b : FControls->edits) f.*b.member = b.control->text();
  for (const auto& b : FControls->labels) f.*b.member = b.control->text();
  for (const auto& b : FControls->numbers) f.*b.member = b.control->value();
  for (const auto& b : FControls->frequencies) f.*b.member = b.control->value();
  for (const auto& b : FControls->spins) f.*b.member = b.control->value();
  for (const auto& b : FControls->checks) f.*b.member = b.control->isChecked();
  for (const auto& b : FControls->leds) f.*b.member = b.control->active();
  for (const auto& b : FControls->radios) f.*b.member = b.control->itemIndex();
  // One widget speaks for each group. isHidden reports the explicit hidden state even while the
  // window itself is not shown, where isVisible would be false.
  f.CircularSpinsShown = !ui->nsReflectorDiameter->isHidden();
  f.CircularLabelsShown = !ui->lblDia->isHidden();
  f.OtherShown = !ui->nsShapeGain->isHidden();
  // The full paths recorded by showFileName, not the shortened texts the edits show.
  f.edZMLFileName = FShownFiles[0];
  f.edJPGFileName = FShownFiles[1];
  f.edWAVFileName = FShownFiles[2];
  f.FZMLFileName = FZMLFileName;
  f.FJPGFileName = FJPGFileName;
  f.FWAVFileName = FWAVFileName;
  return f;
}

void TfrmFileManager::SetFields(const TFileManagerFields& f) {
  // No control reports a change made here: a handler would store a half-filled form.
  auto put = [](auto& bindings, auto&& apply) {
    for (const auto& b : bindings) {
      const QSignalBlocker blocker(b.control);
      apply(b);
    }
  };
  put(FControls->edits, [&](const auto& b) { b.control->setText(f.*b.member); });
  put(FControls->labels, [&](const auto& b) { b.control->setText(f.*b.member); });
  put(FControls->numbers, [&](const auto& b) { b.control->setValue(f.*b.member); });
  put(FControls->frequencies, [&](const auto& b) { b.control->setValue(f.*b.member); });
  put(FControls->spins, [&](const auto& b) { b.control->setValue(f.*b.member); });
  put(FControls->checks, [&](const auto& b) { b.control->setChecked(f.*b.member); });
  put(FControls->leds, [&](const auto& b) { b.control->setActive(f.*b.member); });
  put(FControls->radios, [&](const auto& b) { b.control->setItemIndex(f.*b.member); });
  // The circular spins and their labels are separate flags, even though rgKindClick sets both
  // together.
  for (QWidget* w : {static_cast<QWidget*>(ui->nsReflectorDiameter), static_cast<QWidget*>(ui->nsFocalLength),
                     static_cast<QWidget*>(ui->nsReflectorDepth)})
    w->setHidden(!f.CircularSpinsShown);
  for (QWidget* w : {ui->lblDia, ui->lblFl, ui->lblRD}) w->setHidden(!f.CircularLabelsShown);
  for (QWidget* w : {static_cast<QWidget*>(ui->nsShapeGain), static_cast<QWidget*>(ui->nsHPBW),
                     static_cast<QWidget*>(ui->lblShapeGain), static_cast<QWidget*>(ui->lblHPBW)})
    w->setHidden(!f.OtherShown);
  // Records the full path and shows the shortened one.
  showFileName(0, f.edZMLFileName);
  showFileName(1, f.edJPGFileName);
  showFileName(2, f.edWAVFileName);
}

// For "C:\a\b\c.wav" too wide, the tries are "...\a\b\c.wav", then "...\b\c.wav", then
// "...\c.wav"; the last is returned even if still too wide. A path with no separator is returned
// whole.
QString TfrmFileManager::shortName(const QString& path) const {
  const QFontMetrics metrics(font());
  if (metrics.horizontalAdvance(path) <= kShortNameWidth) return path;
  // Leading folders go first; the file name itself is always kept whole.
  static const QRegularExpression separator(QStringLiteral("[/\\\\]"));
  qsizetype cut = path.indexOf(separator);
  QString shortened = path;
  while (cut >= 0) {
    shortened = QStringLiteral("...") + path.mid(cut);
    if (metrics.horizontalAdvance(shortened) <= kShortNameWidth) break;
    cut = path.indexOf(separator, cut + 1);
  }
  return shortened;
}

// ---- Handlers

void TfrmFileManager::docZMLAfterNodeChange() {
  // Outside a batch, every single node change regenerates the whole memo.
  if (FBatch > 0) {
    FMemoStale = true;
  } else {
    showFormatted();
  }
}

void TfrmFileManager::moZMLEnter() { showFormatted(); }

void TfrmFileManager::showFormatted() {
  // The memo shows lines; the document text's CR LF ends are its own.
  QString text = docZML->XML();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  ui->moZML->setPlainText(text);
}

bool TfrmFileManager::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows every tooltip while the show-hints menu is unchecked.
  if (event->type() == QEvent::ToolTip && !ui->mnuShowHints->isChecked()) return true;
  if (watched == ui->moZML && event->type() == QEvent::FocusIn) moZMLEnter();
  // The block diagram's picture is loaded only the first time it is shown without one.
  if (watched == ui->imgBlockDiagram && event->type() == QEvent::Show && ui->imgBlockDiagram->pixmap().isNull())
    ui->imgBlockDiagram->setPixmap(QPixmap(QStringLiteral(":/pictures/BlockDiagram.svg")));
  return zoki::TForm::eventFilter(watched, event);
}

void TfrmFileManager::rgKindClick() {
  // Circular shows diameter, focal length and depth; any other kind shows shape gain and beamwidth
  // instead.
  const bool circular = ui->rgKind->itemIndex() == skCircular;
  for (QWidget* w : {static_cast<QWidget*>(ui->nsReflectorDiameter), static_cast<QWidget*>(ui->nsFocalLength),
                     static_cast<QWidget*>(ui->nsReflectorDepth), static_cast<QWidget*>(ui->lblDia),
                     static_cast<QWidget*>(ui->lblFl), static_cast<QWidget*>(ui->lblRD)})
    w->setVisible(circular);
  for (QWidget* w : {static_cast<QWidget*>(ui->nsShapeGain), static_cast<QWidget*>(ui->nsHPBW),
                     static_cast<QWidget*>(ui->lblShapeGain), static_cast<QWidget*>(ui->lblHPBW)})
    w->setVisible(!circular);
  // Guarded because the store would raise without a document.
  if (DocumentActive()) AntennaControlsToZML();
}

void TfrmFileManager::neFrequencyValueChanged() {
  // SetFields blocks this control's signals, so a fill never reaches this store.
  if (DocumentActive()) ReceiverControlsToZML();
}

void TfrmFileManager::rgMountTypeClick() {
  // The store runs only once the document is already modified.
  if (DocumentActive() && docZML->Modified()) AntennaControlsToZML();
}

// Runs GetZML for its store and discards the text; raises without an active document.
void TfrmFileManager::Test1Click() { GetZML(); }

QLineEdit* TfrmFileManager::fileNameEdit(int which) const {
  // `which` must be 0, 1 or 2; the array is indexed without a check.
  QLineEdit* edits[] = {ui->edZMLFileName, ui->edJPGFileName, ui->edWAVFileName};
  return edits[which];
}

void TfrmFileManager::showFileName(int which, const QString& path) {
  // The full path is kept apart from the shortened text, so Fields returns it whole.
  FShownFiles[which] = path;
  fileNameEdit(which)->setText(shortName(path));
}

// ---- Write-only properties

void TfrmFileManager::setStationConstellation(const QString& v) { ui->edConstellationName->setText(v); }
// The setters only change their controls; the values reach the document at the next store.
void TfrmFileManager::setStationTarget(const QString& v) { ui->edTargetName->setText(v); }
void TfrmFileManager::setConstellationID(std::int32_t v) { ui->neConstID->setValue(v); }
void TfrmFileManager::setTargetID(std::int32_t v) { ui->neTargetID->setValue(v); }
void TfrmFileManager::setScanID(std::int32_t v) { ui->neScanID->setValue(v); }
void TfrmFileManager::setHitID(std::int32_t v) { ui->neHitID->setValue(v); }
void TfrmFileManager::setZOKI_Data(std::int32_t v) { ui->neZOKIDataID->setValue(v); }
void TfrmFileManager::setZMLCreateDateTime(const QString& v) { ui->edDateTimeUTC->setText(v); }
void TfrmFileManager::setOperatingMode(const QString& v) { ui->edOpMode->setText(v); }
void TfrmFileManager::setLatitude(float v) { ui->neDecLat->setValue(v); }
void TfrmFileManager::setLongitude(float v) { ui->neDecLon->setValue(v); }
void TfrmFileManager::setStationGridSquare(const QString& v) { ui->edGridSquare->setText(v); }
void TfrmFileManager::setMountType(TMount v) { ui->rgMountType->setItemIndex(int(v)); }
void TfrmFileManager::setAzimuth(float v) { ui->neAz->setValue(v); }
void TfrmFileManager::setElevation(float v) { ui->neEl->setValue(v); }
void TfrmFileManager::setDeclination(float v) { ui->neDEC->setValue(v); }
void TfrmFileManager::setRightAscension(float v) { ui->neRa->setValue(v); }
void TfrmFileManager::setAzimuthMinimum(float v) { ui->nsAzMin->setValue(v); }
void TfrmFileManager::setAzimuthMaximum(float v) { ui->nsAzMax->setValue(v); }
void TfrmFileManager::setElevationMinimum(float v) { ui->nsElMin->setValue(v); }
void TfrmFileManager::setElevationMaximum(float v) { ui->nsElMax->setValue(v); }
void TfrmFileManager::setSkyMapLocked(bool v) { ui->ledSkyMapLocked->setActive(v); }
void TfrmFileManager::setFalsified(bool v) { ui->cbFalsified->setChecked(v); }
// Shown as text through FormatGeneral, unlike most pushes, which set a numeric box.
void TfrmFileManager::setVerticalRange(float v) { ui->edVerticalRange->setText(FormatGeneral(double(v))); }
// The FFT size goes into a text edit as its decimal number.
void TfrmFileManager::setFFTSize(std::int32_t v) { ui->edSpectrumSize->setText(QString::number(v)); }
void TfrmFileManager::setIntegration(std::int32_t v) { ui->neIntegeration->setValue(v); }
void TfrmFileManager::setThreshold(std::int32_t v) { ui->neThreshold->setValue(v); }
void TfrmFileManager::setSegmentSize(std::int32_t v) { ui->neSegmentSize->setValue(v); }
void TfrmFileManager::setLinesPerFrame(std::int32_t v) { ui->neLinesPerFrame->setValue(v); }
void TfrmFileManager::setBinWidth(float v) { ui->neBinWidth->setValue(v); }
void TfrmFileManager::setFrequency(std::int64_t v) { ui->neFrequency->setValue(v); }
void TfrmFileManager::setCenterFrequency(std::int64_t v) { ui->neCenterFrequency->setValue(v); }
void TfrmFileManager::setChirp(float v) { ui->neChirp->setValue(v); }
double TfrmFileManager::getChirp() const { return ui->neChirp->value(); }
void TfrmFileManager::setETBin(std::int32_t v) { ui->neBin->setValue(v); }
void TfrmFileManager::setAmplitude(float v) { ui->neAmplitude->setValue(v); }
void TfrmFileManager::setAmbiant(float v) { ui->neAmbiant->setValue(v); }
void TfrmFileManager::setBandWidth(std::int32_t v) { ui->neReceiverBandwidth->setValue(v); }
void TfrmFileManager::setBPFInSystem(bool v) { ui->ckBPFInSys->setChecked(v); }

// Indices 0 to 5 as set up in the constructor.
QString TfrmFileManager::panelText(int i) const { return ui->sbFileManager->panelText(i); }
void TfrmFileManager::setPanelText(int i, const QString& text) { ui->sbFileManager->setPanelText(i, text); }

QString TfrmFileManager::getSysOpName() const { return ui->edSysOpName->text(); }
QString TfrmFileManager::getObserversNames() const { return ui->edObserverNames->text(); }
