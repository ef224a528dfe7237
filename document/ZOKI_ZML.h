/*
 * Declares the typed node classes, and the shared-pointer handles to them, through which callers
 * read and write a station record held in a tree built on pugixml nodes. Control starts at
 * GetZOKI_Station, which yields the root handle. From there, each Get_ call that returns a handle
 * steps one level down, into either the title-block branch or the equipment branch. Calls that
 * return QString, bool, float or a fixed-width integer read one value, and the matching Set_
 * writes that value. Every node class has the same constructor pair, a TXMLTree pointer and a
 * pugi::xml_node, at every depth of the tree.
 */
#pragma once
// Typed binding of the station document: one node class per element of the ZML tree (root
// "ZOKI_Station"), each with a getter per member and a setter per attribute and text element.
// The I... names are the handles callers keep (shared pointers to the node classes). Getters of
// child elements and attributes create what is missing, as the document object does on lookup;
// a reader that must not change the document asks ChildNodes().FindNode() or HasAttribute() first.
#include <QString>
#include <cstdint>
#include <memory>

#include "document/XMLDoc.h"

namespace zoki {

// These forward declarations let the aliases below, and the handle return types in earlier
// classes, name classes that are defined further down. For example, TXMLZOKI_Station returns
// IXMLZOKI_Station_TitleBlock before that class appears, and a shared_ptr to an incomplete type is
// allowed in such declarations. A new node class needs an entry here, an alias and a definition.
class TXMLZOKI_Station;
class TXMLZOKI_Station_TitleBlock;
class TXMLZOKI_Station_TitleBlock_Version;
class TXMLZOKI_Station_TitleBlock_Target;
class TXMLZOKI_Station_TitleBlock_CreatedOn;
class TXMLZOKI_Station_TitleBlock_Location;
class TXMLZOKI_Station_TitleBlock_Personel;
class TXMLZOKI_Station_TitleBlock_Files;
class TXMLZOKI_Station_EquipmentSetup;
class TXMLZOKI_Station_EquipmentSetup_Antenna;
class TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates;
class TXMLZOKI_Station_EquipmentSetup_Antenna_Mount;
class TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl;
class TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan;
class TXMLZOKI_Station_EquipmentSetup_Antenna_Shape;
class TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular;
class TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other;
class TXMLZOKI_Station_EquipmentSetup_Antenna_Horn;
class TXMLZOKI_Station_EquipmentSetup_Antenna_LNA;
class TXMLZOKI_Station_EquipmentSetup_Antenna_L1;
class TXMLZOKI_Station_EquipmentSetup_Antenna_BPF;
class TXMLZOKI_Station_EquipmentSetup_Antenna_L2;
class TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp;
class TXMLZOKI_Station_EquipmentSetup_Antenna_L3;
class TXMLZOKI_Station_EquipmentSetup_Receiver;
class TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning;
class TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer;
class TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D;
class TXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow;
class TXMLZOKI_Station_EquipmentSetup_Receiver_DSP;
class TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter;
class TXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping;
class TXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter;

using IXMLZOKI_Station = std::shared_ptr<TXMLZOKI_Station>;
using IXMLZOKI_Station_TitleBlock = std::shared_ptr<TXMLZOKI_Station_TitleBlock>;
using IXMLZOKI_Station_TitleBlock_Version = std::shared_ptr<TXMLZOKI_Station_TitleBlock_Version>;
using IXMLZOKI_Station_TitleBlock_Target = std::shared_ptr<TXMLZOKI_Station_TitleBlock_Target>;
using IXMLZOKI_Station_TitleBlock_CreatedOn = std::shared_ptr<TXMLZOKI_Station_TitleBlock_CreatedOn>;
using IXMLZOKI_Station_TitleBlock_Location = std::shared_ptr<TXMLZOKI_Station_TitleBlock_Location>;
using IXMLZOKI_Station_TitleBlock_Personel = std::shared_ptr<TXMLZOKI_Station_TitleBlock_Personel>;
using IXMLZOKI_Station_TitleBlock_Files = std::shared_ptr<TXMLZOKI_Station_TitleBlock_Files>;
using IXMLZOKI_Station_EquipmentSetup = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup>;
using IXMLZOKI_Station_EquipmentSetup_Antenna = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_Mount = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_Mount>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_Shape = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_Shape>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_Horn = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_Horn>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_LNA = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_LNA>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_L1 = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_L1>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_BPF = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_BPF>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_L2 = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_L2>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp>;
using IXMLZOKI_Station_EquipmentSetup_Antenna_L3 = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Antenna_L3>;
using IXMLZOKI_Station_EquipmentSetup_Receiver = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Receiver>;
using IXMLZOKI_Station_EquipmentSetup_Receiver_Tuning = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning>;
using IXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer>;
using IXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D>;
using IXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow>;
using IXMLZOKI_Station_EquipmentSetup_Receiver_DSP = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Receiver_DSP>;
using IXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter>;
using IXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping>;
using IXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter = std::shared_ptr<TXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter>;

// Binds the document's root: registers "ZOKI_Station" with the document, activates an inactive
// document (empty), makes wrappers anew, appends a missing root. A root of any other name raises
// EIntfCastError "Interface not supported".
IXMLZOKI_Station GetZOKI_Station(TXMLDocument& Doc);

// The root node holds no values of its own, only the two branch getters, so every read or write of
// the record begins with Get_TitleBlock or Get_EquipmentSetup.
class TXMLZOKI_Station : public TXMLNode {
 public:
  // Takes the owning tree and the pugixml node that this wrapper stands for. The same two-argument
  // constructor repeats unchanged on every node class below.
  TXMLZOKI_Station(TXMLTree* tree, pugi::xml_node node);
  // Returns a handle rather than a value, so there is no Set_TitleBlock. Changes to that branch go
  // through the setters of the returned object, and the same holds for every handle-returning
  // getter in this file.
  IXMLZOKI_Station_TitleBlock Get_TitleBlock();
  IXMLZOKI_Station_EquipmentSetup Get_EquipmentSetup();
};

// Combines six child handles with one plain value. OperatingMode is the only member of this class
// with a getter and setter pair; the rest are reached through their handles.
class TXMLZOKI_Station_TitleBlock : public TXMLNode {
 public:
  TXMLZOKI_Station_TitleBlock(TXMLTree* tree, pugi::xml_node node);
  IXMLZOKI_Station_TitleBlock_Version Get_Version();
  IXMLZOKI_Station_TitleBlock_Target Get_Target();
  IXMLZOKI_Station_TitleBlock_CreatedOn Get_CreatedOn();
  // The mode is read and written as free text, and nothing in these signatures limits it to a
  // fixed set of values.
  QString Get_OperatingMode();
  IXMLZOKI_Station_TitleBlock_Location Get_Location();
  IXMLZOKI_Station_TitleBlock_Personel Get_Personel();
  IXMLZOKI_Station_TitleBlock_Files Get_Files();
  void Set_OperatingMode(const QString& Value);
};

// Holds four string fields, each with its own setter. CreatedOn here is a single QString, separate
// from the TXMLZOKI_Station_TitleBlock_CreatedOn node, which keeps date and time apart.
class TXMLZOKI_Station_TitleBlock_Version : public TXMLNode {
 public:
  TXMLZOKI_Station_TitleBlock_Version(TXMLTree* tree, pugi::xml_node node);
  QString Get_XML();
  QString Get_ZML();
  QString Get_ZOKI();
  QString Get_CreatedOn();
  void Set_XML(const QString& Value);
  void Set_ZML(const QString& Value);
  void Set_ZOKI(const QString& Value);
  void Set_CreatedOn(const QString& Value);
};

// Mixes text names with numeric identifiers. ConstID, TargetID, ScanID, HitID and ZOKIDataID are
// std::int32_t, so each takes values from -2147483648 to 2147483647.
class TXMLZOKI_Station_TitleBlock_Target : public TXMLNode {
 public:
  TXMLZOKI_Station_TitleBlock_Target(TXMLTree* tree, pugi::xml_node node);
  QString Get_ConstellationName();
  std::int32_t Get_ConstID();
  QString Get_TargetName();
  std::int32_t Get_TargetID();
  std::int32_t Get_ScanID();
  std::int32_t Get_HitID();
  std::int32_t Get_ZOKIDataID();
  // Falsified is the only bool in this node. Through this interface it can only be true or false,
  // never absent.
  bool Get_Falsified();
  // Note is free text and has its own setter, like the Note members of several equipment nodes
  // below.
  QString Get_Note();
  void Set_ConstellationName(const QString& Value);
  void Set_ConstID(std::int32_t Value);
  void Set_TargetName(const QString& Value);
  void Set_TargetID(std::int32_t Value);
  void Set_ScanID(std::int32_t Value);
  void Set_HitID(std::int32_t Value);
  void Set_ZOKIDataID(std::int32_t Value);
  void Set_Falsified(bool Value);
  void Set_Note(const QString& Value);
};

// Keeps date and time as two separate strings rather than one parsed time type, so the interface
// does not check the format. Callers that compare or sort these values must parse the text
// themselves.
class TXMLZOKI_Station_TitleBlock_CreatedOn : public TXMLNode {
 public:
  TXMLZOKI_Station_TitleBlock_CreatedOn(TXMLTree* tree, pugi::xml_node node);
  QString Get_Date();
  QString Get_Time();
  void Set_Date(const QString& Value);
  void Set_Time(const QString& Value);
};

// GridSquare is text, while Latitude and Longitude are float. A float carries about seven
// significant decimal digits: near 45 its step is about 0.0000038, so 45.123456 keeps roughly its
// first five decimals.
class TXMLZOKI_Station_TitleBlock_Location : public TXMLNode {
 public:
  TXMLZOKI_Station_TitleBlock_Location(TXMLTree* tree, pugi::xml_node node);
  QString Get_GridSquare();
  float Get_Latitude();
  float Get_Longitude();
  void Set_GridSquare(const QString& Value);
  void Set_Latitude(float Value);
  void Set_Longitude(float Value);
};

// SysOp and Observers are one string each, so several observers must share a single text value.
class TXMLZOKI_Station_TitleBlock_Personel : public TXMLNode {
 public:
  TXMLZOKI_Station_TitleBlock_Personel(TXMLTree* tree, pugi::xml_node node);
  QString Get_SysOp();
  QString Get_Observers();
  void Set_SysOp(const QString& Value);
  void Set_Observers(const QString& Value);
};

// Holds three string fields keyed by file kind, ZML, JPG and WAV, each with a setter. The members
// deal only in strings; none of them takes a stream or file object.
class TXMLZOKI_Station_TitleBlock_Files : public TXMLNode {
 public:
  TXMLZOKI_Station_TitleBlock_Files(TXMLTree* tree, pugi::xml_node node);
  QString Get_ZML();
  QString Get_JPG();
  QString Get_WAV();
  void Set_ZML(const QString& Value);
  void Set_JPG(const QString& Value);
  void Set_WAV(const QString& Value);
};

// Holds no values of its own, only the antenna and receiver handles, in the same way the root
// holds only its two branches.
class TXMLZOKI_Station_EquipmentSetup : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup(TXMLTree* tree, pugi::xml_node node);
  IXMLZOKI_Station_EquipmentSetup_Antenna Get_Antenna();
  IXMLZOKI_Station_EquipmentSetup_Receiver Get_Receiver();
};

// Has three text values and ten child handles, declared in this order: PointingCoordinates, Mount,
// Shape, Horn, LNA, L1, BPF, L2, RFAmp, L3. None of the child handles has a setter.
class TXMLZOKI_Station_EquipmentSetup_Antenna : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna(TXMLTree* tree, pugi::xml_node node);
  QString Get_Manufacture();
  QString Get_Model();
  QString Get_Note();
  IXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates Get_PointingCoordinates();
  IXMLZOKI_Station_EquipmentSetup_Antenna_Mount Get_Mount();
  IXMLZOKI_Station_EquipmentSetup_Antenna_Shape Get_Shape();
  IXMLZOKI_Station_EquipmentSetup_Antenna_Horn Get_Horn();
  IXMLZOKI_Station_EquipmentSetup_Antenna_LNA Get_LNA();
  IXMLZOKI_Station_EquipmentSetup_Antenna_L1 Get_L1();
  IXMLZOKI_Station_EquipmentSetup_Antenna_BPF Get_BPF();
  IXMLZOKI_Station_EquipmentSetup_Antenna_L2 Get_L2();
  IXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp Get_RFAmp();
  IXMLZOKI_Station_EquipmentSetup_Antenna_L3 Get_L3();
  void Set_Manufacture(const QString& Value);
  void Set_Model(const QString& Value);
  void Set_Note(const QString& Value);
};

// SkyMapLock is a bool. The other four members are float, and each has its own setter, so they can
// be written one at a time.
class TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates(TXMLTree* tree, pugi::xml_node node);
  bool Get_SkyMapLock();
  float Get_Az();
  float Get_El();
  float Get_DEC();
  float Get_Ra();
  void Set_SkyMapLock(bool Value);
  void Set_Az(float Value);
  void Set_El(float Value);
  void Set_DEC(float Value);
  void Set_Ra(float Value);
};

// Has three strings and two child handles, AzEl and DriftScan. Both getters are declared side by
// side, and these signatures place no rule on using one over the other.
class TXMLZOKI_Station_EquipmentSetup_Antenna_Mount : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_Mount(TXMLTree* tree, pugi::xml_node node);
  QString Get_Manufacture();
  QString Get_Model();
  QString Get_BirdBath();
  IXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl Get_AzEl();
  IXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan Get_DriftScan();
  void Set_Manufacture(const QString& Value);
  void Set_Model(const QString& Value);
  void Set_BirdBath(const QString& Value);
};

// Holds four float limits, a maximum and a minimum for each of two axes. Each is written through
// its own setter, and the signatures place no ordering between a minimum and its maximum.
class TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl(TXMLTree* tree, pugi::xml_node node);
  float Get_MaximumAzimuth();
  float Get_MinimumAzimuth();
  float Get_MaximumElevation();
  float Get_MinimumElevation();
  void Set_MaximumAzimuth(float Value);
  void Set_MinimumAzimuth(float Value);
  void Set_MaximumElevation(float Value);
  void Set_MinimumElevation(float Value);
};

// Holds two float values, Azimuth and Elevation, each with a setter. These are separate from the
// limits in the AzEl node and from the angles in PointingCoordinates.
class TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan(TXMLTree* tree, pugi::xml_node node);
  float Get_Azimuth();
  float Get_Elevation();
  void Set_Azimuth(float Value);
  void Set_Elevation(float Value);
};

// Holds a free-text Note next to the Circular and Other child handles. Only the Note has a setter
// here.
class TXMLZOKI_Station_EquipmentSetup_Antenna_Shape : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_Shape(TXMLTree* tree, pugi::xml_node node);
  QString Get_Note();
  IXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular Get_Circular();
  IXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other Get_Other();
  void Set_Note(const QString& Value);
};

// Holds three float dimensions, ReflectorDiameter, FocalLength and ReflectorDepth. Each is read
// and written on its own, and the interface does not derive any one of them from the others.
class TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular(TXMLTree* tree, pugi::xml_node node);
  float Get_ReflectorDiameter();
  float Get_FocalLength();
  float Get_ReflectorDepth();
  void Set_ReflectorDiameter(float Value);
  void Set_FocalLength(float Value);
  void Set_ReflectorDepth(float Value);
};

// ShapeGain and HPBW are float values set directly. Nothing here computes them from the dimensions
// in the Circular node.
class TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other(TXMLTree* tree, pugi::xml_node node);
  float Get_ShapeGain();
  float Get_HPBW();
  void Set_ShapeGain(float Value);
  void Set_HPBW(float Value);
};

// Shape and Feed are text even though Shape is also the name of an antenna child node. Diameter is
// float, and Note is free text.
class TXMLZOKI_Station_EquipmentSetup_Antenna_Horn : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_Horn(TXMLTree* tree, pugi::xml_node node);
  QString Get_Shape();
  QString Get_Feed();
  float Get_Diameter();
  QString Get_Note();
  void Set_Shape(const QString& Value);
  void Set_Feed(const QString& Value);
  void Set_Diameter(float Value);
  void Set_Note(const QString& Value);
};

// Pairs the Manufacture and Model strings with float Gain and NoiseFigure plus a Note. The same
// set of members, minus NoiseFigure, appears on RFAmp.
class TXMLZOKI_Station_EquipmentSetup_Antenna_LNA : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_LNA(TXMLTree* tree, pugi::xml_node node);
  QString Get_Manufacture();
  QString Get_Model();
  float Get_Gain();
  float Get_NoiseFigure();
  QString Get_Note();
  void Set_Manufacture(const QString& Value);
  void Set_Model(const QString& Value);
  void Set_Gain(float Value);
  void Set_NoiseFigure(float Value);
  void Set_Note(const QString& Value);
};

// Holds a single float InsertionLoss. L2 and L3 have exactly the same members but remain separate
// types, so a handle of one cannot be passed where another is expected.
class TXMLZOKI_Station_EquipmentSetup_Antenna_L1 : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_L1(TXMLTree* tree, pugi::xml_node node);
  float Get_InsertionLoss();
  void Set_InsertionLoss(float Value);
};

// The cutoffs are std::int64_t, while InsertionLoss is float. A value such as 3000000000 is above
// the int32 limit of 2147483647 but fits in int64.
class TXMLZOKI_Station_EquipmentSetup_Antenna_BPF : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_BPF(TXMLTree* tree, pugi::xml_node node);
  std::int64_t Get_HiCutOff();
  std::int64_t Get_LoCutOff();
  float Get_InsertionLoss();
  QString Get_Note();
  void Set_HiCutOff(std::int64_t Value);
  void Set_LoCutOff(std::int64_t Value);
  void Set_InsertionLoss(float Value);
  void Set_Note(const QString& Value);
};

class TXMLZOKI_Station_EquipmentSetup_Antenna_L2 : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_L2(TXMLTree* tree, pugi::xml_node node);
  // Has the same single float member as L1, with its own getter and setter.
  float Get_InsertionLoss();
  void Set_InsertionLoss(float Value);
};

// Declares its string members first and Gain last. The value types match LNA apart from the
// missing NoiseFigure.
class TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp(TXMLTree* tree, pugi::xml_node node);
  QString Get_Manufacture();
  QString Get_Model();
  QString Get_Note();
  float Get_Gain();
  void Set_Manufacture(const QString& Value);
  void Set_Model(const QString& Value);
  void Set_Note(const QString& Value);
  void Set_Gain(float Value);
};

class TXMLZOKI_Station_EquipmentSetup_Antenna_L3 : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Antenna_L3(TXMLTree* tree, pugi::xml_node node);
  // Has the same single float member as L1 and L2.
  float Get_InsertionLoss();
  void Set_InsertionLoss(float Value);
};

// Holds five values and eight child handles for the stages under the receiver. The handles are
// read-only links; the five values have setters.
class TXMLZOKI_Station_EquipmentSetup_Receiver : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Receiver(TXMLTree* tree, pugi::xml_node node);
  QString Get_Manufacture();
  QString Get_Model();
  QString Get_Mode();
  // Bandwidth is std::int32_t, unlike the int64 frequency members in Tuning, BPF and
  // DigitalFilter. Values above 2147483647 therefore do not fit in it.
  std::int32_t Get_Bandwidth();
  QString Get_Note();
  IXMLZOKI_Station_EquipmentSetup_Receiver_Tuning Get_Tuning();
  IXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer Get_SpectrumAnalyzer();
  IXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D Get_A_To_D();
  IXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow Get_WeightingWindow();
  IXMLZOKI_Station_EquipmentSetup_Receiver_DSP Get_DSP();
  IXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter Get_DigitalFilter();
  IXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping Get_TimeKeeping();
  IXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter Get_AnalogFilter();
  void Set_Manufacture(const QString& Value);
  void Set_Model(const QString& Value);
  void Set_Mode(const QString& Value);
  void Set_Bandwidth(std::int32_t Value);
  void Set_Note(const QString& Value);
};

// Frequency and CenterFrequency are std::int64_t, Bin is std::int32_t, and Chirp, Amplitude and
// Ambiant are float. Each member is written on its own, so the interface keeps no relation between
// Bin and the frequencies.
class TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning(TXMLTree* tree, pugi::xml_node node);
  std::int64_t Get_Frequency();
  std::int64_t Get_CenterFrequency();
  float Get_Chirp();
  std::int32_t Get_Bin();
  float Get_Amplitude();
  float Get_Ambiant();
  QString Get_Note();
  void Set_Frequency(std::int64_t Value);
  void Set_CenterFrequency(std::int64_t Value);
  void Set_Chirp(float Value);
  void Set_Bin(std::int32_t Value);
  void Set_Amplitude(float Value);
  void Set_Ambiant(float Value);
  void Set_Note(const QString& Value);
};

// VerticalRange and SpectrumSize are strings, while Integration, SegmentSize and LinesPerFrame are
// std::int32_t, and Threshold and BinWidth are float. A caller therefore parses the two string
// fields itself if it needs numbers from them.
class TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer(TXMLTree* tree, pugi::xml_node node);
  QString Get_VerticalRange();
  QString Get_SpectrumSize();
  std::int32_t Get_Integration();
  float Get_Threshold();
  std::int32_t Get_SegmentSize();
  std::int32_t Get_LinesPerFrame();
  float Get_BinWidth();
  void Set_VerticalRange(const QString& Value);
  void Set_SpectrumSize(const QString& Value);
  void Set_Integration(std::int32_t Value);
  void Set_Threshold(float Value);
  void Set_SegmentSize(std::int32_t Value);
  void Set_LinesPerFrame(std::int32_t Value);
  void Set_BinWidth(float Value);
};

// Carries the widest mix of value types in the file: strings, std::int32_t SamplingRate and
// EncodingBits, a bool Stereo, and float calibration values.
class TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D(TXMLTree* tree, pugi::xml_node node);
  QString Get_Manufacture();
  QString Get_Model();
  std::int32_t Get_SamplingRate();
  std::int32_t Get_EncodingBits();
  // Stereo is a bool, and ContentLeft and ContentRight are separate strings. All three are written
  // independently, so the interface does not link the content fields to the Stereo setting.
  bool Get_Stereo();
  QString Get_ContentLeft();
  QString Get_ContentRight();
  float Get_CalibrationGain();
  float Get_CalibrationOffset();
  QString Get_Note();
  void Set_Manufacture(const QString& Value);
  void Set_Model(const QString& Value);
  void Set_SamplingRate(std::int32_t Value);
  void Set_EncodingBits(std::int32_t Value);
  void Set_Stereo(bool Value);
  void Set_ContentLeft(const QString& Value);
  void Set_ContentRight(const QString& Value);
  void Set_CalibrationGain(float Value);
  void Set_CalibrationOffset(float Value);
  void Set_Note(const QString& Value);
};

// WinType is text rather than an enumeration, so the interface does not restrict which window
// names are written.
class TXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow(TXMLTree* tree, pugi::xml_node node);
  QString Get_WinType();
  QString Get_Note();
  void Set_WinType(const QString& Value);
  void Set_Note(const QString& Value);
};

// Holds four string members, Manufacture, Model, Algorithm and Note, each with a setter.
class TXMLZOKI_Station_EquipmentSetup_Receiver_DSP : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Receiver_DSP(TXMLTree* tree, pugi::xml_node node);
  QString Get_Manufacture();
  QString Get_Model();
  QString Get_Algorithm();
  QString Get_Note();
  void Set_Manufacture(const QString& Value);
  void Set_Model(const QString& Value);
  void Set_Algorithm(const QString& Value);
  void Set_Note(const QString& Value);
};

// FilterType is text, and the skirt frequencies are std::int64_t, like the BPF cutoffs. A lower
// value above the upper one is not ruled out by these signatures.
class TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter(TXMLTree* tree, pugi::xml_node node);
  QString Get_FilterType();
  std::int64_t Get_LowerSkirtFreq();
  std::int64_t Get_UpperSkirtFreq();
  QString Get_Note();
  void Set_FilterType(const QString& Value);
  void Set_LowerSkirtFreq(std::int64_t Value);
  void Set_UpperSkirtFreq(std::int64_t Value);
  void Set_Note(const QString& Value);
};

// Holds a single Description string with a setter and no child nodes.
class TXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping(TXMLTree* tree, pugi::xml_node node);
  QString Get_Description();
  void Set_Description(const QString& Value);
};

// Has the same single Description member as TimeKeeping, kept as its own type so that the two
// handles are not interchangeable.
class TXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter : public TXMLNode {
 public:
  TXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter(TXMLTree* tree, pugi::xml_node node);
  QString Get_Description();
  void Set_Description(const QString& Value);
};

}  // namespace zoki
