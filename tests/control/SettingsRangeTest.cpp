// Stored settings outside their ranges, as a hand-edited or damaged settings file holds them: each
// window brings every value it reads back into its range (or refuses the key and takes its
// defaults) before it is used. Meant for the sanitizer build too, where an overflow on the way
// would end the run.
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "control/ZOKIApp.h"
#include "control/uZOKI.h"
#include "document/uFileManager.h"
#include "equipment/uAntenna.h"
#include "equipment/uMount.h"
#include "equipment/uMountGeometry.h"
#include "equipment/uSDRConsole.h"
#include "platform/Controls.h"
#include "platform/Form.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "tests/support/Fixtures.h"
#include "ui_uMount.h"
#include "ui_uZOKI.h"

namespace zoki::test {
namespace {

using TValues = std::vector<std::pair<QString, QString>>;

// Returns a copy of v in which every pair named name gets value; a name that v lacks is not added,
// so With only alters keys the good sets already hold.
TValues With(TValues v, const QString& name, const QString& value) {
  for (auto& p : v)
    if (p.first == name) p.second = value;
  return v;
}

// Registry-style key paths given to TRegistry; the second test expects these groups to be named
// with slashes and without the common prefix, e.g. kReceiver as "Receiver/R7000".
const QString kZOKI = "\\SOFTWARE\\ZOKI Net\\ZOKI";
const QString kAntenna = "\\SOFTWARE\\ZOKI Net\\Antenna";
const QString kMount = "\\SOFTWARE\\ZOKI Net\\Mount";
const QString kReceiver = "\\SOFTWARE\\ZOKI Net\\Receiver\\R7000";
const QString kFileManager = "\\SOFTWARE\\ZOKI Net\\File Manager";

// Keys whose values are all in range, each differing from the window's defaults.
const TValues kGoodZOKI = {{"DBItemIndex", "2"},     {"PaletteFileName", "Warm.pal"}, {"LastConstRecNr", "3"},
                           {"LastTargetRecNr", "4"}, {"Left", "120"},                {"Top", "80"}};
// Port 4 is not the antenna default of 1 that antennaDefaults checks, so a key that is kept can be
// told apart from one that was refused.
const TValues kGoodAntenna = {{"AzMotorPosition", "0"}, {"ElMotorPosition", "0"}, {"Port", "4"}, {"Baud", "9600"},
                              {"Left", "300"},          {"Top", "40"},            {"Device", ""}};
const TValues kGoodMount = {{"MountType", "1"},   {"ZoneCenter", "90"},      {"ZoneWidth", "4"},
                            {"ElStop", "80"},     {"ElStart", "5"},          {"GridSquare", "AA00aa"},
                            {"Longitude", "12.5"}, {"Latitude", "45.5"}};
const TValues kGoodReceiver = {{"Port", "2"},        {"Rate", "9600"},     {"Parity", "0"},
                               {"DataBits", "8"},    {"Stopbits", "0"},    {"FlowControl", "0"},
                               {"LastRecFreq", "5000000000"}, {"swGHZ", "0"}, {"Device", ""}};
const TValues kGoodFileManager = {{"Left", "300"}, {"Top", "40"}, {"ZMLFile", ""}};

// The key is deleted first so that no value from an earlier case is left behind; every value is
// written as a string, so the window does its own parsing. A failed ASSERT here returns from Store
// only.
void Store(const QString& key, const TValues& values) {
  TRegistry reg;
  reg.DeleteKey(key);
  ASSERT_TRUE(reg.OpenKey(key, true));
  for (const auto& [name, value] : values) reg.WriteString(name, value);
  reg.CloseKey();
}

// Windows are not created in SetUp, because each test must store its keys before createWindows
// reads them.
class SettingsRange : public WindowsTest {
 protected:
  SettingsRange() { createInSetUp = false; }
};

TEST_F(SettingsRange, EveryStoredValueIsBroughtIntoItsRange) {
  // The antenna and file manager are expected at the x that LeftOnThisDesktop gives for 32767,
  // while the main window is expected at 32767 itself.
  const int farLeft = LeftOnThisDesktop(32767);
  struct Case {
    const char* name;
    QString key;
    TValues values;
    std::function<void()> check;
  };
  // Checks the azimuth edges and that InZone accepts their midpoint with dif 0. For the edges 342
  // and 338 the midpoint is (342 + 338) / 2 % 360 = 340.
  auto mount = [](float start, float stop) {
    EXPECT_EQ(frmMount->getAzStart(), start);
    EXPECT_EQ(frmMount->getAzStop(), stop);
    int dif = 0;
    EXPECT_TRUE(frmMount->InZone(int(start + stop) / 2 % 360, dif)) << "the edges' zone is the test's";
    EXPECT_EQ(dif, 0);
  };
  // The antenna defaults. Port 0 and 257 and rates 12345 and -1 all lead to these, so an antenna
  // value out of range discards the whole key rather than being clamped.
  auto antennaDefaults = [] {
    EXPECT_EQ(frmAntenna->nrComm1.Port, 1);
    EXPECT_EQ(frmAntenna->nrComm1.Rate, 19200);
    EXPECT_EQ(frmAntenna->RotorDevice(), "/dev/ttyS0");
    EXPECT_EQ(frmAntenna->pos(), QPoint(100, 100));
  };
  // The receiver defaults: a default-built TComSettings and 1420000000 as the last frequency.
  auto receiverDefaults = [] {
    EXPECT_EQ(frmReceiver->ComSettings, TComSettings());
    EXPECT_EQ(frmReceiver->LastRecFreq, 1420000000);
  };
  const std::vector<Case> cases = {
      // The main window.
      {"database choice beyond the group", kZOKI, With(kGoodZOKI, "DBItemIndex", "7"),
       [] { EXPECT_EQ(frmZOKI->ui->rgDatabase->itemIndex(), 0); }},
      {"database choice below it", kZOKI, With(kGoodZOKI, "DBItemIndex", "-1"),
       [] { EXPECT_EQ(frmZOKI->ui->rgDatabase->itemIndex(), 0); }},
      {"row numbers below the first", kZOKI,
       With(With(kGoodZOKI, "LastConstRecNr", "-5"), "LastTargetRecNr", "-2147483648"),
       [] {
         // Negative row numbers, even -2^31, are raised to 1, while DBItemIndex 2 from the same
         // key is kept: these values are clamped, not refused.
         EXPECT_EQ(frmZOKI->LastConstellationRecNo, 1);
         EXPECT_EQ(frmZOKI->LastTargetRecNo, 1);
         EXPECT_EQ(frmZOKI->ui->rgDatabase->itemIndex(), 2);
       }},
      {"main window far off", kZOKI, With(With(kGoodZOKI, "Left", "2147483647"), "Top", "-2147483648"),
       [] { EXPECT_EQ(frmZOKI->pos(), QPoint(32767, -32768)); }},
      // The antenna.
      {"antenna port -2^31", kAntenna, With(kGoodAntenna, "Port", "-2147483648"), antennaDefaults},
      {"antenna port 0", kAntenna, With(kGoodAntenna, "Port", "0"), antennaDefaults},
      {"antenna port 257", kAntenna, With(kGoodAntenna, "Port", "257"), antennaDefaults},
      {"antenna rate no line runs at", kAntenna, With(kGoodAntenna, "Baud", "12345"), antennaDefaults},
      {"antenna rate below zero", kAntenna, With(kGoodAntenna, "Baud", "-1"), antennaDefaults},
      {"antenna far off", kAntenna, With(With(kGoodAntenna, "Left", "2147483647"), "Top", "-2147483648"),
       [farLeft] {
         // The place is clamped (Top -2^31 becomes -32768) but the stored Port 4 is kept, so an
         // off-screen place does not throw away the key.
         EXPECT_EQ(frmAntenna->pos(), QPoint(farLeft, -32768));
         EXPECT_EQ(frmAntenna->nrComm1.Port, 4);
       }},
      // The mount.
      {"mount type 3", kMount, With(kGoodMount, "MountType", "3"),
       [&] {
         // An unknown mount type falls to mtAzEl (radio index 2), and the azimuth edges 92 and 88
         // from the same key are still read.
         EXPECT_EQ(frmMount->Mount, mtAzEl);
         EXPECT_EQ(frmMount->ui->rgMount->itemIndex(), 2);
         mount(92, 88);
       }},
      {"mount type -1", kMount, With(kGoodMount, "MountType", "-1"), [] { EXPECT_EQ(frmMount->Mount, mtAzEl); }},
      {"zone centre 400", kMount, With(kGoodMount, "ZoneCenter", "400"), [&] { mount(42, 38); }},
      {"zone centre -20", kMount, With(kGoodMount, "ZoneCenter", "-20"), [&] { mount(342, 338); }},
      {"zone centre 2^31-1", kMount, With(kGoodMount, "ZoneCenter", "2147483647"), [&] { mount(129, 125); }},
      {"zone centre -2^31", kMount, With(kGoodMount, "ZoneCenter", "-2147483648"), [&] { mount(234, 230); }},
      {"zone of the whole circle", kMount, With(kGoodMount, "ZoneWidth", "360"),
       [&] { EXPECT_EQ(frmMount->ui->nsZoneWidth->value(), mount::kMaxZoneWidth); }},
      {"zone width 2^31-1", kMount, With(kGoodMount, "ZoneWidth", "2147483647"),
       [&] { EXPECT_EQ(frmMount->ui->nsZoneWidth->value(), mount::kMaxZoneWidth); }},
      {"zone width below zero", kMount, With(kGoodMount, "ZoneWidth", "-2147483648"), [&] { mount(90, 90); }},
      {"limits above 90", kMount, With(With(kGoodMount, "ElStop", "100"), "ElStart", "95"),
       [] {
         // Elevation limits are clamped into 0 to 90 each, so 95 and 100 both become 90.
         EXPECT_EQ(frmMount->getElStart(), 90);
         EXPECT_EQ(frmMount->getElStop(), 90);
       }},
      {"limits below 0", kMount, With(With(kGoodMount, "ElStop", "-2147483648"), "ElStart", "-3"),
       [] {
         EXPECT_EQ(frmMount->getElStart(), 0);
         EXPECT_EQ(frmMount->getElStop(), 0);
       }},
      {"site not a number", kMount, With(With(kGoodMount, "Longitude", "nan"), "Latitude", "NaN"),
       [] {
         // A NaN longitude or latitude takes only that value's default; AzStart 92 shows that the
         // other values of the key are kept.
         EXPECT_EQ(frmMount->Longitude(), mount::kDefaultLongitude);
         EXPECT_EQ(frmMount->Latitude(), mount::kDefaultLatitude);
         EXPECT_EQ(frmMount->getAzStart(), 92) << "the rest of the key is kept";
       }},
      {"site infinite", kMount, With(With(kGoodMount, "Longitude", "-inf"), "Latitude", "inf"),
       [] {
         EXPECT_EQ(frmMount->Longitude(), mount::kDefaultLongitude);
         EXPECT_EQ(frmMount->Latitude(), mount::kDefaultLatitude);
       }},
      {"site off the globe", kMount, With(With(kGoodMount, "Longitude", "190"), "Latitude", "-95"),
       [] {
         // Longitude 190 wraps round to -170, while latitude -95 is clamped to -90.
         EXPECT_EQ(frmMount->Longitude(), -170);
         EXPECT_EQ(frmMount->Latitude(), -90);
       }},
      {"site far off the globe", kMount, With(With(kGoodMount, "Longitude", "-1e300"), "Latitude", "1e300"),
       [] {
         // With -1e300 only the range of the wrapped longitude is checked, not its exact value;
         // latitude 1e300 clamps to 90.
         EXPECT_GE(frmMount->Longitude(), -180);
         EXPECT_LE(frmMount->Longitude(), 180);
         EXPECT_EQ(frmMount->Latitude(), 90);
       }},
      // The receiver.
      {"receiver port -2^31", kReceiver, With(kGoodReceiver, "Port", "-2147483648"), receiverDefaults},
      {"receiver port 0 beside a device", kReceiver,
       With(With(kGoodReceiver, "Port", "0"), "Device", "/dev/ttyUSB3"), receiverDefaults},
      {"receiver port 257", kReceiver, With(kGoodReceiver, "Port", "257"), receiverDefaults},
      {"receiver frequency below zero", kReceiver, With(kGoodReceiver, "LastRecFreq", "-1"), receiverDefaults},
      // The file manager.
      {"file manager far off", kFileManager,
       With(With(kGoodFileManager, "Left", "2147483647"), "Top", "-2147483648"),
       [farLeft] { EXPECT_EQ(frmFileManager->pos(), QPoint(farLeft, -32768)); }},
  };
  // The good keys themselves are taken as they are.
  const struct {
    // One entry per window key with its good values; each case rewrites all five, then overwrites
    // one.
    QString key;
    TValues values;
  } goods[] = {{kZOKI, kGoodZOKI}, {kAntenna, kGoodAntenna}, {kMount, kGoodMount},
               {kReceiver, kGoodReceiver}, {kFileManager, kGoodFileManager}};
  // A first pass with only good keys, to show that the case results below come from the bad value
  // alone. Centre 2^31-1 is 127 past a whole number of turns, hence 129 and 125 in its case, and
  // -2^31 maps to 232, hence 234 and 230.
  for (const auto& g : goods) Store(g.key, g.values);
  createWindows();
  EXPECT_EQ(frmZOKI->LastTargetRecNo, 4);
  EXPECT_EQ(frmAntenna->nrComm1.Port, 4);
  EXPECT_EQ(frmMount->getAzStart(), 92);
  EXPECT_EQ(frmReceiver->LastRecFreq, 5000000000);
  EXPECT_EQ(frmFileManager->pos(), QPoint(300, 40));
  DestroyWindows();

  // SCOPED_TRACE names the case in any failure. All good keys are restored before every case, so a
  // key refused earlier cannot carry its written defaults into the next case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& g : goods) Store(g.key, g.values);
    Store(c.key, c.values);
    createWindows();
    c.check();
    DestroyWindows();
  }
  createWindows();  // for the fixture to tear down
}

// A group the windows read whole and give up on (a value missing or unreadable) is replaced by its
// defaults, which are written at the close. That is never done without a word: before the group
// is deleted, the station's log names the group, the value and what is wrong with it, and the
// values the group held; the main window's alert panel shows the note.
TEST_F(SettingsRange, AGroupThatFallsBackToItsDefaultsIsNamedBeforeItIsReplaced) {
  // Removes every pair with the given names, so the value is absent from the key rather than
  // stored empty.
  auto without = [](TValues v, std::initializer_list<const char*> names) {
    for (const char* name : names) std::erase_if(v, [&](const auto& p) { return p.first == name; });
    return v;
  };
  const struct {
    const char* name;
    QString key;
    TValues values;
    QString group;
    QString fault;
  } cases[] = {
      // As a hand-made group holds it: the site left out.
      {"mount without its site", kMount, without(kGoodMount, {"GridSquare", "Latitude", "Longitude"}), "Mount",
       "'Longitude' is missing"},
      {"mount zone width unreadable", kMount, With(kGoodMount, "ZoneWidth", "wide"), "Mount",
       "'ZoneWidth' is not a number: 'wide'"},
      {"main window without its row numbers", kZOKI, without(kGoodZOKI, {"LastConstRecNr"}), "ZOKI",
       "'LastConstRecNr' is missing"},
      {"receiver rate unreadable", kReceiver, With(kGoodReceiver, "Rate", "fast"), "Receiver/R7000",
       "'Rate' is not a number: 'fast'"},
      {"receiver port out of range", kReceiver, With(kGoodReceiver, "Port", "0"), "Receiver/R7000",
       "Invalid value for 'Port'"},
      {"antenna without its baud", kAntenna, without(kGoodAntenna, {"Baud"}), "Antenna", "'Baud' is missing"},
      {"file manager without its place", kFileManager,
       TValues{{"Top", "40"}, {"ZMLFile", "/home/op/station.xml"}}, "File Manager", "'Left' is missing"},
  };
  const struct {
    QString key;
    TValues values;
  } goods[] = {{kZOKI, kGoodZOKI}, {kAntenna, kGoodAntenna}, {kMount, kGoodMount},
               {kReceiver, kGoodReceiver}, {kFileManager, kGoodFileManager}};
  auto log = [] {
    QFile f(LogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  };

  // Groups read whole say nothing.
  for (const auto& g : goods) Store(g.key, g.values);
  createWindows();
  EXPECT_EQ(log(), "");
  DestroyWindows();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The log is removed before each case, so the one-line count below covers this case alone.
    QFile::remove(LogFile());
    for (const auto& g : goods) Store(g.key, g.values);
    Store(c.key, c.values);
    createWindows();
    const QString note = QStringLiteral("Settings group \"%1\" fell back to its defaults: %2").arg(c.group, c.fault);
    // Panel 5 is the value beside the "Alert:" label at panel 4 (see LayoutAndStatusBar).
    EXPECT_EQ(frmZOKI->panelText(5), note);
    const QStringList lines = log().split('\n', Qt::SkipEmptyParts);
    // Exactly one log line per fallback; a failure ends the test and prints the whole log.
    ASSERT_EQ(lines.size(), 1) << log().toStdString();
    EXPECT_TRUE(lines[0].contains(note)) << lines[0].toStdString();
    // Named with what it held, though the group is gone from the file by now.
    for (const auto& [name, value] : c.values)
      EXPECT_TRUE(lines[0].contains(name + '=' + value)) << name.toStdString() << " in " << lines[0].toStdString();
    // The line also names the settings file the group was read from.
    EXPECT_TRUE(lines[0].contains(SettingsFile()));
    DestroyWindows();
  }
  createWindows();  // for the fixture to tear down
}

}  // namespace
}  // namespace zoki::test
