/*
 * A registry-style key and value store over two INI files through QSettings: the settings file and
 * a logins file that is only read. Keys must lie under the station root; locate strips the root
 * and sends anything under "Passwords" to the logins file. Group and value names match the file
 * case-insensitively, and the file's spelling is kept. OpenKey must come before reads and writes.
 * A key opened with canCreate that the file lacks exists only in this object until the first
 * write. ReadWindowKey logs, deletes and recreates a group whose reading fails.
 */
#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <sys/stat.h>

#include "platform/Paths.h"
#include "platform/StationLog.h"

namespace zoki {
namespace {

const QString kRoot = QStringLiteral("SOFTWARE/ZOKI Net");
const QString kPasswords = QStringLiteral("Passwords");

// Example: "\\SOFTWARE\\ZOKI Net\\Log\\" becomes "SOFTWARE/ZOKI Net/Log".
QString normalise(QString key) {
  key.replace('\\', '/');
  while (key.startsWith('/')) key.remove(0, 1);
  while (key.endsWith('/')) key.chop(1);
  return key;
}

}  // namespace

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::CheckLoginsFile() {
  const QString path = LoginsFile();
  struct stat st {};
  // If stat fails, including when the file is missing, there are no logins and the check passes.
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return;  // no logins: nothing to read
  // All permission bits, special ones included, must be exactly 0600. A file at 0644 is refused,
  // and the message shows its mode padded to four octal digits.
  if ((st.st_mode & 07777) != 0600) {
    throw ELoginsFileException(
        QStringLiteral("The logins file \"%1\" has mode %2; it must be 0600 (readable by its owner "
                       "only). Its logins were not read.")
            .arg(path)
            .arg(QString::number(st.st_mode & 07777, 8).rightJustified(4, '0'))
            .toStdString());
  }
  if (!QFileInfo(path).isReadable()) {
    throw ELoginsFileException(
        QStringLiteral("The logins file \"%1\" cannot be read.").arg(path).toStdString());
  }
}

TRegistry::Location TRegistry::locate(const QString& key) const {
  QString k = normalise(key);
  // The second test rejects keys that only begin with the root text, such as "SOFTWARE/ZOKI
  // Network".
  if (!k.startsWith(kRoot, Qt::CaseInsensitive) ||
      (k.size() > kRoot.size() && k.at(kRoot.size()) != '/')) {
    throw ERegistryException(("Registry key outside the station's keys: " + key).toStdString());
  }
  // The root key itself yields an empty group.
  k = k.mid(kRoot.size() + 1);
  Location loc;
  if (k.compare(kPasswords, Qt::CaseInsensitive) == 0 ||
      k.startsWith(kPasswords + "/", Qt::CaseInsensitive)) {
    loc.logins = true;
  }
  loc.group = k;
  return loc;
}

// Each store is opened once and kept. A logins-file fault throws before the slot is filled, so the
// check runs again on the next attempt. Only the settings folder is created.
QSettings* TRegistry::store(bool logins) {
  auto& slot = logins ? logins_ : settings_;
  if (!slot) {
    if (logins) CheckLoginsFile();
    const QString file = logins ? LoginsFile() : SettingsFile();
    if (!logins) QDir().mkpath(QFileInfo(file).absolutePath());
    slot = std::make_unique<QSettings>(file, QSettings::IniFormat);
  }
  return slot.get();
}

// Example: "log/window" against a file holding "Log/Window" returns "Log/Window". A missing part
// returns empty. Every group begun is ended again, so QSettings is left at its top. An empty group
// also returns empty, which KeyExists reads as missing.
QString TRegistry::resolveGroup(QSettings& s, const QString& group) const {
  if (group.isEmpty()) return group;
  const QStringList parts = group.split('/', Qt::SkipEmptyParts);
  QStringList opened;
  for (const QString& part : parts) {
    QString match;
    for (const QString& g : s.childGroups()) {
      if (g.compare(part, Qt::CaseInsensitive) == 0) {
        match = g;
        break;
      }
    }
    if (match.isEmpty()) {
      for (int i = 0; i < opened.size(); ++i) s.endGroup();
      return QString();
    }
    s.beginGroup(match);
    opened << match;
  }
  for (int i = 0; i < opened.size(); ++i) s.endGroup();
  return opened.join('/');
}

bool TRegistry::KeyExists(const QString& key) {
  const Location loc = locate(key);
  QSettings* s;
  try {
    s = store(loc.logins);
  } catch (const ELoginsFileException&) {
    if (loc.logins) throw;
    return false;
  }
  // A key this object opened as empty counts as existing while it is open, though the file does
  // not hold it yet.
  if (!loc.logins && open_ && createdEmpty_ &&
      current_.group.compare(loc.group, Qt::CaseInsensitive) == 0) {
    return true;
  }
  return !resolveGroup(*s, loc.group).isEmpty();
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
  // Closing first syncs the previously open settings key.
  CloseKey();
  const Location loc = locate(key);
  QSettings* s = store(loc.logins);
  QString resolved = resolveGroup(*s, loc.group);
  createdEmpty_ = false;
  if (resolved.isEmpty()) {
    if (!canCreate || loc.logins) return false;
    // An INI file cannot hold an empty group: the key exists for this object until it closes
    // and is written out with its first value.
    resolved = loc.group;
    createdEmpty_ = true;
  }
  current_ = {loc.logins, resolved};
  currentKey_ = key;
  open_ = true;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const QString& key) { return OpenKey(key, false); }

// Writes nothing and returns true whether or not the key exists; the group appears in the file
// with a value written under an opened key.
bool TRegistry::CreateKey(const QString& key) {
  const Location loc = locate(key);
  if (loc.logins) throw ERegistryException("The logins are never written by the program");
  if (KeyExists(key)) return true;
  // Remembered like an opened empty key; real content arrives with the first write.
  return true;
}

bool TRegistry::DeleteKey(const QString& key) {
  const Location loc = locate(key);
  if (loc.logins) throw ERegistryException("The logins are never written by the program");
  QSettings* s = store(false);
  const QString resolved = resolveGroup(*s, loc.group);
  // Deleting the open key closes it without a sync; the removal itself is synced below.
  if (open_ && !current_.logins && current_.group.compare(loc.group, Qt::CaseInsensitive) == 0) {
    open_ = false;
    createdEmpty_ = false;
    currentKey_.clear();
  }
  // Returns false for a group the file does not hold, and otherwise whether the file was written
  // without error.
  if (resolved.isEmpty()) return false;
  s->remove(resolved);
  s->sync();
  return s->status() == QSettings::NoError;
}

void TRegistry::CloseKey() {
  // Pending writes reach the file here, when a settings key was open.
  if (open_ && !current_.logins && settings_) settings_->sync();
  open_ = false;
  createdEmpty_ = false;
  currentKey_.clear();
}

QString TRegistry::resolveValue(const QString& name) {
  if (!open_) throw ERegistryException("No registry key is open");
  QSettings* s = store(current_.logins);
  // A key created empty has no values until the file holds its group. An empty name means missing
  // to every caller.
  if (createdEmpty_ && resolveGroup(*s, current_.group).isEmpty()) return QString();
  s->beginGroup(current_.group);
  QString match;
  for (const QString& k : s->childKeys()) {
    if (k.compare(name, Qt::CaseInsensitive) == 0) {
      match = k;
      break;
    }
  }
  s->endGroup();
  return match;
}

QString TRegistry::rawValue(const QString& name, bool* found) {
  const QString real = resolveValue(name);
  *found = !real.isEmpty();
  if (!*found) return QString();
  QSettings* s = store(current_.logins);
  const QVariant v = s->value(current_.group + "/" + real);
  // An unquoted value with commas comes back as a list; the text the operator wrote is the join.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(',');
  return v.toString();
}

bool TRegistry::ValueExists(const QString& name) { return !resolveValue(name).isEmpty(); }

QStringList TRegistry::GetValueNames() {
  if (!open_) throw ERegistryException("No registry key is open");
  QSettings* s = store(current_.logins);
  if (createdEmpty_ && resolveGroup(*s, current_.group).isEmpty()) return {};
  s->beginGroup(current_.group);
  QStringList names = s->childKeys();
  s->endGroup();
  return names;
}

bool TRegistry::DeleteValue(const QString& name) {
  requireOpenForWrite("DeleteValue");
  const QString real = resolveValue(name);
  if (real.isEmpty()) return false;
  // settings_ is set, because an open settings key was opened through store(false). Like the
  // writes, this removal reaches the file at CloseKey.
  settings_->remove(current_.group + "/" + real);
  return true;
}

QString TRegistry::ReadString(const QString& name) {
  bool found = false;
  return rawValue(name, &found);
}

template <class T, class Parse>
T TRegistry::readNumber(const QString& name, Parse parse) {
  bool found = false;
  // Missing is tested before parsing fails, so an absent value is reported as missing rather than
  // as empty text that is not a number. Text such as " 12 " is trimmed and reads as 12.
  const QString text = rawValue(name, &found).trimmed();
  bool ok = false;
  const T v = parse(text, &ok);
  if (!found) throw ERegistryException(("'" + name + "' is missing").toStdString());
  if (!ok) throw ERegistryException(("'" + name + "' is not a number: '" + text + "'").toStdString());
  return v;
}

int TRegistry::ReadInteger(const QString& name) {
  return readNumber<int>(name, [](const QString& t, bool* ok) { return t.toInt(ok); });
}

qint64 TRegistry::ReadInt64(const QString& name) {
  return readNumber<qint64>(name, [](const QString& t, bool* ok) { return t.toLongLong(ok); });
}

double TRegistry::ReadFloat(const QString& name) {
  // QString::toDouble always reads the C locale, as the file is written.
  return readNumber<double>(name, [](const QString& t, bool* ok) { return t.toDouble(ok); });
}

// Any nonzero integer is true; text like "true" throws as not a number.
bool TRegistry::ReadBool(const QString& name) { return ReadInteger(name) != 0; }

void TRegistry::requireOpenForWrite(const char* op) const {
  if (!open_) throw ERegistryException(std::string(op) + ": no registry key is open");
  if (current_.logins) throw ERegistryException("The logins are never written by the program");
}

namespace {
void put(QSettings& s, const QString& group, const QString& realName, const QString& name,
         const QVariant& v) {
  // An existing name keeps the file's spelling; a new name uses the caller's.
  s.setValue(group + "/" + (realName.isEmpty() ? name : realName), v);
}
}  // namespace

void TRegistry::WriteString(const QString& name, const QString& value) {
  requireOpenForWrite("WriteString");
  put(*settings_, current_.group, resolveValue(name), name, value);
  // Once a value is written, the group exists in QSettings, so it is no longer only remembered.
  createdEmpty_ = false;
}

void TRegistry::WriteInteger(const QString& name, int value) {
  WriteString(name, QString::number(value));
}

void TRegistry::WriteInt64(const QString& name, qint64 value) {
  WriteString(name, QString::number(value));
}

void TRegistry::WriteFloat(const QString& name, double value) {
  // Seventeen significant digits are enough for any double to read back unchanged.
  WriteString(name, QString::number(value, 'g', 17));
}

void TRegistry::WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

QString SettingsGroupName(const QString& key) {
  QString group = normalise(key);
  // Keys outside the root come back normalised but unstripped, and so does the bare root, since
  // the test needs the trailing slash.
  if (group.startsWith(kRoot + '/', Qt::CaseInsensitive)) group = group.mid(kRoot.size() + 1);
  return group;
}

void NoteSettingsFallBack(TRegistry& reg, const QString& key, const std::exception& why) {
  QStringList held;
  try {
    // GetValueNames throws when no key is open, and the note then says the group held nothing.
    for (const QString& name : reg.GetValueNames()) held << name + '=' + reg.ReadString(name);
  } catch (const ERegistryException&) {
    // The note names the group and the fault all the same.
  }
  const QString note = QStringLiteral("Settings group \"%1\" fell back to its defaults: %2")
                           .arg(SettingsGroupName(key), QString::fromUtf8(why.what()));
  // The values the group held go into the log only: the operator can put them back from there.
  StationLog().Note(note, QStringLiteral("(it held: %1; in %2)")
                               .arg(held.isEmpty() ? QStringLiteral("nothing") : held.join(QStringLiteral(", ")),
                                    SettingsFile()));
}

bool ReadWindowKey(const QString& key, const std::function<void(TRegistry&)>& read) {
  TRegistry reg;
  bool ok = false;
  try {
    // `read` may throw, for example through ReadInteger on a missing value. The group is then
    // logged and deleted so defaults apply. Only registry faults are caught here.
    if (reg.KeyExists(key) && reg.OpenKey(key, false)) {
      read(reg);
      ok = true;
    }
  } catch (const ERegistryException& e) {
    // Said before the group is deleted, while its values can still be named.
    NoteSettingsFallBack(reg, key, e);
    reg.CloseKey();
    reg.DeleteKey(key);
  }
  reg.CloseKey();
  // A group that is missing or was deleted is created again. The return is true only when `read`
  // ran to its end.
  if (!ok && !reg.KeyExists(key)) reg.CreateKey(key);
  return ok;
}

}  // namespace zoki
