// The settings store and the logins file, on real files in a private settings folder.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/Paths.h"
#include "platform/Settings.h"
#include "tests/support/Fixtures.h"

using namespace zoki;

namespace {

class SettingsTest : public test::StationTest {};

// Keys are written in Windows registry form. The tests below spell them in other cases to show
// that matching ignores case.
const QString kKey = "\\SOFTWARE\\ZOKI Net\\ZOKI";

TEST_F(SettingsTest, WrittenValuesReadBackAndMatchWithoutRegardToCase) {
  {
    // The inner scope ends this object before a second one reads back, so the values must be found
    // again through a fresh TRegistry.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteString("PaletteFileName", "Default.pal");
    reg.WriteInteger("Left", -12);
    reg.WriteInt64("Freq", 14200000000LL);
    reg.WriteFloat("Lat", 41.123456789);
    reg.WriteBool("Sim", true);
  }
  TRegistry reg;
  EXPECT_TRUE(reg.KeyExists("\\software\\zoki net\\zoki"));
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\zoki", false));
  EXPECT_EQ(reg.ReadString("palettefilename"), "Default.pal");
  EXPECT_EQ(reg.ReadInteger("LEFT"), -12);
  EXPECT_EQ(reg.ReadInt64("freq"), 14200000000LL);
  EXPECT_DOUBLE_EQ(reg.ReadFloat("lat"), 41.123456789);
  EXPECT_TRUE(reg.ReadBool("sim"));
  // Writing under another spelling replaces the value instead of adding a second one.
  reg.WriteInteger("left", 7);
  EXPECT_EQ(reg.ReadInteger("Left"), 7);
  EXPECT_EQ(reg.GetValueNames().filter("left", Qt::CaseInsensitive).size(), 1);
}

TEST_F(SettingsTest, StrictReads) {
  // Reads are strict. A value that is missing, empty or only partly numeric, such as "12x", raises
  // ERegistryException for numbers. Only a missing string reads as empty.
  writeSettings("[ZOKI]\nText=abc\nEmpty=\nNum=12x\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_EQ(reg.ReadString("Missing"), "");  // a missing string reads empty
  EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("Num"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("Empty"), ERegistryException);
  EXPECT_THROW(reg.ReadFloat("Text"), ERegistryException);
  EXPECT_THROW(reg.ReadInt64("Text"), ERegistryException);
}

// A failed open without create must leave no [ZOKI] section in the file. DeleteKey then takes the
// key's values out of the file.
TEST_F(SettingsTest, OpenWithoutCreateAndDeleteKey) {
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists(kKey));
  EXPECT_FALSE(reg.OpenKey(kKey, false));
  EXPECT_FALSE(QFile::exists(SettingsFile()) && settingsText().contains("[ZOKI]"));
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteInteger("Left", 1);
  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists(kKey));
  EXPECT_TRUE(reg.DeleteKey(kKey));
  EXPECT_FALSE(reg.KeyExists(kKey));
  EXPECT_FALSE(settingsText().contains("Left"));
}

TEST_F(SettingsTest, NestedKeysAreTheirOwnGroups) {
  {
    TRegistry reg;
    // The nested key keeps its own Baud apart from the one under kKey. Deleting it leaves the
    // parent's value at 1.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\Receiver\\R7000", true));
    reg.WriteInteger("Baud", 9600);
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger("Baud", 1);
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\receiver\\r7000", false));
  EXPECT_EQ(reg.ReadInteger("Baud"), 9600);
  EXPECT_TRUE(reg.DeleteKey("\\SOFTWARE\\ZOKI Net\\Receiver\\R7000"));
  ASSERT_TRUE(reg.OpenKey(kKey, false));
  EXPECT_EQ(reg.ReadInteger("Baud"), 1);
}

TEST_F(SettingsTest, KeysOutsideTheStationAreRefused) {
  TRegistry reg;
  // The path must match the station's key as a whole part of the path. "ZOKI Netter" starts with
  // "ZOKI Net" and is still refused.
  EXPECT_THROW(reg.OpenKey("\\SOFTWARE\\Other", true), ERegistryException);
  EXPECT_THROW(reg.OpenKey("\\SOFTWARE\\ZOKI Netter\\X", true), ERegistryException);
}

// Each name in the Passwords section holds a sub-path joined by backslashes. So
// "Database\LocalHost\Port" is read as the value Port under the key
// "...\Passwords\Database\LocalHost".
const char* kLogins =
    "[Passwords]\n"
    "FTP\\UserName=station\n"
    "Database\\LocalHost\\UserID=zoki\n"
    "Database\\LocalHost\\Port=3306\n";

TEST_F(SettingsTest, LoginsComeFromThePrivateLoginsFileAndAreNeverWritten) {
  // The logins file is written readable by its owner only (0600), which is the mode these reads
  // accept.
  writeLogins(kLogins, 0600);
  TRegistry reg;
  ASSERT_TRUE(reg.KeyExists("\\SOFTWARE\\ZOKI Net\\Passwords\\Database\\LocalHost"));
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\Passwords\\Database\\LocalHost", false));
  EXPECT_EQ(reg.ReadString("UserID"), "zoki");
  EXPECT_EQ(reg.ReadInteger("Port"), 3306);
  // Login keys are read-only. A write or a delete raises, and an open with create returns false.
  EXPECT_THROW(reg.WriteString("UserID", "x"), ERegistryException);
  EXPECT_THROW(reg.DeleteKey("\\SOFTWARE\\ZOKI Net\\Passwords\\FTP"), ERegistryException);
  EXPECT_FALSE(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\Passwords\\Database\\New", true));
  // Nothing about the logins lands in the settings file.
  EXPECT_FALSE(settingsText().contains("zoki"));
}

TEST_F(SettingsTest, LoginsFileReadableByOthersIsRefusedNamingTheFile) {
  // With mode 0644 the check fails. Its message names the file and the mode but leaves out every
  // login value.
  writeLogins(kLogins, 0644);
  try {
    TRegistry::CheckLoginsFile();
    FAIL() << "a 0644 logins file was accepted";
  } catch (const ELoginsFileException& e) {
    const QString msg = QString::fromUtf8(e.what());
    EXPECT_TRUE(msg.contains(LoginsFile())) << msg.toStdString();
    EXPECT_TRUE(msg.contains("0644")) << msg.toStdString();
    EXPECT_FALSE(msg.contains("station"));  // no login value in the text
  }
  TRegistry reg;
  EXPECT_THROW(reg.OpenKey("\\SOFTWARE\\ZOKI Net\\Passwords\\FTP", false), ELoginsFileException);
  // The window settings are unaffected.
  EXPECT_FALSE(reg.KeyExists(kKey));
}

// A missing logins file is not an error; the login keys simply do not exist.
TEST_F(SettingsTest, NoLoginsFileMeansNoLoginKeys) {
  EXPECT_NO_THROW(TRegistry::CheckLoginsFile());
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\ZOKI Net\\Passwords\\FTP"));
}

}  // namespace
