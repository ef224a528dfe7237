#pragma once
// The file manager: holds the one live station document and the form that shows and edits it on
// four tabs. The scan control pushes the observation's values into the form through the
// write-only properties below; they reach the document at the next store, which GetZML runs before
// it hands the document out as text. The mapping between form and document is in
// FileManagerFields.h; this window copies that record to and from its controls.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

#include "document/FileManagerFields.h"
#include "document/XMLDoc.h"
#include "document/ZOKI_ZML.h"
#include "model/uZOKICommon.h"
#include "platform/Form.h"

namespace Ui {
class TfrmFileManager;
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

  // ---- Read by the status report
  QString getSysOpName() const;
  QString getObserversNames() const;
  // The value of the chirp box.
  double getChirp() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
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

  struct TControls;
  std::unique_ptr<TControls> FControls;
  QString FShownFiles[3];  // the file names the document named, as filled (ZML, JPG, WAV)

  int FBatch = 0;             // > 0 while a fill or a store runs
  bool FMemoStale = false;    // a node changed during the batch
};

extern TfrmFileManager* frmFileManager;
