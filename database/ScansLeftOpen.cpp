// The scans rows the station has not closed yet, kept in a file of the data folder so that a
// restart does not forget them: the rows that could not be closed when the station left their
// scan (closed later with what was known then), and the scan open now (closed at the next start
// with what its stored rows say, when the station dies before it closes it).
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "database/uDatabase.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/Paths.h"

using zoki::SqlDateTime;

namespace {

bool sameRow(const TfrmDB::TScanLeftOpen& a, const TfrmDB::TScanLeftOpen& b) {
  return a.scan_id == b.scan_id && a.Server == b.Server && a.Port == b.Port && a.Database == b.Database;
}

}  // namespace

bool TfrmDB::closeScan(const TScanLeftOpen& scan) {
  const QVariant unassigned = SqlDateTime(zoki::kUnassignedDate);
  if (scan.Open) {
    // The station died with the scan open: its hit data records are what it counted, and the
    // last of its rows (a record, else its hit) is when it was last heard of; the frequency it
    // ended on is not known, its start's stands.
    const int changed = conDB.ExecKept(
        "UPDATE scans s SET "
        "s.hits = (SELECT COUNT(*) FROM zoki_data z JOIN hits h ON h.hit_id = z.hit_id "
        "WHERE h.scan_id = s.scan_id), "
        "s.end_date_time = GREATEST(s.start_date_time, "
        "COALESCE((SELECT MAX(h.date_time) FROM hits h WHERE h.scan_id = s.scan_id), s.start_date_time), "
        "COALESCE((SELECT MAX(z.date_time) FROM zoki_data z JOIN hits h ON h.hit_id = z.hit_id "
        "WHERE h.scan_id = s.scan_id), s.start_date_time)), "
        "s.end_freq = ? "
        "WHERE s.scan_id = ? AND s.end_date_time = ?",
        {qlonglong(scan.end_freq), scan.scan_id, unassigned});
    if (changed != 0) {
      quScans->RefreshRow(scan.scan_id);
      return true;
    }
  } else {
    const zoki::TFieldValues closing = {
        {"end_date_time", SqlDateTime(scan.end_date_time)},
        {"end_freq", qlonglong(scan.end_freq)},
        {"hits", scan.hits},
    };
    // Only a row that is still open is closed: a second post of the same scan changes nothing,
    // and no other row is touched whatever the grid shows.
    const int changed = conDB.ExecKept(
        "UPDATE scans SET end_date_time = ?, end_freq = ?, hits = ? "
        "WHERE scan_id = ? AND end_date_time = ?",
        {closing[0].second, closing[1].second, closing[2].second, scan.scan_id, unassigned});
    if (changed != 0) {
      // The row held now holds what was written, without reading it back.
      quScans->TakeWritten(scan.scan_id, closing);
      return true;
    }
  }
  if (conDB.SelectValue("SELECT COUNT(*) FROM scans WHERE scan_id = ?", {scan.scan_id}).toInt() == 0) {
    return false;
  }
  quScans->RefreshRow(scan.scan_id);  // closed before: as the server has it
  return true;
}

void TfrmDB::closeScansLeftOpen() {
  // Ids belong to the database they were made in: a row left open in another one waits for a
  // connection to that one.
  const qsizetype before = FScansLeftOpen.size();
  for (auto it = FScansLeftOpen.begin(); it != FScansLeftOpen.end();) {
    if (it->Server != conDB.Server || it->Port != conDB.Port || it->Database != conDB.Database) {
      ++it;
      continue;
    }
    try {
      closeScan(*it);
    } catch (const std::exception&) {
      break;  // the server went again: the rest wait for the next time
    }
    it = FScansLeftOpen.erase(it);
  }
  if (FScansLeftOpen.size() != before) saveScansLeftOpen();
}

void TfrmDB::noteScanOpen(std::int32_t scan_id, const TScan& scan) {
  TScanLeftOpen open;
  open.Server = conDB.Server;
  open.Port = conDB.Port;
  open.Database = conDB.Database;
  open.scan_id = scan_id;
  open.end_date_time = scan.start_date_time;
  open.end_freq = scan.start_freq;
  open.Open = true;
  FScansOpen << open;
  saveScansLeftOpen();
}

bool TfrmDB::forgetScanOpen(const TScanLeftOpen& scan) {
  return FScansOpen.removeIf([&](const TScanLeftOpen& s) { return sameRow(s, scan); }) > 0;
}

// ---- The file

namespace {

const char* const kLeftOpenKeys[] = {"server", "port", "database", "scan_id", "end_date_time", "end_freq", "hits"};

QJsonObject leftOpenToJson(const TfrmDB::TScanLeftOpen& scan) {
  QJsonObject o{
      {"server", scan.Server},
      {"port", scan.Port},
      {"database", scan.Database},
      {"scan_id", scan.scan_id},
      {"end_date_time", zoki::FromDateTime(scan.end_date_time).toString("yyyy-MM-dd HH:mm:ss.zzz")},
      // As text: a JSON number is a double, which does not hold every 64-bit frequency.
      {"end_freq", QString::number(scan.end_freq)},
      {"hits", scan.hits},
  };
  if (scan.Open) o.insert("open", true);
  return o;
}

// Throws std::invalid_argument for anything but a row as leftOpenToJson writes it.
TfrmDB::TScanLeftOpen leftOpenFromJson(const QJsonValue& value) {
  if (!value.isObject()) throw std::invalid_argument("an entry is not an object");
  const QJsonObject o = value.toObject();
  for (const char* key : kLeftOpenKeys) {
    if (!o.contains(key)) throw std::invalid_argument(std::string("an entry has no \"") + key + "\"");
  }
  const auto whole = [&](const char* key, double low, double high) {
    const QJsonValue v = o.value(key);
    const double d = v.toDouble(-1e300);
    if (!v.isDouble() || d != std::floor(d) || d < low || d > high) {
      throw std::invalid_argument(std::string("\"") + key + "\" is not a whole number in range");
    }
    return d;
  };
  if (!o.value("server").isString() || !o.value("database").isString() || !o.value("end_date_time").isString() ||
      !o.value("end_freq").isString()) {
    throw std::invalid_argument("an entry's text is not text");
  }
  if (o.contains("open") && !o.value("open").isBool()) throw std::invalid_argument("\"open\" is not true or false");
  TfrmDB::TScanLeftOpen scan;
  scan.Server = o.value("server").toString();
  scan.Port = int(whole("port", 0, 65535));
  scan.Database = o.value("database").toString();
  scan.scan_id = std::int32_t(whole("scan_id", 1, std::numeric_limits<std::int32_t>::max()));
  scan.end_date_time = zoki::SqlTextToDateTime(o.value("end_date_time").toString());
  bool ok = false;
  scan.end_freq = o.value("end_freq").toString().toLongLong(&ok);
  if (!ok) throw std::invalid_argument("\"end_freq\" is not a whole number");
  scan.hits = std::int32_t(whole("hits", 0, std::numeric_limits<std::int32_t>::max()));
  scan.Open = o.value("open").toBool(false);
  return scan;
}

// A name for a file set aside that no earlier one has: "X.unreadable", then "X.2.unreadable", ...
QString freeAsideName(const QString& path) {
  QString aside = path + ".unreadable";
  for (int n = 2; QFile::exists(aside); ++n) aside = path + "." + QString::number(n) + ".unreadable";
  return aside;
}

}  // namespace

QString TfrmDB::ScansLeftOpenFile() { return zoki::DataDir() + "/scans-left-open.json"; }

void TfrmDB::loadScansLeftOpen() {
  FScansLeftOpen.clear();
  const QString path = ScansLeftOpenFile();
  if (!QFile::exists(path)) return;
  try {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(zoki::ReadWholeFile(path), &error);
    if (error.error != QJsonParseError::NoError) throw std::invalid_argument(error.errorString().toStdString());
    if (!doc.isArray()) throw std::invalid_argument("it holds no list");
    QList<TScanLeftOpen> scans;
    for (const QJsonValue& v : doc.array()) scans << leftOpenFromJson(v);
    FScansLeftOpen = scans;
  } catch (const std::exception& e) {
    // Kept whole for the operator to read, beside any set aside before: nothing of it is lost by
    // the next write.
    const QString aside = freeAsideName(path);
    QFile file(path);
    const QString kept = file.rename(aside)
                             ? QStringLiteral("the file is kept as %1").arg(QDir::toNativeSeparators(aside))
                             : QStringLiteral("it could not be set aside as %1: %2")
                                   .arg(QDir::toNativeSeparators(aside), file.errorString());
    FLeftOpenFileFailures.Failed(QStringLiteral("The scans left open to be closed could not be read from %1 (%2); %3")
                                     .arg(QDir::toNativeSeparators(path), QString::fromUtf8(e.what()), kept));
  }
}

void TfrmDB::saveScansLeftOpen() {
  const QString path = ScansLeftOpenFile();
  const QList<TScanLeftOpen> kept = FScansLeftOpen + FScansOpen;
  try {
    if (kept.isEmpty()) {
      // Nothing to remove tells nothing of whether the folder can be written.
      if (!QFile::exists(path)) return;
      if (!QFile::remove(path)) zoki::RaiseCreateError(path, "It could not be removed.");
    } else {
      QJsonArray list;
      for (const TScanLeftOpen& scan : kept) list.append(leftOpenToJson(scan));
      QDir().mkpath(zoki::DataDir());
      zoki::WriteFileAtomic(path, QJsonDocument(list).toJson());
    }
    FLeftOpenFileFailures.Succeeded();
  } catch (const std::exception& e) {
    // A data folder that cannot be written fails every write and removal, each in its own words:
    // one box says it until the file can be kept again.
    if (!FLeftOpenFileFailures.Active()) {
      FLeftOpenFileFailures.Failed("The scans left open to be closed could not be kept: " + QString::fromUtf8(e.what()));
    }
    emit storeFailed("Scans left open not kept");
  }
}
