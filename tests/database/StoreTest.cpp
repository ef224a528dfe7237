// The observation store against the real MariaDB that scripts/test starts: every test has its own
// database with the station's schema and catalogue, and the nine real windows.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocale>
#include "database/SqlMemo.h"
#include <QSqlQuery>
#include <QTcpServer>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <thread>

#include "control/uZOKI.h"
#include "database/uDatabase.h"
#include "equipment/uMount.h"
#include "platform/Ansi.h"
#include "tests/database/StoreFixture.h"
#include "tests/support/Database.h"
#include "tests/support/Fixtures.h"
#include "tests/support/PrivateServer.h"
#include "ui_uDatabase.h"

using zoki::EDatabaseError;
using zoki::EMyError;
using zoki::FromDateTime;
using zoki::kUnassignedDate;
using zoki::TDBQuery;
using zoki::test::AdminConnection;
using zoki::test::StoreTest;
using zoki::test::Utc;

namespace {

QString Text(TDateTime t) { return FromDateTime(t).toString(Qt::ISODate); }

// Runs the test body in another local time zone (the driver reads DATETIME values as local time).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ")) {
    qputenv("TZ", tz);
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_) {
      qputenv("TZ", old_);
    } else {
      qunsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_;
  QByteArray old_;
};

class ScopedLocale {
 public:
  explicit ScopedLocale(const QLocale& l) : old_(QLocale()) { QLocale::setDefault(l); }
  ~ScopedLocale() { QLocale::setDefault(old_); }

 private:
  QLocale old_;
};

// ---- Connect and the master/detail chain

TEST_F(StoreTest, ConnectOpensTheSixTablesWithTheMemoTexts) {
  EXPECT_FALSE(frmDB->OnLine());
  EXPECT_FALSE(frmDB->getLogIn().Connected);
  frmDB->conDB.Connect();
  ASSERT_TRUE(frmDB->OnLine());
  EXPECT_TRUE(frmDB->getLogIn().Connected);

  // Equal texts (once trimmed) keep the query's own; the others take the memo's, line break and
  // all.
  EXPECT_EQ(frmDB->quConstellations->SQL(), "SELECT * FROM constellations");
  EXPECT_EQ(frmDB->quTargets->SQL(), "SELECT * FROM targets");
  EXPECT_EQ(frmDB->quScans->SQL(), "Select * from scans \n");
  EXPECT_EQ(frmDB->quHits->SQL(), "SELECT * FROM hits");
  EXPECT_EQ(frmDB->quZOKIData->SQL(), "SELECT *  FROM zoki_data \n");
  EXPECT_EQ(frmDB->quBirds->SQL(), "Select * from birds\n");
  for (zoki::TDBQuery* q : {frmDB->quConstellations, frmDB->quTargets, frmDB->quScans,
                            frmDB->quHits, frmDB->quZOKIData, frmDB->quBirds}) {
    EXPECT_TRUE(q->Active()) << q->Name.toStdString();
  }
  EXPECT_FALSE(frmDB->quRetest->Active());

  EXPECT_EQ(frmDB->quConstellations->RecordCount(), 88);
  EXPECT_EQ(frmDB->quBirds->RecordCount(), 4);
  const TConstellation& c = frmDB->getConstellation();
  EXPECT_EQ(c.const_id, 1);
  EXPECT_EQ(c.name, "Andromeda");
  EXPECT_EQ(c.genitive, "Andromedae");
  EXPECT_EQ(panel(TfrmDB::CsbStatus), "getConstellation");
  EXPECT_EQ(panel(TfrmDB::CsbConn), "1");
  EXPECT_EQ(frmDB->quTargets->RecordCount(),
            admin().value("SELECT COUNT(*) FROM targets WHERE const_id = 1").toInt());
}

TEST_F(StoreTest, DetailQueriesFollowTheCurrentRows) {
  frmDB->conDB.Connect();
  choose("Cet", "Tau Ceti");
  EXPECT_EQ(frmDB->ConstellationRecNo(), 21);
  for (int r = 1; r <= frmDB->quTargets->RecordCount(); ++r) {
    EXPECT_EQ(frmDB->quTargets->Value(r - 1, frmDB->quTargets->FieldIndex("const_id")).toInt(), 21);
  }
  EXPECT_EQ(frmDB->quTargets->RecordCount(), 2);  // Tau Ceti and YZ Ceti
  EXPECT_TRUE(frmDB->quScans->IsEmpty());

  const std::int32_t scanId = frmDB->setScan(newScan(1420000000));
  EXPECT_EQ(frmDB->quScans->RecordCount(), 1);
  EXPECT_EQ(frmDB->getScan().scan_id, scanId);
  EXPECT_TRUE(frmDB->quHits->Active());
  EXPECT_TRUE(frmDB->quHits->IsEmpty());

  const std::int32_t hitId = frmDB->setHit(newHit(scanId, 1420001234));
  EXPECT_EQ(frmDB->getHit().hit_id, hitId);
  EXPECT_TRUE(frmDB->quZOKIData->IsEmpty());
  TZOKIData d;
  d.hit_id = hitId;
  EXPECT_GT(frmDB->setZOKIData(d), 0);
  EXPECT_GT(frmDB->setZOKIData(d), 0);
  EXPECT_EQ(frmDB->quZOKIData->RecordCount(), 2);

  // Another target: its scans, and with no current scan no hits and no hit data.
  const int tauCeti = frmDB->TargetRecNo();
  frmDB->setTargetRecNo(tauCeti == 1 ? 2 : 1);
  EXPECT_EQ(frmDB->getTarget().name, "YZ Ceti");
  EXPECT_TRUE(frmDB->quScans->IsEmpty());
  EXPECT_TRUE(frmDB->quHits->IsEmpty());
  EXPECT_TRUE(frmDB->quZOKIData->IsEmpty());

  // And back: the chain finds the rows again.
  frmDB->setTargetRecNo(tauCeti);
  EXPECT_EQ(frmDB->getScan().scan_id, scanId);
  EXPECT_EQ(frmDB->getHit().hit_id, hitId);
  EXPECT_EQ(frmDB->quZOKIData->RecordCount(), 2);
  EXPECT_EQ(frmDB->getZOKIData().hit_id, hitId);
}

TEST_F(StoreTest, RecordNumbersFollowTheCurrentRows) {
  EXPECT_EQ(frmDB->ConstellationRecNo(), 0);
  EXPECT_EQ(frmDB->TargetRecNo(), 0);
  frmDB->conDB.Connect();
  EXPECT_EQ(frmDB->ConstellationRecNo(), 1);
  EXPECT_EQ(frmDB->TargetRecNo(), 1);
  frmDB->setConstellationRecNo(61);  // Pavo
  EXPECT_EQ(frmDB->ConstellationRecNo(), 61);
  frmDB->setConstellationRecNo(500);  // no such row: ignored
  EXPECT_EQ(frmDB->ConstellationRecNo(), 61);
  EXPECT_EQ(frmDB->getTarget().name, "Delta Pavonis");
  frmDB->conDB.Disconnect();
  EXPECT_EQ(frmDB->ConstellationRecNo(), 0);
}

TEST_F(StoreTest, ResetRestoresTheMasterDetailTexts) {
  frmDB->conDB.Connect();
  frmDB->setConstellationRecNo(21);
  frmDB->Reset();
  EXPECT_EQ(frmDB->quTargets->SQL(), "SELECT * FROM targets where const_id=:const_id\n");
  EXPECT_EQ(frmDB->quScans->SQL(), "Select * from scans where target_id=:target_id\n");
  EXPECT_EQ(frmDB->quHits->SQL(), "SELECT * FROM hits WHERE scan_id = :scan_id\n");
  EXPECT_EQ(frmDB->quZOKIData->SQL(), "SELECT *  FROM zoki_data WHERE hit_id = :hit_id\n");
  // The constellations ran again, so the first row is current, and the parameter took its key.
  EXPECT_EQ(frmDB->ConstellationRecNo(), 1);
  EXPECT_EQ(frmDB->quTargets->RecordCount(),
            admin().value("SELECT COUNT(*) FROM targets WHERE const_id = 1").toInt());

  // Off line the texts wait for the next connect.
  frmDB->conDB.Disconnect();
  frmDB->ui->moScansSQL->setPlainText("SELECT * FROM scans ORDER BY scan_id DESC");
  EXPECT_NO_THROW(frmDB->Reset());
  EXPECT_EQ(frmDB->quScans->SQL(), "Select * from scans where target_id=:target_id\n");
  frmDB->conDB.Connect();
  EXPECT_EQ(frmDB->quScans->SQL(), "Select * from scans where target_id=:target_id\n");
}

// ---- Records

TEST_F(StoreTest, EveryRecordKindReadsBackUnderANonUtcZone) {
  ScopedTimeZone berlin("Europe/Berlin");
  frmDB->conDB.Connect();
  choose("Cet", "Tau Ceti");

  // 02:30 on the day the clocks go forward is no local time in Berlin at all.
  TScan s = newScan(1420405752, "first scan");
  s.start_date_time = Utc(2026, 3, 29, 2, 30, 0);
  s.end_date_time = Utc(2026, 3, 29, 3, 0, 0);  // ignored: a new scan is open
  s.end_freq = 1420999999;                      // ignored
  s.hits = 0;
  const std::int32_t scanId = frmDB->setScan(s);
  const TScan& got = frmDB->getScan();
  EXPECT_EQ(got.scan_id, scanId);
  EXPECT_EQ(got.target_id, s.target_id);
  EXPECT_EQ(Text(got.start_date_time), Text(s.start_date_time));
  EXPECT_EQ(got.end_date_time, kUnassignedDate);
  EXPECT_EQ(got.start_freq, 1420405752);
  EXPECT_EQ(got.end_freq, 0);
  EXPECT_EQ(got.notes, "first scan");
  // The scan's grid square is the mount's; the row keeps what was written.
  EXPECT_EQ(got.grid_square, frmMount->getGridSquare());
  EXPECT_EQ(admin().value("SELECT grid_square FROM scans WHERE scan_id = ?", {scanId}).toString(),
            "JN58td");
  EXPECT_EQ(admin().value("SELECT CAST(start_date_time AS CHAR) FROM scans WHERE scan_id = ?",
                          {scanId}).toString(),
            "2026-03-29 02:30:00");
  EXPECT_EQ(admin().value("SELECT CAST(end_date_time AS CHAR) FROM scans WHERE scan_id = ?",
                          {scanId}).toString(),
            "0001-01-01 00:00:00");
  EXPECT_EQ(panel(TfrmDB::CsbScan), QString::number(scanId));

  // The hour that comes twice when the clocks go back.
  THit h = newHit(scanId, 10000000001LL);  // beyond 32 bits: stored whole
  h.date_time = Utc(2026, 10, 25, 2, 30, 0);
  h.Ambiant = 17;
  h.falsified = true;
  h.notes = "Operator Error";
  frmDB->getHit().date_time = 1.5;  // not read back by getHit
  const std::int32_t hitId = frmDB->setHit(h);
  EXPECT_EQ(panel(TfrmDB::CsbStatus), "IN setHit");
  EXPECT_EQ(panel(TfrmDB::CsbHIT), "0");
  const THit& gh = frmDB->getHit();
  EXPECT_EQ(panel(TfrmDB::CsbHIT), QString::number(hitId));
  EXPECT_EQ(gh.hit_id, hitId);
  EXPECT_EQ(gh.scan_id, scanId);
  EXPECT_EQ(gh.freq, 10000000001LL);
  EXPECT_EQ(gh.Amplitude, -70.5);
  EXPECT_EQ(gh.et_bin, 512);
  EXPECT_EQ(gh.declination, -15.9375f);
  EXPECT_EQ(gh.right_ascension, 1.734467f);
  EXPECT_TRUE(gh.falsified);
  EXPECT_EQ(gh.notes, "Operator Error");
  EXPECT_EQ(gh.date_time, 1.5);
  EXPECT_EQ(admin().value("SELECT CAST(date_time AS CHAR) FROM hits WHERE hit_id = ?", {hitId})
                .toString(),
            "2026-10-25 02:30:00");
  EXPECT_TRUE(admin().value("SELECT ambiant FROM hits WHERE hit_id = ?", {hitId}).isNull());
  EXPECT_TRUE(admin().value("SELECT false_by FROM hits WHERE hit_id = ?", {hitId}).isNull());

  TZOKIData d;
  d.hit_id = hitId;
  d.Amplitude = -69.25;
  d.date_time = Utc(2026, 3, 29, 2, 59, 59);
  d.jpg_file_name = "/home/station/ZOKI/jpg/20260329_025959.jpg";
  d.wav_file_name = "/home/station/ZOKI/wav/20260329_025959.wav";
  d.zml = QByteArray("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<ZOKI_Station note=\"") +
          QByteArray("caf\xE9 \x80 \xB0") + QByteArray("\"/>\r\n");
  const std::int32_t dataId = frmDB->setZOKIData(d);
  EXPECT_GT(dataId, 0);
  const TZOKIData& gd = frmDB->getZOKIData();
  EXPECT_EQ(panel(TfrmDB::CsbStatus), "getZOKI_Data");
  EXPECT_EQ(gd.zoki_data_id, dataId);
  EXPECT_EQ(gd.hit_id, hitId);
  EXPECT_EQ(gd.Amplitude, -69.25);
  EXPECT_EQ(Text(gd.date_time), Text(d.date_time));
  EXPECT_EQ(gd.jpg_file_name, d.jpg_file_name);
  EXPECT_EQ(gd.wav_file_name, d.wav_file_name);
  EXPECT_EQ(gd.zml, d.zml);

  TBird b;
  b.date_time = Utc(2026, 3, 29, 2, 15, 0);
  b.freq = 5000000000LL;
  b.Amplitude = -60.5f;
  b.Ambiant = -90;
  frmDB->setBird(b);
  const TBird& gb = frmDB->getBird();
  EXPECT_EQ(panel(TfrmDB::CsbStatus), "getBird");
  EXPECT_GT(gb.bird_id, 4);
  EXPECT_EQ(panel(TfrmDB::CsbBird), QString::number(gb.bird_id));
  EXPECT_EQ(Text(gb.date_time), Text(b.date_time));
  EXPECT_EQ(gb.freq, 5000000000LL);
  EXPECT_EQ(gb.Amplitude, -60.5f);
  EXPECT_EQ(admin().value("SELECT ambiant FROM birds WHERE bird_id = ?", {gb.bird_id}).toDouble(),
            -90.0);

  TTarget t = frmDB->getTarget();
  t.name = "Tau Ceti (edited)";
  t.lowest_freq = 3000000000LL;
  t.highest_freq = 3000000001LL;
  t.RA = 1.75f;
  t.DEC = -16.25f;
  t.dec_sign = "-";
  t.dec_sec = 14.9f;
  t.note = "edited";
  frmDB->setTarget(t);
  EXPECT_EQ(panel(TfrmDB::CsbStatus), "setTarget");
  const TTarget& gt = frmDB->getTarget();
  EXPECT_EQ(gt.name, "Tau Ceti (edited)");
  EXPECT_EQ(gt.lowest_freq, 3000000000LL);
  EXPECT_EQ(gt.highest_freq, 3000000001LL);
  EXPECT_EQ(gt.RA, 1.75f);
  EXPECT_EQ(gt.DEC, -16.25f);
  EXPECT_EQ(gt.dec_sign, QByteArray("-"));
  EXPECT_EQ(gt.dec_sec, 14.9f);
  EXPECT_EQ(gt.note, "edited");
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
}

TEST_F(StoreTest, FreshRecordsWithEmptyTextsAreStored) {
  frmDB->conDB.Connect();
  TScan s;  // every text empty, as a record is when it is made
  const std::int32_t scanId = frmDB->setScan(s);
  EXPECT_EQ(frmDB->getScan().notes, "");
  THit h;
  h.scan_id = scanId;
  const std::int32_t hitId = frmDB->setHit(h);
  EXPECT_EQ(frmDB->getHit().notes, "");
  TZOKIData d;
  d.hit_id = hitId;
  EXPECT_GT(frmDB->setZOKIData(d), 0);
  EXPECT_EQ(frmDB->getZOKIData().zml, QByteArray());
  TBird b;
  frmDB->setBird(b);
  EXPECT_EQ(admin().value("SELECT grid_square FROM scans WHERE scan_id = ?", {scanId}).toString(), "");
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
}

TEST_F(StoreTest, CatalogueTargetsCarryTheirCoordinatesAndRange) {
  frmDB->conDB.Connect();
  choose("Eri", "Epsilon Eridani");
  const TTarget& t = frmDB->getTarget();
  EXPECT_NEAR(t.RA, 3.0 + 32.0 / 60 + 55.84 / 3600, 1e-5);
  EXPECT_NEAR(t.DEC, -(9.0 + 27.0 / 60 + 29.7 / 3600), 1e-5);
  EXPECT_EQ(t.ra_hr, 3);
  EXPECT_EQ(t.dec_sign, QByteArray("-"));
  EXPECT_EQ(t.dec_deg, 9);
  EXPECT_EQ(t.dec_min, 27);
  EXPECT_FLOAT_EQ(t.dec_sec, 29.7f);
  EXPECT_EQ(t.spectral_type, "K2V");
  EXPECT_EQ(t.bayer_ref, "eps Eri");
  EXPECT_LT(t.lowest_freq, 1420405752);
  EXPECT_GT(t.highest_freq, 1420405752);
  EXPECT_EQ(frmDB->getConstellation().brightest_star, "Achernar");
}

TEST_F(StoreTest, SetConstellationIsRefusedOutsideAnEdit) {
  frmDB->conDB.Connect();
  TConstellation c;
  c.const_id = 1;
  c.name = "Renamed";
  EXPECT_THROW(frmDB->setConstellation(c), EDatabaseError);
  EXPECT_EQ(frmDB->getConstellation().name, "Andromeda");
}

// ---- Scans

TEST_F(StoreTest, ScanPostClosesTheGivenScanOnce) {
  frmDB->conDB.Connect();
  choose("Cet", "Tau Ceti");
  const std::int32_t first = frmDB->setScan(newScan(1420000000, "first"));
  const std::int32_t second = frmDB->setScan(newScan(1420020000, "second"));
  ASSERT_EQ(frmDB->getScan().scan_id, second);  // the grid shows the second scan

  frmDB->quScans->Tag = 3;
  clock.now = QDateTime(QDate(2026, 6, 21), QTime(13, 14, 15), Qt::UTC);
  frmDB->ScanPost(first);
  EXPECT_EQ(frmDB->quScans->Tag, 0);
  EXPECT_EQ(panel(TfrmDB::CsbStatus), "getScan");
  EXPECT_EQ(panel(TfrmDB::CsbScan), QString::number(first));

  auto row = [&](std::int32_t id, const char* column) {
    return admin().value(QString("SELECT CAST(%1 AS CHAR) FROM scans WHERE scan_id = ?").arg(column),
                         {id}).toString();
  };
  EXPECT_EQ(row(first, "end_date_time"), "2026-06-21 13:14:15");
  EXPECT_EQ(row(first, "end_freq"), QString::number(frmZOKI->getFrequencyReceiver()));
  EXPECT_EQ(row(first, "hits"), "3");
  EXPECT_EQ(row(first, "start_freq"), "1420000000");
  EXPECT_EQ(row(first, "notes"), "first");
  // The scan the grid showed is still open.
  EXPECT_EQ(row(second, "end_date_time"), "0001-01-01 00:00:00");
  EXPECT_EQ(row(second, "hits"), "0");
  // The query holds the closed row as the server has it.
  frmDB->setTargetRecNo(frmDB->TargetRecNo());
  frmDB->quScans->SetRecNo(1);
  EXPECT_EQ(frmDB->getScan().scan_id, first);
  EXPECT_EQ(Text(frmDB->getScan().end_date_time), "2026-06-21T13:14:15Z");
  EXPECT_EQ(frmDB->getScan().hits, 3);

  // A second post of the same scan changes nothing.
  frmDB->quScans->Tag = 5;
  clock.now = clock.now.addSecs(60);
  frmDB->ScanPost(first);
  EXPECT_EQ(row(first, "end_date_time"), "2026-06-21 13:14:15");
  EXPECT_EQ(row(first, "hits"), "3");

  EXPECT_THROW(frmDB->ScanPost(987654), EDatabaseError);

  frmDB->conDB.Disconnect();
  EXPECT_THROW(frmDB->ScanPost(second), EDatabaseError);
  EXPECT_EQ(row(second, "end_date_time"), "0001-01-01 00:00:00");
}

// The station opens and closes a scan at every hit, night after night: what it sends the server
// for one is the new row and its close, as statements prepared once a connection. The new scan's
// key is the server's own of a moment ago, so no hit can name it yet and the hits grid is
// emptied without asking.
TEST_F(StoreTest, AScanInsertAndCloseAsksTheServerOnlyWhatItNeeds) {
  frmDB->conDB.Connect();
  choose("Cet", "Tau Ceti");
  const auto counters = [&] {
    QSqlQuery q(frmDB->conDB.Handle());
    EXPECT_TRUE(q.exec("SHOW SESSION STATUS WHERE Variable_name IN "
                       "('Com_stmt_prepare', 'Com_select', 'Com_insert', 'Com_update')"));
    std::map<QString, int> m;
    while (q.next()) m[q.value(0).toString()] = q.value(1).toInt();
    return m;
  };
  frmDB->ScanPost(frmDB->setScan(newScan(1420000000, "first")));
  const auto before = counters();
  const std::int32_t id = frmDB->setScan(newScan(1420020000, "second"));
  frmDB->quScans->Tag = 2;
  frmDB->ScanPost(id);
  const auto after = counters();
  const auto sent = [&](const char* name) { return after.at(name) - before.at(name); };
  EXPECT_EQ(sent("Com_insert"), 1);
  EXPECT_EQ(sent("Com_update"), 1);
  EXPECT_EQ(sent("Com_select"), 0);
  EXPECT_EQ(sent("Com_stmt_prepare"), 0);

  // The rows held are the rows as the server has them.
  const TScan& held = frmDB->getScan();
  EXPECT_EQ(held.scan_id, id);
  EXPECT_EQ(held.hits, 2);
  EXPECT_EQ(held.end_freq, frmZOKI->getFrequencyReceiver());
  EXPECT_EQ(Text(held.end_date_time),
            admin().value("SELECT DATE_FORMAT(end_date_time, '%Y-%m-%dT%H:%i:%sZ') FROM scans "
                          "WHERE scan_id = ?", {id}).toString().toStdString().c_str());
  EXPECT_TRUE(frmDB->quHits->IsEmpty());
  EXPECT_TRUE(frmDB->quZOKIData->IsEmpty());

  // A hit of the new scan: the hit-data grid follows it again.
  THit hit = newHit(id, 1420020000);
  frmDB->setHit(hit);
  EXPECT_EQ(frmDB->quHits->RecordCount(), 1);
  TZOKIData data;
  data.hit_id = frmDB->getHit().hit_id;
  data.zml = "<ZOKI_Station/>";
  frmDB->setZOKIData(data);
  ASSERT_FALSE(frmDB->quZOKIData->IsEmpty());
  EXPECT_EQ(frmDB->getZOKIData().hit_id, data.hit_id);
  frmDB->ExecuteHitsSQL();
  EXPECT_EQ(frmDB->quZOKIData->RecordCount(), 1);

  // A hits text of the operator's whose row is computed gives a row over no hits too, and one
  // over another table may find rows that name the new key: both run.
  frmDB->ui->moHitsSQL->setPlainText("SELECT COUNT(*) AS hits_of_scan FROM hits");
  frmDB->ExecuteHitsSQL();
  frmDB->setScan(newScan(1420040000, "third"));
  TDBQuery* hits = frmDB->quHits;
  ASSERT_EQ(hits->RecordCount(), 1);
  EXPECT_EQ(hits->Value(0, hits->FieldIndex("hits_of_scan")).toInt(), 0);
  const int next = admin().value("SELECT MAX(scan_id) + 1 FROM scans").toInt();
  admin().exec("INSERT INTO birds (scan_id, freq) VALUES (?, 1420060000)", {next});
  frmDB->ui->moHitsSQL->setPlainText("SELECT * FROM birds");
  frmDB->ExecuteHitsSQL();
  ASSERT_EQ(frmDB->setScan(newScan(1420060000, "fourth")), next);
  ASSERT_EQ(hits->RecordCount(), 1);
  EXPECT_EQ(hits->Value(0, hits->FieldIndex("freq")).toLongLong(), 1420060000);
  // Neither is a hit: the new scan has none.
  EXPECT_EQ(frmDB->getHit().hit_id, 0);
}

// ---- Birds and hits near a point

struct BirdCase {
  std::int64_t offset;
  bool bird;
};

TEST_F(StoreTest, BirdAtCountsBirdsExactlyTenKilohertzAwayAndNoFurther) {
  const std::int64_t F = 1500000000;
  admin().exec("INSERT INTO birds (scan_id, date_time, freq, amplitude, ambiant) VALUES (0, ?, ?, -50, -90)",
               {"2026-01-01 00:00:00", qlonglong(F)});
  frmDB->conDB.Connect();
  const BirdCase cases[] = {{-10001, false}, {-10000, true}, {-1, true},     {0, true},
                            {1, true},       {10000, true},  {10001, false}, {20000, false}};
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::German, QLocale::Germany)}) {
    ScopedLocale scoped(locale);
    for (const BirdCase& c : cases) {
      EXPECT_EQ(frmDB->BirdAt(double(F + c.offset)), c.bird)
          << locale.name().toStdString() << " offset " << c.offset;
      EXPECT_EQ(panel(TfrmDB::CsbStatus), "BirdAt");
    }
    // A fractional frequency in a comma locale.
    EXPECT_TRUE(frmDB->BirdAt(double(F) + 9999.5));
    EXPECT_FALSE(frmDB->BirdAt(double(F) + 10000.5));
  }
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
  // The search left the birds query with its own text; the table's execute puts the memo's back.
  EXPECT_NE(frmDB->quBirds->SQL(), "Select * from birds\n");
  frmDB->ExecuteBirdsSQL();
  EXPECT_EQ(frmDB->quBirds->SQL(), "Select * from birds\n");
  EXPECT_EQ(frmDB->quBirds->RecordCount(), 5);
}

TEST_F(StoreTest, BirdAtConnectsAClosedConnectionFirst) {
  ASSERT_FALSE(frmDB->OnLine());
  EXPECT_TRUE(frmDB->BirdAt(1420040000.0 + 10000.0));  // the catalogue's bird at 1420.04 MHz
  EXPECT_TRUE(frmDB->OnLine());
  EXPECT_EQ(frmDB->quConstellations->RecordCount(), 88);
  EXPECT_FALSE(frmDB->BirdAt(1420400000.0));
}

TEST_F(StoreTest, HitAtPointSearchesTheCurrentScansHitsInACommaLocale) {
  frmDB->conDB.Connect();
  choose("Cet", "Tau Ceti");
  const std::int32_t scanId = frmDB->setScan(newScan(1420000000));
  THit h = newHit(scanId, 1420100000);
  h.declination = 10.8f;
  h.right_ascension = 5.25f;
  frmDB->setHit(h);

  ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_TRUE(frmDB->HitAtPoint(1420100000.0 + 9999.5, 9.5f, 5.16f));
  EXPECT_EQ(panel(TfrmDB::CsbStatus), "HitAtPoint");
  EXPECT_FALSE(frmDB->HitAtPoint(1420100000.0 + 10000.5, 10.8f, 5.25f));
  EXPECT_FALSE(frmDB->HitAtPoint(1420100000.0, 12.5f, 5.25f));
  EXPECT_FALSE(frmDB->HitAtPoint(1420100000.0, 10.8f, 5.4f));
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();

  frmDB->conDB.Disconnect();
  EXPECT_FALSE(frmDB->HitAtPoint(1420100000.0, 10.8f, 5.25f));
  EXPECT_EQ(dialogs.messages, QStringList{"Database error in HitsAtFreq processing"});
}

// ---- Closed connection and failures

TEST_F(StoreTest, GettersWithTheConnectionClosedKeepTheirCachedRecords) {
  frmDB->getConstellation().name = "cached constellation";
  frmDB->getTarget().name = "cached target";
  frmDB->getHit().notes = "cached hit";
  frmDB->getBird().freq = 77;
  ASSERT_TRUE(dialogs.messages.isEmpty());
  frmDB->ui->sbDatabase->setPanelText(TfrmDB::CsbStatus, "");

  EXPECT_EQ(frmDB->getConstellation().name, "cached constellation");
  EXPECT_EQ(frmDB->getHit().notes, "cached hit");
  EXPECT_EQ(frmDB->getBird().freq, 77);
  EXPECT_EQ(panel(TfrmDB::CsbStatus), "");
  EXPECT_EQ(frmDB->getTarget().name, "cached target");
  EXPECT_EQ(panel(TfrmDB::CsbStatus), "getTarget");

  TZOKIData& cached = frmDB->getZOKIData();
  ASSERT_EQ(dialogs.failures.size(), 1);
  EXPECT_EQ(dialogs.failures[0],
            "getZOKIData EDatabaseError: quZOKIData: Cannot perform this operation on a closed "
            "dataset, ");
  cached.zml = "<ZOKI_Station/>";
  frmDB->getZOKIData();
  EXPECT_EQ(dialogs.failures.size(), 1) << "the same streak";
  // A read that works ends the streak; the next failure's box quotes the record it kept.
  frmDB->conDB.Connect();
  frmDB->getZOKIData();
  frmDB->conDB.Disconnect();
  cached.zml = "<ZOKI_Station/>";
  frmDB->getZOKIData();
  ASSERT_EQ(dialogs.failures.size(), 2);
  EXPECT_EQ(dialogs.failures.last(),
            "getZOKIData EDatabaseError: quZOKIData: Cannot perform this operation on a closed "
            "dataset, <ZOKI_Station/>");
  EXPECT_EQ(panel(TfrmDB::CsbStatus), "getZOKI_Data");

  EXPECT_THROW(frmDB->getScan(), EDatabaseError);
}

TEST_F(StoreTest, GetHitReportsAColumnItCannotRead) {
  frmDB->conDB.Connect();
  choose("Cet", "Tau Ceti");
  const std::int32_t scanId = frmDB->setScan(newScan(1420000000));
  const std::int32_t hitId = frmDB->setHit(newHit(scanId, 1420100000));
  // A text that shows some of the columns: the hit is read whole all the same.
  frmDB->quHits->setSQL("SELECT hit_id, scan_id FROM hits");
  frmDB->quHits->Open();
  EXPECT_EQ(frmDB->getHit().freq, 1420100000);
  EXPECT_TRUE(dialogs.failures.isEmpty());
  // A column the table does not have.
  admin().exec("ALTER TABLE hits DROP COLUMN freq");
  frmDB->getHit().freq = 77;
  frmDB->quHits->Open();
  const THit& h = frmDB->getHit();
  EXPECT_EQ(dialogs.failures, QStringList{"getHit error"});
  EXPECT_EQ(h.hit_id, hitId);
  EXPECT_EQ(h.scan_id, scanId);
  EXPECT_EQ(h.freq, 77);
}

TEST_F(StoreTest, AFailedHitDataInsertIsCancelledAndShown) {
  frmDB->conDB.Connect();
  choose("Cet", "Tau Ceti");
  const std::int32_t scanId = frmDB->setScan(newScan(1420000000));
  const std::int32_t hitId = frmDB->setHit(newHit(scanId, 1420100000));
  TZOKIData d;
  d.hit_id = hitId;
  d.zml = "<ZOKI_Station/>";

  admin().exec("RENAME TABLE zoki_data TO zoki_data_away");
  EXPECT_EQ(frmDB->setZOKIData(d), 0);
  ASSERT_EQ(dialogs.failures.size(), 1);
  EXPECT_TRUE(dialogs.failures[0].startsWith("setZOKIData EMyError: ")) << dialogs.failures[0].toStdString();
  EXPECT_TRUE(dialogs.failures[0].contains("zoki_data")) << dialogs.failures[0].toStdString();
  EXPECT_TRUE(frmDB->quZOKIData->IsEmpty());

  // Nothing was left pending: the next record goes in alone.
  admin().exec("RENAME TABLE zoki_data_away TO zoki_data");
  const std::int32_t id = frmDB->setZOKIData(d);
  EXPECT_GT(id, 0);
  EXPECT_EQ(frmDB->quZOKIData->RecordCount(), 1);
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM zoki_data").toInt(), 1);
  EXPECT_EQ(dialogs.failures.size(), 1);
}

TEST_F(StoreTest, ConnectFailuresLeaveTheConnectionClosed) {
  TConnection bad = db->login();
  bad.Password = "not-the-password-1234";
  frmDB->setLogIn(bad);
  try {
    frmDB->conDB.Connect();
    ADD_FAILURE() << "a wrong password connected";
  } catch (const EMyError& e) {
    EXPECT_FALSE(e.Message().contains("not-the-password-1234"));
  }
  EXPECT_FALSE(frmDB->OnLine());

  // A database without the station's tables: the connect fails as a whole.
  AdminConnection server;
  const QString empty = db->name() + "_e";
  server.exec("CREATE DATABASE `" + empty + "`");
  TConnection noTables = db->login();
  noTables.Database = empty;
  frmDB->setLogIn(noTables);
  EXPECT_THROW(frmDB->conDB.Connect(), EMyError);
  EXPECT_FALSE(frmDB->OnLine());
  server.exec("DROP DATABASE `" + empty + "`");

  // Nobody listening: BirdAt's own connect passes the error on.
  QTcpServer probe;
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  TConnection nobody = db->login();
  nobody.Port = probe.serverPort();
  probe.close();
  frmDB->setLogIn(nobody);
  EXPECT_THROW(frmDB->BirdAt(1420000000.0), EMyError);
  EXPECT_FALSE(frmDB->OnLine());
}

TEST_F(StoreTest, ConnectTimeoutComesFromTheSettings) {
  EXPECT_EQ(frmDB->conDB.ConnectionTimeout, TfrmDB::kDefaultConnectTimeout);
  writeSettings("[Database]\nConnectTimeout=1\n");
  frmDB->FormCreate();
  EXPECT_EQ(frmDB->conDB.ConnectionTimeout, 1);

  // A server that accepts the connection and never greets: the connect gives up.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  TConnection login = db->login();
  login.Port = silent.serverPort();
  frmDB->setLogIn(login);
  EXPECT_THROW(frmDB->conDB.Connect(), EMyError);
  EXPECT_FALSE(frmDB->OnLine());

  writeSettings("[Database]\nConnectTimeout=soon\n");
  frmDB->FormCreate();
  EXPECT_EQ(frmDB->conDB.ConnectionTimeout, TfrmDB::kDefaultConnectTimeout);
}

TEST_F(StoreTest, PingFailsEverySecondOnceTheServerDropsTheConnection) {
  // Nothing happens while the connection is closed, and its timer does not run.
  frmZOKI->setState(ProcessScan);
  EXPECT_FALSE(frmDB->tmrPing->isActive());
  frmDB->tmrPingTimer();
  EXPECT_EQ(frmZOKI->getState(), ProcessScan);

  frmDB->conDB.Connect();
  EXPECT_TRUE(frmDB->tmrPing->isActive());
  EXPECT_EQ(frmDB->tmrPing->interval(), 1000);
  frmDB->tmrPingTimer();
  EXPECT_EQ(frmZOKI->getState(), ProcessScan);
  EXPECT_EQ(frmZOKI->panelText(5), "");

  // The server drops every connection of the station (the grids' own ones too).
  const QVariant id = frmDB->conDB.SelectValue("SELECT CONNECTION_ID()");
  QSqlQuery station(admin().db());
  ASSERT_TRUE(station.exec(QString("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '%1' "
                                   "AND ID <> CONNECTION_ID()").arg(db->name())));
  QStringList killed;
  while (station.next()) killed << station.value(0).toString();
  ASSERT_TRUE(killed.contains(id.toString()));
  for (const QString& other : killed) admin().exec("KILL " + other);
  for (int tick = 0; tick < 2; ++tick) {
    frmZOKI->setState(ProcessScan);
    frmZOKI->setPanelText(5, "");
    EXPECT_NO_THROW(frmDB->tmrPingTimer());
    EXPECT_EQ(frmZOKI->panelText(5), "Ping Fail");
    EXPECT_EQ(frmZOKI->getState(), EnterOff);
    EXPECT_TRUE(frmDB->OnLine());  // it still counts as open
  }
  EXPECT_TRUE(dialogs.exceptions.isEmpty());
  // A search on the lost connection is shown, not a crash.
  EXPECT_FALSE(frmDB->BirdAt(1420040000.0));
  EXPECT_EQ(dialogs.failures, QStringList{"database error in BirdsAtFreq processing"});
  // Closed by the operator: the ping stops until the next connect.
  frmDB->conDB.Disconnect();
  EXPECT_FALSE(frmDB->tmrPing->isActive());
  frmDB->conDB.Connect();
  EXPECT_TRUE(frmDB->tmrPing->isActive());
}

// ---- A server that stops answering

TEST_F(StoreTest, PingGivesUpOnAServerThatStopsAnswering) {
  zoki::test::PrivateMariaDB server;
  server.createStationDatabase("station");
  EXPECT_EQ(frmDB->conDB.ReadTimeout, TfrmDB::kDefaultReadTimeout);
  EXPECT_EQ(frmDB->conDB.WriteTimeout, TfrmDB::kDefaultWriteTimeout);
  writeSettings("[Database]\nReadTimeout=1\nWriteTimeout=2\n");
  frmDB->FormCreate();
  EXPECT_EQ(frmDB->conDB.ReadTimeout, 1);
  EXPECT_EQ(frmDB->conDB.WriteTimeout, 2);
  frmDB->setLogIn(server.login("station"));
  frmDB->conDB.Connect();
  const std::int32_t scanId = frmDB->setScan(newScan(1420000000, "before the stop"));
  frmZOKI->setState(ProcessScan);

  server.stop();
  // Reads that wait without a bound would hold the test for good: the server is let go after a
  // while, so such a ping ends (and the test fails).
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!done) server.resume();
  });
  QElapsedTimer waited;
  waited.start();
  frmDB->tmrPingTimer();
  const qint64 ms = waited.elapsed();
  done = true;
  watchdog.join();
  EXPECT_LT(ms, 10000);
  EXPECT_EQ(frmZOKI->panelText(5), "Ping Fail");
  EXPECT_EQ(frmZOKI->getState(), EnterOff);
  EXPECT_TRUE(frmDB->OnLine());  // it still counts as open: the next tick pings again
  frmZOKI->setState(ProcessScan);
  frmZOKI->setPanelText(5, "");
  frmDB->tmrPingTimer();
  EXPECT_EQ(frmZOKI->panelText(5), "Ping Fail");
  EXPECT_EQ(frmZOKI->getState(), EnterOff);
  EXPECT_TRUE(dialogs.exceptions.isEmpty());

  // The server comes back: a new connect finds the scan as it was written, and closes it.
  server.resume();
  frmDB->conDB.Disconnect();
  frmDB->conDB.Connect();
  frmDB->ScanPost(scanId);
  EXPECT_EQ(frmDB->conDB.SelectValue("SELECT notes FROM scans WHERE scan_id = ?", {scanId}),
            "before the stop");
  EXPECT_EQ(frmDB->conDB.SelectValue("SELECT end_freq FROM scans WHERE scan_id = ?", {scanId})
                .toLongLong(),
            frmZOKI->getFrequencyReceiver());
}

// ---- Rows stay on the server

// A connect runs each table's text once, on the table's own connection: the station's
// connection, which the ticks use, reads none of them.
TEST_F(StoreTest, AConnectRunsEachTableTextOnce) {
  frmDB->conDB.Connect();
  const QString selects =
      "SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
      "WHERE VARIABLE_NAME = 'COM_SELECT'";
  // The connection's question for the server's time when it opened, and the question itself.
  EXPECT_EQ(frmDB->conDB.SelectValue(selects).toInt(), 2);
  // Each query asks its own connection (which asked for the server's time too), details before
  // their masters (a master's run moves them).
  for (TDBQuery* q : {frmDB->quBirds, frmDB->quZOKIData, frmDB->quHits, frmDB->quScans,
                      frmDB->quTargets, frmDB->quConstellations}) {
    q->setSQL("SHOW SESSION STATUS LIKE 'Com_select'");
    q->Open();
    EXPECT_EQ(q->Value(0, q->FieldIndex("Value")).toInt(), 2) << q->Name.toStdString();
  }
}

// A connect reads the first rows of a large result at once and the rest as soon as the window is
// free, so the result does not stay on the server; a row read stays in its place.
TEST_F(StoreTest, AQueryReadsItsFirstRowsAtOnceAndTheRestWhenTheWindowIsFree) {
  constexpr int kScans = 17 * TDBQuery::kPageRows + 7;
  frmDB->conDB.Connect();
  choose("Cet", "Tau Ceti");
  const int tauCeti = frmDB->TargetRecNo();
  admin().exec(QString("INSERT INTO scans (target_id, start_freq, notes) "
                       "SELECT ?, seq, CONCAT('scan ', seq) FROM seq_1_to_%1").arg(kScans),
               {frmDB->getTarget().target_id});
  frmDB->setTargetRecNo(tauCeti == 1 ? 2 : 1);
  frmDB->setTargetRecNo(tauCeti);
  TDBQuery* q = frmDB->quScans;
  EXPECT_LE(q->RowsHeld(), TDBQuery::kPageRows + 1);
  EXPECT_TRUE(q->CanFetchMore());
  EXPECT_EQ(frmDB->getScan().start_freq, 1);
  const int freq = q->FieldIndex("start_freq");
  EXPECT_FALSE(q->Value(kScans - 1, freq).isValid()) << "a view's question reads nothing";

  ASSERT_TRUE(readInBackground(q));
  EXPECT_EQ(q->RowsHeld(), kScans + 1);
  EXPECT_TRUE(serverEnds("SELECT * FROM scans"));
  // Every row in its place, forwards and back.
  for (int r = 0; r < kScans; ++r) ASSERT_EQ(q->Value(r, freq).toLongLong(), r + 1) << r;
  for (int r = kScans - 1; r >= 0; --r) ASSERT_EQ(q->Value(r, freq).toLongLong(), r + 1) << r;
  EXPECT_FALSE(q->Value(kScans, freq).isValid());
  EXPECT_EQ(q->RecordCount(), kScans);
  EXPECT_EQ(q->RecNo(), 1);
  EXPECT_FALSE(q->Cut());

  // The current row moves anywhere and the details follow it.
  q->SetRecNo(kScans - 3);
  EXPECT_EQ(q->RecNo(), kScans - 3);
  EXPECT_EQ(frmDB->getScan().notes, QString("scan %1").arg(kScans - 3));
  q->SetRecNo(kScans + 1);  // no such row
  EXPECT_EQ(q->RecNo(), kScans - 3);

  // A new scan is the current row at the end; closing it reads that one row again.
  const std::int32_t id = frmDB->setScan(newScan(1420000000, "new"));
  EXPECT_EQ(frmDB->getScan().scan_id, id);
  frmDB->quScans->Tag = 2;
  frmDB->ScanPost(id);
  EXPECT_EQ(frmDB->getScan().hits, 2);
  EXPECT_EQ(frmDB->getScan().end_freq, frmZOKI->getFrequencyReceiver());
  EXPECT_EQ(q->RecordCount(), kScans + 1);
  EXPECT_EQ(q->RecNo(), kScans + 1);
  EXPECT_EQ(q->Value(kScans, q->FieldIndex("scan_id")).toInt(), id);
}

TEST_F(StoreTest, OperatorTextsThatCannotBePagedAreReadAsTheyCome) {
  frmDB->conDB.Connect();
  choose("Cet", "Tau Ceti");
  for (int i = 0; i < 3; ++i) frmDB->setScan(newScan(1420000000 + i * 20000));
  // Its own LIMIT: read whole, no more than it asks for.
  frmDB->ui->moScansSQL->setPlainText("SELECT * FROM scans ORDER BY start_freq DESC LIMIT 2");
  frmDB->ExecuteScansSQL();
  EXPECT_EQ(frmDB->quScans->RecordCount(), 2);
  EXPECT_EQ(frmDB->getScan().start_freq, 1420040000);
  // A closing semicolon and a comment after it: the page limit goes before them.
  frmDB->ui->moScansSQL->setPlainText("SELECT * FROM scans ORDER BY start_freq DESC; -- newest");
  frmDB->ExecuteScansSQL();
  EXPECT_EQ(frmDB->quScans->RecordCount(), 3);
  EXPECT_EQ(frmDB->quScans->Value(2, frmDB->quScans->FieldIndex("start_freq")).toLongLong(),
            1420000000);
}

// ---- Outside text

TEST_F(StoreTest, InjectionTextsAreStoredVerbatim) {
  const QStringList texts = {
      "'; DROP TABLE scans; --",
      "\"); DELETE FROM hits; #",
      "\\'; DROP TABLE birds; /*",
      "Robert'); DROP TABLE targets;--",
      ":const_id ? %s \\0 `x` */",
  };
  frmDB->conDB.Connect();
  choose("Cet", "Tau Ceti");
  for (const QString& t : texts) {
    const std::int32_t scanId = frmDB->setScan(newScan(1420000000, t));
    THit h = newHit(scanId, 1420000000);
    h.notes = t;
    const std::int32_t hitId = frmDB->setHit(h);
    // The retest writes its false-by text into the hits row.
    frmDB->quHits->Edit({{"False_By", t}, {"notes", t}});
    TZOKIData d;
    d.hit_id = hitId;
    d.jpg_file_name = "C:\\ZOKI\\" + t + ".jpg";
    d.wav_file_name = "/home/o'brien/" + t + ".wav";
    d.zml = zoki::ToAnsi("<ZOKI_Station Notes=\"" + t + "\"/>");
    ASSERT_GT(frmDB->setZOKIData(d), 0);

    EXPECT_EQ(frmDB->getScan().notes, t);
    EXPECT_EQ(frmDB->getHit().notes, t);
    EXPECT_EQ(admin().value("SELECT false_by FROM hits WHERE hit_id = ?", {hitId}).toString(), t);
    const TZOKIData& gd = frmDB->getZOKIData();
    EXPECT_EQ(gd.jpg_file_name, d.jpg_file_name);
    EXPECT_EQ(gd.wav_file_name, d.wav_file_name);
    EXPECT_EQ(gd.zml, d.zml);
  }
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ?",
                          {db->name()}).toInt(),
            6);
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM scans").toInt(), texts.size());
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM hits").toInt(), texts.size());
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM targets").toInt(), 53);
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM birds").toInt(), 4);
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
}

TEST_F(StoreTest, OperatorTextsThatAreNoPlainSelectStillFollowTheMaster) {
  frmDB->conDB.Connect();
  choose("Cet", "Tau Ceti");
  const std::int32_t scanId = frmDB->setScan(newScan(1420000000));
  frmDB->setHit(newHit(scanId, 1420100000));
  // A hit of another scan that a union would otherwise bring in.
  admin().exec("INSERT INTO hits (scan_id, date_time, freq) VALUES (?, '2026-01-01 00:00:00', 1)",
               {scanId + 1000});
  frmDB->ui->moHitsSQL->setPlainText("SELECT * FROM hits UNION SELECT * FROM hits");
  frmDB->ExecuteHitsSQL();
  EXPECT_EQ(frmDB->quHits->RecordCount(), 1);
  EXPECT_EQ(frmDB->getHit().scan_id, scanId);
  // An executable comment holds the order: the condition is not put into it, the rows are
  // filtered as they come.
  frmDB->setHit(newHit(scanId, 1420200000));
  frmDB->ui->moHitsSQL->setPlainText("SELECT * FROM hits WHERE hit_id > 0 /*! ORDER BY freq DESC */");
  frmDB->ExecuteHitsSQL();
  ASSERT_EQ(frmDB->quHits->RecordCount(), 2);
  EXPECT_EQ(frmDB->quHits->Value(0, frmDB->quHits->FieldIndex("freq")).toLongLong(), 1420200000);
  EXPECT_EQ(frmDB->getHit().scan_id, scanId);
  // A select of no table: its row is no row of the current scan, and no hit: the current hit
  // stays.
  const std::int32_t current = frmDB->getHit().hit_id;
  frmDB->ui->moHitsSQL->setPlainText(
      QString("SELECT %1 AS scan_id, 'stray' AS notes").arg(scanId + 1000));
  frmDB->ExecuteHitsSQL();
  EXPECT_EQ(frmDB->quHits->RecordCount(), 0);
  EXPECT_EQ(frmDB->getHit().hit_id, current);
}

// ---- The shared schema

TEST(StationSchema, LoadsIntoTheSharedSchemaAgainWithoutChange) {
  zoki::test::EnsureStationSchema();
  zoki::test::EnsureStationSchema();
  AdminConnection station("zokiac7_zoki");
  EXPECT_EQ(station.value("SELECT COUNT(*) FROM constellations WHERE const_id BETWEEN 1 AND 88").toInt(),
            88);
  EXPECT_EQ(station.value("SELECT name FROM targets WHERE target_id = 1").toString(), "Tau Ceti");
  EXPECT_EQ(station.value("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = "
                          "'zokiac7_zoki'").toInt(),
            6);
}

TEST(MemoText, EveryLineEndsWithALineBreak) {
  zoki::TSqlMemo memo;
  memo.setPlainText("");
  EXPECT_EQ(zoki::MemoText(&memo), "");
  memo.setPlainText("Select * from scans ");
  EXPECT_EQ(zoki::MemoText(&memo), "Select * from scans \n");
  memo.setPlainText("SELECT *\nFROM hits\n");
  EXPECT_EQ(zoki::MemoText(&memo), "SELECT *\nFROM hits\n");
}

}  // namespace
