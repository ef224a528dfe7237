#pragma once
// The file manager: holds the one live station document and the form that shows and edits it on
// four tabs. The scan control pushes the observation's values into the form through the
// write-only properties below; they reach the document at the next store, which GetZML runs before
// it hands the document out as text. The mapping between form and document is in
// FileManagerFields.h; this window copies that record to and from its controls.
//
// The operator opens, saves and closes station-document files here, tags WAV files (a RIFF chunk
// "ZML ") and JPG files (a comment segment) with the document and takes it back from them
// (uFileManager_Files.cpp). Every file is replaced atomically; no save writes a WAV or JPG file
// with less than it had.
#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QChar>
#include <cstdint>
#include <functional>
#include <memory>

#include "document/FileManagerFields.h"
#include "document/Riff/uRiff.h"
#include "document/XMLDoc.h"
#include "document/ZOKI_ZML.h"
#include "model/uZOKICommon.h"
#include "platform/Form.h"

namespace Ui {
class TfrmFileManager;
}
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
namespace zoki {
class TLed;
}

class TfrmFileManager : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmFileManager(QWidget* parent = nullptr);
  ~TfrmFileManager() override;

  // ---- Controls (from the form) and the live document
  std::unique_ptr<Ui::TfrmFileManager> ui;
  zoki::TXMLDocument* docZML;

  // ---- Fields
  zoki::IXMLZOKI_Station ZOKI_Station;
  zoki::IXMLZOKI_Station_TitleBlock TitleBlockNode;
  zoki::IXMLZOKI_Station_EquipmentSetup EquipmentSetupNode;
  QString FZMLFileName, FJPGFileName, FWAVFileName;
  // The bytes of the JPG file opened last; a JPG save consumes them (null afterwards).
  std::unique_ptr<QBuffer> msJPG;
  // The RIFF chunk store of the WAV file opened last; none before the first WAV open, and none
  // again after a failed or cancelled open or FormClose (a store emptied so could only write a
  // WAV file with less than it had).
  std::unique_ptr<zoki::TRiff> WAVRiff;
  // The file names the open dialogs hold: the files opened last through each.
  QString dlgOpenZMLFileName, dlgOpenWAVFileName, dlgOpenJPGFileName;

  // ---- Life cycle (uFileManager_Files.cpp)
  // Settings, start state and the start document; runs at creation.
  void FormCreate();
  // Routes the application's hints to this window's status bar.
  void FormActivate();
  void DisplayHint();

  // ---- Files
  // A station-document file into the document and the form; the parser's error ends it.
  void OpenZML(const QString& name);
  // The form stored into the document, the document written to the file.
  void SaveZML(const QString& name);
  // A WAV file into the RIFF chunk store; offers the document of its "ZML " chunk.
  void OpenWAVfile(const QString& name);
  // The form stored, the document put into the "ZML " chunk (last), the WAV file written.
  // True when the file was written; false when no WAV file is open (nothing is written).
  bool SaveWAV(const QString& name);
  // A JPG file into msJPG and the picture box; offers the document of its last comment.
  void OpenJPG(const QString& name);
  // The form stored, the picture written with the document as its last comment; consumes the
  // picture. A picture consumed by an earlier save is read again from the JPG file opened last.
  // True when the file was written; false when no picture is open (nothing is written).
  bool SaveJPG(const QString& name, std::unique_ptr<QBuffer>& picture);

  // ---- Document events
  void docZMLAfterOpen();
  void docZMLBeforeClose();
  void docZMLAfterClose();

  // ---- Handlers of buttons and menus
  void btnDefaultZMLClick();
  void mnuDefaultZMLClick() { btnDefaultZMLClick(); }
  void btnOpenZMLFileClick();
  void btnZMLSaveClick();
  void btnZMLSaveAsClick();
  void mnuSaveZMLClick();
  void mnuCloseFileClick();
  void btnWaveFileOpenClick();
  void btnSaveWAVClick();
  void btnSaveAsWAVClick();
  void btnJPGFileOpenClick();
  void btnSaveJPGClick();
  void btnSaveAsJPGClick();
  void mnuFileExitItemClick();
  void mnuAboutClick();
  void FilePrintItemClick();
  void mnuShowHintsClick();
  void btnRefreshZMLClick() {}
  void btnStartLoggingClick() {}
  void btnClearLogClick();
  void btnSaveCombinedClick();
  // Key presses of two combo boxes the window does not show: a beep for Enter.
  void ComboBox1KeyPress(QChar& Key);
  void ComboBox3KeyPress(QChar& Key);
  // Whether a file group shows the ready look (else the busy one).
  static bool GroupReady(const QWidget* group);

  // ---- Document
  // Whether a document is held; the scan control pushes values only then.
  bool DocumentActive() const { return docZML->Active(); }
  // Loads the built-in station document, binds it, names the window's files in it and fills the
  // form; true when the document is active afterwards.
  bool LoadDefaultZML();
  // Takes the root and the two nodes the mapping starts at, anew after every load.
  void Bind();

  // The form stored into the document, then the whole document as pretty-printed ANSI text (CR LF
  // line ends). Without an active document it raises zoki::EXMLDocError.
  QByteArray GetZML();

  // The fill (document into form) and the store (form into document). Programmatic changes of the
  // controls during a fill run no store. A fill that met unreadable values completes and then
  // raises zoki::EZMLFillError. Fill() and Store() run the three steps in order; Fill() runs all
  // three before it reports what could not be read.
  void Fill();
  void Store();
  void TitleZMLToControls();
  void AntennaZMLToControls();
  void ReceiverZMLToControls();
  void TitleControlsToZML();
  void AntennaControlsToZML();
  void ReceiverControlsToZML();

  // The form's values as the mapping sees them, and back.
  zoki::TFileManagerFields Fields() const;
  void SetFields(const zoki::TFileManagerFields& f);

  // ---- Handlers
  void docZMLAfterNodeChange();
  void moZMLEnter();
  void rgKindClick();
  void neFrequencyValueChanged();
  void rgMountTypeClick();
  void Test1Click();

  // ---- Write-only properties (the scan control's pushes); each changes its control only.
  void setStationConstellation(const QString& v);
  void setConstellation(const QString& v) { setStationConstellation(v); }
  void setStationTarget(const QString& v);
  void setTarget(const QString& v) { setStationTarget(v); }
  void setConstellationID(std::int32_t v);
  void setTargetID(std::int32_t v);
  void setScanID(std::int32_t v);
  void setHitID(std::int32_t v);
  void setZOKI_Data(std::int32_t v);
  void setZOKIDataID(std::int32_t v) { setZOKI_Data(v); }
  void setZMLCreateDateTime(const QString& v);
  void setOperatingMode(const QString& v);
  void setLatitude(float v);
  void setLongitude(float v);
  void setStationGridSquare(const QString& v);
  void setMountType(TMount v);
  void setAzimuth(float v);
  void setElevation(float v);
  void setDeclination(float v);
  void setRightAscension(float v);
  void setAzimuthMinimum(float v);
  void setAzimuthMaximum(float v);
  void setElevationMinimum(float v);
  void setElevationMaximum(float v);
  void setSkyMapLocked(bool v);
  void setFalsified(bool v);
  void setVerticalRange(float v);
  void setFFTSize(std::int32_t v);
  void setIntegration(std::int32_t v);
  void setThreshold(std::int32_t v);
  void setSegmentSize(std::int32_t v);
  void setLinesPerFrame(std::int32_t v);
  void setBinWidth(float v);
  void setFrequency(std::int64_t v);
  void setCenterFrequency(std::int64_t v);
  void setChirp(float v);
  void setETBin(std::int32_t v);
  void setAmplitude(float v);
  void setAmbiant(float v);
  void setBandWidth(std::int32_t v);
  void setBPFInSystem(bool v);

  void setWAVFileName(const QString& v) { FWAVFileName = v; }
  void setJPGFileName(const QString& v) { FJPGFileName = v; }
  QString WAVFileName() const { return FWAVFileName; }
  QString JPGFileName() const { return FJPGFileName; }
  QString ZMLFileName() const { return FZMLFileName; }
  void setZMLFileName(const QString& v) { FZMLFileName = v; }

  // The status bar's panels: 1 status, 3 hint, 5 events (0, 2 and 4 are their captions).
  QString panelText(int i) const;
  void setPanelText(int i, const QString& text);

  // ---- Read by the status report
  QString getSysOpName() const;
  QString getObserversNames() const;
  // The value of the chirp box.
  double getChirp() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* e) override;
  void FormClose() override;

 private:
  // Wires the file groups' buttons and the menus to their handlers.
  void connectFileControls();
  // Runs one fill step on the form's record and puts the record back into the controls, also
  // when the step raised.
  template <class Step>
  void fill(Step step);
  // Runs store steps with the XML tab regenerated once at the end instead of after every node.
  template <class Steps>
  void store(Steps steps);
  void endBatch();
  void showFormatted();
  // Raises when there is no active, bound document to store into.
  void requireDocument() const;
  QString shortName(const QString& path) const;
  // Shows a file name (shortened) in one of the three file-name edits: 0 ZML, 1 JPG, 2 WAV.
  void showFileName(int which, const QString& path);
  QLineEdit* fileNameEdit(int which) const;
  // A Save As of a WAV or JPG file (`which` as for showFileName): the chosen name becomes the
  // file's name (`fileName`) and is shown only when `save` wrote the file.
  void saveCarrierAs(const QString& name, QString& fileName, int which, const std::function<bool()>& save);
  void setGroupReady(QGroupBox* group, bool ready);
  static void setMenuEnabled(QMenu* menu, bool on);
  // The document taken from a WAV chunk or a JPG comment: its text shown as the file carries
  // it, then bound and filled.
  void showTakenDocument(const QString& text);
  // A save of the document, a WAV or a JPG file in progress: while it lets messages through,
  // nothing can open, load or save a file (the controls and menus are off, and the handlers
  // refuse), so the save writes the file and the document it began with.
  class TSaveRun;
  class TGroupBusy;
  bool saveRunning() const { return FSaves > 0; }
  int FSaves = 0;
  // Where the last file dialog ended: a dialog without a folder of its own starts there.
  QString FLastDialogFolder;
  // A WAV or JPG file opened for tagging (its LED on, its two saves enabled), or not.
  static void setCarrierOpen(zoki::TLed* led, QPushButton* save, QPushButton* saveAs, bool open);
  // Asks whether to take the document found in a file.
  int askTakeDocument(const QString& shortFileName);
  // The JPG file a consumed picture is read back from: the file opened last.
  QString FJPGPictureFile;

  struct TControls;
  std::unique_ptr<TControls> FControls;
  QString FShownFiles[3];  // the file names the document named, as filled (ZML, JPG, WAV)

  QStringList FDropped;       // values that lost characters a document cannot carry, during a batch
  int FBatch = 0;             // > 0 while a fill or a store runs
  bool FMemoStale = false;    // a node changed during the batch
};

extern TfrmFileManager* frmFileManager;
