// The file-manager window under the offscreen platform: the document it starts with, the pushes
// that reach the document only through GetZML, the handlers, and no store during a fill.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>

#include "DocTestSupport.h"
#include "document/uFileManager.h"
#include "platform/Ansi.h"
#include "platform/Controls.h"
#include "platform/FormatFloat.h"
#include "tests/support/Fixtures.h"
#include "ui_uFileManager.h"

namespace zoki::test {
namespace {

// Each test starts the window in its own empty settings folder.
class FileManager : public StationTest {
 protected:
  // The base fixture's setup runs before the window is built, and TearDown destroys the window
  // before the base tears down, the reverse order.
  void SetUp() override {
    StationTest::SetUp();
    fm = std::make_unique<TfrmFileManager>();
  }
  void TearDown() override {
    fm.reset();
    StationTest::TearDown();
  }
  // The document's attribute at a path of element names below the root.
  QString attr(const QString& path, const QString& name) {
    // Each '/'-separated name picks the next child through FindNode, so
    // "EquipmentSetup/Receiver/Tuning" takes three steps below the root; the value comes back as
    // text, which is how the tests compare numbers such as "5000000000".
    IXMLNode n = fm->docZML->DocumentElement();
    for (const QString& step : path.split('/')) n = n->ChildNodes().FindNode(step);
    return n->Attributes(name).toString();
  }
  std::unique_ptr<TfrmFileManager> fm;
};

// Element paths for attr, shared by the tests that check receiver values.
const QString kTuning = QStringLiteral("EquipmentSetup/Receiver/Tuning");
const QString kAnalyzer = QStringLiteral("EquipmentSetup/Receiver/SpectrumAnalyzer");

// The fresh window is hidden and not in use, and its controls show the built-in document's
// placeholder values; only the XML tab stays empty until moZMLEnter fills it.
TEST_F(FileManager, StartsWithTheBuiltInDocumentInTheForm) {
  EXPECT_TRUE(fm->isHidden());
  EXPECT_FALSE(fm->InUse);
  ASSERT_TRUE(fm->DocumentActive());
  EXPECT_EQ(fm->windowTitle(), "Z O K I   F i l e   M a n a g e r");
  EXPECT_EQ(fm->ui->lblXMLVersion->text(), "String");
  EXPECT_EQ(fm->ui->edZMLFileName->text(), "<default>");
  EXPECT_EQ(fm->ui->edOpMode->text(), "String");
  EXPECT_EQ(fm->ui->rgMountType->itemIndex(), mtBirdBath);
  EXPECT_TRUE(fm->ui->cbFalsified->isChecked());
  EXPECT_FALSE(fm->ui->cbFalsified->isEnabled());
  EXPECT_FALSE(fm->ui->lblDia->isHidden());
  EXPECT_TRUE(fm->ui->nsShapeGain->isHidden());
  EXPECT_TRUE(fm->ZMLFileName().isEmpty());
  EXPECT_TRUE(fm->ui->moZML->toPlainText().isEmpty()) << "the XML tab fills on the next change or focus";
  fm->moZMLEnter();
  EXPECT_TRUE(fm->ui->moZML->toPlainText().contains("<ZOKI_Station")) << fm->ui->moZML->toPlainText().left(80).toStdString();
  EXPECT_EQ(fm->getSysOpName(), "String");
  EXPECT_EQ(fm->getObserversNames(), "String");
}

// The picture is compared by size with the same SVG resource loaded directly.
TEST_F(FileManager, TheBlockDiagramShowsOnItsPage) {
  fm->show();
  fm->ui->pcFileManager->setCurrentWidget(fm->ui->tsPrototypeBlockDiagram);
  const QPixmap shown = fm->ui->imgBlockDiagram->pixmap();
  ASSERT_FALSE(shown.isNull());
  EXPECT_EQ(shown.size(), QPixmap(QStringLiteral(":/pictures/BlockDiagram.svg")).size());
}

// Each setter updates its control at once, and the azimuth of 400 is clamped to 360. The document
// itself keeps its built-in values until GetZML stores the form.
TEST_F(FileManager, PushesReachTheDocumentOnlyThroughGetZML) {
  fm->setCenterFrequency(5000000000LL);
  fm->setVerticalRange(0.5f);
  fm->setFFTSize(4096);
  fm->setFalsified(false);
  fm->setOperatingMode("Auto Scan");
  fm->setAzimuthMaximum(400);
  fm->setWAVFileName("/var/zoki/hits/2026-06-21/hit-0001.wav");
  EXPECT_EQ(fm->ui->neCenterFrequency->text(), "5,000,000,000");
  EXPECT_EQ(fm->ui->edVerticalRange->text(), "0.5");
  EXPECT_EQ(fm->ui->edSpectrumSize->text(), "4096");
  EXPECT_EQ(fm->ui->nsAzMax->value(), 360);
  // Before GetZML, the built-in frequency is still in the document, although the control already
  // shows 5,000,000,000.
  EXPECT_EQ(attr(kTuning, "CenterFrequency"), "2147483647");

  // GetZML stores the form into the document and then returns its text. The frequency 5000000000
  // needs more than 32 bits and comes back whole.
  const QByteArray text = fm->GetZML();
  EXPECT_EQ(attr(kTuning, "CenterFrequency"), "5000000000");
  EXPECT_EQ(attr(kAnalyzer, "VerticalRange"), "0.5");
  EXPECT_EQ(attr(kAnalyzer, "SpectrumSize"), "4096");
  EXPECT_EQ(attr("TitleBlock/Target", "Falsified"), "false");
  EXPECT_EQ(attr("TitleBlock/Files", "WAV"), "/var/zoki/hits/2026-06-21/hit-0001.wav");
  // The ZML file name is empty because the window started without a file.
  EXPECT_EQ(attr("TitleBlock/Files", "ZML"), "");
  EXPECT_TRUE(text.contains("<OperatingMode>Auto Scan</OperatingMode>\r\n"));
  EXPECT_EQ(fm->GetZML(), text);  // a second call in a row gives the same text
}

// A target name from the database or a pasted note may hold control characters, which a station
// document cannot carry: they are dropped at the store, the event panel names the values, and the
// text handed out stays well-formed for any XML 1.0 parser.
TEST_F(FileManager, ControlCharactersAreDroppedAtTheStoreWithANotice) {
  // The target goes through its setter, while the note and the operator name are typed into their
  // edits. A tab is legal in XML 1.0 and is kept; 0x01 and 0x1F are not and are dropped. Panel 5
  // names the attributes in document order.
  fm->setTarget(QStringLiteral("Tau\x01 Ceti"));
  fm->ui->edTargetNote->setText(QStringLiteral("seen\x1F twice"));
  fm->ui->edSysOpName->setText(QStringLiteral("tab\tkept"));
  const QByteArray text = fm->GetZML();
  QString why;
  EXPECT_TRUE(WellFormed(text, &why)) << why.toStdString();
  EXPECT_EQ(attr("TitleBlock/Target", "TargetName"), "Tau Ceti");
  EXPECT_EQ(attr("TitleBlock/Target", "Note"), "seen twice");
  EXPECT_EQ(GetZOKI_Station(*fm->docZML)->Get_TitleBlock()->Get_Personel()->Get_SysOp(), "tab\tkept");
  EXPECT_EQ(fm->panelText(5), "Control characters dropped from TargetName, Note");
}

// The non-ASCII observer names must appear in the text as ANSI bytes, with no tabs and with every
// newline written as CRLF. Loading that text back must give the same names.
TEST_F(FileManager, GetZMLGivesTheWholeDocumentAsAnsiTextThatParsesBack) {
  fm->ui->edObserverNames->setText(QString::fromUtf8("Zo\u00eb, \u00c5sa"));
  const QByteArray text = fm->GetZML();
  EXPECT_TRUE(text.startsWith("<?xml"));
  EXPECT_TRUE(text.contains(ToAnsi(QString::fromUtf8("Zo\u00eb, \u00c5sa"))));
  EXPECT_FALSE(text.contains("\t"));
  EXPECT_EQ(text.count("\n"), text.count("\r\n"));
  TXMLDocument back;
  back.LoadFromStream(text);
  const auto station = GetZOKI_Station(back);
  EXPECT_EQ(station->Get_TitleBlock()->Get_Personel()->Get_Observers(), QString::fromUtf8("Zo\u00eb, \u00c5sa"));
}

// Deactivating the document makes GetZML throw EXMLDocError. LoadDefaultZML must return true and
// make GetZML usable again.
TEST_F(FileManager, GetZMLWithoutADocumentIsAnErrorNotAReadOfFreedNodes) {
  fm->docZML->SetActive(false);
  EXPECT_FALSE(fm->DocumentActive());
  EXPECT_THROW(fm->GetZML(), EXMLDocError);
  // The stale nodes the window still holds are never touched; a new load binds them anew.
  ASSERT_TRUE(fm->LoadDefaultZML());
  EXPECT_FALSE(fm->GetZML().isEmpty());
}

TEST_F(FileManager, AFillRunsNoStore) {
  QByteArray bytes = DefaultZMLBytes();
  bytes.replace("Frequency=\"2147483647\"", "Frequency=\"1420000000\"");
  bytes.replace("<Receiver Model=\"String\"", "<Receiver Model=\"R7000\"");
  fm->docZML->LoadFromStream(bytes);
  // Bind follows each load before Fill, here and in the next test. Modified is checked on both
  // sides of Fill.
  fm->Bind();
  ASSERT_FALSE(fm->docZML->Modified());
  fm->Fill();
  EXPECT_EQ(fm->ui->neFrequency->value(), 1420000000);
  EXPECT_EQ(fm->ui->edReceiverModel->text(), "R7000");
  // Had the frequency edit's change handler stored the form part-way, the document would hold
  // the receiver values of the form before the fill.
  EXPECT_FALSE(fm->docZML->Modified());
}

// Dropping the ConstID attribute and the mount's BirdBath child leaves two values unreadable.
// ConstID is set to 12 beforehand, so the later 0 shows the control was reset. Fill throws
// EZMLFillError only after every tab is filled, which the receiver model proves. The next GetZML
// then stores ConstID as "0".
TEST_F(FileManager, AFillThatMeetsUnreadableValuesFillsEveryTabAndReports) {
  QByteArray bytes = DefaultZMLBytes();
  bytes.replace(" ConstID=\"0\"", "");
  bytes.replace("<Mount Model=\"text\" Manufacture=\"text\">\r\n\t\t\t\t<BirdBath>text</BirdBath>\r\n\t\t\t</Mount>",
                "<Mount Model=\"text\" Manufacture=\"text\"/>");
  bytes.replace("Receiver Model=\"String\"", "Receiver Model=\"R7000\"");
  fm->ui->neConstID->setValue(12);
  fm->docZML->LoadFromStream(bytes);
  fm->Bind();
  EXPECT_THROW(fm->Fill(), EZMLFillError);
  EXPECT_EQ(fm->ui->neConstID->value(), 0);
  EXPECT_EQ(fm->ui->rgMountType->itemIndex(), -1);
  EXPECT_EQ(fm->ui->edReceiverModel->text(), "R7000");  // the later tabs were filled too
  fm->GetZML();
  EXPECT_EQ(attr("TitleBlock/Target", "ConstID"), "0");
}

// A click on a shape kind stores it at once, with no GetZML. The default HPBW 0.1 is a float
// widened to double, so its 15 significant digits read 0.100000001490116.
TEST_F(FileManager, TheOperatorsShapeKindShowsItsSpinsAndIsStored) {
  fm->ui->rgKind->click(skOther);
  EXPECT_FALSE(fm->ui->nsShapeGain->isHidden());
  EXPECT_FALSE(fm->ui->lblHPBW->isHidden());
  EXPECT_TRUE(fm->ui->nsReflectorDiameter->isHidden());
  EXPECT_TRUE(fm->ui->lblDia->isHidden());
  EXPECT_EQ(attr("EquipmentSetup/Antenna/Shape/Other", "HPBW"), "0.100000001490116");
  fm->ui->rgKind->click(skCircular);
  EXPECT_FALSE(fm->ui->nsReflectorDiameter->isHidden());
  EXPECT_TRUE(fm->ui->nsShapeGain->isHidden());
}

// Finishing the edit stores the value at once. The thousands separators are parsed away, so
// "1,420,405,752" becomes 1420405752.
TEST_F(FileManager, ANewFrequencyIsStoredAtOnce) {
  fm->ui->neFrequency->setText("1,420,405,752");
  emit fm->ui->neFrequency->editingFinished();
  EXPECT_EQ(attr(kTuning, "Frequency"), "1420405752");
}

// GetZML stores the full path, and TitleZMLToControls shows it again from the document. The shown
// text drops leading folders behind "..." to fit 170 pixels, while Fields still holds the full
// path.
TEST_F(FileManager, LongFileNamesAreShownWithoutTheirLeadingFolders) {
  const QString wav = "/home/station/observations/2026/june/twenty-first/hit-000123.wav";
  fm->setWAVFileName(wav);
  fm->GetZML();
  fm->TitleZMLToControls();
  const QString shown = fm->ui->edWAVFileName->text();
  EXPECT_TRUE(shown.startsWith("...")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("/hit-000123.wav")) << shown.toStdString();
  EXPECT_LE(QFontMetrics(fm->font()).horizontalAdvance(shown), 170);
  EXPECT_EQ(fm->Fields().edWAVFileName, wav);
}

// Whole numbers format exactly, even at both ends of the 64-bit range. The mask "#00000#" pads 42
// to six digits, "000042", and "#0.#" adds no decimals. 9,007,199,254,740,993 is 2^53 + 1, which a
// double cannot hold, so an exact parse proves no floating-point step. Exponent notation is
// refused.
TEST(NumericControls, WholeNumbersFormatByMaskWithoutRounding) {
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  EXPECT_EQ(FormatInt64("#,#", 9223372036854775807LL, us), "9,223,372,036,854,775,807");
  EXPECT_EQ(FormatInt64("#,#", -9223372036854775807LL - 1, us), "-9,223,372,036,854,775,808");
  EXPECT_EQ(FormatInt64("#0.#", 1420405752, us), "1420405752");
  EXPECT_EQ(FormatInt64("#00000#", 42, us), "000042");
  EXPECT_EQ(FormatInt64("#,#", 0, us), "0");
  std::int64_t v = 0;
  EXPECT_TRUE(ParseInt64("9,007,199,254,740,993", &v, us));
  EXPECT_EQ(v, 9007199254740993LL);
  EXPECT_FALSE(ParseInt64("14.2e8", &v, us));
}

// setValue clamps to the range, so 400 becomes 360 and -5 becomes 0. Leaving the spin untouched
// keeps 3.14159 exact rather than rounding it to the two decimals the mask "#0.0#" shows. Two
// steps then add 2.
TEST(NumericControls, SpinsClampEveryValueAndKeepUnchangedTextsExact) {
  TFloatSpin spin;
  spin.setRange(0, 360);
  spin.setDisplayMask("#0.0#");
  spin.setValue(400);
  EXPECT_EQ(spin.value(), 360);
  spin.setValue(-5);
  EXPECT_EQ(spin.value(), 0);
  spin.setValue(3.14159);
  emit spin.editingFinished();  // the operator left it without typing
  EXPECT_EQ(spin.value(), 3.14159);
  spin.stepBy(2);
  EXPECT_DOUBLE_EQ(spin.value(), 5.14159);
}

}  // namespace
}  // namespace zoki::test
