// The database window as the operator's browser, on the real MariaDB: grids that fetch as they
// show, the SQL memos and their buttons, sorting by a title click, row colours, in-place edits
// and the select-by-id and retest texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

#include "database/DBGrid.h"
#include "database/uDatabase.h"
#include "tests/database/StoreFixture.h"
#include "ui_uDatabase.h"

using zoki::TDBGrid;
using zoki::TDBQuery;
using zoki::test::StoreTest;

namespace {

const QColor kGreen(192, 220, 192);
const QColor kBlue(166, 202, 240);

class BrowserTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    frmDB->conDB.Connect();
    // The operator has the window open: its grids fetch what they show.
    frmDB->show();
    settle();
  }
  Ui::TfrmDB& form() { return *frmDB->ui; }
  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  // A column of a grid as the grid shows it, every row it holds.
  static QStringList column(TDBGrid* grid, const QString& field) {
    QAbstractItemModel* m = grid->model();
    const int c = grid->gridModel()->query()->FieldIndex(field);
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
    return out;
  }
  static void titleClick(TDBGrid* grid, const QString& field) {
    emit grid->horizontalHeader()->sectionClicked(grid->gridModel()->query()->FieldIndex(field));
    settle();
  }
  // Three scans of Tau Ceti, stored in an order that no column sorts by.
  void threeScans() {
    choose("Cet", "Tau Ceti");
    const std::int64_t freqs[] = {1420040000, 1420000000, 1420020000};
    const char* notes[] = {"b", "c", "a"};
    for (int i = 0; i < 3; ++i) frmDB->setScan(newScan(freqs[i], notes[i]));
    settle();
  }
};

TEST_F(BrowserTest, ConstellationSelectShowsOneConstellationAndItsTargets) {
  ASSERT_TRUE(frmDB->ConstellationSelect(12));
  EXPECT_EQ(form().moConstellationsSQL->toPlainText(),
            "SELECT * from constellations where const_id =12");
  settle();
  EXPECT_EQ(form().gridConstellations->model()->rowCount(), 1);
  EXPECT_EQ(frmDB->getConstellation().const_id, 12);
  const QStringList targets = column(form().gridTargets, "const_id");
  EXPECT_EQ(targets.size(),
            admin().value("SELECT COUNT(*) FROM targets WHERE const_id = 12").toInt());
  EXPECT_EQ(targets.count("12"), targets.size());

  ASSERT_TRUE(frmDB->TargetSelect(targets.isEmpty() ? 0 : frmDB->getTarget().target_id));
  EXPECT_TRUE(form().moTargetsSQL->toPlainText().startsWith("SELECT * from targets where target_id ="));
  EXPECT_EQ(frmDB->quTargets->RecordCount(), 1);

  // A select the server refuses: false, and nothing shown.
  admin().exec("RENAME TABLE constellations TO constellations_away");
  EXPECT_FALSE(frmDB->ConstellationSelect(12));
  admin().exec("RENAME TABLE constellations_away TO constellations");
  EXPECT_TRUE(dialogs.messages.isEmpty());
  EXPECT_TRUE(dialogs.exceptions.isEmpty());
}

TEST_F(BrowserTest, TitleClicksSortAscendingThenDescendingAndBack) {
  threeScans();
  // A scan of another target stays out whatever the sort.
  admin().exec("INSERT INTO scans (target_id, start_freq, notes) VALUES (?, 1419000000, 'x')",
               {frmDB->getTarget().target_id + 1});
  TDBGrid* grid = form().gridScans;
  EXPECT_EQ(grid->Tag, 0);

  titleClick(grid, "start_freq");
  EXPECT_EQ(form().moScansSQL->toPlainText(), "SELECT * FROM scans ORDER BY start_freq ASC");
  EXPECT_EQ(grid->Tag, 1);
  EXPECT_EQ(column(grid, "start_freq"),
            (QStringList{"1420000000", "1420020000", "1420040000"}));

  titleClick(grid, "notes");
  EXPECT_EQ(form().moScansSQL->toPlainText(), "SELECT * FROM scans ORDER BY notes DESC");
  EXPECT_EQ(grid->Tag, 0);
  EXPECT_EQ(column(grid, "notes"), (QStringList{"c", "b", "a"}));

  titleClick(grid, "notes");
  EXPECT_EQ(form().moScansSQL->toPlainText(), "SELECT * FROM scans ORDER BY notes ASC");
  EXPECT_EQ(column(grid, "notes"), (QStringList{"a", "b", "c"}));
  EXPECT_FALSE(frmDB->quScans->ControlsDisabled());
  EXPECT_TRUE(dialogs.exceptions.isEmpty());

  // The constellations grid has no sort.
  const QString before = form().moConstellationsSQL->toPlainText();
  titleClick(form().gridConstellations, "name");
  EXPECT_EQ(form().moConstellationsSQL->toPlainText(), before);
}

TEST_F(BrowserTest, WhileTheControlsAreOffViewsAndDetailsWaitForThemToComeBack) {
  choose("Cet", "Tau Ceti");
  const std::int32_t first = frmDB->setScan(newScan(1420000000));
  frmDB->setHit(newHit(first, 1));
  frmDB->setScan(newScan(1420020000));  // the current scan now, without hits
  ASSERT_TRUE(frmDB->quHits->IsEmpty());
  TDBQuery* q = frmDB->quScans;
  QObject listener;
  int changes = 0, moves = 0;
  QObject::connect(q, &TDBQuery::Changed, &listener, [&] { ++changes; });
  QObject::connect(q, &TDBQuery::CurrentChanged, &listener, [&] { ++moves; });

  q->DisableControls();
  q->DisableControls();
  form().moScansSQL->setPlainText("SELECT * FROM scans ORDER BY start_freq ASC");
  frmDB->ExecuteScansSQL();
  frmDB->ExecuteScansSQL();
  EXPECT_EQ(frmDB->getScan().scan_id, first);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(moves, 0);
  EXPECT_TRUE(frmDB->quHits->IsEmpty());  // still the hits of the scan before
  q->EnableControls();
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(frmDB->quHits->IsEmpty());
  // The last one back: the views start over once and the details follow the new current row.
  q->EnableControls();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(frmDB->getHit().freq, 1);
}

TEST_F(BrowserTest, ASortDiscardsTheResetTextWhileTheDetailLinkHolds) {
  choose("Cet", "Tau Ceti");
  const std::int32_t other = frmDB->setScan(newScan(1420000000));
  frmDB->setHit(newHit(other, 1));
  const std::int32_t scan = frmDB->setScan(newScan(1420020000));
  for (std::int64_t f : {1420000300, 1420000100, 1420000200}) frmDB->setHit(newHit(scan, f));
  frmDB->Reset();
  choose("Cet", "Tau Ceti");
  frmDB->quScans->SetRecNo(2);
  ASSERT_EQ(frmDB->getScan().scan_id, scan);
  ASSERT_TRUE(form().moHitsSQL->toPlainText().contains(":scan_id"));

  titleClick(form().gridHits, "freq");
  EXPECT_EQ(form().moHitsSQL->toPlainText(), "SELECT * FROM hits ORDER BY freq ASC");
  EXPECT_EQ(column(form().gridHits, "freq"),
            (QStringList{"1420000100", "1420000200", "1420000300"}));
  // The link still follows the current scan.
  frmDB->quScans->SetRecNo(1);
  settle();
  EXPECT_EQ(column(form().gridHits, "freq"), QStringList{"1"});
}

TEST_F(BrowserTest, RowsAreColouredByRecordNumberWhateverTheSort) {
  choose("Cet", "Tau Ceti");
  for (int i = 0; i < 6; ++i) frmDB->setScan(newScan(1420000000 + (i % 2 ? i : 10 - i) * 20000));
  titleClick(form().gridScans, "start_freq");
  TDBGrid* grid = form().gridScans;
  ASSERT_EQ(grid->model()->rowCount(), 6);
  const QImage shot = grid->grab().toImage();
  // The second column's cells: the first column holds the grid's current cell.
  int seen = 0;
  for (int r = 0; r < 6; ++r) {
    const QRect cell = grid->visualRect(grid->model()->index(r, 1));
    if (!grid->viewport()->rect().contains(cell.center())) break;
    const QPoint at = grid->viewport()->mapTo(grid, QPoint(cell.left() + 2, cell.center().y()));
    EXPECT_EQ(shot.pixelColor(at), r % 2 == 0 ? kGreen : kBlue) << "row " << r + 1;
    ++seen;
  }
  EXPECT_GE(seen, 3);
  // The retest grid keeps the standard colours.
  ASSERT_TRUE(frmDB->HitRetestSelect("SELECT * FROM targets"));
  settle();
  const QModelIndex first = form().gridRetest->model()->index(0, 1);
  EXPECT_FALSE(first.data(Qt::BackgroundRole).isValid());
  EXPECT_EQ(grid->model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), kGreen);
}

struct MemoButtonCase {
  QPushButton* Ui::TfrmDB::*button;
  QPlainTextEdit* Ui::TfrmDB::*memo;
  const char* text;
};

TEST_F(BrowserTest, AllAndDefaultChangeOnlyTheMemoUntilExecute) {
  const MemoButtonCase cases[] = {
      {&Ui::TfrmDB::btnConstellationsAll, &Ui::TfrmDB::moConstellationsSQL,
       "SELECT * FROM constellations"},
      {&Ui::TfrmDB::btnTargetAll, &Ui::TfrmDB::moTargetsSQL, "SELECT * FROM targets"},
      {&Ui::TfrmDB::btnDefaultTargetSQL, &Ui::TfrmDB::moTargetsSQL, "SELECT * FROM targets"},
      {&Ui::TfrmDB::btnScansSelectAll, &Ui::TfrmDB::moScansSQL, "SELECT * from scans"},
      {&Ui::TfrmDB::btnScansDefaultSQL, &Ui::TfrmDB::moScansSQL, "SELECT * from scans"},
      {&Ui::TfrmDB::btnHitsSelectAll, &Ui::TfrmDB::moHitsSQL, "SELECT * from hits"},
      {&Ui::TfrmDB::btnDefaulHitsSQL, &Ui::TfrmDB::moHitsSQL, "SELECT * FROM hits"},
      {&Ui::TfrmDB::btnDataSelectAll, &Ui::TfrmDB::moZOKIDataSQL, "SELECT * FROM zoki_data"},
      {&Ui::TfrmDB::btnDefaultDataSQL, &Ui::TfrmDB::moZOKIDataSQL, "SELECT * FROM zoki_data"},
  };
  for (const MemoButtonCase& c : cases) {
    (form().*c.memo)->setPlainText("SELECT 1");
    (form().*c.button)->click();
    EXPECT_EQ((form().*c.memo)->toPlainText(), c.text) << c.text;
  }

  ASSERT_TRUE(frmDB->ConstellationSelect(21));
  form().btnConstellationsAll->click();
  settle();
  EXPECT_EQ(form().gridConstellations->model()->rowCount(), 1);
  EXPECT_EQ(frmDB->getConstellation().const_id, 21);
  form().btnExecuteConstellationsSQL->click();
  settle();
  EXPECT_EQ(frmDB->quConstellations->RecordCount(), 88);
  EXPECT_EQ(frmDB->getConstellation().const_id, 1);
  // An unchanged memo runs its text again.
  frmDB->quConstellations->SetRecNo(5);
  form().btnExecuteConstellationsSQL->click();
  EXPECT_EQ(frmDB->ConstellationRecNo(), 1);
}

TEST_F(BrowserTest, EscSetsTheTargetsMemo) {
  form().moTargetsSQL->setPlainText("SELECT * FROM targets where const_id=:const_id");
  form().moScansSQL->setFocus();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(form().moScansSQL, &esc);
  EXPECT_EQ(form().moTargetsSQL->toPlainText(), "SELECT * FROM targets");
}

TEST_F(BrowserTest, AnInPlaceEditReachesTheRow) {
  threeScans();
  TDBGrid* grid = form().gridScans;
  QAbstractItemModel* m = grid->model();
  const int notes = frmDB->quScans->FieldIndex("notes");
  const QModelIndex cell = m->index(0, notes);
  ASSERT_TRUE(m->flags(cell) & Qt::ItemIsEditable);
  const int id = m->index(0, frmDB->quScans->FieldIndex("scan_id")).data().toInt();
  ASSERT_TRUE(m->setData(cell, "edited in the grid"));
  EXPECT_EQ(admin().value("SELECT notes FROM scans WHERE scan_id = ?", {id}).toString(),
            "edited in the grid");
  EXPECT_EQ(cell.data().toString(), "edited in the grid");

  // Whole-row grids are not edited; nor is a column of another table in a join.
  EXPECT_FALSE(form().gridTargets->model()->flags(form().gridTargets->model()->index(0, 1)) &
               Qt::ItemIsEditable);
  ASSERT_TRUE(frmDB->HitRetestSelect(
      "SELECT scans.scan_id, scans.notes, targets.name FROM scans, targets "
      "WHERE scans.target_id = targets.target_id"));
  settle();
  EXPECT_FALSE(frmDB->quRetest->IsEditable(0));

  // The retest grid writes the station's own hits: rows of this database's hits table are not
  // its to write, even where a key matches.
  frmDB->setHit(newHit(id, 1420000000));
  ASSERT_TRUE(frmDB->HitRetestSelect("SELECT * FROM hits"));
  ASSERT_FALSE(frmDB->quRetest->IsEmpty());
  EXPECT_FALSE(frmDB->quRetest->IsEditable(frmDB->quRetest->FieldIndex("notes")));
  EXPECT_THROW(frmDB->quRetest->Edit({{"notes", "not here"}}), zoki::EDatabaseError);
  zoki::test::EnsureStationSchema();
  ASSERT_TRUE(frmDB->HitRetestSelect("SELECT * FROM zokiac7_zoki.hits"));
  EXPECT_TRUE(frmDB->quRetest->IsEditable(frmDB->quRetest->FieldIndex("notes")));
}

TEST_F(BrowserTest, ASqlErrorShowsTheStandardBoxAndTheWindowStaysUsable) {
  threeScans();
  form().moScansSQL->setPlainText("SELEC * FROM scans");
  form().btnExecuteScansQuerySQL->click();
  ASSERT_EQ(dialogs.exceptions.size(), 1);
  EXPECT_FALSE(frmDB->quScans->Active());

  form().moScansSQL->setPlainText("Select * from scans");
  form().btnExecuteScansQuerySQL->click();
  EXPECT_EQ(dialogs.exceptions.size(), 1);
  EXPECT_EQ(frmDB->quScans->RecordCount(), 3);

  // A sort by a column the server cannot order by: the box, and the grid still follows its query.
  form().moScansSQL->setPlainText("SELECT scan_id, notes AS `two words` FROM scans");
  form().btnExecuteScansQuerySQL->click();
  settle();
  titleClick(form().gridScans, "two words");
  EXPECT_EQ(dialogs.exceptions.size(), 2);
  EXPECT_FALSE(frmDB->quScans->ControlsDisabled());
  form().btnScansSelectAll->click();
  form().btnExecuteScansQuerySQL->click();
  settle();
  EXPECT_EQ(form().gridScans->model()->rowCount(), 3);
}

TEST_F(BrowserTest, TheRetestMemoRunsOnHitSelect) {
  EXPECT_EQ(form().moRetestSQL->toPlainText(), "SELECT * FROM hits ");
  EXPECT_EQ(frmDB->quRetest->SQL(), "SELECT * From targets");
  EXPECT_FALSE(frmDB->quRetest->Active());
  form().btnRetest->click();
  EXPECT_TRUE(frmDB->quRetest->Active());
  EXPECT_EQ(frmDB->quRetest->SQL(), "SELECT * FROM hits \n");

  EXPECT_TRUE(frmDB->HitRetestSelect("SELECT * FROM no_such_table"));
  EXPECT_EQ(dialogs.messages, QStringList{"ExecuteHitRestestSelectSQL Failure"});
}

TEST_F(BrowserTest, TheRowOperationsWriteTheStoresRecords) {
  choose("Cet", "Tau Ceti");
  const std::int32_t scan = frmDB->setScan(newScan(1420000000));
  const std::int32_t hit = frmDB->setHit(newHit(scan, 1420001234));
  frmDB->HitAppend();
  const std::int32_t copy = frmDB->getHit().hit_id;
  EXPECT_NE(copy, hit);
  EXPECT_EQ(admin().value("SELECT false_by FROM hits WHERE hit_id = ?", {copy}).toString(), "none");
  EXPECT_EQ(admin().value("SELECT freq FROM hits WHERE hit_id = ?", {copy}).toLongLong(),
            1420001234);
  frmDB->getHit().false_by = "by hand";
  frmDB->HitEdit();
  EXPECT_EQ(admin().value("SELECT false_by FROM hits WHERE hit_id = ?", {copy}).toString(),
            "by hand");

  TZOKIData d;
  d.hit_id = copy;
  d.jpg_file_name = "C:\\ZOKI\\jpg\\a.jpg";
  d.wav_file_name = "/home/station/wav/a.wav";
  ASSERT_GT(frmDB->setZOKIData(d), 0);
  frmDB->ZOKIDataAppend();
  const int appended = frmDB->getZOKIData().zoki_data_id;
  EXPECT_EQ(admin().value("SELECT jpg_file_name FROM zoki_data WHERE zoki_data_id = ?", {appended})
                .toString(),
            "a.jpg");
  EXPECT_EQ(admin().value("SELECT wav_file_name FROM zoki_data WHERE zoki_data_id = ?", {appended})
                .toString(),
            "a.wav");

  const int birds = admin().value("SELECT COUNT(*) FROM birds").toInt();
  frmDB->BirdAppend();
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM birds").toInt(), birds + 1);
}

TEST_F(BrowserTest, AGridOverManyRowsFetchesAsItScrolls) {
  choose("Cet", "Tau Ceti");
  constexpr int kScans = 3 * TDBQuery::kPageRows + 5;
  admin().exec(QString("INSERT INTO scans (target_id, start_freq) SELECT ?, seq FROM seq_1_to_%1")
                   .arg(kScans),
               {frmDB->getTarget().target_id});
  frmDB->ExecuteScansSQL();
  settle();
  TDBGrid* grid = form().gridScans;
  EXPECT_EQ(grid->model()->rowCount(), TDBQuery::kPageRows);
  for (int guard = 0; guard < 10 && grid->model()->rowCount() < kScans; ++guard) {
    grid->scrollToBottom();
    settle();
  }
  EXPECT_EQ(grid->model()->rowCount(), kScans);
  EXPECT_EQ(column(grid, "start_freq").last(), QString::number(kScans));
  // Clicking a row makes it the current scan.
  grid->setCurrentIndex(grid->model()->index(kScans - 2, 1));
  EXPECT_EQ(frmDB->getScan().start_freq, kScans - 1);
}

struct DisplayCase {
  QLocale locale;
  QVariant value;
  QString shown;
};

TEST(GridCells, ValuesShowInTheLocalesFormatWithoutGrouping) {
  const QLocale us(QLocale::English, QLocale::UnitedStates), de(QLocale::German, QLocale::Germany);
  const DisplayCase cases[] = {
      {us, 1023.75, "1023.75"},
      {de, 1023.75, "1023,75"},
      {us, -15.9375, "-15.9375"},
      {us, QVariant(qlonglong(4500000123)), "4500000123"},
      {us, QVariant(QMetaType(QMetaType::QString)), ""},
      {us, QString(300, 'x'), QString(256, 'x') + "..."},
  };
  const QLocale before;
  for (const DisplayCase& c : cases) {
    QLocale::setDefault(c.locale);
    EXPECT_EQ(zoki::TDBGridModel::DisplayText(c.value), c.shown) << c.shown.toStdString();
  }
  QLocale::setDefault(before);
}

}  // namespace
