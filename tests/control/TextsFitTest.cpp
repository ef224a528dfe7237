// Every text the operator reads in a window fits its control with the platform's default font.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLocale>

#include "control/About/uAbout.h"
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uSkyMap.h"
#include "status/uStatus.h"
#include "tests/support/Fixtures.h"
#include "tests/support/TextFit.h"
#include "ui_uAntenna.h"
#include "ui_uFileManager.h"
#include "ui_uSDRConsole.h"
#include "ui_uZOKI.h"

namespace {

class TextsFit : public zoki::test::WindowsTest {};

TEST_F(TextsFit, EveryWindowShowsItsTextsWhole) {
  QWidget* windows[] = {frmZOKI, frmAbout, frmFileManager, frmSkyMap, frmStatus,
                        frmDB,   frmReceiver, frmAntenna, frmMount};
  QStringList cut;
  for (QWidget* w : windows) cut << zoki::test::TextsThatDoNotFit(w);
  EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
}

// The about box as each window's "About" entry opens it, filled with the version block: the
// first opening as well as a later one.
TEST_F(TextsFit, TheAboutBoxShowsItsTextsWholeFromEveryAboutEntry) {
  const struct {
    const char* window;
    QAction* entry;
  } entries[] = {{"main", frmZOKI->ui->mnuAbout},
                 {"receiver", frmReceiver->ui->mnuAbout},
                 {"antenna", frmAntenna->ui->mnuAbout},
                 {"file manager", frmFileManager->ui->mnuAbout}};
  for (const auto& e : entries) {
    SCOPED_TRACE(e.window);
    frmAbout->hide();
    e.entry->trigger();
    ASSERT_TRUE(frmAbout->isVisible());
    const QStringList cut = zoki::test::TextsThatDoNotFit(frmAbout);
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
  }
}

// The fixed alerts of the scan control and of the analyser calls show whole in the alert panel,
// and the panels after it stay inside the window.
TEST_F(TextsFit, EveryFixedAlertShowsWhole) {
  const char* const alerts[] = {
      "Waiting for dB OR SpecAna ", "Module Off line", "Module Not ready.",
      "Waiting for Frame Complete", "Auto Scan Frame Complete", "Auto Stare Frame Complete",
      "Stopped On EOF", "Hit Detected. Processing", "Wait: setWavZML enterHit",
      "Wait:Stuffing ZML to SpedAna", "dB off line", "Ping Fail", "Last Scan NOT posted",
      "Simulation", "Operating", "Fail DelFiles. SpecAna off line?", "Fail getJPGFile",
      "Fail getWAVFile", "Fail getLinesPerFrame", "Fail getIntegeration", "Fail getAmbiant ",
      "Fail getAmplitude ", "Fail getAudioFreq", "Fail getBin. SpecAna off line?", "Fail getRun. ",
      "Fail setRun. SpecAna off line?", "Fail getWaterRunning. ", "Fail setWaterRunning.  ",
      "Fail setReferenceFrequency. ", "Fail getDetectRange", "Fail setDetecting", "Fail setReset",
      "Fail setZML", "Fail getVerticalRange", "Fail getThreshold", "Fail getFFTSize",
      "Fail getFrequencyET  ", "Fail getSegmentSize", "Fail: getHzPerBin",
      "Fail getHit. SpecAna off line?", "FailCollectSnapShot", "Change: 1,420,020,000 Hz",
      "Change to: 1,420,020,000 Hz"};
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  frmZOKI->setPanelText(7, "123456");
  frmZOKI->setPanelText(9, "123456");
  frmZOKI->setPanelText(11, "1234567");
  for (const char* alert : alerts) {
    frmZOKI->setAlert(alert);
    const QStringList cut = zoki::test::TextsThatDoNotFit(frmZOKI);
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
  }
  QLocale::setDefault(QLocale::c());
}

// Texts the alert panel gets from elsewhere (a store's failure with the server's message, a
// tick's exception, a long hint) are as long as they come. The panel shows what it can without
// covering the panels after it, and the whole text stays readable in its tooltip.
TEST_F(TextsFit, ALongAlertLeavesTheOtherPanelsInView) {
  const QString alerts[] = {
      QStringLiteral("setZOKIData EMyError: The table zoki_data is full"),
      QStringLiteral("enterScan EMyError: Lost connection to server at 'handshake: reading initial "
                     "communication packet', system error: 104"),
      QString(300, QLatin1Char('x'))};
  frmZOKI->setPanelText(7, "123456");
  frmZOKI->setPanelText(9, "123456");
  frmZOKI->setPanelText(11, "1234567");
  const QSize before = frmZOKI->size();
  // Set while the window is hidden (shown later) and while it is shown.
  for (const bool shown : {false, true}) {
    frmZOKI->setVisible(shown);
    for (const QString& alert : alerts) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(shown ? "shown" : "hidden", alert.left(40)).toStdString());
      frmZOKI->setAlert(alert);
      const QStringList cut = zoki::test::TextsThatDoNotFit(frmZOKI);
      EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
      EXPECT_EQ(frmZOKI->size(), before);
      // What the station reads back is the whole text, not what the panel could show of it.
      EXPECT_EQ(frmZOKI->panelText(5), alert);
      const QList<QLabel*> panels = frmZOKI->findChildren<QLabel*>(QStringLiteral("sbZOKIPanel5"));
      ASSERT_EQ(panels.size(), 1);
      frmZOKI->show();
      // The panel shows the text's beginning, as much as its room holds.
      const QString part = panels[0]->text();
      EXPECT_TRUE(part.endsWith(QChar(0x2026))) << part.toStdString();
      EXPECT_GT(part.size(), 20);
      EXPECT_TRUE(alert.startsWith(part.chopped(1))) << part.toStdString();
      EXPECT_EQ(panels[0]->toolTip(), alert);
      frmZOKI->setVisible(shown);
    }
  }
  // A text that fits again is shown whole, with no tooltip left over from the long one.
  frmZOKI->setAlert("Ping Fail");
  const QList<QLabel*> panels = frmZOKI->findChildren<QLabel*>(QStringLiteral("sbZOKIPanel5"));
  ASSERT_EQ(panels.size(), 1);
  EXPECT_EQ(panels[0]->text(), QStringLiteral("Ping Fail"));
  EXPECT_TRUE(panels[0]->toolTip().isEmpty());
}

}  // namespace
