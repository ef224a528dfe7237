// The operator's texts in the database window against the client library on the real MariaDB:
// a text runs once, as it is typed, and its grid holds the rows the server sent for it, in their
// order where the text gives one; side effects happen once; what a grid holds is bounded; and
// the station's own work never waits for a grid's open result.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include "database/SqlMemo.h"
#include <QPushButton>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include <mysql.h>

#include "control/uZOKI.h"
#include "database/DBGrid.h"
#include "database/uDatabase.h"
#include "tests/database/StoreFixture.h"
#include "ui_uDatabase.h"

using zoki::TDBGrid;
using zoki::TDBQuery;

namespace {

const QString kNull = QStringLiteral("<NULL>");

// Rows as text, for comparing what two readers got: the column names and each row's values
// (floating numbers written with every digit, NULL as kNull).
struct TRows {
  QStringList names;
  QList<QStringList> rows;
};

QString floating(double v) { return QString::number(v, 'g', 17); }

// The client library itself on a connection of the test's own: a text is run once, as one
// query, and every result read whole.
class ClientLibrary {
 public:
  explicit ClientLibrary(const TConnection& login) {
    m_ = mysql_init(nullptr);
    const QByteArray host = login.Host.toUtf8(), user = login.UserID.toUtf8(),
                     password = login.Password.toUtf8(), database = login.Database.toUtf8();
    mysql_options(m_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(m_, host, user, password, database, unsigned(login.Port), nullptr,
                            CLIENT_MULTI_STATEMENTS)) {
      ADD_FAILURE() << "client library: " << mysql_error(m_);
    }
  }
  ~ClientLibrary() { mysql_close(m_); }

  // The rows of the text's last result that has any; `raw`: every value as the server's text.
  TRows last(const QString& text, bool raw = false) {
    TRows out;
    const QByteArray q = text.toUtf8();
    if (mysql_real_query(m_, q.constData(), q.size()) != 0) {
      ADD_FAILURE() << "client library: " << mysql_error(m_) << " in " << q.constData();
      return out;
    }
    for (;;) {
      if (MYSQL_RES* r = mysql_store_result(m_)) {
        out = TRows();
        const unsigned n = mysql_num_fields(r);
        const MYSQL_FIELD* f = mysql_fetch_fields(r);
        for (unsigned i = 0; i < n; ++i) out.names << QString::fromUtf8(f[i].name);
        while (MYSQL_ROW row = mysql_fetch_row(r)) {
          const unsigned long* lengths = mysql_fetch_lengths(r);
          QStringList values;
          for (unsigned i = 0; i < n; ++i) {
            const QByteArray v(row[i], row[i] ? qsizetype(lengths[i]) : 0);
            if (!row[i]) {
              values << kNull;
            } else if (!raw && (f[i].type == MYSQL_TYPE_DOUBLE || f[i].type == MYSQL_TYPE_FLOAT ||
                                f[i].type == MYSQL_TYPE_NEWDECIMAL)) {
              values << floating(v.toDouble());
            } else {
              values << QString::fromUtf8(v);
            }
          }
          out.rows << values;
        }
        mysql_free_result(r);
      } else if (mysql_errno(m_) != 0) {
        ADD_FAILURE() << "client library: " << mysql_error(m_);
      }
      const int next = mysql_next_result(m_);
      if (next > 0) ADD_FAILURE() << "client library: " << mysql_error(m_);
      if (next != 0) break;
    }
    return out;
  }

 private:
  MYSQL* m_ = nullptr;
};

// How two readers' rows must agree.
enum class Agree {
  InOrderOf,  // the key columns in the same order, and the same rows in each group of ties
  AsMultiset, // the same rows, in any order
  AsSample,   // as many rows, none twice, each one of `universe`
};

struct TextCase {
  const char* text;
  Agree agree;
  std::vector<int> keys = {};  // the columns the text orders by
  // The text's own LIMIT cuts its last group of ties: which of them is the server's choice.
  bool limited = false;
  // For a text with side effects: run before each of the two runs; then `effect` reads `after`
  // once the grid's run is over.
  const char* reset = nullptr;
  const char* effect = nullptr;
  const char* after = nullptr;
  const char* universe = nullptr;
};

QString joined(const QStringList& row) { return row.join(QChar(0x1f)); }

std::multiset<QString> multiset(const QList<QStringList>& rows) {
  std::multiset<QString> out;
  for (const QStringList& r : rows) out.insert(joined(r));
  return out;
}

bool distinct(const QList<QStringList>& rows) {
  const std::multiset<QString> all = multiset(rows);
  return std::set<QString>(all.begin(), all.end()).size() == all.size();
}

QStringList project(const QStringList& row, const std::vector<int>& keys) {
  QStringList out;
  for (int k : keys) out << row.value(k);
  return out;
}

// What the grid holds agrees with what the client library returned for the same text.
void ExpectAgreement(const TRows& grid, const TRows& client, const TextCase& c,
                     const TRows& universe = {}) {
  EXPECT_EQ(grid.names, client.names);
  ASSERT_EQ(grid.rows.size(), client.rows.size());
  if (distinct(client.rows)) {
    EXPECT_TRUE(distinct(grid.rows)) << "a row shown twice";
  }
  switch (c.agree) {
    case Agree::AsMultiset:
      EXPECT_TRUE(multiset(grid.rows) == multiset(client.rows));
      break;
    case Agree::AsSample: {
      const std::multiset<QString> all = multiset(universe.rows);
      for (const QStringList& r : grid.rows) EXPECT_TRUE(all.count(joined(r))) << joined(r).toStdString();
      break;
    }
    case Agree::InOrderOf: {
      QList<QStringList> gridKeys, clientKeys;
      for (const QStringList& r : grid.rows) gridKeys << project(r, c.keys);
      for (const QStringList& r : client.rows) clientKeys << project(r, c.keys);
      ASSERT_EQ(gridKeys, clientKeys) << "not in the order the text gives";
      // Each group of ties holds the same rows, but for the group a LIMIT cuts.
      const QStringList cutGroup = c.limited && !gridKeys.isEmpty() ? gridKeys.last() : QStringList();
      QList<QStringList> g, k;
      for (int i = 0; i < grid.rows.size(); ++i) {
        if (c.limited && gridKeys[i] == cutGroup) continue;
        g << grid.rows[i];
        k << client.rows[i];
      }
      EXPECT_TRUE(multiset(g) == multiset(k)) << "a group of ties holds other rows";
      break;
    }
  }
}

class GridTextTest : public zoki::test::BrowserWindowTest {
 protected:
  void SetUp() override {
    BrowserWindowTest::SetUp();
    client = std::make_unique<ClientLibrary>(db->login());
  }
  void TearDown() override {
    client.reset();
    BrowserWindowTest::TearDown();
  }

  // Every row the grid holds once it has asked for all of them, as text.
  static TRows held(TDBGrid* grid) {
    QAbstractItemModel* m = grid->model();
    for (int guard = 0; guard < 100000 && m->canFetchMore({}); ++guard) m->fetchMore({});
    settle();
    TDBQuery* q = grid->gridModel()->query();
    TRows out;
    for (int c = 0; c < m->columnCount(); ++c) out.names << m->headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList values;
      for (int c = 0; c < m->columnCount(); ++c) {
        const QVariant v = q->Value(r, c);
        if (v.isNull()) {
          values << kNull;
        } else if (v.metaType().id() == QMetaType::Double) {
          values << floating(v.toDouble());
        } else {
          values << v.toString();
        }
      }
      out.rows << values;
    }
    return out;
  }

  // The birds grid runs a text as the operator does: typed into its memo, then "Execute".
  TRows runInBirdsGrid(const QString& text) {
    dialogs.exceptions.clear();
    form().moBirdsSQL->setPlainText(text);
    form().btnExecuteBirdsQuerySQL->click();
    settle();
    EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
    return held(form().gridBirds);
  }

  // A table of 1000 rows in seven groups of ties (grp), 150 smaller ones (k), and a sequence.
  void probeTable() {
    admin().exec("CREATE TABLE probe_t (id INT PRIMARY KEY, grp INT NOT NULL, k INT NOT NULL, "
                 "v INT NOT NULL DEFAULT 0, name VARCHAR(32)) ENGINE=InnoDB");
    admin().exec("INSERT INTO probe_t (id, grp, k, name) SELECT seq, seq % 7, seq % 150, "
                 "IF(seq % 11 = 0, NULL, CONCAT('row ', seq)) FROM seq_1_to_1000");
    admin().exec("CREATE SEQUENCE s START WITH 1 NOCACHE");
  }

  std::unique_ptr<ClientLibrary> client;
};

// Each text runs once in the birds grid and once through the client library, and the two agree.
TEST_F(GridTextTest, TheGridHoldsWhatTheServerSentForTheTextRunOnce) {
  probeTable();
  const TextCase cases[] = {
      {"SELECT id,grp FROM probe_t ORDER BY grp", Agree::InOrderOf, {1}},
      {"SELECT id,grp FROM probe_t ORDER BY grp LIMIT 500", Agree::InOrderOf, {1}, true},
      {"SELECT id,grp FROM probe_t ORDER BY grp LIMIT 100", Agree::InOrderOf, {1}, true},
      {"WITH c AS (SELECT id, grp, name FROM probe_t WHERE id > 10) "
       "SELECT id, grp, name FROM c ORDER BY grp",
       Agree::InOrderOf, {1}},
      {"SELECT k, COUNT(*) AS n FROM probe_t GROUP BY k ORDER BY n DESC", Agree::InOrderOf, {1}},
      {"SELECT id, grp FROM probe_t ORDER BY RAND() LIMIT 300", Agree::AsSample, {}, false,
       nullptr, nullptr, nullptr, "SELECT id, grp FROM probe_t"},
      {"SELECT 1 AS a; SELECT 2 AS b", Agree::AsMultiset},
      {"UPDATE probe_t SET v = v + 1 WHERE id = 5; SELECT id, v FROM probe_t WHERE id = 5",
       Agree::AsMultiset, {}, false, "UPDATE probe_t SET v = 0 WHERE id = 5",
       "SELECT v FROM probe_t WHERE id = 5", "1"},
      {"SELECT id, grp FROM probe_t WHERE id < 9 /*! LIMIT 2 */", Agree::AsMultiset},
      {"SELECT NEXTVAL(s)", Agree::AsMultiset, {}, false, "ALTER SEQUENCE s RESTART",
       "SELECT next_not_cached_value FROM s", "2"},
      // Comments and a closing semicolon, as the client takes them.
      {"SELECT id, name FROM probe_t WHERE id <= 3;", Agree::AsMultiset},
      {"-- the first rows\nSELECT id, name FROM probe_t WHERE id <= 3 # three\n",
       Agree::AsMultiset},
      {"/* ties broken */ SELECT id, grp FROM probe_t ORDER BY grp, id DESC; -- done",
       Agree::InOrderOf, {0, 1}},
      {"SELECT * FROM probe_t", Agree::AsMultiset},
      {"SELECT * FROM probe_t UNION ALL SELECT * FROM probe_t", Agree::AsMultiset},
      {"(SELECT id, grp FROM probe_t ORDER BY id LIMIT 150) ORDER BY grp LIMIT 120",
       Agree::InOrderOf, {1}, true},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.reset) admin().exec(c.reset);
    const TRows expected = client->last(c.text);
    if (c.reset) admin().exec(c.reset);
    const TRows grid = runInBirdsGrid(c.text);
    if (c.effect) {
      EXPECT_EQ(admin().value(c.effect).toString(), c.after) << "not run once";
    }
    EXPECT_FALSE(frmDB->quBirds->Cut());
    const TRows universe = c.universe ? client->last(c.universe) : TRows();
    ExpectAgreement(grid, expected, c, universe);
  }
}

struct SortCase {
  TDBGrid* Ui::TfrmDB::*grid;
  const char* field;
  const char* table;
  bool detail;  // a detail of the scans: the master's condition applies
};

// The title clicks' sort texts over columns full of ties, on a table longer than a page: a
// detail's (the hits of the current scan) and a table's of its own (the birds).
TEST_F(GridTextTest, TheTitleClicksSortTextsHoldEveryRowOnce) {
  choose("Cet", "Tau Ceti");
  const std::int32_t scan = frmDB->setScan(newScan(1420000000));
  admin().exec("INSERT INTO hits (scan_id, date_time, freq, amplitude, et_bin, declination, "
               "right_ascension, falsified, notes) SELECT ?, '2026-06-21 12:00:00', "
               "1420000000 + seq % 13, -70.5 - seq % 5, seq % 3, -15.9375, 1.7344670295715332, "
               "seq % 2, CONCAT('hit ', seq) FROM seq_1_to_1000",
               {scan});
  // Hits of another scan, which the link keeps out.
  admin().exec("INSERT INTO hits (scan_id, amplitude) SELECT ?, -70.5 FROM seq_1_to_50", {scan + 1});
  admin().exec("INSERT INTO birds (scan_id, date_time, freq, amplitude, ambiant) SELECT seq % 4, "
               "'2026-06-21 12:00:00', 1420000000 + seq % 7, -80.5 - seq % 3, 0.25 FROM "
               "seq_1_to_1000");
  frmDB->ExecuteHitsSQL();
  ASSERT_EQ(frmDB->getScan().scan_id, scan);
  const SortCase cases[] = {
      {&Ui::TfrmDB::gridHits, "amplitude", "hits", true},
      {&Ui::TfrmDB::gridHits, "falsified", "hits", true},
      {&Ui::TfrmDB::gridHits, "scan_id", "hits", true},
      {&Ui::TfrmDB::gridBirds, "freq", "birds", false},
      {&Ui::TfrmDB::gridBirds, "scan_id", "birds", false},
  };
  for (const SortCase& c : cases) {
    TDBGrid* grid = form().*c.grid;
    // Both directions: a click ascending, the next one descending.
    for (const char* direction : {"ASC", "DESC"}) {
      SCOPED_TRACE(QString("%1 by %2 %3").arg(c.table, c.field, direction).toStdString());
      dialogs.exceptions.clear();
      grid->Tag = QString(direction) == "ASC" ? 0 : 1;
      emit grid->horizontalHeader()->sectionClicked(grid->gridModel()->query()->FieldIndex(c.field));
      settle();
      ASSERT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
      const QString where = c.detail ? QString(" WHERE scan_id = %1").arg(scan) : QString();
      const TRows expected = client->last(
          QString("SELECT * FROM %1%2 ORDER BY %3 %4").arg(c.table, where, c.field, direction));
      const int key = int(expected.names.indexOf(c.field));
      ASSERT_GE(key, 0);
      ASSERT_GT(expected.rows.size(), TDBQuery::kPageRows);
      ExpectAgreement(held(grid), expected, {"", Agree::InOrderOf, {key}});
    }
  }
}

// A text stops at its first failing statement, as the client does; each statement before it
// ran once.
TEST_F(GridTextTest, AFailingStatementStopsTheTextThere) {
  probeTable();
  form().moBirdsSQL->setPlainText(
      "UPDATE probe_t SET v = v + 1 WHERE id = 1; SELEC 2; UPDATE probe_t SET v = v + 1 WHERE id = 2");
  form().btnExecuteBirdsQuerySQL->click();
  ASSERT_EQ(dialogs.exceptions.size(), 1);
  EXPECT_TRUE(dialogs.exceptions[0].contains("'SELEC 2'")) << dialogs.exceptions[0].toStdString();
  EXPECT_EQ(admin().value("SELECT v FROM probe_t WHERE id = 1").toInt(), 1);
  EXPECT_EQ(admin().value("SELECT v FROM probe_t WHERE id = 2").toInt(), 0);
  EXPECT_FALSE(frmDB->quBirds->Active());
  // A text of statements without rows leaves the grid empty, each one run once.
  form().moBirdsSQL->setPlainText("UPDATE probe_t SET v = v + 1 WHERE id = 3;\n"
                                  "UPDATE probe_t SET v = v + 10 WHERE id = 3;");
  dialogs.exceptions.clear();
  form().btnExecuteBirdsQuerySQL->click();
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
  EXPECT_EQ(admin().value("SELECT v FROM probe_t WHERE id = 3").toInt(), 11);
  EXPECT_FALSE(frmDB->quBirds->Active());
  EXPECT_EQ(form().gridBirds->model()->rowCount(), 0);
}

// What a grid holds is bounded: the result is cut there, the rows held are its first ones in
// order, the alert panel says so, and the server stops sending the rest. A statement that writes
// still runs to its end.
TEST_F(GridTextTest, AResultBeyondTheBoundIsCutAndTheAlertPanelSaysSo) {
  probeTable();
  TDBQuery* q = frmDB->quBirds;
  q->HeldBytesLimit = 1024 * 1024;
  frmZOKI->setAlert("");
  const TRows rows = runInBirdsGrid("SELECT seq, REPEAT('x', 1000) AS pad FROM seq_1_to_100000");
  EXPECT_TRUE(q->Cut());
  EXPECT_GT(rows.rows.size(), TDBQuery::kPageRows);
  EXPECT_LT(rows.rows.size(), 1000);
  for (int r = 0; r < rows.rows.size(); ++r) ASSERT_EQ(rows.rows[r][0], QString::number(r + 1));
  EXPECT_EQ(q->RecordCount(), rows.rows.size());
  EXPECT_TRUE(frmZOKI->panelText(5).contains("the text returns more"))
      << frmZOKI->panelText(5).toStdString();
  EXPECT_TRUE(serverEnds("SELECT seq, REPEAT"));

  frmZOKI->setAlert("");
  runInBirdsGrid("INSERT INTO probe_t (id, grp, k) SELECT 2000 + seq, 9, 0 FROM seq_1_to_3000 "
                 "RETURNING id, REPEAT('x', 1000) AS pad");
  EXPECT_TRUE(q->Cut());
  EXPECT_TRUE(frmZOKI->panelText(5).contains("the text returns more"));
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM probe_t WHERE grp = 9").toInt(), 3000);
}

// The bound a grid holds unless told otherwise is the 64 MB its cut names: a result of 80 MB is
// cut with close to 64 MB of values held, and never more.
TEST_F(GridTextTest, TheBoundIsTheSixtyFourMegabytesItNames) {
  TDBQuery* q = frmDB->quBirds;
  ASSERT_EQ(q->HeldBytesLimit, TDBQuery::kHeldBytes);
  form().moBirdsSQL->setPlainText("SELECT seq, CAST(REPEAT('x', 10000) AS BINARY) AS pad FROM seq_1_to_8000");
  form().btnExecuteBirdsQuerySQL->click();
  ASSERT_TRUE(readInBackground(q));
  ASSERT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
  EXPECT_TRUE(q->Cut());
  EXPECT_TRUE(q->Remark().contains("(64 MB); the text returns more")) << q->Remark().toStdString();
  qint64 values = 0;
  for (int r = 0; r < q->RowsHeld(); ++r) values += q->Value(r, 1).toByteArray().size();
  constexpr qint64 kMB = 1024 * 1024;
  EXPECT_GT(values, 60 * kMB);
  EXPECT_LE(values, 64 * kMB);
}

// The cut shows where the rows are, for as long as the result lasts: the alert panel's copy of
// it goes with the next tick, the grid's stays until the grid runs a text again.
TEST_F(GridTextTest, TheCutIsShownWhereTheRowsAreForAsLongAsItLasts) {
  TDBQuery* q = frmDB->quBirds;
  q->HeldBytesLimit = 1024 * 1024;
  runInBirdsGrid("SELECT seq, REPEAT('x', 1000) AS pad FROM seq_1_to_100000");
  ASSERT_TRUE(q->Cut());
  frmZOKI->setAlert("Waiting for Frame Complete");
  settle();
  const QLabel* remark = form().gridBirds->findChild<QLabel*>("lblRemark");
  ASSERT_TRUE(remark);
  EXPECT_TRUE(remark->isVisible());
  EXPECT_EQ(remark->toolTip(), q->Remark());
  EXPECT_TRUE(q->Remark().contains("the text returns more")) << q->Remark().toStdString();
  // Over the foot of the rows (over the titles too, in a grid as low as the birds'), inside the
  // grid, as much of the text as its width holds.
  const QRect rows = form().gridBirds->viewport()->geometry();
  EXPECT_EQ(remark->geometry().bottom(), rows.bottom());
  EXPECT_TRUE(form().gridBirds->contentsRect().contains(remark->geometry()));
  EXPECT_LE(remark->sizeHint().width(), remark->width());
  EXPECT_GE(remark->height(), remark->sizeHint().height());
  EXPECT_TRUE(q->Remark().startsWith(remark->text().chopped(1))) << remark->text().toStdString();
  runInBirdsGrid("SELECT 1 AS one");
  EXPECT_FALSE(remark->isVisible());
}

struct LateErrorCase {
  const char* setUp;  // run by the test first, when given
  const char* text;
  const char* said;   // what the server says after the bound
};

// A statement that runs to its end past the bound (a procedure's, a RETURNING) and fails after
// it: its rows up to the bound show, and the failure is said in the error box and where the rows
// are.
TEST_F(GridTextTest, AFailureAfterTheBoundIsSaid) {
  probeTable();
  TDBQuery* q = frmDB->quBirds;
  q->HeldBytesLimit = 256 * 1024;
  const LateErrorCase cases[] = {
      {"CREATE PROCEDURE late() BEGIN SELECT seq, REPEAT('x', 1000) AS pad FROM seq_1_to_2000; "
       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'the procedure failed late'; END",
       "CALL late()", "the procedure failed late"},
      {nullptr,
       "INSERT INTO probe_t (id, grp, k) SELECT IF(seq = 1500, 1, 5000 + seq), 9, 0 "
       "FROM seq_1_to_2000 RETURNING id, REPEAT('x', 1000) AS pad",
       "Duplicate entry '1'"},
  };
  for (const LateErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.setUp) admin().exec(c.setUp);
    dialogs.exceptions.clear();
    form().moBirdsSQL->setPlainText(c.text);
    form().btnExecuteBirdsQuerySQL->click();
    settle();
    ASSERT_EQ(dialogs.exceptions.size(), 1);
    EXPECT_TRUE(dialogs.exceptions[0].contains(c.said)) << dialogs.exceptions[0].toStdString();
    EXPECT_TRUE(q->Cut());
    EXPECT_TRUE(q->Remark().contains(c.said)) << q->Remark().toStdString();
    EXPECT_TRUE(q->Remark().contains("the text returns more")) << q->Remark().toStdString();
    EXPECT_GT(form().gridBirds->model()->rowCount(), TDBQuery::kPageRows);
    EXPECT_LT(form().gridBirds->model()->rowCount(), 2000);
  }
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM probe_t WHERE grp = 9").toInt(), 0);
}

// Values as the server sent them, whichever way it sent them (as text, or bound for a text
// with a parameter): every digit of an exact number and of a time's fraction, a zero date as a
// zero date and not as NULL, floating numbers in the server's digits; and an exact number
// edited in the grid is written with every digit typed, in the locale's format.
TEST_F(GridTextTest, ValuesShowAsTheServerSentThem) {
  admin().exec("SET SESSION sql_mode = ''");
  admin().exec("CREATE TABLE probe_v (id INT PRIMARY KEY, d DECIMAL(65,30), z DATETIME, "
               "nz DATETIME NULL, t6 DATETIME(6), tm TIME(3), f FLOAT, g DOUBLE, "
               "u BIGINT UNSIGNED, dt DATE)");
  admin().exec("INSERT INTO probe_v VALUES "
               "(1, '12345678901234567890123456789012345.123456789012345678901234567890', "
               "'0000-00-00 00:00:00', NULL, '2026-06-21 12:34:56.123456', '-12:34:56.789', 1.1, "
               "0.30000000000000004, 18446744073709551615, '0000-00-00'), "
               "(2, '-0.000000000000000000000000000001', '2026-01-01 00:00:00', "
               "'2026-01-01 00:00:00', '2026-01-01 00:00:00.000001', '838:59:59.000', 1420000000, "
               "1e34, 0, '2026-01-01'), "
               "(3, 0, NULL, NULL, NULL, NULL, 3.4028234e38, 1.7976931348623157e308, 1, NULL), "
               "(4, 1.5, NULL, NULL, NULL, NULL, 0.000001, 1e-7, 2, NULL), "
               "(5, 2, NULL, NULL, NULL, NULL, -1.2345678, 1.25e-15, 3, NULL)");
  const TRows client = this->client->last("SELECT * FROM probe_v ORDER BY id", true);
  ASSERT_EQ(client.rows.size(), 5);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  TDBQuery* q = frmDB->quBirds;
  const auto shown = [&] {
    TRows out;
    QAbstractItemModel* m = form().gridBirds->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList values;
      for (int c = 0; c < m->columnCount(); ++c) {
        values << (q->Value(r, c).isNull() ? kNull : m->index(r, c).data().toString());
      }
      out.rows << values;
    }
    return out;
  };
  // As text.
  runInBirdsGrid("SELECT * FROM probe_v ORDER BY id");
  EXPECT_EQ(shown().rows, client.rows);
  // Bound.
  q->setSQL("SELECT * FROM probe_v WHERE id > :low ORDER BY id");
  q->setParam("low", 0);
  q->Open();
  settle();
  EXPECT_EQ(shown().rows, client.rows);

  // An exact number edited, in a locale with a decimal comma: the birds table given such a
  // column, so the grid edits it.
  admin().exec("ALTER TABLE birds ADD COLUMN d DECIMAL(65,30) NOT NULL DEFAULT 1.5");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  runInBirdsGrid("SELECT bird_id, d FROM birds ORDER BY bird_id LIMIT 1");
  QAbstractItemModel* m = form().gridBirds->model();
  const QModelIndex cell = m->index(0, 1);
  const QVariant bird = q->Value(0, 0);
  EXPECT_EQ(cell.data().toString(), "1,500000000000000000000000000000");
  EXPECT_TRUE(m->setData(cell, "98765432109876543210987654321098765,000000000000000000000000000001"));
  EXPECT_EQ(admin().value("SELECT CAST(d AS CHAR) FROM birds WHERE bird_id = ?", {bird}).toString(),
            "98765432109876543210987654321098765.000000000000000000000000000001");
  EXPECT_EQ(cell.data().toString(),
            "98765432109876543210987654321098765,000000000000000000000000000001");
  QLocale::setDefault(QLocale::c());
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

// The rows the station inserts count toward the bound too: past it the oldest rows shown go, the
// grid holds no more however many come, the newest row stays the current one at the end, and the
// alert panel says so.
TEST_F(GridTextTest, RowsTheStationInsertsStayWithinTheBound) {
  choose("Cet", "Tau Ceti");
  TDBQuery* q = frmDB->quScans;
  q->HeldBytesLimit = 8 * 1024;
  frmZOKI->setAlert("");
  std::int32_t last = 0;
  for (int i = 0; i < 200 && !q->Cut(); ++i) last = frmDB->setScan(newScan(1420000000 + i));
  ASSERT_TRUE(q->Cut());
  EXPECT_TRUE(frmZOKI->panelText(5).contains("let go")) << frmZOKI->panelText(5).toStdString();
  const int held = q->RecordCount();
  EXPECT_GT(held, 1);
  for (int i = 0; i < 100; ++i) last = frmDB->setScan(newScan(1420020000 + i));
  EXPECT_GT(admin().value("SELECT COUNT(*) FROM scans").toInt(), held + 100);
  EXPECT_LE(q->RecordCount(), held + 1);
  EXPECT_EQ(frmDB->getScan().scan_id, last);
  EXPECT_EQ(q->RecNo(), q->RecordCount());
  EXPECT_EQ(q->Value(q->RecordCount() - 1, q->FieldIndex("scan_id")).toInt(), last);
  EXPECT_TRUE(q->Remark().contains("let go")) << q->Remark().toStdString();
  // The scan closes, and the row held shows it closed.
  EXPECT_NO_THROW(frmDB->ScanPost(last));
  EXPECT_NE(frmDB->getScan().end_date_time, zoki::kUnassignedDate);
  EXPECT_EQ(q->Value(q->RecordCount() - 1, q->FieldIndex("end_freq")).toLongLong(),
            frmZOKI->getFrequencyReceiver());
}

struct OpenResultCase {
  TDBGrid* Ui::TfrmDB::*grid;
  zoki::TSqlMemo* Ui::TfrmDB::*memo;
  QPushButton* Ui::TfrmDB::*execute;
  const char* text;
  bool staysOpen;  // a plain read stays open; a locking read has run to its end
};

// While a grid's result is open and not yet read (the window has not been free since), the
// station inserts, closes a scan, pings and searches its birds as ever; a text that locks rows
// has released them before the grid shows.
TEST_F(GridTextTest, TheStationsWorkNeverWaitsForAGridsOpenResult) {
  choose("Cet", "Tau Ceti");
  const std::int32_t first = frmDB->setScan(newScan(1420000000, "first"));
  // A wait for a lock would fail within a second instead of holding the test.
  frmDB->conDB.ExecSQL("SET SESSION innodb_lock_wait_timeout = 1");
  // Results larger than the server can leave in the connection's buffers: it waits for the
  // grid to read them.
  frmDB->quScans->HeldBytesLimit = 4 * 1024 * 1024;
  const OpenResultCase cases[] = {
      {&Ui::TfrmDB::gridScans, &Ui::TfrmDB::moScansSQL, &Ui::TfrmDB::btnExecuteScansQuerySQL,
       "SELECT s.*, REPEAT('x', 1000) AS pad FROM scans s, seq_1_to_100000", true},
      {&Ui::TfrmDB::gridBirds, &Ui::TfrmDB::moBirdsSQL, &Ui::TfrmDB::btnExecuteBirdsQuerySQL,
       "SELECT s.*, REPEAT('x', 1000) AS pad FROM scans s, seq_1_to_100000", true},
      {&Ui::TfrmDB::gridScans, &Ui::TfrmDB::moScansSQL, &Ui::TfrmDB::btnExecuteScansQuerySQL,
       "SELECT s.*, REPEAT('y', 1000) AS pad FROM scans s, seq_1_to_20000 FOR UPDATE", false},
  };
  for (const OpenResultCase& c : cases) {
    SCOPED_TRACE(c.text);
    dialogs.exceptions.clear();
    choose("Cet", "Tau Ceti");
    (form().*c.memo)->setPlainText(c.text);
    (form().*c.execute)->click();
    ASSERT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
    TDBQuery* q = (form().*c.grid)->gridModel()->query();
    EXPECT_EQ(q->CanFetchMore(), c.staysOpen);
    EXPECT_EQ(serverRuns(QString(c.text).left(20)), c.staysOpen);

    frmZOKI->setAlert("");
    const std::int32_t scan = frmDB->setScan(newScan(1420020000, "during"));
    EXPECT_EQ(frmDB->getScan().scan_id, scan);
    frmDB->quScans->Tag = 1;
    EXPECT_NO_THROW(frmDB->ScanPost(scan));
    EXPECT_NO_THROW(frmDB->ScanPost(first));
    EXPECT_EQ(admin().value("SELECT hits FROM scans WHERE scan_id = ?", {scan}).toInt(), 1);
    frmDB->tmrPingTimer();
    EXPECT_EQ(frmZOKI->panelText(5), "");
    const std::int32_t hit = frmDB->setHit(newHit(scan, 1420020000));
    TZOKIData d;
    d.hit_id = hit;
    EXPECT_GT(frmDB->setZOKIData(d), 0);
    frmDB->BirdAt(1420020000.0);
    EXPECT_TRUE(dialogs.failures.isEmpty()) << dialogs.failures.join('\n').toStdString();

    // The grid's result is still there to be read; another text ends it on the server.
    if (c.staysOpen && c.grid != &Ui::TfrmDB::gridBirds) {
      EXPECT_TRUE(q->CanFetchMore());
    }
    (form().*c.memo)->setPlainText("SELECT * FROM scans");
    (form().*c.execute)->click();
    EXPECT_TRUE(serverEnds(QString(c.text).left(20)));
    admin().exec("UPDATE scans SET end_date_time = '0001-01-01 00:00:00' WHERE scan_id = ?", {first});
  }
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

// A grid's connection has the server end a result it leaves unread for the stated time; one that
// the server dropped says so once, and runs its text at the next Execute.
TEST_F(GridTextTest, AGridWhoseConnectionWasDroppedRunsAgainAtTheNextExecute) {
  form().moBirdsSQL->setPlainText("SELECT CONNECTION_ID() AS id, @@net_write_timeout AS patience");
  form().btnExecuteBirdsQuerySQL->click();
  TDBQuery* q = frmDB->quBirds;
  const auto value = [&](const char* column) { return q->Value(0, q->FieldIndex(column)); };
  EXPECT_EQ(value("patience").toInt(), zoki::kUnreadResultSeconds);
  const QString id = value("id").toString();
  ASSERT_FALSE(id.isEmpty());
  ASSERT_NE(id, frmDB->conDB.SelectValue("SELECT CONNECTION_ID()").toString());
  admin().exec("KILL " + id);
  form().btnExecuteBirdsQuerySQL->click();
  EXPECT_EQ(dialogs.exceptions.size(), 1);
  dialogs.exceptions.clear();
  form().btnExecuteBirdsQuerySQL->click();
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
  EXPECT_NE(value("id").toString(), id);

  // Dropped while its rows are read: the rows that came stay, in order, and the alert panel
  // says the rest could not be read.
  frmZOKI->setAlert("");
  form().moBirdsSQL->setPlainText(
      "SELECT CONNECTION_ID() AS id, seq, REPEAT('x', 1000) AS pad FROM seq_1_to_100000");
  form().btnExecuteBirdsQuerySQL->click();
  ASSERT_TRUE(q->CanFetchMore());
  admin().exec("KILL " + value("id").toString());
  const int rows = q->RecordCount();
  EXPECT_TRUE(q->Cut());
  EXPECT_LT(rows, 100000);
  for (int r = 0; r < rows; ++r) ASSERT_EQ(q->Value(r, 1).toInt(), r + 1);
  EXPECT_TRUE(frmZOKI->panelText(5).contains("could not be read")) << frmZOKI->panelText(5).toStdString();
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

}  // namespace
