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
#include "platform/StationLog.h"

using zoki::SqlDateTime;

namespace {

bool sameRow(const TfrmDB::TScanLeftOpen& a, const TfrmDB::TScanLeftOpen& b) {
  return a.scan_id == b.scan_id && a.Server == b.Server && a.Port == b.Port && a.Database == b.Database;
}

// What identifies an open scan's row besides its id: the values its insert wrote, the station's
// grid square among them. Another station's scan holds the same only when that station shares the
// grid square and opened its scan in the same second, of the same target, at the same frequency.
const char kIdentity[] = " AND s.start_date_time = ? AND s.target_id = ? AND s.start_freq = ? AND s.grid_square = ?";

QVariantList identity(const TfrmDB::TScanLeftOpen& scan) {
  return {SqlDateTime(scan.start_date_time), scan.target_id, qlonglong(scan.start_freq), scan.grid_square};
}

QString describe(const TfrmDB::TScanLeftOpen& scan) {
  return QStringLiteral("(the scan started %1 UTC, target %2, %3 Hz, grid square %4, in %5 on %6:%7)")
      .arg(zoki::DateTimeToSqlText(scan.start_date_time))
      .arg(scan.target_id)
      .arg(scan.start_freq)
      .arg(scan.grid_square, scan.Database, scan.Server)
      .arg(scan.Port);
}

}  // namespace

std::int32_t TfrmDB::openRowOf(const TScanLeftOpen& scan) {
  const QHash<QString, QVariant> found = conDB.ReadRow(
      QStringLiteral("SELECT COUNT(*) AS n, MIN(s.scan_id) AS id FROM scans s WHERE s.end_date_time = ?") + kIdentity,
      QVariantList{SqlDateTime(zoki::kUnassignedDate)} + identity(scan));
  const qlonglong n = found.value("n").toLongLong();
  if (n == 1) return std::int32_t(found.value("id").toLongLong());
  // None: the station died before its insert reached the server (or the row was closed or
  // removed since). More than one: another station's scan cannot be told from it, and closing
  // the wrong one would write over a scan that is still running.
  zoki::StationLog().Note(n == 0 ? QStringLiteral("The scan whose insert went unanswered has no open row: none was closed")
                                 : QStringLiteral("The scan whose insert went unanswered matches %1 open rows: none was closed")
                                       .arg(n),
                          describe(scan));
  return 0;
}

bool TfrmDB::closeScan(const TScanLeftOpen& scan) {
  const QVariant unassigned = SqlDateTime(zoki::kUnassignedDate);
  std::int32_t id = scan.scan_id;
  if (scan.Open) {
    // An entry written before its row's insert answered names the row by what it holds.
    if (id == 0) id = openRowOf(scan);
    if (id == 0) return false;
    // The station died with the scan open: its hit data records are what it counted, and the
    // last of its rows (a record, else its hit) is when it was last heard of. The frequency it
    // ended on was never read: the row keeps the 0 it was opened with. Only the row still open
    // that holds what the entry knows of it is closed, so a row closed normally before the
    // station died, or a row of another station that got the id in a database made anew, stays
    // as it is.
    QVariantList values{id, unassigned};
    if (scan.Identified) values += identity(scan);
    const int changed = conDB.ExecKept(
        QStringLiteral(
            "UPDATE scans s SET "
            "s.hits = (SELECT COUNT(*) FROM zoki_data z JOIN hits h ON h.hit_id = z.hit_id "
            "WHERE h.scan_id = s.scan_id), "
            "s.end_date_time = GREATEST(s.start_date_time, "
            "COALESCE((SELECT MAX(h.date_time) FROM hits h WHERE h.scan_id = s.scan_id), s.start_date_time), "
            "COALESCE((SELECT MAX(z.date_time) FROM zoki_data z JOIN hits h ON h.hit_id = z.hit_id "
            "WHERE h.scan_id = s.scan_id), s.start_date_time)) "
            "WHERE s.scan_id = ? AND s.end_date_time = ?") +
            (scan.Identified ? kIdentity : ""),
        values);
    if (changed != 0) {
      quScans->RefreshRow(id);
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
  if (conDB.SelectValue("SELECT COUNT(*) FROM scans WHERE scan_id = ?", {id}).toInt() == 0) {
    return false;
  }
  quScans->RefreshRow(id);  // closed before: as the server has it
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

void TfrmDB::noteScanOpening(const TScan& scan) {
  TScanLeftOpen open;
  open.Server = conDB.Server;
  open.Port = conDB.Port;
  open.Database = conDB.Database;
  open.Open = true;
  open.Identified = true;
  open.start_date_time = scan.start_date_time;
  open.target_id = scan.target_id;
  open.start_freq = scan.start_freq;
  open.grid_square = scan.grid_square;
  FScansOpen << open;
  // On disk before the insert is sent: a station that dies while the insert runs leaves a row
  // that this entry finds.
  saveScansLeftOpen();
}

void TfrmDB::noteScanOpen(std::int32_t scan_id) {
  FScansOpen.last().scan_id = scan_id;
  // Lost, the id would cost nothing (the entry finds the row without it), but the write replaces
  // the file: unsynced, a power cut could leave it empty where the file system does not keep a
  // rename behind the data it names, and every entry would be gone.
  saveScansLeftOpen();
}

void TfrmDB::noteScanNotOpened(bool mayBeStored) {
  if (!mayBeStored) {
    FScansOpen.removeLast();
    saveScansLeftOpen();
    return;
  }
  // The answer did not come: the server may have stored the row all the same. The entry waits
  // among the rows left open, where it closes the one open row that holds what it knows, or goes
  // when there is none, once the server answers again: by then the statement has been ended on
  // it, so a row that is not there will not come later.
  FScansLeftOpen << FScansOpen.takeLast();
  saveScansLeftOpen();
  FCloseWhenAnswered = true;
}

bool TfrmDB::forgetScanOpen(const TScanLeftOpen& scan) {
  return FScansOpen.removeIf([&](const TScanLeftOpen& s) { return sameRow(s, scan); }) > 0;
}

// ---- The file

namespace {

const char* const kEntryKeys[] = {"server", "port", "database", "scan_id"};
const char* const kClosingKeys[] = {"end_date_time", "end_freq", "hits"};
const char* const kIdentityKeys[] = {"start_date_time", "target_id", "start_freq", "grid_square"};

QJsonObject leftOpenToJson(const TfrmDB::TScanLeftOpen& scan) {
  QJsonObject o{
      {"server", scan.Server},
      {"port", scan.Port},
      {"database", scan.Database},
      {"scan_id", scan.scan_id},
  };
  if (scan.Open) {
    o.insert("open", true);
    if (scan.Identified) {
      // As the row holds it: whole seconds.
      o.insert("start_date_time", zoki::DateTimeToSqlText(scan.start_date_time));
      o.insert("target_id", scan.target_id);
      // As text: a JSON number is a double, which does not hold every 64-bit frequency.
      o.insert("start_freq", QString::number(scan.start_freq));
      o.insert("grid_square", scan.grid_square);
    }
  } else {
    o.insert("end_date_time", zoki::FromDateTime(scan.end_date_time).toString("yyyy-MM-dd HH:mm:ss.zzz"));
    o.insert("end_freq", QString::number(scan.end_freq));
    o.insert("hits", scan.hits);
  }
  return o;
}

// Throws std::invalid_argument for anything but a row as leftOpenToJson writes it (an open scan's
// entry of a run that wrote only its id, too).
TfrmDB::TScanLeftOpen leftOpenFromJson(const QJsonValue& value) {
  if (!value.isObject()) throw std::invalid_argument("an entry is not an object");
  const QJsonObject o = value.toObject();
  const auto require = [&](const auto& keys) {
    for (const char* key : keys) {
      if (!o.contains(key)) throw std::invalid_argument(std::string("an entry has no \"") + key + "\"");
    }
  };
  const auto whole = [&](const char* key, double low, double high) {
    const QJsonValue v = o.value(key);
    const double d = v.toDouble(-1e300);
    if (!v.isDouble() || d != std::floor(d) || d < low || d > high) {
      throw std::invalid_argument(std::string("\"") + key + "\" is not a whole number in range");
    }
    return d;
  };
  const auto text = [&](const char* key) {
    if (!o.value(key).isString()) throw std::invalid_argument(std::string("\"") + key + "\" is not text");
    return o.value(key).toString();
  };
  const auto frequency = [&](const char* key) {
    bool ok = false;
    const qlonglong hz = text(key).toLongLong(&ok);
    if (!ok) throw std::invalid_argument(std::string("\"") + key + "\" is not a whole number");
    return hz;
  };
  constexpr double kMaxId = std::numeric_limits<std::int32_t>::max();
  require(kEntryKeys);
  if (o.contains("open") && !o.value("open").isBool()) throw std::invalid_argument("\"open\" is not true or false");
  TfrmDB::TScanLeftOpen scan;
  scan.Server = text("server");
  scan.Port = int(whole("port", 0, 65535));
  scan.Database = text("database");
  scan.Open = o.value("open").toBool(false);
  if (!scan.Open) {
    require(kClosingKeys);
    scan.scan_id = std::int32_t(whole("scan_id", 1, kMaxId));
    scan.end_date_time = zoki::SqlTextToDateTime(text("end_date_time"));
    scan.end_freq = frequency("end_freq");
    scan.hits = std::int32_t(whole("hits", 0, kMaxId));
  } else if (o.contains("start_date_time")) {
    require(kIdentityKeys);
    scan.Identified = true;
    scan.scan_id = std::int32_t(whole("scan_id", 0, kMaxId));  // 0: its insert had not answered
    scan.start_date_time = zoki::SqlTextToDateTime(text("start_date_time"));
    scan.target_id = std::int32_t(whole("target_id", std::numeric_limits<std::int32_t>::min(), kMaxId));
    scan.start_freq = frequency("start_freq");
    scan.grid_square = text("grid_square");
  } else {
    scan.scan_id = std::int32_t(whole("scan_id", 1, kMaxId));
  }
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
