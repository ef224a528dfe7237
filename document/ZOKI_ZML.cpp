/*
 * Gives typed read/write access to an XML station description rooted at a ZOKI_Station element,
 * stored in a pugixml tree behind TXMLDocument. GetZOKI_Station is the entry point. It binds the
 * root element name to TXMLZOKI_Station, makes sure the document is live, and returns the root
 * wrapper. Each wrapper constructor registers a factory for its element children, so a ChildAs
 * lookup by tag name yields the matching wrapper class. Scalar values are reached by string keys.
 * Most are XML attributes read through GetXxxAttr/SetXxxAttr, and a few are child-element text
 * read through GetTextElement/SetTextElement, so every getter/setter pair must use the same
 * spelling.
 */
#include "document/ZOKI_ZML.h"

namespace zoki {

// Returns the root wrapper for Doc and throws EIntfCastError if that root cannot be viewed as a
// TXMLZOKI_Station. The document-wide binding is registered before the root is fetched. Without
// it, nothing in this code makes the document produce a TXMLZOKI_Station for the root, and the
// cast further down would fail. Calling this again on the same document registers the same name
// and factory again, then takes the ResetWrappers branch because the document is already active.
IXMLZOKI_Station GetZOKI_Station(TXMLDocument& Doc) {
  // The name passed here and the name used by CreateDocumentElement below must match exactly. XML
  // element names are case-sensitive, so "ZOKI_Station" and "Zoki_Station" are different roots.
  Doc.RegisterDocBinding(QStringLiteral("ZOKI_Station"), &MakeXMLNode<TXMLZOKI_Station>);
  // An inactive document is switched on. An already active one goes through ResetWrappers instead,
  // so SetActive(true) is reached only once per activation.
  if (!Doc.Active())
    Doc.SetActive(true);
  else
    Doc.ResetWrappers();
  // Fetched only after the activation step above. An empty IXMLNode here means the document has no
  // root element yet.
  IXMLNode root = Doc.DocumentElement();
  // A brand-new or empty document gets a fresh root named ZOKI_Station. An existing root of any
  // name is kept as it is and handed to the cast below.
  if (!root) root = Doc.CreateDocumentElement(QStringLiteral("ZOKI_Station"));
  // std::dynamic_pointer_cast returns an empty pointer, not an exception, when the root wrapper's
  // dynamic type is not TXMLZOKI_Station or a class derived from it. The explicit check on the
  // next line turns that into an error.
  auto station = std::dynamic_pointer_cast<TXMLZOKI_Station>(root);
  // Reached when the existing root was wrapped by something other than TXMLZOKI_Station. The
  // caller receives an exception and never gets a null station.
  if (!station) throw EIntfCastError("Interface not supported");
  return station;
}

// ZOKI_Station
TXMLZOKI_Station::TXMLZOKI_Station(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
  // These registrations let Get_TitleBlock and Get_EquipmentSetup resolve their tag names to the
  // specific wrapper classes that ChildAs casts to. A name registered here must equal the string
  // passed to ChildAs, character for character.
  RegisterChildNode("TitleBlock", &MakeXMLNode<TXMLZOKI_Station_TitleBlock>);
  RegisterChildNode("EquipmentSetup", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup>);
}
// ChildAs looks the child up by tag name and returns it as the requested wrapper type. That type
// is the one registered for "TitleBlock" in the constructor above, so the two strings must stay in
// step.
IXMLZOKI_Station_TitleBlock TXMLZOKI_Station::Get_TitleBlock() { return ChildAs<TXMLZOKI_Station_TitleBlock>("TitleBlock"); }
IXMLZOKI_Station_EquipmentSetup TXMLZOKI_Station::Get_EquipmentSetup() { return ChildAs<TXMLZOKI_Station_EquipmentSetup>("EquipmentSetup"); }

// TitleBlock
TXMLZOKI_Station_TitleBlock::TXMLZOKI_Station_TitleBlock(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
  // Six element children are registered for TitleBlock. OperatingMode is not among them, because
  // it is read as plain element text, not as a wrapped node.
  RegisterChildNode("Version", &MakeXMLNode<TXMLZOKI_Station_TitleBlock_Version>);
  RegisterChildNode("Target", &MakeXMLNode<TXMLZOKI_Station_TitleBlock_Target>);
  RegisterChildNode("CreatedOn", &MakeXMLNode<TXMLZOKI_Station_TitleBlock_CreatedOn>);
  RegisterChildNode("Location", &MakeXMLNode<TXMLZOKI_Station_TitleBlock_Location>);
  RegisterChildNode("Personel", &MakeXMLNode<TXMLZOKI_Station_TitleBlock_Personel>);
  RegisterChildNode("Files", &MakeXMLNode<TXMLZOKI_Station_TitleBlock_Files>);
}
// Returns the Version child wrapper. Its four values live as attributes on that one element, not
// as separate child elements.
IXMLZOKI_Station_TitleBlock_Version TXMLZOKI_Station_TitleBlock::Get_Version() { return ChildAs<TXMLZOKI_Station_TitleBlock_Version>("Version"); }
IXMLZOKI_Station_TitleBlock_Target TXMLZOKI_Station_TitleBlock::Get_Target() { return ChildAs<TXMLZOKI_Station_TitleBlock_Target>("Target"); }
IXMLZOKI_Station_TitleBlock_CreatedOn TXMLZOKI_Station_TitleBlock::Get_CreatedOn() { return ChildAs<TXMLZOKI_Station_TitleBlock_CreatedOn>("CreatedOn"); }
// Unlike the attribute-based values elsewhere in this file, OperatingMode is the text content of a
// child element named OperatingMode under TitleBlock. GetTextElement is therefore used, not
// GetTextAttr.
QString TXMLZOKI_Station_TitleBlock::Get_OperatingMode() { return GetTextElement("OperatingMode"); }
IXMLZOKI_Station_TitleBlock_Location TXMLZOKI_Station_TitleBlock::Get_Location() { return ChildAs<TXMLZOKI_Station_TitleBlock_Location>("Location"); }
IXMLZOKI_Station_TitleBlock_Personel TXMLZOKI_Station_TitleBlock::Get_Personel() { return ChildAs<TXMLZOKI_Station_TitleBlock_Personel>("Personel"); }
IXMLZOKI_Station_TitleBlock_Files TXMLZOKI_Station_TitleBlock::Get_Files() { return ChildAs<TXMLZOKI_Station_TitleBlock_Files>("Files"); }
// Writes the text of the OperatingMode child element, the same key and storage kind the getter
// above reads. Switching either one to SetTextAttr would make the other stop seeing the value.
void TXMLZOKI_Station_TitleBlock::Set_OperatingMode(const QString& Value) { SetTextElement("OperatingMode", Value); }

// Version
TXMLZOKI_Station_TitleBlock_Version::TXMLZOKI_Station_TitleBlock_Version(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// Version keeps four text attributes on a single element. "ZML" here and "ZML" on Files are
// separate attributes because they sit on different elements.
QString TXMLZOKI_Station_TitleBlock_Version::Get_XML() { return GetTextAttr("XML"); }
QString TXMLZOKI_Station_TitleBlock_Version::Get_ZML() { return GetTextAttr("ZML"); }
QString TXMLZOKI_Station_TitleBlock_Version::Get_ZOKI() { return GetTextAttr("ZOKI"); }
// This CreatedOn is a text attribute of Version, distinct from the CreatedOn child element that
// TitleBlock wraps with TXMLZOKI_Station_TitleBlock_CreatedOn and its Date and Time attributes.
QString TXMLZOKI_Station_TitleBlock_Version::Get_CreatedOn() { return GetTextAttr("CreatedOn"); }
void TXMLZOKI_Station_TitleBlock_Version::Set_XML(const QString& Value) { SetTextAttr("XML", Value); }
void TXMLZOKI_Station_TitleBlock_Version::Set_ZML(const QString& Value) { SetTextAttr("ZML", Value); }
void TXMLZOKI_Station_TitleBlock_Version::Set_ZOKI(const QString& Value) { SetTextAttr("ZOKI", Value); }
void TXMLZOKI_Station_TitleBlock_Version::Set_CreatedOn(const QString& Value) { SetTextAttr("CreatedOn", Value); }

// Target
TXMLZOKI_Station_TitleBlock_Target::TXMLZOKI_Station_TitleBlock_Target(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// Target mixes three value kinds on one element: text (ConstellationName, TargetName, Note),
// 32-bit integers (the ID fields) and a boolean (Falsified). Each getter uses the accessor of its
// setter's type, so a value written with SetInt32Attr is read back with GetInt32Attr.
QString TXMLZOKI_Station_TitleBlock_Target::Get_ConstellationName() { return GetTextAttr("ConstellationName"); }
// Typed as std::int32_t, so IDs are limited to the signed 32-bit range, from -2147483648 to
// 2147483647. Values beyond that need the 64-bit accessors used for the frequency fields further
// down.
std::int32_t TXMLZOKI_Station_TitleBlock_Target::Get_ConstID() { return GetInt32Attr("ConstID"); }
QString TXMLZOKI_Station_TitleBlock_Target::Get_TargetName() { return GetTextAttr("TargetName"); }
std::int32_t TXMLZOKI_Station_TitleBlock_Target::Get_TargetID() { return GetInt32Attr("TargetID"); }
std::int32_t TXMLZOKI_Station_TitleBlock_Target::Get_ScanID() { return GetInt32Attr("ScanID"); }
std::int32_t TXMLZOKI_Station_TitleBlock_Target::Get_HitID() { return GetInt32Attr("HitID"); }
std::int32_t TXMLZOKI_Station_TitleBlock_Target::Get_ZOKIDataID() { return GetInt32Attr("ZOKIDataID"); }
// Falsified is the only boolean on Target. It is written by SetBooleanAttr and read by
// GetBooleanAttr, and its textual form in the XML is whatever those two shared helpers produce.
bool TXMLZOKI_Station_TitleBlock_Target::Get_Falsified() { return GetBooleanAttr("Falsified"); }
QString TXMLZOKI_Station_TitleBlock_Target::Get_Note() { return GetTextAttr("Note"); }
void TXMLZOKI_Station_TitleBlock_Target::Set_ConstellationName(const QString& Value) { SetTextAttr("ConstellationName", Value); }
// Writes the attribute with SetInt32Attr, so any value passed is already within the signed 32-bit
// range enforced by the parameter type.
void TXMLZOKI_Station_TitleBlock_Target::Set_ConstID(std::int32_t Value) { SetInt32Attr("ConstID", Value); }
void TXMLZOKI_Station_TitleBlock_Target::Set_TargetName(const QString& Value) { SetTextAttr("TargetName", Value); }
void TXMLZOKI_Station_TitleBlock_Target::Set_TargetID(std::int32_t Value) { SetInt32Attr("TargetID", Value); }
void TXMLZOKI_Station_TitleBlock_Target::Set_ScanID(std::int32_t Value) { SetInt32Attr("ScanID", Value); }
void TXMLZOKI_Station_TitleBlock_Target::Set_HitID(std::int32_t Value) { SetInt32Attr("HitID", Value); }
void TXMLZOKI_Station_TitleBlock_Target::Set_ZOKIDataID(std::int32_t Value) { SetInt32Attr("ZOKIDataID", Value); }
void TXMLZOKI_Station_TitleBlock_Target::Set_Falsified(bool Value) { SetBooleanAttr("Falsified", Value); }
void TXMLZOKI_Station_TitleBlock_Target::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }

// CreatedOn
TXMLZOKI_Station_TitleBlock_CreatedOn::TXMLZOKI_Station_TitleBlock_CreatedOn(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// Date and Time are kept as raw text attributes. Nothing here parses or validates them, so callers
// get back exactly the string that was stored.
QString TXMLZOKI_Station_TitleBlock_CreatedOn::Get_Date() { return GetTextAttr("Date"); }
QString TXMLZOKI_Station_TitleBlock_CreatedOn::Get_Time() { return GetTextAttr("Time"); }
void TXMLZOKI_Station_TitleBlock_CreatedOn::Set_Date(const QString& Value) { SetTextAttr("Date", Value); }
void TXMLZOKI_Station_TitleBlock_CreatedOn::Set_Time(const QString& Value) { SetTextAttr("Time", Value); }

// Location
TXMLZOKI_Station_TitleBlock_Location::TXMLZOKI_Station_TitleBlock_Location(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// GridSquare is free text, while Latitude and Longitude below are single-precision floats. Nothing
// in this class checks that the grid text and the coordinates agree.
QString TXMLZOKI_Station_TitleBlock_Location::Get_GridSquare() { return GetTextAttr("GridSquare"); }
float TXMLZOKI_Station_TitleBlock_Location::Get_Latitude() { return GetSingleAttr("Latitude"); }
float TXMLZOKI_Station_TitleBlock_Location::Get_Longitude() { return GetSingleAttr("Longitude"); }
void TXMLZOKI_Station_TitleBlock_Location::Set_GridSquare(const QString& Value) { SetTextAttr("GridSquare", Value); }
void TXMLZOKI_Station_TitleBlock_Location::Set_Latitude(float Value) { SetSingleAttr("Latitude", Value); }
void TXMLZOKI_Station_TitleBlock_Location::Set_Longitude(float Value) { SetSingleAttr("Longitude", Value); }

// Personel
TXMLZOKI_Station_TitleBlock_Personel::TXMLZOKI_Station_TitleBlock_Personel(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// SysOp and Observers are read as text of child elements under Personel, not as attributes, the
// same storage kind as TitleBlock's OperatingMode. Observers is a single string, so any list of
// several names is packed into that text by the caller.
QString TXMLZOKI_Station_TitleBlock_Personel::Get_SysOp() { return GetTextElement("SysOp"); }
QString TXMLZOKI_Station_TitleBlock_Personel::Get_Observers() { return GetTextElement("Observers"); }
void TXMLZOKI_Station_TitleBlock_Personel::Set_SysOp(const QString& Value) { SetTextElement("SysOp", Value); }
void TXMLZOKI_Station_TitleBlock_Personel::Set_Observers(const QString& Value) { SetTextElement("Observers", Value); }

// Files
TXMLZOKI_Station_TitleBlock_Files::TXMLZOKI_Station_TitleBlock_Files(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// Files holds three text attributes, named ZML, JPG and WAV, on one element. Their values are
// returned as stored, and nothing here checks them against anything on disk.
QString TXMLZOKI_Station_TitleBlock_Files::Get_ZML() { return GetTextAttr("ZML"); }
QString TXMLZOKI_Station_TitleBlock_Files::Get_JPG() { return GetTextAttr("JPG"); }
QString TXMLZOKI_Station_TitleBlock_Files::Get_WAV() { return GetTextAttr("WAV"); }
void TXMLZOKI_Station_TitleBlock_Files::Set_ZML(const QString& Value) { SetTextAttr("ZML", Value); }
void TXMLZOKI_Station_TitleBlock_Files::Set_JPG(const QString& Value) { SetTextAttr("JPG", Value); }
void TXMLZOKI_Station_TitleBlock_Files::Set_WAV(const QString& Value) { SetTextAttr("WAV", Value); }

// EquipmentSetup
TXMLZOKI_Station_EquipmentSetup::TXMLZOKI_Station_EquipmentSetup(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
  // Registers the two subtrees under EquipmentSetup. Antenna and Receiver each register their own
  // further children in their constructors, so the wrapper type of a deep node is settled one
  // level at a time as the tree is walked.
  RegisterChildNode("Antenna", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna>);
  RegisterChildNode("Receiver", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Receiver>);
}
IXMLZOKI_Station_EquipmentSetup_Antenna TXMLZOKI_Station_EquipmentSetup::Get_Antenna() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna>("Antenna"); }
IXMLZOKI_Station_EquipmentSetup_Receiver TXMLZOKI_Station_EquipmentSetup::Get_Receiver() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Receiver>("Receiver"); }

// Antenna
TXMLZOKI_Station_EquipmentSetup_Antenna::TXMLZOKI_Station_EquipmentSetup_Antenna(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
  // Antenna has ten registered element children. L1, L2 and L3 are separate tags with separate
  // wrapper classes, even though each of those classes exposes only an InsertionLoss attribute, so
  // all three can coexist under one Antenna element.
  RegisterChildNode("PointingCoordinates", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates>);
  RegisterChildNode("Mount", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_Mount>);
  RegisterChildNode("Shape", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_Shape>);
  RegisterChildNode("Horn", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_Horn>);
  RegisterChildNode("LNA", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_LNA>);
  RegisterChildNode("L1", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_L1>);
  RegisterChildNode("BPF", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_BPF>);
  RegisterChildNode("L2", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_L2>);
  RegisterChildNode("RFAmp", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp>);
  RegisterChildNode("L3", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_L3>);
}
// Manufacture, Model and Note are attributes of the Antenna element itself, apart from the
// same-named attributes on LNA, Mount, RFAmp and other elements. Each wrapper reads only its own
// node.
QString TXMLZOKI_Station_EquipmentSetup_Antenna::Get_Manufacture() { return GetTextAttr("Manufacture"); }
QString TXMLZOKI_Station_EquipmentSetup_Antenna::Get_Model() { return GetTextAttr("Model"); }
QString TXMLZOKI_Station_EquipmentSetup_Antenna::Get_Note() { return GetTextAttr("Note"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates TXMLZOKI_Station_EquipmentSetup_Antenna::Get_PointingCoordinates() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates>("PointingCoordinates"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_Mount TXMLZOKI_Station_EquipmentSetup_Antenna::Get_Mount() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_Mount>("Mount"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_Shape TXMLZOKI_Station_EquipmentSetup_Antenna::Get_Shape() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_Shape>("Shape"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_Horn TXMLZOKI_Station_EquipmentSetup_Antenna::Get_Horn() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_Horn>("Horn"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_LNA TXMLZOKI_Station_EquipmentSetup_Antenna::Get_LNA() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_LNA>("LNA"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_L1 TXMLZOKI_Station_EquipmentSetup_Antenna::Get_L1() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_L1>("L1"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_BPF TXMLZOKI_Station_EquipmentSetup_Antenna::Get_BPF() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_BPF>("BPF"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_L2 TXMLZOKI_Station_EquipmentSetup_Antenna::Get_L2() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_L2>("L2"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp TXMLZOKI_Station_EquipmentSetup_Antenna::Get_RFAmp() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp>("RFAmp"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_L3 TXMLZOKI_Station_EquipmentSetup_Antenna::Get_L3() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_L3>("L3"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna::Set_Manufacture(const QString& Value) { SetTextAttr("Manufacture", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna::Set_Model(const QString& Value) { SetTextAttr("Model", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }

// PointingCoordinates
TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates::TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// SkyMapLock is a boolean attribute stored next to four float angles (Az, El, DEC, Ra) on the same
// element. Nothing in this class derives one pair of angles from the other; each is stored and
// read on its own.
bool TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates::Get_SkyMapLock() { return GetBooleanAttr("SkyMapLock"); }
// Attribute names are case-sensitive, so the keys must stay exactly "Az", "El", "DEC" and "Ra" as
// spelled here for existing documents to match.
float TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates::Get_Az() { return GetSingleAttr("Az"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates::Get_El() { return GetSingleAttr("El"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates::Get_DEC() { return GetSingleAttr("DEC"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates::Get_Ra() { return GetSingleAttr("Ra"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates::Set_SkyMapLock(bool Value) { SetBooleanAttr("SkyMapLock", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates::Set_Az(float Value) { SetSingleAttr("Az", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates::Set_El(float Value) { SetSingleAttr("El", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates::Set_DEC(float Value) { SetSingleAttr("DEC", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_PointingCoordinates::Set_Ra(float Value) { SetSingleAttr("Ra", Value); }

// Mount
TXMLZOKI_Station_EquipmentSetup_Antenna_Mount::TXMLZOKI_Station_EquipmentSetup_Antenna_Mount(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
  // Mount registers both AzEl and DriftScan as children. Nothing in this class prevents both from
  // being present or makes one exclude the other.
  RegisterChildNode("AzEl", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl>);
  RegisterChildNode("DriftScan", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan>);
}
QString TXMLZOKI_Station_EquipmentSetup_Antenna_Mount::Get_Manufacture() { return GetTextAttr("Manufacture"); }
QString TXMLZOKI_Station_EquipmentSetup_Antenna_Mount::Get_Model() { return GetTextAttr("Model"); }
// BirdBath is child-element text, not an attribute, unlike Manufacture and Model on the same Mount
// element.
QString TXMLZOKI_Station_EquipmentSetup_Antenna_Mount::Get_BirdBath() { return GetTextElement("BirdBath"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl TXMLZOKI_Station_EquipmentSetup_Antenna_Mount::Get_AzEl() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl>("AzEl"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan TXMLZOKI_Station_EquipmentSetup_Antenna_Mount::Get_DriftScan() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan>("DriftScan"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Mount::Set_Manufacture(const QString& Value) { SetTextAttr("Manufacture", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Mount::Set_Model(const QString& Value) { SetTextAttr("Model", Value); }
// Uses SetTextElement to match Get_BirdBath above. Using the attribute setter here would write a
// value that the getter never reads.
void TXMLZOKI_Station_EquipmentSetup_Antenna_Mount::Set_BirdBath(const QString& Value) { SetTextElement("BirdBath", Value); }

// AzEl
TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl::TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// The four limits are independent float attributes. Nothing here enforces that a minimum stays
// below its maximum; for example, MinimumAzimuth 270 with MaximumAzimuth 90 is stored unchanged.
float TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl::Get_MaximumAzimuth() { return GetSingleAttr("MaximumAzimuth"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl::Get_MinimumAzimuth() { return GetSingleAttr("MinimumAzimuth"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl::Get_MaximumElevation() { return GetSingleAttr("MaximumElevation"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl::Get_MinimumElevation() { return GetSingleAttr("MinimumElevation"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl::Set_MaximumAzimuth(float Value) { SetSingleAttr("MaximumAzimuth", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl::Set_MinimumAzimuth(float Value) { SetSingleAttr("MinimumAzimuth", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl::Set_MaximumElevation(float Value) { SetSingleAttr("MaximumElevation", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_AzEl::Set_MinimumElevation(float Value) { SetSingleAttr("MinimumElevation", Value); }

// DriftScan
TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan::TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// DriftScan keeps one fixed Azimuth and one fixed Elevation as float attributes, separate from the
// limit range in AzEl.
float TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan::Get_Azimuth() { return GetSingleAttr("Azimuth"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan::Get_Elevation() { return GetSingleAttr("Elevation"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan::Set_Azimuth(float Value) { SetSingleAttr("Azimuth", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Mount_DriftScan::Set_Elevation(float Value) { SetSingleAttr("Elevation", Value); }

// Shape
TXMLZOKI_Station_EquipmentSetup_Antenna_Shape::TXMLZOKI_Station_EquipmentSetup_Antenna_Shape(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
  // Circular and Other are both registered, and either, both or neither may exist under Shape.
  // Their getters are independent, and Note is an attribute of Shape itself.
  RegisterChildNode("Circular", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular>);
  RegisterChildNode("Other", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other>);
}
QString TXMLZOKI_Station_EquipmentSetup_Antenna_Shape::Get_Note() { return GetTextAttr("Note"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular TXMLZOKI_Station_EquipmentSetup_Antenna_Shape::Get_Circular() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular>("Circular"); }
IXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other TXMLZOKI_Station_EquipmentSetup_Antenna_Shape::Get_Other() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other>("Other"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Shape::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }

// Circular
TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular::TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// ReflectorDiameter, FocalLength and ReflectorDepth are stored as three separate floats. None is
// computed from the others, so a caller changing one has to update the rest itself if they are
// meant to agree.
float TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular::Get_ReflectorDiameter() { return GetSingleAttr("ReflectorDiameter"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular::Get_FocalLength() { return GetSingleAttr("FocalLength"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular::Get_ReflectorDepth() { return GetSingleAttr("ReflectorDepth"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular::Set_ReflectorDiameter(float Value) { SetSingleAttr("ReflectorDiameter", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular::Set_FocalLength(float Value) { SetSingleAttr("FocalLength", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Circular::Set_ReflectorDepth(float Value) { SetSingleAttr("ReflectorDepth", Value); }

// Other
TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other::TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// ShapeGain and HPBW are plain float attributes, set by the caller and never derived from the
// Circular dimensions.
float TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other::Get_ShapeGain() { return GetSingleAttr("ShapeGain"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other::Get_HPBW() { return GetSingleAttr("HPBW"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other::Set_ShapeGain(float Value) { SetSingleAttr("ShapeGain", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Shape_Other::Set_HPBW(float Value) { SetSingleAttr("HPBW", Value); }

// Horn
TXMLZOKI_Station_EquipmentSetup_Antenna_Horn::TXMLZOKI_Station_EquipmentSetup_Antenna_Horn(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// Shape and Feed on Horn are text attributes, while Diameter is a float. This "Shape" is an
// attribute on the Horn element and is not the Shape child element of Antenna.
QString TXMLZOKI_Station_EquipmentSetup_Antenna_Horn::Get_Shape() { return GetTextAttr("Shape"); }
QString TXMLZOKI_Station_EquipmentSetup_Antenna_Horn::Get_Feed() { return GetTextAttr("Feed"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_Horn::Get_Diameter() { return GetSingleAttr("Diameter"); }
QString TXMLZOKI_Station_EquipmentSetup_Antenna_Horn::Get_Note() { return GetTextAttr("Note"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Horn::Set_Shape(const QString& Value) { SetTextAttr("Shape", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Horn::Set_Feed(const QString& Value) { SetTextAttr("Feed", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Horn::Set_Diameter(float Value) { SetSingleAttr("Diameter", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_Horn::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }

// LNA
TXMLZOKI_Station_EquipmentSetup_Antenna_LNA::TXMLZOKI_Station_EquipmentSetup_Antenna_LNA(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
QString TXMLZOKI_Station_EquipmentSetup_Antenna_LNA::Get_Manufacture() { return GetTextAttr("Manufacture"); }
QString TXMLZOKI_Station_EquipmentSetup_Antenna_LNA::Get_Model() { return GetTextAttr("Model"); }
// Gain and NoiseFigure are float attributes; Manufacture, Model and Note are text. Each setter
// below writes back to exactly the key its getter reads.
float TXMLZOKI_Station_EquipmentSetup_Antenna_LNA::Get_Gain() { return GetSingleAttr("Gain"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_LNA::Get_NoiseFigure() { return GetSingleAttr("NoiseFigure"); }
QString TXMLZOKI_Station_EquipmentSetup_Antenna_LNA::Get_Note() { return GetTextAttr("Note"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_LNA::Set_Manufacture(const QString& Value) { SetTextAttr("Manufacture", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_LNA::Set_Model(const QString& Value) { SetTextAttr("Model", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_LNA::Set_Gain(float Value) { SetSingleAttr("Gain", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_LNA::Set_NoiseFigure(float Value) { SetSingleAttr("NoiseFigure", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_LNA::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }

// L1
TXMLZOKI_Station_EquipmentSetup_Antenna_L1::TXMLZOKI_Station_EquipmentSetup_Antenna_L1(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// L1's only value is InsertionLoss, read as a float attribute of the L1 element.
float TXMLZOKI_Station_EquipmentSetup_Antenna_L1::Get_InsertionLoss() { return GetSingleAttr("InsertionLoss"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_L1::Set_InsertionLoss(float Value) { SetSingleAttr("InsertionLoss", Value); }

// BPF
TXMLZOKI_Station_EquipmentSetup_Antenna_BPF::TXMLZOKI_Station_EquipmentSetup_Antenna_BPF(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// Cutoff values use std::int64_t, so they can exceed the 32-bit limit. For example, 10000000000
// fits here but is larger than the int32 maximum of 2147483647. Nothing here checks that LoCutOff
// is below HiCutOff.
std::int64_t TXMLZOKI_Station_EquipmentSetup_Antenna_BPF::Get_HiCutOff() { return GetInt64Attr("HiCutOff"); }
std::int64_t TXMLZOKI_Station_EquipmentSetup_Antenna_BPF::Get_LoCutOff() { return GetInt64Attr("LoCutOff"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_BPF::Get_InsertionLoss() { return GetSingleAttr("InsertionLoss"); }
QString TXMLZOKI_Station_EquipmentSetup_Antenna_BPF::Get_Note() { return GetTextAttr("Note"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_BPF::Set_HiCutOff(std::int64_t Value) { SetInt64Attr("HiCutOff", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_BPF::Set_LoCutOff(std::int64_t Value) { SetInt64Attr("LoCutOff", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_BPF::Set_InsertionLoss(float Value) { SetSingleAttr("InsertionLoss", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_BPF::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }

// L2
TXMLZOKI_Station_EquipmentSetup_Antenna_L2::TXMLZOKI_Station_EquipmentSetup_Antenna_L2(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// Same single InsertionLoss float as L1, but stored on the L2 element, so the two values never
// overwrite each other.
float TXMLZOKI_Station_EquipmentSetup_Antenna_L2::Get_InsertionLoss() { return GetSingleAttr("InsertionLoss"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_L2::Set_InsertionLoss(float Value) { SetSingleAttr("InsertionLoss", Value); }

// RFAmp
TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp::TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// RFAmp repeats the LNA text attributes and has a float Gain, stored on its own element.
QString TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp::Get_Manufacture() { return GetTextAttr("Manufacture"); }
QString TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp::Get_Model() { return GetTextAttr("Model"); }
QString TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp::Get_Note() { return GetTextAttr("Note"); }
float TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp::Get_Gain() { return GetSingleAttr("Gain"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp::Set_Manufacture(const QString& Value) { SetTextAttr("Manufacture", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp::Set_Model(const QString& Value) { SetTextAttr("Model", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_RFAmp::Set_Gain(float Value) { SetSingleAttr("Gain", Value); }

// L3
TXMLZOKI_Station_EquipmentSetup_Antenna_L3::TXMLZOKI_Station_EquipmentSetup_Antenna_L3(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// L3's InsertionLoss is kept on the L3 element, independent of the L1 and L2 values.
float TXMLZOKI_Station_EquipmentSetup_Antenna_L3::Get_InsertionLoss() { return GetSingleAttr("InsertionLoss"); }
void TXMLZOKI_Station_EquipmentSetup_Antenna_L3::Set_InsertionLoss(float Value) { SetSingleAttr("InsertionLoss", Value); }

// Receiver
TXMLZOKI_Station_EquipmentSetup_Receiver::TXMLZOKI_Station_EquipmentSetup_Receiver(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
  // Receiver registers eight element children. TimeKeeping and AnalogFilter each expose only a
  // Description attribute, yet still get their own wrapper types so ChildAs can cast them by name.
  RegisterChildNode("Tuning", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning>);
  RegisterChildNode("SpectrumAnalyzer", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer>);
  RegisterChildNode("A_To_D", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D>);
  RegisterChildNode("WeightingWindow", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow>);
  RegisterChildNode("DSP", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Receiver_DSP>);
  RegisterChildNode("DigitalFilter", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter>);
  RegisterChildNode("TimeKeeping", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping>);
  RegisterChildNode("AnalogFilter", &MakeXMLNode<TXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter>);
}
QString TXMLZOKI_Station_EquipmentSetup_Receiver::Get_Manufacture() { return GetTextAttr("Manufacture"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver::Get_Model() { return GetTextAttr("Model"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver::Get_Mode() { return GetTextAttr("Mode"); }
// Bandwidth on Receiver is std::int32_t, unlike the 64-bit frequency fields under Tuning and
// DigitalFilter. A value above 2147483647 cannot be passed through Set_Bandwidth.
std::int32_t TXMLZOKI_Station_EquipmentSetup_Receiver::Get_Bandwidth() { return GetInt32Attr("Bandwidth"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver::Get_Note() { return GetTextAttr("Note"); }
IXMLZOKI_Station_EquipmentSetup_Receiver_Tuning TXMLZOKI_Station_EquipmentSetup_Receiver::Get_Tuning() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning>("Tuning"); }
IXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer TXMLZOKI_Station_EquipmentSetup_Receiver::Get_SpectrumAnalyzer() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer>("SpectrumAnalyzer"); }
IXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D TXMLZOKI_Station_EquipmentSetup_Receiver::Get_A_To_D() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D>("A_To_D"); }
IXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow TXMLZOKI_Station_EquipmentSetup_Receiver::Get_WeightingWindow() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow>("WeightingWindow"); }
IXMLZOKI_Station_EquipmentSetup_Receiver_DSP TXMLZOKI_Station_EquipmentSetup_Receiver::Get_DSP() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Receiver_DSP>("DSP"); }
IXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter TXMLZOKI_Station_EquipmentSetup_Receiver::Get_DigitalFilter() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter>("DigitalFilter"); }
IXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping TXMLZOKI_Station_EquipmentSetup_Receiver::Get_TimeKeeping() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping>("TimeKeeping"); }
IXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter TXMLZOKI_Station_EquipmentSetup_Receiver::Get_AnalogFilter() { return ChildAs<TXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter>("AnalogFilter"); }
void TXMLZOKI_Station_EquipmentSetup_Receiver::Set_Manufacture(const QString& Value) { SetTextAttr("Manufacture", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver::Set_Model(const QString& Value) { SetTextAttr("Model", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver::Set_Mode(const QString& Value) { SetTextAttr("Mode", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver::Set_Bandwidth(std::int32_t Value) { SetInt32Attr("Bandwidth", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }

// Tuning
TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// Frequency and CenterFrequency are std::int64_t attributes, so values above 2147483647
// round-trip. Bin is a 32-bit integer, and Chirp, Amplitude and Ambiant are floats.
std::int64_t TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Get_Frequency() { return GetInt64Attr("Frequency"); }
std::int64_t TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Get_CenterFrequency() { return GetInt64Attr("CenterFrequency"); }
float TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Get_Chirp() { return GetSingleAttr("Chirp"); }
// Bin is stored as its own integer attribute; nothing here computes it from Frequency,
// CenterFrequency or BinWidth.
std::int32_t TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Get_Bin() { return GetInt32Attr("Bin"); }
float TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Get_Amplitude() { return GetSingleAttr("Amplitude"); }
float TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Get_Ambiant() { return GetSingleAttr("Ambiant"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Get_Note() { return GetTextAttr("Note"); }
// Writes through SetInt64Attr to match Get_Frequency's GetInt64Attr; using the 32-bit setter here
// would limit the range the getter can receive.
void TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Set_Frequency(std::int64_t Value) { SetInt64Attr("Frequency", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Set_CenterFrequency(std::int64_t Value) { SetInt64Attr("CenterFrequency", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Set_Chirp(float Value) { SetSingleAttr("Chirp", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Set_Bin(std::int32_t Value) { SetInt32Attr("Bin", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Set_Amplitude(float Value) { SetSingleAttr("Amplitude", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Set_Ambiant(float Value) { SetSingleAttr("Ambiant", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_Tuning::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }

// SpectrumAnalyzer
TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// VerticalRange and SpectrumSize are kept as text, not numbers, so callers get the stored string
// unparsed. The other SpectrumAnalyzer values are typed 32-bit integers or floats.
QString TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Get_VerticalRange() { return GetTextAttr("VerticalRange"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Get_SpectrumSize() { return GetTextAttr("SpectrumSize"); }
// Integration, SegmentSize and LinesPerFrame are std::int32_t attributes; Threshold and BinWidth
// are floats. Nothing here checks them against one another.
std::int32_t TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Get_Integration() { return GetInt32Attr("Integration"); }
float TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Get_Threshold() { return GetSingleAttr("Threshold"); }
std::int32_t TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Get_SegmentSize() { return GetInt32Attr("SegmentSize"); }
std::int32_t TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Get_LinesPerFrame() { return GetInt32Attr("LinesPerFrame"); }
float TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Get_BinWidth() { return GetSingleAttr("BinWidth"); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Set_VerticalRange(const QString& Value) { SetTextAttr("VerticalRange", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Set_SpectrumSize(const QString& Value) { SetTextAttr("SpectrumSize", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Set_Integration(std::int32_t Value) { SetInt32Attr("Integration", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Set_Threshold(float Value) { SetSingleAttr("Threshold", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Set_SegmentSize(std::int32_t Value) { SetInt32Attr("SegmentSize", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Set_LinesPerFrame(std::int32_t Value) { SetInt32Attr("LinesPerFrame", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_SpectrumAnalyzer::Set_BinWidth(float Value) { SetSingleAttr("BinWidth", Value); }

// A_To_D
TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
QString TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Get_Manufacture() { return GetTextAttr("Manufacture"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Get_Model() { return GetTextAttr("Model"); }
// SamplingRate and EncodingBits are 32-bit integers. A rate such as 192000 fits easily within the
// int32 maximum of 2147483647.
std::int32_t TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Get_SamplingRate() { return GetInt32Attr("SamplingRate"); }
std::int32_t TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Get_EncodingBits() { return GetInt32Attr("EncodingBits"); }
// Stereo is a boolean attribute. ContentLeft and ContentRight are stored as text whatever Stereo
// holds; nothing here clears ContentRight when Stereo is false.
bool TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Get_Stereo() { return GetBooleanAttr("Stereo"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Get_ContentLeft() { return GetTextAttr("ContentLeft"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Get_ContentRight() { return GetTextAttr("ContentRight"); }
// CalibrationGain and CalibrationOffset are stored as two floats. Nothing in this class applies
// them to any data.
float TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Get_CalibrationGain() { return GetSingleAttr("CalibrationGain"); }
float TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Get_CalibrationOffset() { return GetSingleAttr("CalibrationOffset"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Get_Note() { return GetTextAttr("Note"); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Set_Manufacture(const QString& Value) { SetTextAttr("Manufacture", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Set_Model(const QString& Value) { SetTextAttr("Model", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Set_SamplingRate(std::int32_t Value) { SetInt32Attr("SamplingRate", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Set_EncodingBits(std::int32_t Value) { SetInt32Attr("EncodingBits", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Set_Stereo(bool Value) { SetBooleanAttr("Stereo", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Set_ContentLeft(const QString& Value) { SetTextAttr("ContentLeft", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Set_ContentRight(const QString& Value) { SetTextAttr("ContentRight", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Set_CalibrationGain(float Value) { SetSingleAttr("CalibrationGain", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Set_CalibrationOffset(float Value) { SetSingleAttr("CalibrationOffset", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_A_To_D::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }

// WeightingWindow
TXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow::TXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// WinType is free text, so any window name is accepted and returned unchanged.
QString TXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow::Get_WinType() { return GetTextAttr("WinType"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow::Get_Note() { return GetTextAttr("Note"); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow::Set_WinType(const QString& Value) { SetTextAttr("WinType", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_WeightingWindow::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }

// DSP
TXMLZOKI_Station_EquipmentSetup_Receiver_DSP::TXMLZOKI_Station_EquipmentSetup_Receiver_DSP(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
QString TXMLZOKI_Station_EquipmentSetup_Receiver_DSP::Get_Manufacture() { return GetTextAttr("Manufacture"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver_DSP::Get_Model() { return GetTextAttr("Model"); }
// Algorithm is a text attribute beside Manufacture, Model and Note on the DSP element.
QString TXMLZOKI_Station_EquipmentSetup_Receiver_DSP::Get_Algorithm() { return GetTextAttr("Algorithm"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver_DSP::Get_Note() { return GetTextAttr("Note"); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_DSP::Set_Manufacture(const QString& Value) { SetTextAttr("Manufacture", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_DSP::Set_Model(const QString& Value) { SetTextAttr("Model", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_DSP::Set_Algorithm(const QString& Value) { SetTextAttr("Algorithm", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_DSP::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }

// DigitalFilter
TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter::TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
QString TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter::Get_FilterType() { return GetTextAttr("FilterType"); }
// LowerSkirtFreq and UpperSkirtFreq use the 64-bit accessors, matching the Tuning frequencies.
// FilterType is free text, and nothing here orders the two skirt values.
std::int64_t TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter::Get_LowerSkirtFreq() { return GetInt64Attr("LowerSkirtFreq"); }
std::int64_t TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter::Get_UpperSkirtFreq() { return GetInt64Attr("UpperSkirtFreq"); }
QString TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter::Get_Note() { return GetTextAttr("Note"); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter::Set_FilterType(const QString& Value) { SetTextAttr("FilterType", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter::Set_LowerSkirtFreq(std::int64_t Value) { SetInt64Attr("LowerSkirtFreq", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter::Set_UpperSkirtFreq(std::int64_t Value) { SetInt64Attr("UpperSkirtFreq", Value); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_DigitalFilter::Set_Note(const QString& Value) { SetTextAttr("Note", Value); }

// TimeKeeping
TXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping::TXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// Description is TimeKeeping's only value, held as a text attribute on its own element.
QString TXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping::Get_Description() { return GetTextAttr("Description"); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_TimeKeeping::Set_Description(const QString& Value) { SetTextAttr("Description", Value); }

// AnalogFilter
TXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter::TXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter(TXMLTree* tree, pugi::xml_node node) : TXMLNode(tree, node) {
}
// AnalogFilter likewise holds a single text Description. It is a separate element from
// TimeKeeping, so the two same-named attributes do not collide.
QString TXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter::Get_Description() { return GetTextAttr("Description"); }
void TXMLZOKI_Station_EquipmentSetup_Receiver_AnalogFilter::Set_Description(const QString& Value) { SetTextAttr("Description", Value); }

}  // namespace zoki
