// The typed binding over the document object: value types and their texts, creation on lookup,
// text elements, attribute order, change notification, and handles that outlive their nodes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "DocTestSupport.h"
#include "document/ZOKI_ZML.h"

namespace zoki::test {
namespace {

// A locale whose decimal separator is a comma; the tests run the formatter and the readers under
// it next to a dot locale.
const QLocale kGerman(QLocale::German, QLocale::Germany);

// ---------------------------------------------------------------------------------------------
// Number texts

struct GeneralCase {
  // The input, kept as a double so that float values such as double(0.1f) show their full widened
  // digits.
  double value;
  // The expected text with '.' as the separator; the comma form is derived from it by replacing
  // every '.' with ','.
  const char* dot;
};

// The cases mark the notation's edges: fifteen significant digits with trailing zeros dropped, a
// capital E with no '+' and no leading exponent zeros, and negative zero written as "0". Fixed
// notation runs from 0.0001 (fixed) upward; the float nearest 0.0001 lies just below it and turns
// scientific. At the top, 999999986991104 stays fixed while 1e15 turns scientific.
// 999999999999999.9 rounds to fifteen digits as 1.00…0E15, so it is written "1E15".
TEST(GeneralFormat, WritesFifteenSignificantDigitsFixedOrScientific) {
  const GeneralCase cases[] = {
      {double(0.1f), "0.100000001490116"},
      {32.5, "32.5"},
      {20, "20"},
      {0, "0"},
      {-0.0, "0"},
      {-2.5, "-2.5"},
      {double(3.14159f), "3.1415901184082"},
      {double(123456.7f), "123456.703125"},
      {double(0.001f), "0.00100000004749745"},
      {0.0001, "0.0001"},                      // e = -3: still fixed
      {double(0.0001f), "9.99999974737875E-5"},  // just below 0.0001
      {double(1e-5f), "9.99999974737875E-6"},
      {double(1e15f), "999999986991104"},  // e = 15: still fixed
      {1e15, "1E15"},
      {double(1e16f), "1.00000002725642E16"},
      {-1e20, "-1E20"},
      {double(std::numeric_limits<float>::denorm_min()), "1.40129846432482E-45"},
      {1099511627776.0, "1099511627776"},
      {100, "100"},
      {0.5, "0.5"},
      {999999999999999.9, "1E15"},  // rounds up into the next decade
      {HUGE_VAL, "INF"},
      {-HUGE_VAL, "-INF"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatGeneral(c.value, QLatin1Char('.')).toStdString(), c.dot) << c.value;
    // For example, "9.99999974737875E-5" becomes "9,99999974737875E-5"; the exponent letter and
    // sign are not touched.
    EXPECT_EQ(FormatGeneral(c.value, QLatin1Char(',')), QString::fromLatin1(c.dot).replace('.', ',')) << c.value;
  }
}

// Takes random 32-bit patterns as floats, which covers denormals, infinities and both signs. It
// checks that the text written under a locale reads back to the identical bits under that locale.
// Fifteen significant digits are more than the nine a float needs to be restored.
TEST(GeneralFormat, EveryFloatReadsBackExactlyUnderTheSameSeparator) {
  // A fixed seed draws the same 20000 patterns on every run, so a failing pattern repeats and its
  // text is printed.
  std::mt19937 rng(20260621);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), kGerman}) {
    LocaleScope scope(locale);
    for (int i = 0; i < 20000; ++i) {
      const float f = std::bit_cast<float>(bits(rng));
      // NaNs are skipped because the check compares bits, and "NAN" does not carry a payload.
      if (std::isnan(f)) continue;
      // Called without a separator, so the separator comes from the locale the scope set; the
      // German case is confirmed in AttributeTexts.
      const QString text = FormatGeneral(double(f));
      ASSERT_EQ(std::bit_cast<std::uint32_t>(XMLToSingle(text)), std::bit_cast<std::uint32_t>(f))
          << text.toStdString();
    }
  }
}

struct ReadCase {
  // The attribute text handed to the reader, as UTF-8.
  const char* text;
  // When false, the read must throw EVariantTypeCastError rather than return.
  bool ok;
  double value;  // for int32, int64, float; Boolean: non-zero is true
};

// Converting every result to double lets one expected field serve int32, int64, float and bool:
// true becomes 1.0, and every expected number here is exactly representable. A read that should
// fail must throw the cast error, and the message is checked in full.
template <class Fn>
void CheckReads(const char* type, Fn read, std::initializer_list<ReadCase> cases) {
  for (const auto& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    if (c.ok) {
      EXPECT_EQ(double(read(text)), c.value) << type << " '" << c.text << "'";
    } else {
      try {
        read(text);
        ADD_FAILURE() << type << " '" << c.text << "' converted";
      } catch (const EVariantTypeCastError& e) {
        // An empty text counts as a null variant, so the message names Null; any other text is
        // named String.
        const std::string from = text.isEmpty() ? "Null" : "String";
        EXPECT_EQ(std::string(e.what()), "Could not convert variant of type (" + from + ") into type (" + type + ")");
      }
    }
  }
}

// Worked edges: "2147483648" is one past the int32 maximum and fails. "TRUE" and "False" read as 1
// and 0 even for Integer, and surrounding spaces are accepted. "1E39" exceeds the float range and
// fails; "INF" reads but "infinity" and "0x10" do not. Boolean takes any non-zero number as true
// ("-3", "0.5") but rejects "yes".
TEST(AttributeTexts, ConvertToEachTypeOrFailWithTheVariantError) {
  CheckReads("Integer", XMLToInt32,
             {{"0", true, 0}, {"2147483647", true, 2147483647.0}, {"-2147483648", true, -2147483648.0},
              {"2147483648", false, 0}, {"TRUE", true, 1}, {"False", true, 0}, {"", false, 0},
              {"12abc", false, 0}, {"1.5", false, 0}, {"--1", false, 0}, {"  42 ", true, 42}});
  CheckReads("Int64", XMLToInt64,
             {{"5000000000", true, 5000000000.0}, {"2147483647", true, 2147483647.0}, {"-9", true, -9},
              {"9223372036854775808", false, 0}, {"", false, 0}, {"x", false, 0}});
  CheckReads("Single", XMLToSingle,
             {{"3.14159E0", true, double(3.14159f)}, {"0.100000001490116", true, double(0.1f)}, {"-2.5", true, -2.5},
              {"1E15", true, double(1e15f)}, {"9.99999974737875E-5", true, double(0.0001f)},
              {"INF", true, HUGE_VAL}, {"-INF", true, -HUGE_VAL}, {"1E39", false, 0}, {"", false, 0},
              {"abc", false, 0}, {"1.2.3", false, 0}, {"0x10", false, 0}, {"infinity", false, 0}});
  CheckReads("Boolean", XMLToBoolean,
             {{"true", true, 1}, {"TRUE", true, 1}, {"True", true, 1}, {"1", true, 1}, {"-3", true, 1},
              {"0.5", true, 1}, {"false", true, 0}, {"FALSE", true, 0}, {"0", true, 0}, {"", false, 0},
              {"yes", false, 0}});
}

// Under a comma locale the reader accepts its own comma texts and also dot texts, but a text that
// mixes both separators is refused.
TEST(AttributeTexts, DecimalCommaLocaleReadsItsOwnTextsAndDotTexts) {
  LocaleScope scope(kGerman);
  EXPECT_EQ(FormatGeneral(double(0.1f)), QStringLiteral("0,100000001490116"));
  EXPECT_EQ(XMLToSingle(QStringLiteral("0,100000001490116")), 0.1f);
  // The built-in document is written with "."; it must load under any locale.
  EXPECT_EQ(XMLToSingle(QStringLiteral("3.14159E0")), 3.14159f);
  // "1,5.5" holds both separators, so neither reading applies.
  EXPECT_THROW(XMLToSingle(QStringLiteral("1,5.5")), EVariantTypeCastError);
}

// ---------------------------------------------------------------------------------------------
// The binding on the default document

class ZmlDoc : public ::testing::Test {
 protected:
  // Each test starts from the default document, with the root bound as the typed station. Handles
  // to the two main subtrees are kept because most tests work below them.
  void SetUp() override {
    LoadDefault(doc);
    station = GetZOKI_Station(doc);
    title = station->Get_TitleBlock();
    equipment = station->Get_EquipmentSetup();
  }
  TXMLDocument doc;
  IXMLZOKI_Station station;
  IXMLZOKI_Station_TitleBlock title;
  IXMLZOKI_Station_EquipmentSetup equipment;
};

// Every value read here is present in the default document. The final check proves that typed
// reads of present values neither create anything nor mark the document modified.
TEST_F(ZmlDoc, DefaultDocumentReadsItsPlaceholders) {
  auto target = title->Get_Target();
  EXPECT_EQ(target->Get_ConstellationName(), QStringLiteral("String"));
  EXPECT_EQ(target->Get_ConstID(), 0);
  EXPECT_TRUE(target->Get_Falsified());
  EXPECT_EQ(target->Get_Note(), QStringLiteral("This ZML Autogenerated from the schema"));
  EXPECT_EQ(title->Get_CreatedOn()->Get_Date(), QStringLiteral("1967-08-13"));
  EXPECT_EQ(title->Get_OperatingMode(), QStringLiteral("String"));
  EXPECT_EQ(title->Get_Location()->Get_Latitude(), 3.14159f);
  EXPECT_EQ(title->Get_Personel()->Get_SysOp(), QStringLiteral("String"));
  auto antenna = equipment->Get_Antenna();
  EXPECT_EQ(antenna->Get_Mount()->Get_BirdBath(), QStringLiteral("text"));
  EXPECT_EQ(antenna->Get_BPF()->Get_HiCutOff(), 2147483647);
  EXPECT_EQ(antenna->Get_Horn()->Get_Feed(), QStringLiteral("Vertical"));
  auto receiver = equipment->Get_Receiver();
  EXPECT_EQ(receiver->Get_Tuning()->Get_CenterFrequency(), 2147483647);
  EXPECT_TRUE(receiver->Get_A_To_D()->Get_Stereo());
  EXPECT_EQ(receiver->Get_TimeKeeping()->Get_Description(), QStringLiteral("String"));
  EXPECT_FALSE(doc.Modified()) << "reading present values changes nothing";
}

// Each case sets a value through its typed setter, then checks the raw attribute text and the
// typed read-back. The float texts follow the general format above, for example 0.1f writes
// "0.100000001490116". Booleans write lowercase, an int64 beyond the int32 range is kept whole,
// and non-Latin text is stored unchanged.
TEST_F(ZmlDoc, TypedSettersWriteTheirTextsAndReadBack) {
  auto tuning = equipment->Get_Receiver()->Get_Tuning();
  auto target = title->Get_Target();
  auto pointing = equipment->Get_Antenna()->Get_PointingCoordinates();
  struct Case {
    std::function<void()> set;
    IXMLNode node;
    const char* attribute;
    const char* text;
    std::function<bool()> readsBack;
  };
  const Case cases[] = {
      {[&] { tuning->Set_Frequency(5000000000LL); }, tuning, "Frequency", "5000000000",
       [&] { return tuning->Get_Frequency() == 5000000000LL; }},
      {[&] { tuning->Set_CenterFrequency(-1); }, tuning, "CenterFrequency", "-1",
       [&] { return tuning->Get_CenterFrequency() == -1; }},
      {[&] { tuning->Set_Bin(-2147483647 - 1); }, tuning, "Bin", "-2147483648",
       [&] { return tuning->Get_Bin() == -2147483647 - 1; }},
      {[&] { tuning->Set_Chirp(0.1f); }, tuning, "Chirp", "0.100000001490116",
       [&] { return tuning->Get_Chirp() == 0.1f; }},
      {[&] { tuning->Set_Amplitude(1e15f); }, tuning, "Amplitude", "999999986991104",
       [&] { return tuning->Get_Amplitude() == 1e15f; }},
      {[&] { tuning->Set_Ambiant(0.0001f); }, tuning, "Ambiant", "9.99999974737875E-5",
       [&] { return tuning->Get_Ambiant() == 0.0001f; }},
      {[&] { pointing->Set_Az(HUGE_VALF); }, pointing, "Az", "INF", [&] { return std::isinf(pointing->Get_Az()); }},
      {[&] { pointing->Set_El(-32.5f); }, pointing, "El", "-32.5", [&] { return pointing->Get_El() == -32.5f; }},
      {[&] { pointing->Set_SkyMapLock(false); }, pointing, "SkyMapLock", "false",
       [&] { return !pointing->Get_SkyMapLock(); }},
      {[&] { target->Set_Falsified(true); }, target, "Falsified", "true", [&] { return target->Get_Falsified(); }},
      {[&] { target->Set_Note(QStringLiteral("Zürich ½ €")); }, target, "Note", "Zürich ½ €",
       [&] { return target->Get_Note() == QStringLiteral("Zürich ½ €"); }},
  };
  for (const auto& c : cases) {
    c.set();
    // Reads the stored attribute as raw text, bypassing the typed getter, so the exact written
    // form is what is compared.
    EXPECT_EQ(c.node->Attributes(QString::fromLatin1(c.attribute)).toString().toStdString(), c.text) << c.attribute;
    EXPECT_TRUE(c.readsBack()) << c.attribute;
  }
}

// Removing the attribute with a null variant and then clearing Modified isolates what the failing
// read does. That read creates an empty attribute, marks the document modified, and still throws
// the Null cast error.
TEST_F(ZmlDoc, ReadingAnAbsentNumberFailsAndLeavesAnEmptyAttribute) {
  auto target = title->Get_Target();
  target->SetAttribute(QStringLiteral("ConstID"), QVariant());
  doc.SetModified(false);
  ASSERT_FALSE(target->HasAttribute(QStringLiteral("ConstID")));
  try {
    target->Get_ConstID();
    FAIL() << "absent ConstID converted";
  } catch (const EVariantTypeCastError& e) {
    EXPECT_STREQ(e.what(), "Could not convert variant of type (Null) into type (Integer)");
  }
  EXPECT_TRUE(target->HasAttribute(QStringLiteral("ConstID")));
  EXPECT_EQ(target->Attributes(QStringLiteral("ConstID")).toString(), QString());
  EXPECT_TRUE(doc.Modified());
  // The attribute now exists but is empty, and an empty value converts exactly as an absent one.
  EXPECT_THROW(target->Get_ConstID(), EVariantTypeCastError) << "an empty value is null too";
}

// Text getters do not throw on absence: they yield an empty string and leave an attribute behind,
// like the numeric lookup.
TEST_F(ZmlDoc, ReadingAnAbsentTextGivesEmptyAndLeavesTheAttribute) {
  auto shape = equipment->Get_Antenna()->Get_Shape();
  shape->SetAttribute(QStringLiteral("Note"), QVariant());
  EXPECT_EQ(shape->Get_Note(), QString());
  EXPECT_TRUE(shape->HasAttribute(QStringLiteral("Note")));
}

// The default Mount holds only BirdBath, so Get_AzEl must append AzEl after it. The pointer
// comparisons prove that the child list and the getter hand out the same wrapper object.
TEST_F(ZmlDoc, MissingChildrenAreAppendedOnLookup) {
  auto mount = equipment->Get_Antenna()->Get_Mount();
  ASSERT_EQ(mount->ChildNodes().Count(), 1);
  auto azel = mount->Get_AzEl();
  ASSERT_EQ(mount->ChildNodes().Count(), 2);
  EXPECT_EQ(mount->ChildNodes().Nodes(0)->NodeName(), QStringLiteral("BirdBath"));
  EXPECT_EQ(mount->ChildNodes().Nodes(1)->NodeName(), QStringLiteral("AzEl"));
  EXPECT_EQ(mount->ChildNodes().Nodes(1), azel) << "one wrapper per node";
  EXPECT_EQ(mount->Get_AzEl(), azel) << "the second lookup finds the first";

  // Setting a text element whose element was deleted recreates it, appended as the last child of
  // its parent.
  title->ChildNodes().Delete(QStringLiteral("OperatingMode"));
  ASSERT_EQ(title->ChildNodes().FindNode(QStringLiteral("OperatingMode")), nullptr);
  title->Set_OperatingMode(QStringLiteral("Stare"));
  auto mode = title->ChildNodes().FindNode(QStringLiteral("OperatingMode"));
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->Text(), QStringLiteral("Stare"));
  EXPECT_EQ(title->ChildNodes().Nodes(title->ChildNodes().Count() - 1), mode) << "appended last";
}

// An element that holds anything beyond one text node cannot be read or written as text, and both
// directions raise the same message. After the reload, a comment beside the text also fails. CDATA
// counts as the single text, and its content is returned raw.
TEST_F(ZmlDoc, TextElementsMustHoldOneTextNode) {
  auto mode = title->ChildNodes().FindNode(QStringLiteral("OperatingMode"));
  mode->AddChild(QStringLiteral("Nested"));
  const std::string expected = "Element \"OperatingMode\" does not contain a single text node";
  try {
    title->Get_OperatingMode();
    FAIL();
  } catch (const EXMLDocError& e) {
    EXPECT_EQ(e.what(), expected);
  }
  try {
    title->Set_OperatingMode(QStringLiteral("Stare"));
    FAIL();
  } catch (const EXMLDocError& e) {
    EXPECT_EQ(e.what(), expected);
  }
  // A comment beside the text is not a single text node either; CDATA is.
  doc.LoadFromXML(QStringLiteral("<ZOKI_Station><TitleBlock><OperatingMode>a<!--c--></OperatingMode>"
                                 "<Personel><SysOp><![CDATA[<Ann>]]></SysOp><Observers/></Personel>"
                                 "</TitleBlock></ZOKI_Station>"));
  // LoadFromXML replaced the tree, so the station is bound again instead of reusing the fixture's
  // handles.
  auto t = GetZOKI_Station(doc)->Get_TitleBlock();
  EXPECT_THROW(t->Get_OperatingMode(), EXMLDocError);
  EXPECT_EQ(t->Get_Personel()->Get_SysOp(), QStringLiteral("<Ann>"));
  EXPECT_EQ(t->Get_Personel()->Get_Observers(), QString()) << "an empty element gets an empty text";
}

TEST_F(ZmlDoc, SettingEveryAttributeKeepsTheResourceOrder) {
  std::vector<std::pair<IXMLNode, QStringList>> before;
  // Records every element with its attribute names in document order. Names starting with '#' are
  // the DOM's text, comment and similar nodes, which have no attributes to walk.
  std::function<void(const IXMLNode&)> walk = [&](const IXMLNode& node) {
    if (node->NodeName().startsWith('#')) return;
    QStringList names;
    for (int i = 0; i < node->AttributeNodes().Count(); ++i) names << node->AttributeNodes().Name(i);
    before.emplace_back(node, names);
    for (int i = 0; i < node->ChildNodes().Count(); ++i) walk(node->ChildNodes().Nodes(i));
  };
  walk(station);
  int set = 0;
  for (auto& [node, names] : before) {
    // Last to first, so an implementation that re-appends would reverse the order.
    for (qsizetype i = names.size() - 1; i >= 0; --i, ++set) node->SetAttribute(names[i], QVariant(qint64(i)));
  }
  // The number of attributes in the whole default document; it changes if the default document
  // changes.
  EXPECT_EQ(set, 97) << "every attribute of the default document";
  for (auto& [node, names] : before) {
    QStringList after;
    for (int i = 0; i < node->AttributeNodes().Count(); ++i) after << node->AttributeNodes().Name(i);
    EXPECT_EQ(after, names) << node->NodeName().toStdString();
  }
  // The typed setters go the same way.
  auto tuning = equipment->Get_Receiver()->Get_Tuning();
  // Ambiant is set before Frequency, yet both keep their existing positions, index 6 and index 0.
  tuning->Set_Ambiant(1.5f);
  tuning->Set_Frequency(7);
  EXPECT_EQ(tuning->AttributeNodes().Name(0), QStringLiteral("Frequency"));
  EXPECT_EQ(tuning->AttributeNodes().Name(6), QStringLiteral("Ambiant"));
}

// Only changes notify: a read emits nothing, while writing the value already present counts as one
// change. Removing an attribute that is not there emits nothing. An element created by a lookup
// both notifies and sets Modified again after it was cleared.
TEST_F(ZmlDoc, EveryChangeSetsModifiedAndNotifies) {
  SignalCount changes(&doc, &TXMLDocument::AfterNodeChange);
  auto target = title->Get_Target();
  target->Get_Note();
  EXPECT_EQ(changes.count(), 0);
  target->Set_Note(target->Get_Note());
  EXPECT_EQ(changes.count(), 1) << "writing the value already there is a change";
  EXPECT_TRUE(doc.Modified());
  doc.SetModified(false);
  target->SetAttribute(QStringLiteral("Extra"), QVariant());  // removing nothing is no change
  EXPECT_EQ(changes.count(), 1);
  equipment->Get_Antenna()->Get_Shape()->Get_Other();  // created by lookup
  EXPECT_EQ(changes.count(), 2);
  EXPECT_TRUE(doc.Modified());
}

// Binding a document that was never loaded activates it with an empty station root. The text it
// writes uses a windows-1252 declaration, CRLF line ends and two-space indentation, and the later
// lookup adds TitleBlock inside that root.
TEST(ZmlBind, InactiveDocumentBindsToAnEmptyRoot) {
  TXMLDocument doc;
  auto station = GetZOKI_Station(doc);
  EXPECT_TRUE(doc.Active());
  EXPECT_EQ(doc.XML(), QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<ZOKI_Station/>\r\n"));
  station->Get_TitleBlock();
  EXPECT_EQ(doc.XML(), QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<ZOKI_Station>\r\n"
                                      "  <TitleBlock/>\r\n</ZOKI_Station>\r\n"));
}

// A root with another name refuses the typed binding. Among duplicate siblings, only the first is
// found: the Target read gives ScanID 1.
TEST(ZmlBind, OtherRootFailsAndDuplicatesAreNotSeen) {
  TXMLDocument doc;
  doc.LoadFromXML(QStringLiteral("<Station/>"));
  try {
    GetZOKI_Station(doc);
    FAIL();
  } catch (const EIntfCastError& e) {
    EXPECT_STREQ(e.what(), "Interface not supported");
  }
  doc.LoadFromXML(QStringLiteral("<ZOKI_Station><TitleBlock><Target ScanID=\"1\"/><Target ScanID=\"2\"/>"
                                 "</TitleBlock></ZOKI_Station>"));
  EXPECT_EQ(GetZOKI_Station(doc)->Get_TitleBlock()->Get_Target()->Get_ScanID(), 1);
}

// Nodes reached through the generic document element are not typed wrappers. Binding the station
// afterwards makes the same lookup yield the typed class, while the older generic handle keeps
// working.
TEST(ZmlBind, RebindingAfterGenericAccessGivesTypedNodes) {
  TXMLDocument doc;
  LoadDefault(doc);
  auto generic = doc.DocumentElement();
  auto title = generic->ChildNodes().FindNode(QStringLiteral("TitleBlock"));
  EXPECT_EQ(std::dynamic_pointer_cast<TXMLZOKI_Station_TitleBlock>(title), nullptr);
  auto station = GetZOKI_Station(doc);
  EXPECT_NE(std::dynamic_pointer_cast<TXMLZOKI_Station_TitleBlock>(
                station->ChildNodes().FindNode(QStringLiteral("TitleBlock"))),
            nullptr);
  EXPECT_EQ(title->NodeName(), QStringLiteral("TitleBlock")) << "older handles stay usable";
}

// ---------------------------------------------------------------------------------------------
// Handles never dangle

TEST(ZmlHandles, HandlesOfADiscardedTreeRaiseInsteadOfTouchingIt) {
  // The document is kept on the heap so that the last discard can destroy it outright. After each
  // way of discarding the tree, every handle must report not Alive and every access must raise
  // EXMLDocError instead of reaching freed nodes.
  auto doc = std::make_unique<TXMLDocument>();
  LoadDefault(*doc);
  auto station = GetZOKI_Station(*doc);
  auto tuning = station->Get_EquipmentSetup()->Get_Receiver()->Get_Tuning();
  auto personel = station->Get_TitleBlock()->Get_Personel();

  const std::vector<std::function<void()>> reloads = {
      [&] { LoadDefault(*doc); },
      [&] { doc->LoadFromXML(QStringLiteral("<ZOKI_Station/>")); },
      [&] { doc->SetActive(false); },
      [&] { doc->ClearXML(); },
      [&] { doc.reset(); },
  };
  for (const auto& discard : reloads) {
    // reset is the last entry, so this only matters if entries are added after it.
    if (!doc) break;
    // Reloading and rebinding first makes each discard start from a full tree with live handles,
    // whatever the previous discard left.
    LoadDefault(*doc);
    station = GetZOKI_Station(*doc);
    tuning = station->Get_EquipmentSetup()->Get_Receiver()->Get_Tuning();
    personel = station->Get_TitleBlock()->Get_Personel();
    discard();
    EXPECT_FALSE(tuning->Alive());
    EXPECT_THROW(tuning->Get_Frequency(), EXMLDocError);
    EXPECT_THROW(tuning->Set_Chirp(1), EXMLDocError);
    EXPECT_THROW(personel->Get_SysOp(), EXMLDocError);
    EXPECT_THROW(station->ChildNodes().Count(), EXMLDocError);
    EXPECT_THROW(station->NodeName(), EXMLDocError);
  }
}

// Deleting Shape kills its handle and the handle of its descendant Circular, while a sibling
// handle stays live. The 50 new Shape elements may land on the freed memory, and the old handle
// must still raise. The lookup finds the first new one, whose Note was written as the integer 0
// and reads back as the text "0".
TEST(ZmlHandles, DeletedNodesAndTheirDescendantsRaiseOthersStayValid) {
  TXMLDocument doc;
  LoadDefault(doc);
  auto antenna = GetZOKI_Station(doc)->Get_EquipmentSetup()->Get_Antenna();
  auto shape = antenna->Get_Shape();
  auto circular = shape->Get_Circular();
  auto horn = antenna->Get_Horn();
  antenna->ChildNodes().Delete(QStringLiteral("Shape"));
  EXPECT_THROW(shape->Get_Note(), EXMLDocError);
  EXPECT_THROW(circular->Set_FocalLength(2), EXMLDocError);
  EXPECT_EQ(horn->Get_Feed(), QStringLiteral("Vertical"));
  // New nodes may reuse the freed memory; the old handles must still not see them.
  for (int i = 0; i < 50; ++i) antenna->AddChild(QStringLiteral("Shape"))->SetAttribute(QStringLiteral("Note"), i);
  EXPECT_THROW(shape->Get_Note(), EXMLDocError);
  EXPECT_EQ(antenna->Get_Shape()->Get_Note(), QStringLiteral("0"));
}

TEST(ZmlHandles, AChangeHandlerMayReloadTheDocumentMidCall) {
  TXMLDocument doc;
  // Makes the handler reload only on the first change after it is armed.
  bool armed = false;
  QObject::connect(&doc, &TXMLDocument::AfterNodeChange, [&] {
    if (!armed) return;
    // Cleared before reloading, so the changes the reload itself emits do not start another
    // reload.
    armed = false;
    LoadDefault(doc);
  });
  // Each call makes a change partway through its work: a lookup that creates, a delete, a text
  // set, an attribute lookup, an attribute set, or an added child. Any node handed back after the
  // reload belongs to the discarded tree and is not Alive.
  const std::vector<std::function<void(IXMLZOKI_Station_EquipmentSetup_Antenna&)>> calls = {
      [](auto& antenna) { EXPECT_FALSE(antenna->Get_Shape()->Get_Other()->Alive()); },
      [](auto& antenna) { antenna->ChildNodes().Delete(QStringLiteral("Horn")); },
      [](auto& antenna) { antenna->Get_Mount()->Set_BirdBath(QStringLiteral("x")); },
      [](auto& antenna) { EXPECT_EQ(antenna->Get_LNA()->Get_Note(), QString()); },
      [](auto& antenna) { antenna->Get_L1()->SetAttribute(QStringLiteral("Loss"), 1.5); },
      [](auto& antenna) { EXPECT_FALSE(antenna->AddChild(QStringLiteral("Extra"))->Alive()); },
  };
  for (const auto& call : calls) {
    LoadDefault(doc);
    auto antenna = GetZOKI_Station(doc)->Get_EquipmentSetup()->Get_Antenna();
    // Removes Note so that the lookup in the LNA call has to create it and so fire a change; the
    // handler is not yet armed here.
    antenna->Get_LNA()->SetAttribute(QStringLiteral("Note"), QVariant());  // the lookup adds it
    antenna = GetZOKI_Station(doc)->Get_EquipmentSetup()->Get_Antenna();
    armed = true;
    call(antenna);
    // Proves the call produced at least one change, so the reload really happened during it.
    EXPECT_FALSE(armed) << "the handler ran";
    // The antenna handle was taken before the reload, so every use of it must now raise.
    EXPECT_THROW(antenna->Get_Model(), EXMLDocError);
  }
}

}  // namespace
}  // namespace zoki::test
