#pragma once
// The registry of the station, on this platform: the five windows that keep settings keep them as
// keys of an INI file (Paths.h: SettingsFile), one group per key; the "Passwords" keys live in a
// separate logins file that only the operator writes (LoginsFile).
//
// Key paths are given as the windows name them ("\SOFTWARE\ZOKI Net\ZOKI"); key and value names
// match without regard to case. Reads are strict: a missing or unparseable number raises
// ERegistryException (its text names the value and what is wrong with it), a missing string reads
// as empty text.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>

class QSettings;

namespace zoki {

class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The logins file exists but is not private to its owner (mode other than 0600), or cannot be
// read. The message names the file; it never carries a login value.
class ELoginsFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TRegistry {
 public:
  TRegistry();
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  bool KeyExists(const QString& key);
  // Opens the key; creates it only when canCreate. Returns false when it neither exists nor may
  // be created. Login keys open read-only.
  bool OpenKey(const QString& key, bool canCreate);
  bool OpenKeyReadOnly(const QString& key);
  bool CreateKey(const QString& key);
  bool DeleteKey(const QString& key);
  void CloseKey();
  QString CurrentPath() const { return currentKey_; }

  bool ValueExists(const QString& name);
  QStringList GetValueNames();
  bool DeleteValue(const QString& name);

  QString ReadString(const QString& name);
  int ReadInteger(const QString& name);
  qint64 ReadInt64(const QString& name);
  double ReadFloat(const QString& name);
  bool ReadBool(const QString& name);

  void WriteString(const QString& name, const QString& value);
  void WriteInteger(const QString& name, int value);
  void WriteInt64(const QString& name, qint64 value);
  void WriteFloat(const QString& name, double value);
  void WriteBool(const QString& name, bool value);

  // Throws ELoginsFileException when the logins file exists with a mode other than 0600.
  static void CheckLoginsFile();

 private:
  struct Location {
    bool logins = false;
    QString group;  // group path inside the file, '/'-separated, original spelling
  };
  Location locate(const QString& key) const;
  QSettings* store(bool logins);
  // Finds the spelling of a group path that exists in the file, matching without regard to case.
  QString resolveGroup(QSettings& s, const QString& group) const;
  QString resolveValue(const QString& name);
  QString rawValue(const QString& name, bool* found);
  template <class T, class Parse>
  T readNumber(const QString& name, Parse parse);
  void requireOpenForWrite(const char* op) const;

  std::unique_ptr<QSettings> settings_;
  std::unique_ptr<QSettings> logins_;
  QString currentKey_;
  Location current_;
  bool open_ = false;
  bool createdEmpty_ = false;
};

// A window's settings key at creation: when the key exists, `read` takes its values; a value it
// cannot read deletes the key, after the station's log has named the group, the value and why
// (NoteSettingsFallBack). True when the values were read; otherwise the key exists, empty, and
// the caller applies its defaults (nothing more is written until the window closes).
bool ReadWindowKey(const QString& key, const std::function<void(TRegistry&)>& read);

// The group of the settings file that holds the key ("Mount", "Receiver/R7000").
QString SettingsGroupName(const QString& key);

// Notes in the station's log (StationLog.h) that the group of `key`, open in `reg`, falls back
// to its defaults because of `why`, with the values it holds now.
void NoteSettingsFallBack(TRegistry& reg, const QString& key, const std::exception& why);

}  // namespace zoki
