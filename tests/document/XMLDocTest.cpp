// The document object: its text (layout, encoding, escaping), parsing of every carrier's bytes,
// and its life cycle with auto-save and atomic saves.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "DocTestSupport.h"
#include "document/ZOKI_ZML.h"
#include "platform/Ansi.h"
#include "platform/Files.h"

namespace zoki::test {
namespace {

QString Golden(const char* name) { return QStringLiteral(ZOKI_DOCUMENT_TEST_DATA "/") + QLatin1String(name); }

TEST(DocumentText, DefaultDocumentMatchesTheGoldenText) {
  TXMLDocument doc;
  LoadDefault(doc);
  const QByteArray text = doc.AnsiXML();
  EXPECT_EQ(text, ReadFile(Golden("GeneratedZML.ansi.xml")));
  // Its form: CR LF everywhere, two spaces per level, no TABs.
  EXPECT_FALSE(text.contains('\t'));
  const QList<QByteArray> lines = text.split('\n');
  EXPECT_TRUE(lines.last().isEmpty()) << "the last line ends too";
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    EXPECT_EQ((lines[i].size() - lines[i].trimmed().size() - 1) % 2, 0) << i;
  }
}

TEST(DocumentText, TheBuiltInResourceIsUtf8WithTabsAndCrLf) {
  const QByteArray bytes = DefaultZMLBytes();
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ZOKI_Station"));
  EXPECT_TRUE(bytes.contains("\r\n\t\t<Version CreatedOn=\"String\" ZML=\"String\" ZOKI=\"String\" XML=\"String\"/>"));
  EXPECT_FALSE(bytes.contains("AzEl"));
  EXPECT_FALSE(bytes.contains("DriftScan"));
  EXPECT_FALSE(bytes.contains("<Other"));
}

// Values a station may hold: beyond ASCII, beyond Windows-1252, markup, line ends, blanks.
struct Values {
  QString note = QStringLiteral("Zürich – ½ € \"q\" 'a' <tag> & more");
  QString sysop = QStringLiteral("José Ω 日本 🙂");
  QString observers = QStringLiteral("  ");
  QString mode = QStringLiteral("line1\r\nline2\ttab\r");
  QString grid = QStringLiteral("tab\there\nnew\rcr  ");
  float latitude = -33.8688f;

  void Store(TXMLDocument& doc) const {
    auto title = GetZOKI_Station(doc)->Get_TitleBlock();
    title->Get_Target()->Set_Note(note);
    title->Get_Personel()->Set_SysOp(sysop);
    title->Get_Personel()->Set_Observers(observers);
    title->Set_OperatingMode(mode);
    title->Get_Location()->Set_GridSquare(grid);
    title->Get_Location()->Set_Latitude(latitude);
  }
  void Expect(TXMLDocument& doc) const {
    auto title = GetZOKI_Station(doc)->Get_TitleBlock();
    EXPECT_EQ(title->Get_Target()->Get_Note(), note);
    EXPECT_EQ(title->Get_Personel()->Get_SysOp(), sysop);
    EXPECT_EQ(title->Get_Personel()->Get_Observers(), observers);
    EXPECT_EQ(title->Get_OperatingMode(), mode);
    EXPECT_EQ(title->Get_Location()->Get_GridSquare(), grid);
    EXPECT_EQ(title->Get_Location()->Get_Latitude(), latitude);
  }
};

TEST(DocumentText, AnsiTextDeclaresWindows1252AndLosesNothing) {
  TXMLDocument doc;
  LoadDefault(doc);
  const Values values;
  values.Store(doc);
  const QByteArray ansi = doc.AnsiXML();
  EXPECT_TRUE(ansi.startsWith("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"));
  EXPECT_TRUE(ansi.contains("Z\xFCrich \x96 \xBD \x80")) << "Windows-1252 bytes, not UTF-8";
  EXPECT_TRUE(ansi.contains("Jos\xE9 &#937; &#26085;&#26412; &#128578;")) << "the rest as references";
  EXPECT_EQ(ansi.count('?'), 2) << "only the declaration's: nothing was replaced by '?'";
  EXPECT_EQ(FromAnsi(ansi), doc.XML());

  TXMLDocument back;
  back.LoadFromStream(ansi);
  values.Expect(back);
  EXPECT_EQ(back.XML(), doc.XML()) << "the same tree";
  // Every line still ends in CR LF: line ends inside values are references.
  for (const QByteArray& line : ansi.split('\n')) {
    EXPECT_TRUE(line.isEmpty() || line.endsWith('\r'));
  }
}

TEST(DocumentText, FileIsUtf8AndReadsBackTheSameTree) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("station.xml"));
  TXMLDocument doc;
  LoadDefault(doc);
  const Values values;
  values.Store(doc);
  doc.SaveToFile(path);
  EXPECT_FALSE(doc.Modified());
  const QByteArray bytes = ReadFile(path);
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
  EXPECT_TRUE(bytes.contains(QStringLiteral("日本").toUtf8()));
  TXMLDocument back;
  back.LoadFromFile(path);
  values.Expect(back);
  EXPECT_EQ(back.XML(), doc.XML());
}

TEST(DocumentText, BytesAreReadInTheEncodingTheyHave) {
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* sysop;  // UTF-8, or nullptr for a parse error
  };
  const QByteArray body = "<ZOKI_Station><TitleBlock><Personel><SysOp>J\xFCrgen \x80</SysOp></Personel></TitleBlock></ZOKI_Station>";
  const QByteArray utf8Body = QStringLiteral("<ZOKI_Station><TitleBlock><Personel><SysOp>Jürgen €</SysOp></Personel>"
                                             "</TitleBlock></ZOKI_Station>")
                                  .toUtf8();
  QByteArray utf16 = "\xFF\xFE";
  const QString utf16Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + QString::fromUtf8(utf8Body);
  utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
  const Case cases[] = {
      {"windows-1252 declared", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body, "Jürgen €"},
      {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8Body, "Jürgen €"},
      {"no declaration, UTF-8", utf8Body, "Jürgen €"},
      {"BOM", "\xEF\xBB\xBF" + utf8Body, "Jürgen €"},
      {"UTF-16 with BOM", utf16, "Jürgen €"},
      // Older texts claimed UTF-8 for Windows-1252 bytes; they are not valid UTF-8.
      {"UTF-8 declared, ANSI bytes", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body, "Jürgen €"},
      {"ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?>" + body, "Jürgen \xC2\x80"},
      {"unknown encoding", "<?xml version=\"1.0\" encoding=\"EBCDIC\"?>" + body, nullptr},
  };
  for (const auto& c : cases) {
    TXMLDocument doc;
    if (!c.sysop) {
      EXPECT_THROW(doc.LoadFromStream(c.bytes), EDOMParseError) << c.name;
      continue;
    }
    doc.LoadFromStream(c.bytes);
    EXPECT_EQ(GetZOKI_Station(doc)->Get_TitleBlock()->Get_Personel()->Get_SysOp(), QString::fromUtf8(c.sysop))
        << c.name;
  }
}

TEST(DocumentText, ParseErrorsNameTheLineAndLeaveTheDocumentClosed) {
  const struct {
    const char* text;
    const char* fragment;
  } cases[] = {
      {"<ZOKI_Station>\n  <TitleBlock>\n</ZOKI_Station>", "line 3"},
      {"<ZOKI_Station/>\n<Second/>", "Only one top level element is allowed (line 2"},
      {"", "line 1"},
      {"<a b=\"1\" b=\"2\"/>", "Attribute \"b\" appears twice"},
      // Names the ANSI text could not carry (no character references in names).
      {"<ZOKI_Station F\uFEFFx=\"1\"/>", "is not a valid name here"},
      {"<ZOKI_Station><!-- \u03A9 --></ZOKI_Station>", "outside Windows-1252"},
  };
  for (const auto& c : cases) {
    TXMLDocument doc;
    LoadDefault(doc);
    try {
      doc.LoadFromXML(QString::fromUtf8(c.text));
      ADD_FAILURE() << c.text;
    } catch (const EDOMParseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
    EXPECT_FALSE(doc.Active());
  }
}

TEST(DocumentText, NamesMustBeWritableXmlNames) {
  TXMLDocument doc;
  auto root = GetZOKI_Station(doc);
  for (const QString& bad : {QStringLiteral("a b"), QStringLiteral("1x"), QString(), QStringLiteral("\u03A9"),
                             QStringLiteral("x<y")}) {
    EXPECT_THROW(root->AddChild(bad), EXMLDocError) << bad.toStdString();
    EXPECT_THROW(root->SetAttribute(bad, 1), EXMLDocError) << bad.toStdString();
  }
  root->SetAttribute(QStringLiteral("\u00C9t\u00E9_1.x-y"), 1);  // Windows-1252 letters are fine
  TXMLDocument back;
  back.LoadFromStream(doc.AnsiXML());
  EXPECT_EQ(back.XML(), doc.XML());
}

TEST(DocumentText, ForeignContentIsLaidOutWithoutChangingIt) {
  const QString input = QStringLiteral(
      "<?xml version=\"1.0\" standalone=\"yes\"?><!--head--><ZOKI_Station a=\"x&#10;y&#9;z\">"
      "<Mixed>one<b>two</b> three </Mixed><?pi data?><Empty></Empty>"
      "<C><![CDATA[a]]>b]]></C><W> </W></ZOKI_Station>");
  TXMLDocument doc;
  doc.LoadFromXML(input);
  const QString text = doc.XML();
  EXPECT_EQ(text, QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"yes\"?>\r\n"
                      "<!--head-->\r\n"
                      "<ZOKI_Station a=\"x&#10;y&#9;z\">\r\n"
                      "  <Mixed>one<b>two</b> three </Mixed>\r\n"
                      "  <?pi data?>\r\n"
                      "  <Empty/>\r\n"
                      "  <C>ab]]&gt;</C>\r\n"
                      "  <W> </W>\r\n"
                      "</ZOKI_Station>\r\n"));
  TXMLDocument back;
  back.LoadFromXML(text);
  EXPECT_EQ(back.XML(), text);
  EXPECT_EQ(back.DocumentElement()->Attributes(QStringLiteral("a")).toString(), QStringLiteral("x\ny\tz"));
}

// Control characters cannot stand in an XML 1.0 document, not even as references: values that
// hold them lose them, with a notice naming the value, and every written text is well-formed.
TEST(DocumentText, ControlCharactersNeverReachTheText) {
  TXMLDocument doc;
  LoadDefault(doc);
  QStringList dropped;
  QObject::connect(&doc, &TXMLDocument::CharactersDropped, [&](const QString& where) { dropped << where; });
  auto title = GetZOKI_Station(doc)->Get_TitleBlock();
  title->Get_Target()->Set_TargetName(QStringLiteral("Tau\x01 Ceti\x1B[0m"));
  title->Get_Target()->Set_Note(QString::fromUtf16(u"a\u0000b\uFFFEc\uFFFFd", 7));
  title->Set_OperatingMode(QStringLiteral("Auto\aScan"));
  title->Get_Personel()->Set_SysOp(QStringLiteral("tab\there\r\nline"));  // these three are allowed
  EXPECT_EQ(dropped, (QStringList{QStringLiteral("TargetName"), QStringLiteral("Note"), QStringLiteral("OperatingMode")}));
  EXPECT_EQ(title->Get_Target()->Get_TargetName(), QStringLiteral("Tau Ceti[0m"));
  EXPECT_EQ(title->Get_Target()->Get_Note(), QStringLiteral("abcd"));
  EXPECT_EQ(title->Get_OperatingMode(), QStringLiteral("AutoScan"));
  EXPECT_EQ(title->Get_Personel()->Get_SysOp(), QStringLiteral("tab\there\r\nline"));

  QTemporaryDir dir;
  doc.SaveToFile(dir.filePath(QStringLiteral("doc.xml")));
  QString why;
  EXPECT_TRUE(WellFormed(doc.AnsiXML(), &why)) << why.toStdString();
  EXPECT_TRUE(WellFormed(ReadFile(dir.filePath(QStringLiteral("doc.xml"))), &why)) << why.toStdString();

  // Texts written before, with such characters as references or as they are, load without them.
  TXMLDocument old;
  old.LoadFromXML(QStringLiteral("<?xml version=\"1.0\"?><ZOKI_Station a=\"x&#1;y\x02\"><!--c\x03--><T>p&#27;q\x04</T>"
                                 "<?pi \x05?></ZOKI_Station>"));
  EXPECT_EQ(old.DocumentElement()->Attributes(QStringLiteral("a")).toString(), QStringLiteral("xy"));
  EXPECT_EQ(old.DocumentElement()->ChildNodes().FindNode(QStringLiteral("T"))->Text(), QStringLiteral("pq"));
  EXPECT_TRUE(WellFormed(old.AnsiXML(), &why)) << why.toStdString() << old.XML().toStdString();
}

// What is left of a text once its control characters are dropped is what the written text reads
// back as: a text between elements that was only control characters and blanks is no text, and a
// processing instruction's text does not begin with blanks.
TEST(DocumentText, ATextWithoutItsControlCharactersReadsBackAsWritten) {
  const char* const cases[] = {
      "<ZOKI_Station><A/>\x01\x16    <B/></ZOKI_Station>",
      "<ZOKI_Station><A/>&#1;<B/>\r\n  \x02</ZOKI_Station>",
      "<ZOKI_Station><A>\x01</A><B>\x03 \x04</B></ZOKI_Station>",
      "<ZOKI_Station>\x05<A>x\x06y</A> \x07 </ZOKI_Station>",
      "<ZOKI_Station><?pi  \x01\x1f\r\n x ?><A/></ZOKI_Station>",
  };
  for (const char* xml : cases) {
    TXMLDocument doc;
    doc.LoadFromStream(QByteArray(xml));
    const QString text = doc.XML();
    TXMLDocument back;
    back.LoadFromXML(text);
    EXPECT_EQ(back.XML(), text) << xml;
  }
  // A comment or processing instruction whose end the dropped characters would leave standing
  // inside it cannot be written: such a text is refused, as one with characters outside
  // Windows-1252 in them is.
  for (const char* xml : {"<ZOKI_Station><?pi a?\x01>b?></ZOKI_Station>",
                          "<ZOKI_Station><!--a-\x02->b--></ZOKI_Station>"}) {
    TXMLDocument doc;
    EXPECT_THROW(doc.LoadFromStream(QByteArray(xml)), EDOMParseError) << xml;
  }
}

// A zero-width no-break space (the byte order mark's character) at the start of a name or text
// is a character like any other: reading it as a byte order mark and dropping it turned a
// processing instruction "\uFEFFxml" into a second declaration that no longer reads back.
TEST(DocumentText, ALeadingZeroWidthNoBreakSpaceIsKeptOrRefusedNeverDropped) {
  TXMLDocument pi;
  EXPECT_THROW(pi.LoadFromStream(QByteArray("\xEF\xBB\xBF<?\xEF\xBB\xBFxml ve=\"?>\n<ZOKI_Station/>\n")),
               EDOMParseError);
  TXMLDocument text;
  text.LoadFromStream(QByteArray("<ZOKI_Station a=\"\xEF\xBB\xBFv\">\xEF\xBB\xBFt</ZOKI_Station>"));
  EXPECT_EQ(text.DocumentElement()->Text(), QStringLiteral("\uFEFFt"));
  EXPECT_EQ(text.DocumentElement()->Attributes(QStringLiteral("a")).toString(), QStringLiteral("\uFEFFv"));
  TXMLDocument back;
  back.LoadFromXML(text.XML());
  EXPECT_EQ(back.XML(), text.XML());
  EXPECT_EQ(back.DocumentElement()->Text(), QStringLiteral("\uFEFFt"));
}

// ---------------------------------------------------------------------------------------------
// Life cycle

class DocumentFiles : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
  QTemporaryDir dir;
  TXMLDocument doc;
};

TEST_F(DocumentFiles, AutoSaveWritesAFileDocumentBackToItsOwnFileOnly) {
  doc.SetAutoSave(true);
  WriteFile(path("a.xml"), DefaultZMLBytes());
  doc.LoadFromFile(path("a.xml"));
  EXPECT_EQ(doc.Source(), TXMLSource::File);
  doc.SaveToFile(path("b.xml"));  // Save As does not move the auto-save target
  const QByteArray savedB = ReadFile(path("b.xml"));
  GetZOKI_Station(doc)->Get_TitleBlock()->Set_OperatingMode(QStringLiteral("Stare"));

  SignalCount before(&doc, &TXMLDocument::BeforeClose), after(&doc, &TXMLDocument::AfterClose),
      opened(&doc, &TXMLDocument::AfterOpen);
  doc.LoadFromStream(DefaultZMLBytes());
  EXPECT_EQ(before.count(), 1);
  EXPECT_EQ(after.count(), 1);
  EXPECT_EQ(opened.count(), 1);
  EXPECT_TRUE(ReadFile(path("a.xml")).contains("<OperatingMode>Stare</OperatingMode>"));
  EXPECT_EQ(ReadFile(path("b.xml")), savedB);

  // A document from a stream, text or the default is never written anywhere.
  GetZOKI_Station(doc)->Get_TitleBlock()->Set_OperatingMode(QStringLiteral("Normal"));
  doc.SetActive(false);
  EXPECT_FALSE(ReadFile(path("a.xml")).contains("Normal"));
}

TEST_F(DocumentFiles, UnchangedOrNonAutoSaveDocumentsAreNotWritten) {
  WriteFile(path("a.xml"), DefaultZMLBytes());
  doc.LoadFromFile(path("a.xml"));
  GetZOKI_Station(doc)->Get_TitleBlock()->Set_OperatingMode(QStringLiteral("Stare"));
  doc.SetActive(false);  // auto-save is off
  EXPECT_EQ(ReadFile(path("a.xml")), DefaultZMLBytes());

  doc.SetAutoSave(true);
  doc.LoadFromFile(path("a.xml"));
  doc.ClearXML();  // not modified: nothing written, and the file name is forgotten
  EXPECT_EQ(ReadFile(path("a.xml")), DefaultZMLBytes());
  EXPECT_TRUE(doc.FileName().isEmpty());
}

TEST_F(DocumentFiles, AFailedSaveLeavesTheFileAsItWas) {
  const QByteArray original = "<ZOKI_Station/>\r\n";
  WriteFile(path("a.xml"), original);
  LoadDefault(doc);
  GetZOKI_Station(doc)->Get_TitleBlock()->Set_OperatingMode(QStringLiteral("Stare"));
  {
    FileSizeLimit limit(512);  // the document text is longer
    EXPECT_THROW(doc.SaveToFile(path("a.xml")), EFCreateError);
  }
  EXPECT_EQ(ReadFile(path("a.xml")), original);
  EXPECT_TRUE(doc.Modified());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.xml")}) << "no leftovers";
}

TEST_F(DocumentFiles, MissingAndUnparsableFilesRaiseAndLeaveNoDocument) {
  EXPECT_THROW(doc.LoadFromFile(path("none.xml")), EFOpenError);
  EXPECT_FALSE(doc.Active());
  WriteFile(path("bad.xml"), "<ZOKI_Station>");
  EXPECT_THROW(doc.LoadFromFile(path("bad.xml")), EDOMParseError);
  EXPECT_FALSE(doc.Active());
  EXPECT_EQ(doc.XML(), QString());
}

}  // namespace
}  // namespace zoki::test
