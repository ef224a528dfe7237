#pragma once
// The store's tests: the nine real windows and a scratch database of the station's schema and
// catalogue on the test server, logged in but not yet connected.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <memory>

#include "database/uDatabase.h"
#include "model/uZOKICommon.h"
#include "platform/DateTime.h"
#include "tests/support/Database.h"
#include "tests/support/Fixtures.h"
#include "ui_uDatabase.h"

namespace zoki::test {

inline TDateTime Utc(int y, int mo, int d, int h, int mi, int s) {
  return ToDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC));
}

class StoreTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    db = std::make_unique<ScratchDatabase>();
    frmDB->setLogIn(db->login());
    dialogs.messages.clear();  // what the start-up showed is not the store's
  }
  void TearDown() override {
    if (frmDB) frmDB->conDB.Disconnect();
    db.reset();
    WindowsTest::TearDown();
  }
  AdminConnection& admin() { return db->admin(); }
  QString panel(int i) const { return frmDB->panelText(i); }

  // The server is running a statement whose text starts so (on any connection of this test's
  // database but the asking one: other tests run the same texts on the same server at once).
  bool serverRuns(const QString& start) {
    return admin()
               .value("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE ? AND "
                      "ID <> CONNECTION_ID() AND DB = DATABASE()",
                      {start + "%"})
               .toInt() > 0;
  }
  // Asks until the server has ended such statements; false when it has not after `ms`.
  bool serverEnds(const QString& start, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (serverRuns(start)) {
      if (t.elapsed() > ms) return false;
      QThread::msleep(10);
    }
    return true;
  }
  // Lets the window run until the query has read its result (to its end or its bound); false
  // when it still reads after a thousand turns of the event loop.
  static bool readInBackground(zoki::TDBQuery* q) {
    for (int turn = 0; turn < 1000 && q->CanFetchMore(); ++turn) QApplication::processEvents();
    return !q->CanFetchMore();
  }

  // Makes the constellation with this abbreviation current, and then the target with this name.
  void choose(const QString& abbrev, const QString& target) {
    zoki::TDBQuery* c = frmDB->quConstellations;
    for (int r = 1; r <= c->RecordCount(); ++r) {
      c->SetRecNo(r);
      if (c->AsString("abbrevs") == abbrev) break;
    }
    ASSERT_EQ(frmDB->getConstellation().abbrevs, abbrev);
    zoki::TDBQuery* t = frmDB->quTargets;
    for (int r = 1; r <= t->RecordCount(); ++r) {
      t->SetRecNo(r);
      if (t->AsString("name") == target) break;
    }
    ASSERT_EQ(frmDB->getTarget().name, target);
  }

  TScan newScan(std::int64_t startFreq, const QString& notes = QString()) {
    TScan s;
    s.target_id = frmDB->getTarget().target_id;
    s.grid_square = "JN58td";
    s.start_date_time = Utc(2026, 6, 21, 12, 0, 0);
    s.end_date_time = zoki::kUnassignedDate;
    s.start_freq = startFreq;
    s.notes = notes;
    return s;
  }

  THit newHit(std::int32_t scanId, std::int64_t freq) {
    THit h;
    h.scan_id = scanId;
    h.date_time = Utc(2026, 6, 21, 12, 1, 0);
    h.freq = freq;
    h.Amplitude = -70.5;
    h.et_bin = 512;
    h.declination = -15.9375f;
    h.right_ascension = 1.734467f;
    return h;
  }

  std::unique_ptr<ScratchDatabase> db;
};

// The same, connected, with the database window open: its grids read what they show.
class BrowserWindowTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    frmDB->conDB.Connect();
    frmDB->show();
    settle();
  }
  Ui::TfrmDB& form() { return *frmDB->ui; }
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
};

}  // namespace zoki::test
