#pragma once
// The mapping between the station document and the file manager's form, without widgets.
//
// The form's document-carrying values are one plain record, TFileManagerFields, with one member per
// control, named as the control. The fill (document into record) and the store (record into
// document) live here; the window only copies the record to and from its controls through the
// tables at the end of this header. Numeric controls hold a double; the store takes its rounded
// 32-bit form for integer attributes and its single-precision form for float attributes. The
// frequency edits hold 64-bit integers.
#include <QString>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>

#include "document/ZOKI_ZML.h"
#include "model/uZOKICommon.h"

namespace zoki {

// A fill that met values it could not read: the fill still completed (unreadable numbers read as
// 0, Booleans as off), so the form holds nothing of the previous document; the message names the
// values.
class EZMLFillError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits of a numeric spin: every value set into the spin is clamped to them.
struct TSpinRange {
  double lo, hi;
};
inline constexpr double kNoLimit = std::numeric_limits<double>::infinity();
inline constexpr TSpinRange kUnlimited{-kNoLimit, kNoLimit};
inline constexpr TSpinRange kAzimuthRange{0, 360};
inline constexpr TSpinRange kElevationRange{0, 90};
inline constexpr TSpinRange kFromZero{0, kNoLimit};
inline constexpr TSpinRange kFromOneTenth{0.1, kNoLimit};

// Texts the form shows for missing values.
inline constexpr char kUnknownVersion[] = "unknown";
inline constexpr char kNoObservers[] = "No Observers";
inline constexpr char kNoDocLoaded[] = "[no doc. loaded]";

// Indices of the form's radio groups.
enum TShapeKind { skCircular = 0, skOther = 1 };
enum TChannels { chMono = 0, chStereo = 1 };
enum TFilterType { ftIIR = 0, ftFIR = 1 };

// The values of the form's controls, with the form's initial values.
struct TFileManagerFields {
  // ---- Tab "ZOKI Station"
  QString lblXMLVersion = kNoDocLoaded, lblZMLVersion = kNoDocLoaded, lblZOKIVersion = kNoDocLoaded;
  QString edDateTimeUTC;
  QString edConstellationName, edTargetName, edTargetNote;
  double neConstID = 0, neTargetID = 0, neScanID = 0, neHitID = 0, neZOKIDataID = 0;
  bool cbFalsified = false;
  QString edOpMode;
  QString edGridSquare = QStringLiteral("text");
  double neDecLat = 0, neDecLon = 0;
  QString edSysOpName, edObserverNames = QStringLiteral("none");
  // The file names the document names (filled; the form shows them shortened) and the window's
  // own file names (stored into the document in their place).
  QString edZMLFileName, edJPGFileName, edWAVFileName;
  QString FZMLFileName, FJPGFileName, FWAVFileName;

  // ---- Tab "Antenna"
  QString edAntennaManufacture, edAntennaModel, edAntennaNote;
  double neAz = 0, neEl = 0, neDEC = 0, neRa = 0;
  bool ledSkyMapLocked = false;
  QString edMountManufacture, edMountModel;
  int rgMountType = mtAzEl;  // TMount order; -1: no kind
  double nsAzMax = 0, nsAzMin = 0, nsElMax = 0, nsElMin = 0;
  int rgKind = skCircular;  // -1: no kind
  double nsReflectorDiameter = 0.1, nsFocalLength = 1.19, nsReflectorDepth = 0.1;
  double nsShapeGain = 0.1, nsHPBW = 0.1;
  // Which shape spins and labels are shown.
  bool CircularSpinsShown = true, CircularLabelsShown = false, OtherShown = false;
  QString edShapeNote;
  QString edHornShape, edHornFeed, edHornNote;
  double neHornDiameter = 0;
  bool cbLNAInSystem = false;
  QString edLNAManufacture, edLNAModel, edAntennaLNANote;
  double nsLNAGain = 0, nsLNANF = 0;
  bool ckL1 = false, ckL2 = false, ckL3 = false;
  double nsL1 = 0.1, nsL2 = 0.1, nsL3 = 0.1;
  bool ckBPFInSys = false;
  std::int64_t neHiCutoff = 0, neLoCutoff = 0;
  double nsBPFLoss = 0.1;
  QString edBPFNote;
  bool ckRFAmp = false;
  QString edRFAmpManufacture, edRFAmpModel, edRFAmpNote;
  double nsRFAmpGain = 20;

  // ---- Tab "Receiver"
  QString edReceiverManufacture, edReceiverModel, edReceiverMode, edReceiverNote;
  double neReceiverBandwidth = 0;
  std::int64_t neFrequency = 0, neCenterFrequency = 0;
  double neChirp = 0, neBin = 0, neAmplitude = 0, neAmbiant = 0;
  QString edETNote;
  QString edVerticalRange, edSpectrumSize;
  double neIntegeration = 0, neThreshold = 0, neSegmentSize = 0, neLinesPerFrame = 0;
  QString edA_To_DManfacture, edA_To_DModel;
  double nsA_To_DSamplingRate = 44000, nsA_To_DEncodingBits = 1;
  int rgChannels = chMono;
  QString edA_To_DContentLeft, edA_To_DContentRight;
  double nsCalibrationGain = 1, nsCalibrationOffset = 0;
  QString edA_To_DNote;
  bool ckWeightingWindow = false;
  QString edWeightingWindowType, edWeightingWindowNote;
  bool ckDSP = false;
  QString edDSPManfacture, edDSPModel, edDSPAlgorithm, edDSPNote;
  bool ckDigitalFilter = false;
  int rgDSPFilterType = ftIIR;
  std::int64_t neDSPFilterLowerSkirt = 0, neDSPFilterUpperSkirt = 0;
  QString edDSPFilterNote;
  QString edTimeKeepingDescription;
  bool ckAnalogFilter = false;
  QString edAnalogFilter;
};

// The integer form of a numeric control's value: rounded half away from zero, saturated to 32 bits.
std::int32_t IntValue(double value);
double Clamp(double value, TSpinRange range);
// Clamps every spin member to its spin's limits, as the spins do with every value set into them.
void ClampSpins(TFileManagerFields& f);

// The fill: document into record. Each starts at the node the window keeps. An unreadable number
// or Boolean does not stop the fill: it reads as 0 or off, and EZMLFillError is raised once the
// whole step is done.
void TitleZMLToFields(const IXMLZOKI_Station_TitleBlock& TitleBlockNode, TFileManagerFields& f);
void AntennaZMLToFields(const IXMLZOKI_Station_EquipmentSetup& EquipmentSetupNode, TFileManagerFields& f);
void ReceiverZMLToFields(const IXMLZOKI_Station_EquipmentSetup& EquipmentSetupNode, TFileManagerFields& f);

// The store: record into document.
void TitleFieldsToZML(const TFileManagerFields& f, const IXMLZOKI_Station_TitleBlock& TitleBlockNode);
void AntennaFieldsToZML(TFileManagerFields f, const IXMLZOKI_Station_EquipmentSetup& EquipmentSetupNode);
void ReceiverFieldsToZML(TFileManagerFields f, const IXMLZOKI_Station_EquipmentSetup& EquipmentSetupNode);

// ---- Which control carries which member, by control kind (the window finds controls by name).
// The three file-name edits are not listed: the window shows those names shortened.
template <class T>
struct TFieldOf {
  const char* control;
  T TFileManagerFields::*member;
};
struct TSpinOf {
  const char* control;
  double TFileManagerFields::*member;
  TSpinRange range;
};

std::span<const TFieldOf<QString>> EditFields();        // line edits
std::span<const TFieldOf<QString>> LabelFields();       // labels
std::span<const TFieldOf<double>> NumberFields();       // numeric edits
std::span<const TFieldOf<std::int64_t>> FrequencyFields();  // 64-bit numeric edits
std::span<const TSpinOf> SpinFields();                  // numeric spins
std::span<const TFieldOf<bool>> CheckFields();          // check boxes
std::span<const TFieldOf<bool>> LedFields();            // LEDs
std::span<const TFieldOf<int>> RadioFields();           // radio groups

}  // namespace zoki
