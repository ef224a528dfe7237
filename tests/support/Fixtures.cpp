/*
 * The seam doubles record what the program shows and answer it from queues the test fills in.
 * StationTest points ZOKI_CONFIG_DIR and ZOKI_DATA_DIR at two fresh temporary folders and installs
 * the doubles, and TearDown undoes both. WindowsTest builds on it: it creates the windows only
 * after the base SetUp and destroys them, if they were created, before the base TearDown.
 */
#include "tests/support/Fixtures.h"

#include <QFile>
#include <QTimeZone>
#include <sys/stat.h>

#include "control/ZOKIApp.h"
#include "platform/Application.h"
#include "platform/Paths.h"

namespace zoki::test {

// The wait time is ignored: pending messages are handled and the call returns, so only the test
// moving `now` or `ticks` makes time pass.
void ManualClock::WaitForMessages(std::uint32_t) { ProcessMessages(); }

void ScriptedDialogs::ShowMessage(const QString& text) {
  messages << text;
  if (whileOpen) whileOpen();
}

// The text is recorded before whileOpen runs, so a box opened from inside whileOpen comes later in
// `messages`. With answers {mrNo}, the first box returns mrNo and every later one mrOk.
int ScriptedDialogs::MessageDlg(const QString& text, TMsgDlgType, TMsgDlgButtons) {
  messages << text;
  if (whileOpen) whileOpen();
  if (answers.empty()) return mrOk;
  const int a = answers.front();
  answers.pop_front();
  return a;
}

// Unlike the other boxes, this one does not run whileOpen.
void ScriptedDialogs::ShowException(const QString& text) { exceptions << text; }

namespace {
// Both file dialogs share one queue; once it is used up, each dialog returns an empty QString.
QString NextFileName(std::deque<QString>& names) {
  if (names.empty()) return QString();
  const QString f = names.front();
  names.pop_front();
  return f;
}
}  // namespace

QString ScriptedDialogs::OpenFileName(const QString& title, const QString& folder, const QString& filter) {
  fileDialogs << QStringList{QStringLiteral("Open"), title, folder, filter};
  return NextFileName(fileNames);
}

QString ScriptedDialogs::SaveFileName(const QString& title, const QString& folder, const QString& filter) {
  fileDialogs << QStringList{QStringLiteral("Save"), title, folder, filter};
  return NextFileName(fileNames);
}

bool ScriptedDialogs::PrintDialog() {
  ++printDialogs;
  if (whileOpen) whileOpen();
  return printConfirmed;
}

// A failed ASSERT here is fatal in SetUp, so googletest skips the test body. The folders must be
// valid before their paths are exported.
void StationTest::SetUp() {
  ASSERT_TRUE(config_.isValid());
  ASSERT_TRUE(data_.isValid());
  qputenv("ZOKI_CONFIG_DIR", config_.path().toUtf8());
  qputenv("ZOKI_DATA_DIR", data_.path().toUtf8());
  SetDialogs(&dialogs);
  SetSounds(&sounds);
  SetClock(&clock);
}

// The seams are cleared before the fixture's temporary folders are deleted with it.
void StationTest::TearDown() {
  SetDialogs(nullptr);
  SetSounds(nullptr);
  SetClock(nullptr);
  qunsetenv("ZOKI_CONFIG_DIR");
  qunsetenv("ZOKI_DATA_DIR");
}

namespace {
// A failed ASSERT returns from this helper only; the caller goes on, so writeLogins still runs its
// chmod.
void writeFile(const QString& path, const QString& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
}
}  // namespace

// The mode (0600 by default) is set after writing, so it does not depend on the umask the file was
// created under.
void StationTest::writeLogins(const QString& ini, int mode) {
  writeFile(LoginsFile(), ini);
  ::chmod(QFile::encodeName(LoginsFile()).constData(), mode);
}

void StationTest::writeSettings(const QString& ini) { writeFile(SettingsFile(), ini); }

// Returns an empty string when the settings file does not exist yet.
QString StationTest::settingsText() const {
  QFile f(SettingsFile());
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

// The base SetUp comes first, so the windows start up with the doubles and folders already in
// place.
void WindowsTest::SetUp() {
  StationTest::SetUp();
  if (createInSetUp) createWindows();
}

void WindowsTest::createWindows() {
  CreateWindows();
  created_ = true;
}

// Runs in the reverse order of SetUp, and destroys windows only when createWindows actually ran.
void WindowsTest::TearDown() {
  if (created_) DestroyWindows();
  StationTest::TearDown();
}

}  // namespace zoki::test
