/*
 * Moves the station document's title block, antenna and receiver settings between XML nodes and
 * one flat TFileManagerFields record, in both directions, and lists that record's members by the
 * kind of control that shows them. Each ZMLToFields function reads attributes and child elements,
 * routing converted numbers and Booleans through a TFillReader so that one bad value does not stop
 * the fill, and calls Finish last, which throws EZMLFillError naming every unreadable value at
 * once. The antenna and receiver fills run ClampSpins before Finish, and their writes clamp a copy
 * of the record before storing it. Each FieldsToZML function writes the record back: an optional
 * element whose check is cleared is deleted, and the mount and shape lose their old alternative
 * before the chosen one is added. The FIELD tables bind each member's name to a member pointer,
 * and the span accessors let other code walk every control of one kind.
 */
#include "document/FileManagerFields.h"

#include <QStringList>
#include <QVariant>
#include <cmath>

namespace zoki {

// Rounds to the nearest 32-bit integer and saturates. Comparing in double before the cast keeps an
// out-of-range double from being converted to int32, which the language leaves undefined.
// Examples: 41.6 gives 42, 2.5 gives 3 (std::round rounds halves away from zero), -1e12 gives the
// int32 minimum, and NaN gives 0.
std::int32_t IntValue(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  if (r <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return std::int32_t(r);
}

// Bounds value to [range.lo, range.hi]; with a range of 0 to 10, 12 gives 10 and -3 gives 0. A NaN
// fails both comparisons and is returned unchanged.
double Clamp(double value, TSpinRange range) {
  if (value < range.lo) return range.lo;
  if (value > range.hi) return range.hi;
  return value;
}

// Walks kSpins through SpinFields and clamps each member through its pointer, so adding an entry
// to kSpins is enough for every fill and write that calls this to clamp the new spin.
void ClampSpins(TFileManagerFields& f) {
  for (const TSpinOf& spin : SpinFields()) f.*spin.member = Clamp(f.*spin.member, spin.range);
}

namespace {

// Reads the numbers and Booleans of one fill step. A value that does not convert reads as its
// type's zero, is noted, and the step goes on, so that no control keeps the value of the document
// filled before; Finish() then reports every such value at once.
class TFillReader {
 public:
  // Calls get and returns its result. Only EVariantTypeCastError is caught; any other exception
  // leaves the step and skips Finish.
  template <class Get>
  auto operator()(const char* what, Get get) -> decltype(get()) {
    try {
      return get();
    } catch (const EVariantTypeCastError& e) {
      // Only the first conversion message is kept for the report; each later failure adds just its
      // label.
      if (firstError_.isEmpty()) firstError_ = QString::fromUtf8(e.what());
      unreadable_ << QString::fromLatin1(what);
      // Value-initialises the getter's return type, so an int or double reads as 0 and a bool as
      // false, which matches the "0 or off" that Finish reports.
      return decltype(get())();
    }
  }
  // Throws once, after every read has run. Example: if "Target ScanID" and "Target HitID" both
  // fail, the text names both, joined by a comma, followed by the first failure's message.
  void Finish() const {
    if (unreadable_.isEmpty()) return;
    throw EZMLFillError(QStringLiteral("The station document lacks readable values for %1 (%2); "
                                       "the form shows them as 0 or off")
                            .arg(unreadable_.join(QStringLiteral(", ")), firstError_)
                            .toStdString());
  }

 private:
  // Labels of every failed read, in the order they were attempted.
  QStringList unreadable_;
  // Message of the first failure only; an empty text means nothing has failed yet.
  QString firstError_;
};

// Tests for an attribute. The fills call it before optional attributes, so a missing one takes the
// default on the right of the conditional and its getter is not called.
bool Has(const std::shared_ptr<TXMLNode>& node, const char* attribute) {
  return node->HasAttribute(QString::fromLatin1(attribute));
}

// Tests for a child element by name; the fills use it to set the check of each optional element.
bool Present(const std::shared_ptr<TXMLNode>& parent, const char* child) {
  return parent->ChildNodes().FindNode(QString::fromLatin1(child)) != nullptr;
}

// Deletes the named child element. The writes use it both for unchecked optional elements and to
// clear the mount's and shape's old alternatives before adding the chosen one.
void Remove(const std::shared_ptr<TXMLNode>& parent, const char* child) {
  parent->ChildNodes().Delete(QString::fromLatin1(child));
}

// The name of the first child node, or an empty text when there is none. Blanks alone (the
// layout left behind when the last child was deleted by hand) count as none.
QString FirstChildName(const std::shared_ptr<TXMLNode>& parent) {
  // The child list is taken once and serves both the count test and the lookup of the first child.
  TXMLNodeList children = parent->ChildNodes();
  if (children.Count() == 0) return QString();
  if (parent->IsTextElement() && parent->Text().trimmed().isEmpty()) return QString();
  // The first child's name decides the kind; the fills compare it against the names that the
  // writes add.
  return children.Nodes(0)->NodeName();
}

// A direct write: the control's single-precision value, widened, as the attribute's text.
void SetDirect(const IXMLNode& node, const char* attribute, double controlValue) {
  // Narrowing to float and widening back stores the value the single-precision control holds.
  // Example: 0.1 becomes 0.100000001490116119384765625 before it goes into the QVariant.
  node->SetAttribute(QString::fromLatin1(attribute), QVariant(double(float(controlValue))));
}

}  // namespace

// ---- Title block

void TitleZMLToFields(const IXMLZOKI_Station_TitleBlock& TitleBlockNode, TFileManagerFields& f) {
  // One reader per fill, so Finish reports only the values of the title block.
  TFillReader read;
  const auto version = TitleBlockNode->Get_Version();
  // A missing version attribute shows kUnknownVersion; TitleFieldsToZML writes the labels back as
  // they stand, so that text is then stored as the attribute.
  f.lblXMLVersion = Has(version, "XML") ? version->Get_XML() : QString::fromLatin1(kUnknownVersion);
  f.lblZMLVersion = Has(version, "ZML") ? version->Get_ZML() : QString::fromLatin1(kUnknownVersion);
  f.lblZOKIVersion = Has(version, "ZOKI") ? version->Get_ZOKI() : QString::fromLatin1(kUnknownVersion);
  // These texts are read without a Has test and are treated as required attributes.
  f.edDateTimeUTC = version->Get_CreatedOn();

  const auto target = TitleBlockNode->Get_Target();
  f.edConstellationName = target->Get_ConstellationName();
  // The label passed to read is the text Finish lists, so it names the element and the attribute.
  f.neConstID = read("Target ConstID", [&] { return target->Get_ConstID(); });
  f.edTargetName = target->Get_TargetName();
  f.neTargetID = read("Target TargetID", [&] { return target->Get_TargetID(); });
  f.neScanID = read("Target ScanID", [&] { return target->Get_ScanID(); });
  f.neHitID = read("Target HitID", [&] { return target->Get_HitID(); });
  f.neZOKIDataID = read("Target ZOKIDataID", [&] { return target->Get_ZOKIDataID(); });
  // An unreadable Falsified reads as false, so the check shows off.
  f.cbFalsified = read("Target Falsified", [&] { return target->Get_Falsified(); });
  f.edTargetNote = Has(target, "Note") ? target->Get_Note() : QString();

  f.edOpMode = TitleBlockNode->Get_OperatingMode();
  f.edGridSquare = TitleBlockNode->Get_Location()->Get_GridSquare();

  const auto personel = TitleBlockNode->Get_Personel();
  f.edSysOpName = personel->Get_SysOp();
  // Without an Observers child the edit shows kNoObservers, and the write at the end of
  // TitleFieldsToZML stores whatever the edit then holds.
  f.edObserverNames =
      Present(personel, "Observers") ? personel->Get_Observers() : QString::fromLatin1(kNoObservers);

  const auto files = TitleBlockNode->Get_Files();
  f.edZMLFileName = files->Get_ZML();
  f.edJPGFileName = files->Get_JPG();
  f.edWAVFileName = files->Get_WAV();
  // Finish runs last, so every readable field is already set when the error is thrown.
  read.Finish();
}

// The ID controls hold doubles; IntValue rounds and saturates them for the integer setters, so a
// control value of 41.6 is stored as 42.
void TitleFieldsToZML(const TFileManagerFields& f, const IXMLZOKI_Station_TitleBlock& TitleBlockNode) {
  const auto version = TitleBlockNode->Get_Version();
  version->Set_XML(f.lblXMLVersion);
  version->Set_ZML(f.lblZMLVersion);
  version->Set_ZOKI(f.lblZOKIVersion);
  version->Set_CreatedOn(f.edDateTimeUTC);

  const auto target = TitleBlockNode->Get_Target();
  target->Set_ConstellationName(f.edConstellationName);
  target->Set_ConstID(IntValue(f.neConstID));
  target->Set_TargetName(f.edTargetName);
  target->Set_TargetID(IntValue(f.neTargetID));
  target->Set_ScanID(IntValue(f.neScanID));
  target->Set_HitID(IntValue(f.neHitID));
  target->Set_ZOKIDataID(IntValue(f.neZOKIDataID));
  target->Set_Falsified(f.cbFalsified);
  target->Set_Note(f.edTargetNote);

  TitleBlockNode->Get_CreatedOn();
  TitleBlockNode->Set_OperatingMode(f.edOpMode);

  const auto location = TitleBlockNode->Get_Location();
  location->Set_GridSquare(f.edGridSquare);
  // Latitude and longitude are narrowed to float for their setters.
  location->Set_Latitude(float(f.neDecLat));
  location->Set_Longitude(float(f.neDecLon));

  const auto personel = TitleBlockNode->Get_Personel();
  personel->Set_SysOp(f.edSysOpName);
  personel->Set_Observers(f.edObserverNames);

  const auto files = TitleBlockNode->Get_Files();
  files->Set_ZML(f.FZMLFileName);
  files->Set_JPG(f.FJPGFileName);
  files->Set_WAV(f.FWAVFileName);
}

// ---- Antenna

void AntennaZMLToFields(const IXMLZOKI_Station_EquipmentSetup& EquipmentSetupNode, TFileManagerFields& f) {
  // Collects unreadable values of the whole antenna section for one report.
  TFillReader read;
  const auto antenna = EquipmentSetupNode->Get_Antenna();
  f.edAntennaManufacture = Has(antenna, "Manufacture") ? antenna->Get_Manufacture() : QString();
  f.edAntennaModel = Has(antenna, "Model") ? antenna->Get_Model() : QString();
  f.edAntennaNote = Has(antenna, "Note") ? antenna->Get_Note() : QString();

  const auto pointing = antenna->Get_PointingCoordinates();
  f.neAz = read("PointingCoordinates Az", [&] { return pointing->Get_Az(); });
  f.neEl = read("PointingCoordinates El", [&] { return pointing->Get_El(); });
  // The && short-circuits: a missing SkyMapLock shows off and its getter is not called.
  f.ledSkyMapLocked =
      Has(pointing, "SkyMapLock") && read("PointingCoordinates SkyMapLock", [&] { return pointing->Get_SkyMapLock(); });
  // A missing DEC or Ra shows 0 rather than the value of the document filled before.
  f.neDEC = Has(pointing, "DEC") ? read("PointingCoordinates DEC", [&] { return pointing->Get_DEC(); }) : 0;
  f.neRa = Has(pointing, "Ra") ? read("PointingCoordinates Ra", [&] { return pointing->Get_Ra(); }) : 0;

  const auto mount = antenna->Get_Mount();
  // Unlike the antenna's texts, the mount's texts are assigned only when present, so a missing
  // attribute leaves the field as the caller had it.
  if (Has(mount, "Manufacture")) f.edMountManufacture = mount->Get_Manufacture();
  if (Has(mount, "Model")) f.edMountModel = mount->Get_Model();
  // A first child that matches none of the three names leaves rgMountType and the four azimuth and
  // elevation spins unchanged.
  const QString mountKind = FirstChildName(mount);
  // The -1 matches no case in AntennaFieldsToZML's switch, so that write removes all three
  // alternatives and adds none.
  if (mountKind.isEmpty()) {
    // A mount of no kind stays one: nothing of the kind shown before may be stored into it.
    f.rgMountType = -1;
  } else if (mountKind == QLatin1String("AzEl")) {
    const auto azel = mount->Get_AzEl();
    f.rgMountType = mtAzEl;
    f.nsAzMax = read("AzEl MaximumAzimuth", [&] { return azel->Get_MaximumAzimuth(); });
    f.nsAzMin = read("AzEl MinimumAzimuth", [&] { return azel->Get_MinimumAzimuth(); });
    f.nsElMax = read("AzEl MaximumElevation", [&] { return azel->Get_MaximumElevation(); });
    f.nsElMin = read("AzEl MinimumElevation", [&] { return azel->Get_MinimumElevation(); });
  } else if (mountKind == QLatin1String("DriftScan")) {
    const auto drift = mount->Get_DriftScan();
    f.rgMountType = mtDrift;
    // A drift scan has one azimuth and one elevation; each is clamped and copied to both the
    // maximum and the minimum spin. Example: an Azimuth of 120 sets nsAzMax and nsAzMin to 120
    // (given that 120 lies inside kAzimuthRange), and the write stores only the maximum back.
    f.nsAzMax = Clamp(read("DriftScan Azimuth", [&] { return drift->Get_Azimuth(); }), kAzimuthRange);
    f.nsAzMin = f.nsAzMax;
    f.nsElMax = Clamp(read("DriftScan Elevation", [&] { return drift->Get_Elevation(); }), kElevationRange);
    f.nsElMin = f.nsElMax;
  } else if (mountKind == QLatin1String("BirdBath")) {
    // A bird bath carries no attributes here; the spins get a fixed azimuth of 0 and elevation of
    // 90.
    f.rgMountType = mtBirdBath;
    f.nsAzMax = 0;
    f.nsAzMin = 0;
    f.nsElMax = 90;
    f.nsElMin = 90;
  }

  const auto shape = antenna->Get_Shape();
  f.edShapeNote = Has(shape, "Note") ? shape->Get_Note() : QString();
  // The visibility flags are cleared before the kind is known, so a shape of no kind or an unknown
  // kind shows neither set of controls.
  f.CircularSpinsShown = f.CircularLabelsShown = f.OtherShown = false;
  const QString shapeKind = FirstChildName(shape);
  // A first child other than Circular or Other leaves rgKind and the shape spins unchanged.
  if (shapeKind.isEmpty()) {
    f.rgKind = -1;  // as the mount: a shape of no kind is stored as none
  } else if (shapeKind == QLatin1String("Circular")) {
    const auto circular = shape->Get_Circular();
    f.rgKind = skCircular;
    f.CircularSpinsShown = f.CircularLabelsShown = true;
    f.nsReflectorDiameter = read("Circular ReflectorDiameter", [&] { return circular->Get_ReflectorDiameter(); });
    f.nsFocalLength = read("Circular FocalLength", [&] { return circular->Get_FocalLength(); });
    f.nsReflectorDepth = read("Circular ReflectorDepth", [&] { return circular->Get_ReflectorDepth(); });
  } else if (shapeKind == QLatin1String("Other")) {
    const auto other = shape->Get_Other();
    f.rgKind = skOther;
    f.OtherShown = true;
    f.nsShapeGain = read("Other ShapeGain", [&] { return other->Get_ShapeGain(); });
    f.nsHPBW = read("Other HPBW", [&] { return other->Get_HPBW(); });
  }

  const auto horn = antenna->Get_Horn();
  f.edHornShape = Has(horn, "Shape") ? horn->Get_Shape() : QString();
  f.edHornFeed = Has(horn, "Feed") ? horn->Get_Feed() : QString();
  f.edHornNote = Has(horn, "Note") ? horn->Get_Note() : QString();
  // A missing Diameter shows 0.
  f.neHornDiameter = Has(horn, "Diameter") ? read("Horn Diameter", [&] { return horn->Get_Diameter(); }) : 0;

  // Presence alone sets each optional element's check. Its values are read only when it is
  // present; otherwise those fields keep what they held before, and the write removes the element
  // while the check stays cleared.
  f.cbLNAInSystem = Present(antenna, "LNA");
  if (f.cbLNAInSystem) {
    const auto lna = antenna->Get_LNA();
    f.edLNAManufacture = lna->Get_Manufacture();
    f.edLNAModel = lna->Get_Model();
    f.nsLNAGain = read("LNA Gain", [&] { return lna->Get_Gain(); });
    f.nsLNANF = read("LNA NoiseFigure", [&] { return lna->Get_NoiseFigure(); });
    f.edAntennaLNANote = lna->Get_Note();
  }
  f.ckL1 = Present(antenna, "L1");
  // L1, L2 and L3 each carry a single insertion loss, read straight through the child's getter.
  if (f.ckL1) f.nsL1 = read("L1 InsertionLoss", [&] { return antenna->Get_L1()->Get_InsertionLoss(); });
  f.ckBPFInSys = Present(antenna, "BPF");
  if (f.ckBPFInSys) {
    const auto bpf = antenna->Get_BPF();
    f.neHiCutoff = read("BPF HiCutOff", [&] { return bpf->Get_HiCutOff(); });
    f.neLoCutoff = read("BPF LoCutOff", [&] { return bpf->Get_LoCutOff(); });
    f.nsBPFLoss = read("BPF InsertionLoss", [&] { return bpf->Get_InsertionLoss(); });
    f.edBPFNote = bpf->Get_Note();
  }
  f.ckL2 = Present(antenna, "L2");
  if (f.ckL2) f.nsL2 = read("L2 InsertionLoss", [&] { return antenna->Get_L2()->Get_InsertionLoss(); });
  f.ckRFAmp = Present(antenna, "RFAmp");
  if (f.ckRFAmp) {
    const auto amp = antenna->Get_RFAmp();
    f.nsRFAmpGain = read("RFAmp Gain", [&] { return amp->Get_Gain(); });
    f.edRFAmpManufacture = amp->Get_Manufacture();
    f.edRFAmpModel = amp->Get_Model();
    f.edRFAmpNote = amp->Get_Note();
  }
  f.ckL3 = Present(antenna, "L3");
  if (f.ckL3) f.nsL3 = read("L3 InsertionLoss", [&] { return antenna->Get_L3()->Get_InsertionLoss(); });

  // Values from the document that fall outside a spin's range are shown clamped; this runs before
  // Finish, so clamping happens even when the fill then throws.
  ClampSpins(f);
  read.Finish();
}

// The record is taken by value, so ClampSpins changes only this copy and the caller's record keeps
// its unclamped values.
void AntennaFieldsToZML(TFileManagerFields f, const IXMLZOKI_Station_EquipmentSetup& EquipmentSetupNode) {
  ClampSpins(f);
  const auto antenna = EquipmentSetupNode->Get_Antenna();
  // An emptied edit leaves the attribute as it is.
  if (!f.edAntennaManufacture.isEmpty()) antenna->Set_Manufacture(f.edAntennaManufacture);
  if (!f.edAntennaModel.isEmpty()) antenna->Set_Model(f.edAntennaModel);
  if (!f.edAntennaNote.isEmpty()) antenna->Set_Note(f.edAntennaNote);

  const auto pointing = antenna->Get_PointingCoordinates();
  // The pointing values are written every time, whether or not the fill found them present.
  pointing->Set_SkyMapLock(f.ledSkyMapLocked);
  pointing->Set_Az(float(f.neAz));
  pointing->Set_El(float(f.neEl));
  pointing->Set_DEC(float(f.neDEC));
  pointing->Set_Ra(float(f.neRa));

  // The chosen kind becomes the mount's only alternative, and its last child.
  const auto mount = antenna->Get_Mount();
  Remove(mount, "DriftScan");
  Remove(mount, "BirdBath");
  Remove(mount, "AzEl");
  // Any rgMountType other than the three kinds, including -1, reaches default and leaves the mount
  // with no alternative.
  switch (f.rgMountType) {
    case mtDrift: {
      const IXMLNode drift = mount->AddChild(QStringLiteral("DriftScan"));
      // AddChild yields a plain IXMLNode, so the attributes go in through SetDirect rather than
      // typed setters. A drift scan stores only the maximum spins, which the fill copied to the
      // minimum spins.
      SetDirect(drift, "Azimuth", f.nsAzMax);
      SetDirect(drift, "Elevation", f.nsElMax);
      break;
    }
    case mtBirdBath:
      // A bird bath is stored as an empty element.
      mount->AddChild(QStringLiteral("BirdBath"));
      break;
    case mtAzEl: {
      const IXMLNode azel = mount->AddChild(QStringLiteral("AzEl"));
      SetDirect(azel, "MaximumAzimuth", f.nsAzMax);
      SetDirect(azel, "MinimumAzimuth", f.nsAzMin);
      SetDirect(azel, "MaximumElevation", f.nsElMax);
      SetDirect(azel, "MinimumElevation", f.nsElMin);
      break;
    }
    default:
      break;
  }
  // The mount's texts are written even when empty, unlike the antenna's own texts above.
  mount->Set_Manufacture(f.edMountManufacture);
  mount->Set_Model(f.edMountModel);

  const auto shape = antenna->Get_Shape();
  Remove(shape, "Circular");
  Remove(shape, "Other");
  if (f.rgKind == skCircular) {
    // As with the mount, the new element is a plain node and its three dimensions go in through
    // SetDirect.
    const IXMLNode circular = shape->AddChild(QStringLiteral("Circular"));
    SetDirect(circular, "ReflectorDiameter", f.nsReflectorDiameter);
    SetDirect(circular, "FocalLength", f.nsFocalLength);
    SetDirect(circular, "ReflectorDepth", f.nsReflectorDepth);
  } else if (f.rgKind == skOther) {
    // Other is added and then fetched through the typed getter, so its values use the float
    // setters.
    shape->AddChild(QStringLiteral("Other"));
    const auto other = shape->Get_Other();
    other->Set_ShapeGain(float(f.nsShapeGain));
    other->Set_HPBW(float(f.nsHPBW));
  }
  // As with the antenna's texts, an empty shape note leaves the stored note as it is.
  if (!f.edShapeNote.isEmpty()) shape->Set_Note(f.edShapeNote);

  const auto horn = antenna->Get_Horn();
  horn->Set_Shape(f.edHornShape);
  horn->Set_Feed(f.edHornFeed);
  // The horn's texts and diameter are written every time; a diameter of 0 is stored as 0.
  horn->Set_Diameter(float(f.neHornDiameter));
  horn->Set_Note(f.edHornNote);

  // Each optional element follows the same rule: checked, its values are written; unchecked, the
  // element is removed, and the next fill then reads its check as cleared.
  if (f.cbLNAInSystem) {
    const auto lna = antenna->Get_LNA();
    lna->Set_Manufacture(f.edLNAManufacture);
    lna->Set_Model(f.edLNAModel);
    lna->Set_Gain(float(f.nsLNAGain));
    lna->Set_NoiseFigure(float(f.nsLNANF));
    lna->Set_Note(f.edAntennaLNANote);
  } else {
    Remove(antenna, "LNA");
  }
  if (f.ckL1) {
    SetDirect(antenna->Get_L1(), "InsertionLoss", f.nsL1);
  } else {
    Remove(antenna, "L1");
  }
  if (f.ckBPFInSys) {
    const auto bpf = antenna->Get_BPF();
    // The cutoffs are 64-bit integers (see kFrequencies) and go to their setters without a float
    // narrowing, keeping whole hertz.
    bpf->Set_HiCutOff(f.neHiCutoff);
    bpf->Set_LoCutOff(f.neLoCutoff);
    bpf->Set_InsertionLoss(float(f.nsBPFLoss));
    bpf->Set_Note(f.edBPFNote);
  } else {
    Remove(antenna, "BPF");
  }
  if (f.ckL2) {
    SetDirect(antenna->Get_L2(), "InsertionLoss", f.nsL2);
  } else {
    Remove(antenna, "L2");
  }
  if (f.ckRFAmp) {
    const auto amp = antenna->Get_RFAmp();
    amp->Set_Manufacture(f.edRFAmpManufacture);
    amp->Set_Model(f.edRFAmpModel);
    amp->Set_Note(f.edRFAmpNote);
    amp->Set_Gain(float(f.nsRFAmpGain));
  } else {
    Remove(antenna, "RFAmp");
  }
  if (f.ckL3) {
    SetDirect(antenna->Get_L3(), "InsertionLoss", f.nsL3);
  } else {
    Remove(antenna, "L3");
  }
}

// ---- Receiver

void ReceiverZMLToFields(const IXMLZOKI_Station_EquipmentSetup& EquipmentSetupNode, TFileManagerFields& f) {
  // Collects unreadable values of the receiver section for one report.
  TFillReader read;
  const auto receiver = EquipmentSetupNode->Get_Receiver();
  f.edReceiverManufacture = receiver->Get_Manufacture();
  f.edReceiverModel = Has(receiver, "Model") ? receiver->Get_Model() : QString();
  f.edReceiverMode = Has(receiver, "Mode") ? receiver->Get_Mode() : QString();
  // A missing Bandwidth shows 0.
  f.neReceiverBandwidth =
      Has(receiver, "Bandwidth") ? read("Receiver Bandwidth", [&] { return receiver->Get_Bandwidth(); }) : 0;
  f.edReceiverNote = Has(receiver, "Note") ? receiver->Get_Note() : QString();

  const auto tuning = receiver->Get_Tuning();
  // Frequency and CenterFrequency fill 64-bit members (see kFrequencies), so large values in hertz
  // keep every digit.
  f.neFrequency = read("Tuning Frequency", [&] { return tuning->Get_Frequency(); });
  f.neCenterFrequency = read("Tuning CenterFrequency", [&] { return tuning->Get_CenterFrequency(); });
  f.neChirp = read("Tuning Chirp", [&] { return tuning->Get_Chirp(); });
  f.neBin = read("Tuning Bin", [&] { return tuning->Get_Bin(); });
  f.neAmplitude = read("Tuning Amplitude", [&] { return tuning->Get_Amplitude(); });
  f.neAmbiant = Has(tuning, "Ambiant") ? read("Tuning Ambiant", [&] { return tuning->Get_Ambiant(); }) : 0;
  f.edETNote = Has(tuning, "Note") ? tuning->Get_Note() : QString();

  const auto analyzer = receiver->Get_SpectrumAnalyzer();
  f.edVerticalRange = analyzer->Get_VerticalRange();
  f.edSpectrumSize = analyzer->Get_SpectrumSize();
  f.neIntegeration = read("SpectrumAnalyzer Integration", [&] { return analyzer->Get_Integration(); });
  f.neThreshold = read("SpectrumAnalyzer Threshold", [&] { return analyzer->Get_Threshold(); });
  f.neSegmentSize = read("SpectrumAnalyzer SegmentSize", [&] { return analyzer->Get_SegmentSize(); });
  f.neLinesPerFrame = read("SpectrumAnalyzer LinesPerFrame", [&] { return analyzer->Get_LinesPerFrame(); });

  const auto converter = receiver->Get_A_To_D();
  f.edA_To_DManfacture = Has(converter, "Manufacture") ? converter->Get_Manufacture() : QString();
  f.edA_To_DModel = Has(converter, "Model") ? converter->Get_Model() : QString();
  f.nsA_To_DSamplingRate = read("A_To_D SamplingRate", [&] { return converter->Get_SamplingRate(); });
  f.nsA_To_DEncodingBits = read("A_To_D EncodingBits", [&] { return converter->Get_EncodingBits(); });
  // Stereo is read through the reader, so an unreadable value counts as false and selects mono.
  if (read("A_To_D Stereo", [&] { return converter->Get_Stereo(); })) {
    f.rgChannels = chStereo;
    f.edA_To_DContentLeft = converter->Get_ContentLeft();
    f.edA_To_DContentRight = converter->Get_ContentRight();
  } else {
    f.rgChannels = chMono;
    f.edA_To_DContentLeft = converter->Get_ContentLeft();
    // In mono the right content is cleared; ReceiverFieldsToZML stores an empty right content for
    // mono in any case.
    f.edA_To_DContentRight.clear();
  }
  // A missing CalibrationGain shows 1, while a missing CalibrationOffset shows 0.
  f.nsCalibrationGain =
      Has(converter, "CalibrationGain") ? read("A_To_D CalibrationGain", [&] { return converter->Get_CalibrationGain(); }) : 1;
  f.nsCalibrationOffset =
      Has(converter, "CalibrationOffset") ? read("A_To_D CalibrationOffset", [&] { return converter->Get_CalibrationOffset(); }) : 0;
  // The note is assigned only when present, so a missing one keeps the text the field held before.
  if (Has(converter, "Note")) f.edA_To_DNote = converter->Get_Note();

  f.ckWeightingWindow = Present(receiver, "WeightingWindow");
  if (f.ckWeightingWindow) {
    const auto window = receiver->Get_WeightingWindow();
    f.edWeightingWindowType = window->Get_WinType();
    f.edWeightingWindowNote = Has(window, "Note") ? window->Get_Note() : QString();
  }
  f.ckDSP = Present(receiver, "DSP");
  if (f.ckDSP) {
    const auto dsp = receiver->Get_DSP();
    f.edDSPManfacture = Has(dsp, "Manufacture") ? dsp->Get_Manufacture() : QString();
    f.edDSPModel = Has(dsp, "Model") ? dsp->Get_Model() : QString();
    // Algorithm, too, is assigned only when present, unlike the DSP's other texts, which are
    // cleared.
    if (Has(dsp, "Algorithm")) f.edDSPAlgorithm = dsp->Get_Algorithm();
    f.edDSPNote = Has(dsp, "Note") ? dsp->Get_Note() : QString();
  }
  f.ckDigitalFilter = Present(receiver, "DigitalFilter");
  if (f.ckDigitalFilter) {
    const auto filter = receiver->Get_DigitalFilter();
    const QString type = filter->Get_FilterType();
    // A filter type other than IIR or FIR leaves rgDSPFilterType unchanged; the write likewise
    // stores no type for any other value.
    if (type == QLatin1String("IIR")) f.rgDSPFilterType = ftIIR;
    if (type == QLatin1String("FIR")) f.rgDSPFilterType = ftFIR;
    f.neDSPFilterUpperSkirt = read("DigitalFilter UpperSkirtFreq", [&] { return filter->Get_UpperSkirtFreq(); });
    f.neDSPFilterLowerSkirt = read("DigitalFilter LowerSkirtFreq", [&] { return filter->Get_LowerSkirtFreq(); });
    f.edDSPFilterNote = Has(filter, "Note") ? filter->Get_Note() : QString();
  }
  f.edTimeKeepingDescription = receiver->Get_TimeKeeping()->Get_Description();
  f.ckAnalogFilter = Present(receiver, "AnalogFilter");
  if (f.ckAnalogFilter) {
    const QString description = receiver->Get_AnalogFilter()->Get_Description();
    // An empty description keeps the text the field held before.
    if (!description.isEmpty()) f.edAnalogFilter = description;
  }

  // Same order as the antenna fill: clamp first, then report.
  ClampSpins(f);
  read.Finish();
}

// The record is taken by value for the same reason as in AntennaFieldsToZML.
void ReceiverFieldsToZML(TFileManagerFields f, const IXMLZOKI_Station_EquipmentSetup& EquipmentSetupNode) {
  ClampSpins(f);
  const auto receiver = EquipmentSetupNode->Get_Receiver();
  receiver->Set_Manufacture(f.edReceiverManufacture);
  receiver->Set_Model(f.edReceiverModel);
  receiver->Set_Mode(f.edReceiverMode);
  // IntValue saturates: a control value of 3e9 is stored as 2147483647.
  receiver->Set_Bandwidth(IntValue(f.neReceiverBandwidth));
  receiver->Set_Note(f.edReceiverNote);

  const auto tuning = receiver->Get_Tuning();
  // The 64-bit frequency members go to their setters directly.
  tuning->Set_Frequency(f.neFrequency);
  tuning->Set_CenterFrequency(f.neCenterFrequency);
  tuning->Set_Chirp(float(f.neChirp));
  tuning->Set_Bin(IntValue(f.neBin));
  tuning->Set_Amplitude(float(f.neAmplitude));
  tuning->Set_Ambiant(float(f.neAmbiant));
  tuning->Set_Note(f.edETNote);

  const auto analyzer = receiver->Get_SpectrumAnalyzer();
  analyzer->Set_VerticalRange(f.edVerticalRange);
  analyzer->Set_SpectrumSize(f.edSpectrumSize);
  analyzer->Set_Integration(IntValue(f.neIntegeration));
  analyzer->Set_Threshold(float(f.neThreshold));
  analyzer->Set_SegmentSize(IntValue(f.neSegmentSize));
  analyzer->Set_LinesPerFrame(IntValue(f.neLinesPerFrame));

  const auto converter = receiver->Get_A_To_D();
  converter->Set_Manufacture(f.edA_To_DManfacture);
  converter->Set_Model(f.edA_To_DModel);
  converter->Set_SamplingRate(IntValue(f.nsA_To_DSamplingRate));
  converter->Set_EncodingBits(IntValue(f.nsA_To_DEncodingBits));
  // Any rgChannels value other than chMono, including -1, is written as stereo.
  const bool stereo = f.rgChannels != chMono;
  converter->Set_Stereo(stereo);
  converter->Set_ContentLeft(f.edA_To_DContentLeft);
  // Mono stores an empty right content, whatever the edit still holds.
  converter->Set_ContentRight(stereo ? f.edA_To_DContentRight : QString());
  converter->Set_CalibrationGain(float(f.nsCalibrationGain));
  converter->Set_CalibrationOffset(float(f.nsCalibrationOffset));
  converter->Set_Note(f.edA_To_DNote);

  if (f.ckWeightingWindow) {
    const auto window = receiver->Get_WeightingWindow();
    window->Set_WinType(f.edWeightingWindowType);
    window->Set_Note(f.edWeightingWindowNote);
  } else {
    Remove(receiver, "WeightingWindow");
  }
  if (f.ckDSP) {
    const auto dsp = receiver->Get_DSP();
    dsp->Set_Manufacture(f.edDSPManfacture);
    dsp->Set_Model(f.edDSPModel);
    dsp->Set_Algorithm(f.edDSPAlgorithm);
    dsp->Set_Note(f.edDSPNote);
  } else {
    Remove(receiver, "DSP");
  }
  if (f.ckDigitalFilter) {
    const auto filter = receiver->Get_DigitalFilter();
    if (f.rgDSPFilterType == ftIIR) filter->Set_FilterType(QStringLiteral("IIR"));
    if (f.rgDSPFilterType == ftFIR) filter->Set_FilterType(QStringLiteral("FIR"));
    filter->Set_LowerSkirtFreq(f.neDSPFilterLowerSkirt);
    filter->Set_UpperSkirtFreq(f.neDSPFilterUpperSkirt);
    filter->Set_Note(f.edDSPFilterNote);
  } else {
    Remove(receiver, "DigitalFilter");
  }
  // The time keeping description is written every time; it has no check.
  receiver->Get_TimeKeeping()->Set_Description(f.edTimeKeepingDescription);
  // Unchecked, the analog filter goes as the other optional elements do; kept, it would come
  // back checked on the next fill.
  if (f.ckAnalogFilter) {
    receiver->Get_AnalogFilter()->Set_Description(f.edAnalogFilter);
  } else {
    Remove(receiver, "AnalogFilter");
  }
}

// ---- Controls of the members

#define FIELD(name) {#name, &TFileManagerFields::name}

namespace {

// FIELD turns a member into its name as a string and its pointer to member, so the name and the
// pointer cannot disagree. Each table lists the members of one kind of control.
const TFieldOf<QString> kEdits[] = {
    FIELD(edDateTimeUTC), FIELD(edConstellationName), FIELD(edTargetName), FIELD(edTargetNote),
    FIELD(edOpMode), FIELD(edGridSquare), FIELD(edSysOpName), FIELD(edObserverNames),
    FIELD(edAntennaManufacture), FIELD(edAntennaModel), FIELD(edAntennaNote),
    FIELD(edMountManufacture), FIELD(edMountModel), FIELD(edShapeNote), FIELD(edHornShape),
    FIELD(edHornFeed), FIELD(edHornNote), FIELD(edLNAManufacture), FIELD(edLNAModel),
    FIELD(edAntennaLNANote), FIELD(edBPFNote), FIELD(edRFAmpManufacture), FIELD(edRFAmpModel),
    FIELD(edRFAmpNote), FIELD(edReceiverManufacture), FIELD(edReceiverModel),
    FIELD(edReceiverMode), FIELD(edReceiverNote), FIELD(edETNote), FIELD(edVerticalRange),
    FIELD(edSpectrumSize), FIELD(edA_To_DManfacture), FIELD(edA_To_DModel),
    FIELD(edA_To_DContentLeft), FIELD(edA_To_DContentRight), FIELD(edA_To_DNote),
    FIELD(edWeightingWindowType), FIELD(edWeightingWindowNote), FIELD(edDSPManfacture),
    FIELD(edDSPModel), FIELD(edDSPAlgorithm), FIELD(edDSPNote), FIELD(edDSPFilterNote),
    FIELD(edTimeKeepingDescription), FIELD(edAnalogFilter),
};
// The version labels, written back as they are shown.
const TFieldOf<QString> kLabels[] = {FIELD(lblXMLVersion), FIELD(lblZMLVersion), FIELD(lblZOKIVersion)};
// The double members; the title IDs among them are rounded by IntValue when written.
const TFieldOf<double> kNumbers[] = {
    FIELD(neConstID), FIELD(neTargetID), FIELD(neScanID), FIELD(neHitID), FIELD(neZOKIDataID),
    FIELD(neDecLat), FIELD(neDecLon), FIELD(neAz), FIELD(neEl), FIELD(neDEC), FIELD(neRa),
    FIELD(neHornDiameter), FIELD(neReceiverBandwidth), FIELD(neChirp), FIELD(neBin),
    FIELD(neAmplitude), FIELD(neAmbiant), FIELD(neIntegeration), FIELD(neThreshold),
    FIELD(neSegmentSize), FIELD(neLinesPerFrame),
};
// The 64-bit members that hold frequencies in hertz.
const TFieldOf<std::int64_t> kFrequencies[] = {
    FIELD(neHiCutoff), FIELD(neLoCutoff), FIELD(neFrequency), FIELD(neCenterFrequency),
    FIELD(neDSPFilterLowerSkirt), FIELD(neDSPFilterUpperSkirt),
};
// SPIN adds the range that ClampSpins bounds each member to.
#define SPIN(name, range) {#name, &TFileManagerFields::name, range}
const TSpinOf kSpins[] = {
    SPIN(nsAzMax, kAzimuthRange), SPIN(nsAzMin, kAzimuthRange),
    SPIN(nsElMax, kElevationRange), SPIN(nsElMin, kElevationRange),
    SPIN(nsReflectorDiameter, kFromOneTenth), SPIN(nsFocalLength, kFromOneTenth),
    SPIN(nsReflectorDepth, kFromOneTenth), SPIN(nsShapeGain, kFromZero), SPIN(nsHPBW, kFromOneTenth),
    SPIN(nsLNAGain, kFromZero), SPIN(nsLNANF, kFromZero), SPIN(nsL1, kFromZero), SPIN(nsL2, kFromZero),
    SPIN(nsL3, kFromZero), SPIN(nsBPFLoss, kFromZero), SPIN(nsRFAmpGain, kFromZero),
    SPIN(nsA_To_DSamplingRate, kUnlimited), SPIN(nsA_To_DEncodingBits, kUnlimited),
    SPIN(nsCalibrationGain, kUnlimited), SPIN(nsCalibrationOffset, kUnlimited),
};
#undef SPIN
// The checks; apart from cbFalsified, each one tells whether an optional element is kept or
// removed on the write.
const TFieldOf<bool> kChecks[] = {
    FIELD(cbFalsified), FIELD(cbLNAInSystem), FIELD(ckL1), FIELD(ckL2), FIELD(ckL3),
    FIELD(ckBPFInSys), FIELD(ckRFAmp), FIELD(ckWeightingWindow), FIELD(ckDSP),
    FIELD(ckDigitalFilter), FIELD(ckAnalogFilter),
};
// The single LED shows the sky map lock.
const TFieldOf<bool> kLeds[] = {FIELD(ledSkyMapLocked)};
// The radio groups hold an index; the fills set rgMountType and rgKind to -1 when the document
// names no kind.
const TFieldOf<int> kRadios[] = {FIELD(rgMountType), FIELD(rgKind), FIELD(rgChannels), FIELD(rgDSPFilterType)};

}  // namespace

#undef FIELD

// Each span views a static array, so it stays valid for the life of the program.
std::span<const TFieldOf<QString>> EditFields() { return kEdits; }
std::span<const TFieldOf<QString>> LabelFields() { return kLabels; }
std::span<const TFieldOf<double>> NumberFields() { return kNumbers; }
std::span<const TFieldOf<std::int64_t>> FrequencyFields() { return kFrequencies; }
std::span<const TSpinOf> SpinFields() { return kSpins; }
std::span<const TFieldOf<bool>> CheckFields() { return kChecks; }
std::span<const TFieldOf<bool>> LedFields() { return kLeds; }
std::span<const TFieldOf<int>> RadioFields() { return kRadios; }

}  // namespace zoki
