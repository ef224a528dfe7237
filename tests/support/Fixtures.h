#pragma once
// Test doubles for the outside edges (dialogs, sounds, clock, settings folder) and the window
// fixture that creates the nine real windows.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QPoint>
#include <QTimeZone>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Sounds.h"

namespace zoki::test {

// Records every box and beep; questions are answered from a queue (mrOk when it is empty).
class ScriptedDialogs : public IDialogs {
 public:
  QStringList messages;    // ShowMessage and MessageDlg texts, in order
  QStringList exceptions;  // texts of the application error box
  QStringList failures;    // texts of the failure boxes (not modal: they hold nothing)
  int beeps = 0;
  std::deque<int> answers;
  std::deque<QString> fileNames;
  // Every file dialog shown: "Open" or "Save", its title, its folder and its filter.
  QList<QStringList> fileDialogs;
  int printDialogs = 0;
  bool printConfirmed = true;  // the answer of the print dialog
  // Runs while a box is "open", as a modal loop would let timers run.
  std::function<void()> whileOpen;

  void ShowMessage(const QString& text) override;
  int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  // Where the last positioned box stood.
  QPoint lastPosition{-1, -1};
  int MessageDlgPos(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int x,
                    int y) override {
    lastPosition = QPoint(x, y);
    return MessageDlg(text, type, buttons);
  }
  void ShowException(const QString& text) override;
  void ShowFailure(const QString& text) override { failures << text; }
  void MessageBeep() override { ++beeps; }
  QString OpenFileName(const QString&, const QString&, const QString&) override;
  QString SaveFileName(const QString&, const QString&, const QString&) override;
  bool PrintDialog() override;
};

class RecordingSounds : public ISounds {
 public:
  QStringList played;
  void Play(const QString& name) override { played << name; }
};

class ManualClock : public IClock {
 public:
  QDateTime now = QDateTime(QDate(2026, 6, 21), QTime(12, 0), Qt::UTC);
  std::uint32_t ticks = 0;
  QDateTime NowUTC() override { return now; }
  std::uint32_t TickCount() override { return ticks; }
  // A manual clock's time passes only when the test moves it: process what is there, never sleep.
  void WaitForMessages(std::uint32_t) override;
};

// Each test gets its own empty settings folder and data folder, and the seams' doubles.
class StationTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the logins file with the given INI text and mode.
  void writeLogins(const QString& ini, int mode = 0600);
  // Writes INI text into the settings file.
  void writeSettings(const QString& ini);
  QString settingsText() const;
  QString configDir() const { return config_.path(); }

  ScriptedDialogs dialogs;
  RecordingSounds sounds;
  ManualClock clock;

 private:
  QTemporaryDir config_;
  QTemporaryDir data_;
};

// Creates the nine windows through the program's own start-up, and destroys them after the test.
class WindowsTest : public StationTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Creates the windows (SetUp does it unless createInSetUp is false).
  void createWindows();
  bool createInSetUp = true;

 private:
  bool created_ = false;
};

}  // namespace zoki::test

// Readable failure messages for Qt's strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{';
  for (const QString& s : l) *os << '"' << s.toStdString() << "\" ";
  *os << '}';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << '"' << b.toStdString() << '"'; }
QT_END_NAMESPACE
