// Start-up, the main window's settings and logins, its module buttons, hints and closing, on the
// nine real windows.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEnterEvent>

#include "control/About/uAbout.h"
#include "control/ZOKIApp.h"
#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "document/uFileManager.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uSDRConsole.h"
#include "equipment/uSkyMap.h"
#include "platform/Settings.h"
#include "status/uStatus.h"
#include "tests/support/Fixtures.h"
#include "ui_uZOKI.h"

using namespace zoki;

namespace {

// A value of the main window's settings key as stored.
QString read(const QString& name) {
  // Opens the main window's key without creating it, and returns distinct markers so a test can
  // tell a key never written from one value that was dropped.
  TRegistry reg;
  if (!reg.OpenKey("\\SOFTWARE\\ZOKI Net\\ZOKI", false)) return "<no key>";
  return reg.ValueExists(name) ? reg.ReadString(name) : "<missing>";
}

// Each test writes its settings or logins first and then creates the windows itself.
class Startup : public test::WindowsTest {
 protected:
  Startup() { createInSetUp = false; }
};

// Nine windows: the main one plus the eight listed here, each of which must exist but stay hidden;
// the refresh timer runs at 1000 ms.
TEST_F(Startup, CreatesAllNineWindowsOnceWithOnlyTheMainWindowShown) {
  createWindows();
  QWidget* modules[] = {frmAbout, frmFileManager, frmSkyMap, frmStatus,
                        frmDB,    frmReceiver,    frmAntenna, frmMount};
  ASSERT_NE(frmZOKI, nullptr);
  EXPECT_TRUE(frmZOKI->isVisible());
  for (QWidget* w : modules) {
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
  }
  EXPECT_TRUE(frmZOKI->tmrRefresh->isActive());
  EXPECT_EQ(frmZOKI->tmrRefresh->interval(), 1000);
}

// The Port "abc" login brings up a dialog, and whileOpen runs while it is open. othersExisted
// starts true, so the test also fails if the hook never runs.
TEST_F(Startup, MainWindowIsCreatedBeforeTheOthersAndItsTimerWaitsForThem) {
  // A login box during creation runs a modal loop; a tick there would reach handlers that need
  // the other windows.
  writeLogins("[Passwords]\nDatabase\\LocalHost\\Port=abc\n");
  bool othersExisted = true;
  bool timerRan = false;
  dialogs.whileOpen = [&] {
    othersExisted = frmAbout || frmDB || frmMount;
    timerRan = frmZOKI && frmZOKI->tmrRefresh->isActive();
  };
  createWindows();
  EXPECT_EQ(dialogs.messages, QStringList{"Password Fail LocalHost"});
  EXPECT_FALSE(othersExisted);
  EXPECT_FALSE(timerRan);
  EXPECT_TRUE(frmZOKI->tmrRefresh->isActive());
}

// With no stored settings there are no dialogs, the window sits at (50, 50), runs in AutoScan
// mode, and the row numbers start at 1.
TEST_F(Startup, FirstStartWithEmptySettings) {
  createWindows();
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_EQ(frmZOKI->ui->rgDatabase->itemIndex(), 0);
  EXPECT_EQ(frmZOKI->pos(), QPoint(50, 50));
  EXPECT_EQ(frmZOKI->getOperatingMode(), AutoScan);
  EXPECT_EQ(frmZOKI->panelText(1), "AutoScan");
  EXPECT_EQ(frmZOKI->panelText(3), "");
  EXPECT_EQ(frmZOKI->getState(), EnterOff);
  EXPECT_EQ(frmZOKI->ui->nsRemainingData->value(), 5);
  EXPECT_FALSE(frmZOKI->ui->gbRetest->isEnabled());
  EXPECT_EQ(frmZOKI->PaletteFileName, "Default.pal");
  EXPECT_EQ(frmZOKI->LastConstellationRecNo, 1);
  EXPECT_EQ(frmZOKI->LastTargetRecNo, 1);
  EXPECT_TRUE(frmZOKI->windowTitle().endsWith(" (64 Bit Application) SpecAna at: http://127.0.0.1:8099/bin"));
  EXPECT_EQ(read("Left"), "<no key>");  // nothing is written until the window closes

  // Closing writes the whole key, defaults included.
  frmZOKI->close();
  EXPECT_EQ(read("PaletteFileName"), "Default.pal");
  EXPECT_EQ(read("DBItemIndex"), "0");
  EXPECT_EQ(read("LastConstRecNr"), "1");
  EXPECT_EQ(read("LastTargetRecNr"), "1");
  EXPECT_EQ(read("Left"), "50");
  EXPECT_EQ(read("Top"), "50");
}

// Extra is there to show that a value the window does not know is dropped when the key is
// rewritten.
TEST_F(Startup, StoredSettingsAreRestored) {
  writeSettings(
      "[ZOKI]\nDBItemIndex=2\nPaletteFileName=/home/op/Warm.pal\nLastConstRecNr=7\n"
      "LastTargetRecNr=9\nLeft=120\nTop=80\nExtra=1\n");
  createWindows();
  EXPECT_EQ(frmZOKI->ui->rgDatabase->itemIndex(), 2);
  EXPECT_EQ(frmZOKI->LastConstellationRecNo, 7);
  EXPECT_EQ(frmZOKI->LastTargetRecNo, 9);
  EXPECT_EQ(frmZOKI->pos(), QPoint(120, 80));
  frmZOKI->close();
  // Rewritten whole: the stray value is gone, the palette keeps only its file name, and the row
  // numbers survive a session without a database.
  EXPECT_EQ(read("Extra"), "<missing>");
  EXPECT_EQ(read("PaletteFileName"), "Warm.pal");
  EXPECT_EQ(read("DBItemIndex"), "2");
  EXPECT_EQ(read("LastConstRecNr"), "7");
  EXPECT_EQ(read("Left"), "120");
}

// A missing LastTargetRecNr, a DBItemIndex of "one" and an empty Top each delete the whole key
// with no dialog, so even the PaletteFileName x.pal from the first case falls back to Default.pal.
TEST_F(Startup, ABadOrMissingIntegerDeletesTheKeyAndEveryDefaultApplies) {
  const char* cases[] = {
      "[ZOKI]\nDBItemIndex=1\nPaletteFileName=x.pal\nLastConstRecNr=4\nLeft=5\nTop=6\n",  // no target
      "[ZOKI]\nDBItemIndex=one\nLastConstRecNr=4\nLastTargetRecNr=4\nLeft=5\nTop=6\n",
      "[ZOKI]\nDBItemIndex=1\nLastConstRecNr=4\nLastTargetRecNr=4\nLeft=5\nTop=\n",
  };
  for (const char* ini : cases) {
    writeSettings(ini);
    createWindows();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << ini;
    EXPECT_EQ(read("Left"), "<no key>") << ini;
    EXPECT_EQ(frmZOKI->ui->rgDatabase->itemIndex(), 0) << ini;
    EXPECT_EQ(frmZOKI->PaletteFileName, "Default.pal") << ini;
    EXPECT_EQ(frmZOKI->LastConstellationRecNo, 1) << ini;
    EXPECT_EQ(frmZOKI->pos(), QPoint(50, 50)) << ini;
    frmZOKI->close();
    // The defaults are written back when the window closes, including LastTargetRecNr 1, even for
    // the case that never stored it.
    EXPECT_EQ(read("LastTargetRecNr"), "1") << ini;
    EXPECT_EQ(read("PaletteFileName"), "Default.pal") << ini;
    // Windows are destroyed at the end of each pass, so the next writeSettings is read by new
    // windows.
    DestroyWindows();
  }
}

// An empty file loads nothing. In the third case reading stops at the bad Port: the Password after
// it stays empty, while the RemoteHost values are still read. An empty Port fails just like a
// non-numeric one.
TEST_F(Startup, LoginKeys) {
  struct Case {
    const char* ini;
    QStringList messages;
    TConnection local;
    TConnection remote;
    QString ftpUser;
  } cases[] = {
      {"", {}, {}, {}, ""},
      {"[Passwords]\nFTP\\UserName=web\nFTP\\Password=pw1\n"
       "Database\\LocalHost\\UserID=zoki\nDatabase\\LocalHost\\Database=obs\n"
       "Database\\LocalHost\\Host=127.0.0.1\nDatabase\\LocalHost\\Port=3306\n"
       "Database\\LocalHost\\Password=pw2\n",
       {}, {"zoki", "127.0.0.1", 3306, "pw2", "obs", false}, {}, "web"},
      // A Port that is not a number stops that key only: what was read before it stays.
      {"[Passwords]\nDatabase\\LocalHost\\UserID=zoki\nDatabase\\LocalHost\\Database=obs\n"
       "Database\\LocalHost\\Host=h\nDatabase\\LocalHost\\Port=x33\n"
       "Database\\LocalHost\\Password=pw2\n"
       "Database\\RemoteHost\\UserID=far\nDatabase\\RemoteHost\\Port=3307\n",
       {"Password Fail LocalHost"}, {"zoki", "h", 0, "", "obs", false},
       {"far", "", 3307, "", "", false}, ""},
      {"[Passwords]\nDatabase\\RemoteHost\\Port=\n", {"Password Fail RemoteHost"}, {}, {}, ""},
  };
  for (const Case& c : cases) {
    writeLogins(c.ini);
    // Cleared each pass so that the expectation compares this case's dialogs only.
    dialogs.messages.clear();
    createWindows();
    EXPECT_EQ(dialogs.messages, c.messages) << c.ini;
    const TConnection& l = frmZOKI->LocalHostConnection;
    EXPECT_EQ(l.UserID, c.local.UserID) << c.ini;
    EXPECT_EQ(l.Database, c.local.Database) << c.ini;
    EXPECT_EQ(l.Host, c.local.Host) << c.ini;
    EXPECT_EQ(l.Port, c.local.Port) << c.ini;
    EXPECT_EQ(l.Password, c.local.Password) << c.ini;
    EXPECT_EQ(frmZOKI->RemoteHostConnection.UserID, c.remote.UserID) << c.ini;
    EXPECT_EQ(frmZOKI->RemoteHostConnection.Port, c.remote.Port) << c.ini;
    EXPECT_EQ(frmZOKI->FTPUserName(), c.ftpUser) << c.ini;
    frmZOKI->close();
    // Logins never reach the settings file.
    EXPECT_FALSE(settingsText().contains("pw")) << c.ini;
    DestroyWindows();
  }
}

// A logins file with mode 0644 gets one message that names the file and the mode 0600 but not the
// stored password, and no password is loaded from it.
TEST_F(Startup, LoginsFileOpenToOthersIsRefusedWithAClearError) {
  writeLogins("[Passwords]\nFTP\\Password=secret\n", 0644);
  createWindows();
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].contains("logins.ini"));
  EXPECT_TRUE(dialogs.messages[0].contains("0600"));
  EXPECT_FALSE(dialogs.messages[0].contains("secret"));
  EXPECT_EQ(frmZOKI->FTPPassword(), "");
}

class MainWindow : public test::WindowsTest {
 protected:
  // The events are sent straight to the widget, so the hover handlers run before sendEvent returns
  // and the result can be checked at once.
  static void enter(QWidget* w) {
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(w, &e);
  }
  static void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
  }
};

// Hovering shows a module's window and leaving hides it; a click sets InUse, so the window
// survives leaving, and a second click clears InUse and hides it again.
TEST_F(MainWindow, ModuleButtonsShowOnHoverAndPinOnClick) {
  struct Module {
    QWidget* image;
    TForm* window;
  } modules[] = {
      {frmZOKI->ui->imgStatus, frmStatus},     {frmZOKI->ui->imgAntenna, frmAntenna},
      {frmZOKI->ui->imgMount, frmMount},       {frmZOKI->ui->imgReceiver, frmReceiver},
      {frmZOKI->ui->imgDatabase, frmDB},       {frmZOKI->ui->imgSkyMap, frmSkyMap},
      {frmZOKI->ui->imgFileManager, frmFileManager},
  };
  for (const Module& m : modules) {
    const std::string name = m.image->objectName().toStdString();
    enter(m.image);
    EXPECT_TRUE(m.window->isVisible()) << name;
    leave(m.image);
    EXPECT_FALSE(m.window->isVisible()) << name;

    enter(m.image);
    frmZOKI->imageClick(m.image);
    EXPECT_TRUE(m.window->InUse) << name;
    leave(m.image);
    EXPECT_TRUE(m.window->isVisible()) << name << ": a pinned window stays";

    frmZOKI->imageClick(m.image);
    EXPECT_FALSE(m.window->InUse) << name;
    EXPECT_FALSE(m.window->isVisible()) << name;
  }
}

// Each expected panel text is compared exactly, with its leading and trailing spaces, and leaving
// the control clears the panel.
TEST_F(MainWindow, LongHintGoesToTheAlertPanel) {
  frmZOKI->FormActivate();
  struct Case {
    QWidget* control;
    const char* panel;
  } cases[] = {
      {frmZOKI->ui->imgStatus, "Open the Status control"},
      {frmZOKI->ui->imgSkyMap, " Opens the SkyMap "},
      {frmZOKI->ui->imgFileManager, " Open the File Manager"},
      {frmZOKI->ui->gbRetest, "ReTest Mode Required"},  // no bar: the whole hint
  };
  for (const Case& c : cases) {
    enter(c.control);
    EXPECT_EQ(frmZOKI->panelText(5), c.panel);
    leave(c.control);
    EXPECT_EQ(frmZOKI->panelText(5), "");
  }
}

TEST_F(MainWindow, ModeChoice) {
  const char* names[] = {"Normal", "AutoScan", "AutoStare", "DriveBy", "BirdHunt", "Stare", "ReTest"};
  // Radio index i is the mode value itself, and panel 1 shows its name; gbRetest is enabled only
  // for ReTest.
  for (int i = 0; i < 7; ++i) {
    frmZOKI->ui->rgOpMode->click(i);
    EXPECT_EQ(frmZOKI->getOperatingMode(), i);
    EXPECT_EQ(frmZOKI->panelText(1), names[i]);
    EXPECT_EQ(frmZOKI->ui->gbRetest->isEnabled(), i == ReTest);
  }
  frmZOKI->ui->btnMakeFalse->setEnabled(true);
  // The loop ends in ReTest, so this is a move from ReTest to AutoScan; btnMakeFalse is disabled
  // even after being enabled by hand.
  frmZOKI->ui->rgOpMode->click(AutoScan);
  EXPECT_FALSE(frmZOKI->ui->btnMakeFalse->isEnabled());
}

TEST_F(MainWindow, LayoutAndStatusBar) {
  // The designed size, grown where the fonts found need more room.
  EXPECT_GE(frmZOKI->ui->centralwidget->width(), 763);
  EXPECT_GE(frmZOKI->ui->centralwidget->height(), 272);
  // Twelve panels: the even ones hold the six fixed labels and the odd ones hold their values,
  // e.g. panel 1 holds the mode name and panel 5 holds the alert text.
  ASSERT_EQ(frmZOKI->ui->sbZOKI->panelCount(), 12);
  const char* fixed[] = {"Mode:", "State:", "Alert:", "Scan:", "Hit", "ZOKI Data:"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(frmZOKI->panelText(2 * i), fixed[i]);
  EXPECT_EQ(frmZOKI->ui->rgDatabase->items(), (QStringList{"None", "LocalHost", "Remote", "Test"}));
  EXPECT_EQ(frmZOKI->ui->comboFalsified->itemText(0), "     <results undefined>");
  EXPECT_EQ(frmZOKI->ui->comboFalsified->count(), 8);
  EXPECT_EQ(frmZOKI->ui->neReceiverFrequency->displayMask(), "#0000,000,000#");
  EXPECT_FALSE(frmZOKI->ui->btnF->isVisibleTo(frmZOKI));
  EXPECT_TRUE(frmZOKI->ui->btnDelFiles->isVisibleTo(frmZOKI));
  EXPECT_EQ(frmZOKI->ui->btnState->stateCount(), 4);
  EXPECT_EQ(frmZOKI->ui->btnState->litIndex(), -1);
}

// The sound plays once; with Simulation set, a second click adds nothing to played. Turning
// simulation on leaves the database choice at 0.
TEST_F(MainWindow, HitSoundIsMutedInSimulation) {
  frmZOKI->btnHearEtClick();
  EXPECT_EQ(sounds.played, QStringList{"FoundEtWAV"});
  frmZOKI->swSimulationClick();  // unchecked: stays off
  frmZOKI->ui->cbSimulation->setChecked(true);
  frmZOKI->swSimulationClick();  // only the flag, nothing else
  EXPECT_TRUE(frmZOKI->Simulation());
  EXPECT_EQ(frmZOKI->ui->rgDatabase->itemIndex(), 0);
  frmZOKI->btnHearEtClick();
  EXPECT_EQ(sounds.played.size(), 1);
}

// -5 is raised to the minimum of -1, while 50 is kept, so no maximum at or below 50 applies.
TEST_F(MainWindow, RemainingDataSpinEnforcesOnlyItsMinimum) {
  TNumSpin* ns = frmZOKI->ui->nsRemainingData;
  ns->setValue(-5);
  EXPECT_EQ(ns->value(), -1);
  ns->setValue(50);
  EXPECT_EQ(ns->value(), 50);
}

// Closing leaves OpenScanId at 12 and stops the timer. Mount and database windows are closed,
// while the antenna window (motors not Ready) and the status window stay open, and the place is
// written to the settings key.
TEST_F(MainWindow, ClosingWhileOfflineSkipsTheScanRowAndClosesTheModuleWindows) {
  frmZOKI->OpenScanId = 12;  // the database is off line: the row cannot be posted
  frmMount->show();
  frmDB->show();
  frmStatus->show();
  frmAntenna->show();
  ASSERT_FALSE(frmAntenna->Ready());
  frmZOKI->close();
  EXPECT_EQ(frmZOKI->OpenScanId, 12);
  EXPECT_TRUE(frmAntenna->isVisible());  // motors not ready: the antenna window stays
  EXPECT_FALSE(frmZOKI->tmrRefresh->isActive());
  EXPECT_FALSE(frmMount->isVisible());
  EXPECT_FALSE(frmDB->isVisible());
  EXPECT_TRUE(frmStatus->isVisible());  // the status window is not closed
  EXPECT_EQ(read("Left"), "50");
}

}  // namespace
