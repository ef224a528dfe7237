// The database window as the operator's browser, on the real MariaDB: grids that fetch as they
// show, the SQL memos and their buttons, sorting by a title click, row colours, in-place edits
// and the select-by-id and retest texts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <functional>
#include <QLocale>
#include "database/SqlMemo.h"
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTextBlock>
#include <QToolButton>

#include "database/DBGrid.h"
#include "database/SqlText.h"
#include "database/uDatabase.h"
#include "tests/database/StoreFixture.h"
#include "tests/support/TextFit.h"
#include "ui_uDatabase.h"

using zoki::TDBGrid;
using zoki::TDBQuery;

namespace {

// The colours the scans grid is expected to paint behind its rows: green on rows 0, 2 and 4
// (records 1, 3 and 5) and blue on the rows between.
const QColor kGreen(192, 220, 192);
const QColor kBlue(166, 202, 240);

// These helpers read a grid's column, click a grid's title and store a fixed set of scans; frmDB,
// form(), admin(), choose(), settle(), dialogs and the record builders come from the base fixture.
class BrowserTest : public zoki::test::BrowserWindowTest {
 protected:
  // A column of a grid as the grid shows it, every row it holds.
  static QStringList column(TDBGrid* grid, const QString& field) {
    // The rows come through the grid's model rather than the query, so only rows the grid has
    // fetched so far are returned. The column number comes from the query's FieldIndex, so grid
    // columns and query fields must share their positions.
    QAbstractItemModel* m = grid->model();
    const int c = grid->gridModel()->query()->FieldIndex(field);
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
    return out;
  }
  // Emitting sectionClicked directly runs only the slots connected to the header's signal, with no
  // mouse handling. settle() then lets queued work finish before the caller reads the grid.
  static void titleClick(TDBGrid* grid, const QString& field) {
    emit grid->horizontalHeader()->sectionClicked(grid->gridModel()->query()->FieldIndex(field));
    settle();
  }
  // Three scans of Tau Ceti, stored in an order that no column sorts by.
  void threeScans() {
    choose("Cet", "Tau Ceti");
    // Stored in this order, the rows are b, c and a. By frequency they read c, a, b, and by notes
    // a, b, c, so each sort differs from the stored order and from the other sort.
    const std::int64_t freqs[] = {1420040000, 1420000000, 1420020000};
    const char* notes[] = {"b", "c", "a"};
    for (int i = 0; i < 3; ++i) frmDB->setScan(newScan(freqs[i], notes[i]));
    settle();
  }
};

TEST_F(BrowserTest, ConstellationSelectShowsOneConstellationAndItsTargets) {
  // ConstellationSelect appends the id straight after "=" with no blank, as the expected memo text
  // shows.
  ASSERT_TRUE(frmDB->ConstellationSelect(12));
  EXPECT_EQ(form().moConstellationsSQL->toPlainText(),
            "SELECT * from constellations where const_id =12");
  settle();
  // Only the selected constellation is held. The targets grid below must then hold exactly the
  // targets the server counts for const_id 12.
  EXPECT_EQ(form().gridConstellations->model()->rowCount(), 1);
  EXPECT_EQ(frmDB->getConstellation().const_id, 12);
  const QStringList targets = column(form().gridTargets, "const_id");
  EXPECT_EQ(targets.size(),
            admin().value("SELECT COUNT(*) FROM targets WHERE const_id = 12").toInt());
  // Every target row belongs to constellation 12: the count of "12" in the column equals the
  // number of rows.
  EXPECT_EQ(targets.count("12"), targets.size());

  // With no targets, id 0 is passed. Otherwise the current target's id is passed, and the target
  // select must then hold exactly one record.
  ASSERT_TRUE(frmDB->TargetSelect(targets.isEmpty() ? 0 : frmDB->getTarget().target_id));
  EXPECT_TRUE(form().moTargetsSQL->toPlainText().startsWith("SELECT * from targets where target_id ="));
  EXPECT_EQ(frmDB->quTargets->RecordCount(), 1);

  // A select the server refuses: false, and nothing shown.
  admin().exec("RENAME TABLE constellations TO constellations_away");
  EXPECT_FALSE(frmDB->ConstellationSelect(12));
  // The table is restored before the dialog checks so that later statements in this test run
  // against the schema they expect.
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
  // Tag holds the sort direction of the next click. It starts at 0, and the first click sorts
  // ascending and sets it to 1. The next click sorts descending even on another column and sets it
  // back to 0. Traced: 0, then start_freq ASC and Tag 1, then notes DESC and Tag 0, then notes
  // ASC.
  EXPECT_EQ(grid->Tag, 0);

  titleClick(grid, "start_freq");
  // The sort text carries no target condition, yet only the three Tau Ceti scans are expected. The
  // extra scan of the next target must not appear, so the grid's rows stay tied to the current
  // target beyond what the memo shows.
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
  // After a sort the scans query's controls must be on again. This catches a sort that disables
  // controls without enabling them afterwards.
  EXPECT_FALSE(frmDB->quScans->ControlsDisabled());
  EXPECT_TRUE(dialogs.exceptions.isEmpty());

  // The constellations grid has no sort.
  const QString before = form().moConstellationsSQL->toPlainText();
  // The constellations grid ignores title clicks, so its memo text stays as it was.
  titleClick(form().gridConstellations, "name");
  EXPECT_EQ(form().moConstellationsSQL->toPlainText(), before);
}

TEST_F(BrowserTest, WhileTheControlsAreOffViewsAndDetailsWaitForThemToComeBack) {
  choose("Cet", "Tau Ceti");
  // The first scan gets one hit, and the second scan becomes current with none. An empty hits
  // query is therefore the starting point, and a hit with freq 1 shows that the details followed
  // the first scan.
  const std::int32_t first = frmDB->setScan(newScan(1420000000));
  frmDB->setHit(newHit(first, 1));
  frmDB->setScan(newScan(1420020000));  // the current scan now, without hits
  ASSERT_TRUE(frmDB->quHits->IsEmpty());
  TDBQuery* q = frmDB->quScans;
  // The listener is the context object of both connections, so they are dropped when it leaves
  // scope at the end of the test.
  QObject listener;
  int changes = 0, moves = 0;
  QObject::connect(q, &TDBQuery::Changed, &listener, [&] { ++changes; });
  QObject::connect(q, &TDBQuery::CurrentChanged, &listener, [&] { ++moves; });

  // Controls are switched off twice, so they count: a single EnableControls must not bring them
  // back.
  q->DisableControls();
  q->DisableControls();
  // Ascending by start_freq puts the 1420000000 scan, `first`, in the first row. That is why
  // getScan returns it below, even though no signal has been sent.
  form().moScansSQL->setPlainText("SELECT * FROM scans ORDER BY start_freq ASC");
  frmDB->ExecuteScansSQL();
  // Running the text twice while the controls are off must still send no Changed and no
  // CurrentChanged signal.
  frmDB->ExecuteScansSQL();
  EXPECT_EQ(frmDB->getScan().scan_id, first);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(moves, 0);
  // The hits detail has not followed the move to `first`, because the signal that would drive it
  // was held back.
  EXPECT_TRUE(frmDB->quHits->IsEmpty());  // still the hits of the scan before
  // The count drops from two to one, so nothing is signalled yet and the hits stay empty.
  q->EnableControls();
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(frmDB->quHits->IsEmpty());
  // The last one back: the views start over once and the details follow the new current row.
  q->EnableControls();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(moves, 1);
  // Frequency 1 is the only hit, and it belongs to `first`, so the hits now follow the row the
  // sort made current.
  EXPECT_EQ(frmDB->getHit().freq, 1);
}

TEST_F(BrowserTest, ASortDiscardsTheResetTextWhileTheDetailLinkHolds) {
  choose("Cet", "Tau Ceti");
  const std::int32_t other = frmDB->setScan(newScan(1420000000));
  frmDB->setHit(newHit(other, 1));
  const std::int32_t scan = frmDB->setScan(newScan(1420020000));
  // The hits are stored out of order (300, 100, 200) so that an ascending sort visibly changes
  // them.
  for (std::int64_t f : {1420000300, 1420000100, 1420000200}) frmDB->setHit(newHit(scan, f));
  // Reset and a fresh choice put the linked detail text, holding :scan_id, back in the hits memo
  // before the sort is tried.
  frmDB->Reset();
  choose("Cet", "Tau Ceti");
  // Record numbers start at 1, so record 2 is the second scan stored for the target; the assertion
  // checks it is `scan`.
  frmDB->quScans->SetRecNo(2);
  ASSERT_EQ(frmDB->getScan().scan_id, scan);
  ASSERT_TRUE(form().moHitsSQL->toPlainText().contains(":scan_id"));

  titleClick(form().gridHits, "freq");
  // The sort replaces the memo text with one that has no scan condition. The grid must still hold
  // only the three hits of the current scan, not the other scan's hit.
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
  // The multipliers of 20000 come out as 10, 1, 8, 3, 6 and 5 for i = 0 to 5. Sorted ascending (1,
  // 3, 5, 6, 8, 10), the rows no longer sit in the order they were stored, so the colours must
  // follow the shown row, not the stored one.
  for (int i = 0; i < 6; ++i) frmDB->setScan(newScan(1420000000 + (i % 2 ? i : 10 - i) * 20000));
  titleClick(form().gridScans, "start_freq");
  TDBGrid* grid = form().gridScans;
  ASSERT_EQ(grid->model()->rowCount(), 6);
  // grab() renders the whole widget, headers included. Cell rectangles are in viewport
  // coordinates, so each one is mapped into the grid's own coordinates before a pixel is sampled.
  const QImage shot = grid->grab().toImage();
  // The second column's cells: the first column holds the grid's current cell.
  int seen = 0;
  for (int r = 0; r < 6; ++r) {
    const QRect cell = grid->visualRect(grid->model()->index(r, 1));
    // Only rows in view are rendered, so the loop stops at the first row whose centre is out of
    // view. At least three rows must be checked.
    if (!grid->viewport()->rect().contains(cell.center())) break;
    // The sample is taken two pixels in from the cell's left edge, at the row's vertical middle.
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
  // Each case names a button and its memo as pointers to members of the generated form, applied
  // with form().*member, so one table drives every pair.
  QPushButton* Ui::TfrmDB::*button;
  zoki::TSqlMemo* Ui::TfrmDB::*memo;
  const char* text;
};

TEST_F(BrowserTest, AllAndDefaultChangeOnlyTheMemoUntilExecute) {
  // The expected texts differ in the case of "from" from button to button, and each is compared
  // exactly as that button writes it.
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
  // Each memo is first set to "SELECT 1", so a match shows that the click replaced the text.
  for (const MemoButtonCase& c : cases) {
    (form().*c.memo)->setPlainText("SELECT 1");
    (form().*c.button)->click();
    EXPECT_EQ((form().*c.memo)->toPlainText(), c.text) << c.text;
  }

  // After selecting constellation 21, All only rewrites the memo. The grid keeps its one row,
  // constellation 21, until Execute runs the new text.
  ASSERT_TRUE(frmDB->ConstellationSelect(21));
  form().btnConstellationsAll->click();
  settle();
  EXPECT_EQ(form().gridConstellations->model()->rowCount(), 1);
  EXPECT_EQ(frmDB->getConstellation().const_id, 21);
  form().btnExecuteConstellationsSQL->click();
  settle();
  // Executing the full text loads all 88 constellations and makes the first row, const_id 1,
  // current.
  EXPECT_EQ(frmDB->quConstellations->RecordCount(), 88);
  EXPECT_EQ(frmDB->getConstellation().const_id, 1);
  // An unchanged memo runs its text again.
  frmDB->quConstellations->SetRecNo(5);
  form().btnExecuteConstellationsSQL->click();
  EXPECT_EQ(frmDB->ConstellationRecNo(), 1);
}

TEST_F(BrowserTest, EscSetsTheTargetsMemo) {
  form().moTargetsSQL->setPlainText("SELECT * FROM targets where const_id=:const_id");
  // The key goes to the focused scans memo, but the expected change is to the targets memo. The
  // Escape handling is therefore not confined to the memo that receives the key.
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
  // A cell of a plain single-table select is editable. The row's scan_id is read first so the
  // server row can be checked by its key after the write.
  ASSERT_TRUE(m->flags(cell) & Qt::ItemIsEditable);
  const int id = m->index(0, frmDB->quScans->FieldIndex("scan_id")).data().toInt();
  // setData writes to the server straight away, as the admin read shows, and the cell then shows
  // the written value.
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
  // Column 0 of the join, scans.scan_id, is expected to be not editable.
  EXPECT_FALSE(frmDB->quRetest->IsEditable(0));

  // The retest grid writes the station's own hits: rows of this database's hits table are not
  // its to write, even where a key matches.
  frmDB->setHit(newHit(id, 1420000000));
  ASSERT_TRUE(frmDB->HitRetestSelect("SELECT * FROM hits"));
  ASSERT_GT(frmDB->quRetest->RecordCount(), 0);
  EXPECT_FALSE(frmDB->quRetest->IsEditable(frmDB->quRetest->FieldIndex("notes")));
  // The program's own Edit on such rows is refused with EDatabaseError, just as the grid refuses
  // the cell.
  EXPECT_THROW(frmDB->quRetest->Edit({{"notes", "not here"}}), zoki::EDatabaseError);
  // Once the station schema is ensured, the same select qualified by that schema yields an
  // editable notes column.
  zoki::test::EnsureStationSchema();
  ASSERT_TRUE(frmDB->HitRetestSelect("SELECT * FROM zokiac7_zoki.hits"));
  EXPECT_TRUE(frmDB->quRetest->IsEditable(frmDB->quRetest->FieldIndex("notes")));
}

TEST_F(BrowserTest, ASqlErrorShowsTheStandardBoxAndTheWindowStaysUsable) {
  threeScans();
  // The misspelled keyword makes the server refuse the text. Exactly one exception box is
  // expected, and the query is left inactive.
  form().moScansSQL->setPlainText("SELEC * FROM scans");
  form().btnExecuteScansQuerySQL->click();
  ASSERT_EQ(dialogs.exceptions.size(), 1);
  EXPECT_FALSE(frmDB->quScans->Active());

  // A valid text in mixed case then runs with no new box and holds the three scans, so the error
  // left the window usable.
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
  // Select All and Execute bring back a grid of all three scans after the failed sort.
  form().btnScansSelectAll->click();
  form().btnExecuteScansQuerySQL->click();
  settle();
  EXPECT_EQ(form().gridScans->model()->rowCount(), 3);
}

TEST_F(BrowserTest, TheRetestMemoRunsOnHitSelect) {
  // The retest memo starts with a trailing blank, while its query holds a different text and is
  // inactive until Retest is clicked.
  EXPECT_EQ(form().moRetestSQL->toPlainText(), "SELECT * FROM hits ");
  EXPECT_EQ(frmDB->quRetest->SQL(), "SELECT * From targets");
  EXPECT_FALSE(frmDB->quRetest->Active());
  form().btnRetest->click();
  EXPECT_TRUE(frmDB->quRetest->Active());
  // The text run is the memo's text followed by a newline.
  EXPECT_EQ(frmDB->quRetest->SQL(), "SELECT * FROM hits \n");

  // A refused retest text still makes HitRetestSelect return true. The failure is reported only as
  // this exact message, with no exception box.
  EXPECT_TRUE(frmDB->HitRetestSelect("SELECT * FROM no_such_table"));
  EXPECT_EQ(dialogs.messages, QStringList{"ExecuteHitRestestSelectSQL Failure"});
}

TEST_F(BrowserTest, TheRowOperationsWriteTheStoresRecords) {
  choose("Cet", "Tau Ceti");
  const std::int32_t scan = frmDB->setScan(newScan(1420000000));
  const std::int32_t hit = frmDB->setHit(newHit(scan, 1420001234));
  // HitAppend stores a copy of the current hit under a new id, keeping its freq and giving
  // false_by the value "none".
  frmDB->HitAppend();
  const std::int32_t copy = frmDB->getHit().hit_id;
  EXPECT_NE(copy, hit);
  EXPECT_EQ(admin().value("SELECT false_by FROM hits WHERE hit_id = ?", {copy}).toString(), "none");
  EXPECT_EQ(admin().value("SELECT freq FROM hits WHERE hit_id = ?", {copy}).toLongLong(),
            1420001234);
  // The change is made through getHit(), and the test relies on it reaching the row that HitEdit
  // writes.
  frmDB->getHit().false_by = "by hand";
  frmDB->HitEdit();
  EXPECT_EQ(admin().value("SELECT false_by FROM hits WHERE hit_id = ?", {copy}).toString(),
            "by hand");

  TZOKIData d;
  d.hit_id = copy;
  // One path uses backslashes and the other slashes. The appended record must hold only the names
  // after the last separator, "a.jpg" and "a.wav".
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

  // BirdAppend must add exactly one row to the birds table.
  const int birds = admin().value("SELECT COUNT(*) FROM birds").toInt();
  frmDB->BirdAppend();
  EXPECT_EQ(admin().value("SELECT COUNT(*) FROM birds").toInt(), birds + 1);
}

TEST_F(BrowserTest, AGridShowsItsFirstRowsAtOnceAndTheRestWhenTheWindowIsFree) {
  choose("Cet", "Tau Ceti");
  // Three whole pages plus five rows, so the last page is partial.
  constexpr int kScans = 3 * TDBQuery::kPageRows + 5;
  // seq_1_to_N is MariaDB's sequence table of 1 to N, so the scans get start_freq 1 to kScans in
  // order.
  admin().exec(QString("INSERT INTO scans (target_id, start_freq) SELECT ?, seq FROM seq_1_to_%1")
                   .arg(kScans),
               {frmDB->getTarget().target_id});
  frmDB->ExecuteScansSQL();
  TDBGrid* grid = form().gridScans;
  // Right after Execute the model holds exactly one page.
  EXPECT_EQ(grid->model()->rowCount(), TDBQuery::kPageRows);
  // Scrolling asks for the next rows at once.
  grid->scrollToBottom();
  EXPECT_GT(grid->model()->rowCount(), TDBQuery::kPageRows);
  // After the background read and settle, every row is shown, and the last start_freq is kScans,
  // matching the stored order.
  ASSERT_TRUE(readInBackground(frmDB->quScans));
  settle();
  EXPECT_EQ(grid->model()->rowCount(), kScans);
  EXPECT_EQ(column(grid, "start_freq").last(), QString::number(kScans));
  // Clicking a row makes it the current scan.
  grid->setCurrentIndex(grid->model()->index(kScans - 2, 1));
  EXPECT_EQ(frmDB->getScan().start_freq, kScans - 1);
}

// ---- Edits are written where the row was read from

struct OtherDatabaseCase {
  TDBGrid* Ui::TfrmDB::*grid;
  QPushButton* Ui::TfrmDB::*execute;
  zoki::TSqlMemo* Ui::TfrmDB::*memo;
  const char* table;
  const char* key;
  const char* column;
  // The edited value is a string for text columns and a qlonglong for the birds freq, so it
  // compares equal to what the server returns.
  QVariant edited;
};

TEST_F(BrowserTest, AnEditUnderATextOfAnotherDatabaseWritesThatDatabasesRow) {
  choose("Cet", "Tau Ceti");
  const std::int32_t target = frmDB->getTarget().target_id;
  const std::int32_t scan = frmDB->setScan(newScan(1420000000, "ours"));
  THit h = newHit(scan, 1420000100);
  h.notes = "ours";
  const std::int32_t hit = frmDB->setHit(h);
  TZOKIData d;
  d.hit_id = hit;
  d.wav_file_name = "ours.wav";
  const std::int32_t data = frmDB->setZOKIData(d);
  // The station's first bird gets freq 111, a value different from the other database's 222, so a
  // write to the wrong row would show.
  const int bird = admin().value("SELECT MIN(bird_id) FROM birds").toInt();
  admin().exec("UPDATE birds SET freq = 111 WHERE bird_id = ?", {bird});
  // Another database with a row of the same key in each table (as the "Test" choice has).
  zoki::test::ScratchDatabase other(false);
  other.admin().exec("INSERT INTO scans (scan_id, target_id, notes) VALUES (?, ?, 'theirs')",
                     {scan, target});
  other.admin().exec("INSERT INTO hits (hit_id, scan_id, notes) VALUES (?, ?, 'theirs')", {hit, scan});
  other.admin().exec(
      "INSERT INTO zoki_data (zoki_data_id, hit_id, wav_file_name) VALUES (?, ?, 'theirs.wav')",
      {data, hit});
  other.admin().exec("INSERT INTO birds (bird_id, freq) VALUES (?, 222)", {bird});

  // The ids line up by index with the cases below: scan, hit, data and bird.
  const std::int32_t ids[] = {scan, hit, data, bird};
  const OtherDatabaseCase cases[] = {
      {&Ui::TfrmDB::gridScans, &Ui::TfrmDB::btnExecuteScansQuerySQL, &Ui::TfrmDB::moScansSQL,
       "scans", "scan_id", "notes", "edited scan"},
      {&Ui::TfrmDB::gridHits, &Ui::TfrmDB::btnExecuteHitsQuerySQL, &Ui::TfrmDB::moHitsSQL, "hits",
       "hit_id", "notes", "edited hit"},
      {&Ui::TfrmDB::gridZOKIData, &Ui::TfrmDB::btnExecuteDataQuerySQL, &Ui::TfrmDB::moZOKIDataSQL,
       "zoki_data", "zoki_data_id", "wav_file_name", "edited.wav"},
      {&Ui::TfrmDB::gridBirds, &Ui::TfrmDB::btnExecuteBirdsQuerySQL, &Ui::TfrmDB::moBirdsSQL,
       "birds", "bird_id", "freq", qlonglong(1420123456)},
  };
  for (int i = 0; i < 4; ++i) {
    const OtherDatabaseCase& c = cases[i];
    SCOPED_TRACE(c.table);
    // The same select reads a row by key in either database. The station's value is kept to check
    // it stays unchanged.
    const QString select = QString("SELECT %1 FROM %2 WHERE %3 = ?").arg(c.column, c.table, c.key);
    const QVariant ours = admin().value(select, {ids[i]});
    (form().*c.memo)->setPlainText(QString("SELECT * FROM `%1`.%2").arg(other.name(), c.table));
    (form().*c.execute)->click();
    settle();
    ASSERT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
    QAbstractItemModel* m = (form().*c.grid)->model();
    TDBQuery* q = (form().*c.grid)->gridModel()->query();
    ASSERT_EQ(m->rowCount(), 1);
    // The single row shown must be the other database's row with the shared key.
    ASSERT_EQ(m->index(0, q->FieldIndex(c.key)).data().toInt(), ids[i]);
    const QModelIndex cell = m->index(0, q->FieldIndex(c.column));
    ASSERT_TRUE(m->flags(cell) & Qt::ItemIsEditable);
    ASSERT_TRUE(m->setData(cell, c.edited));
    // The write must reach the database the text named and leave the station's row of the same key
    // unchanged.
    EXPECT_EQ(other.admin().value(select, {ids[i]}), c.edited) << "the row shown is written";
    EXPECT_EQ(admin().value(select, {ids[i]}), ours) << "the station's row of that key stays";
    EXPECT_EQ(cell.data().toString(), c.edited.toString()) << "the grid shows the row it wrote";
    EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
  }
}

TEST_F(BrowserTest, RowsThatCannotBeToldByTheirKeyAreNotWritten) {
  TDBQuery* q = frmDB->quBirds;
  const int bird = admin().value("SELECT MIN(bird_id) FROM birds").toInt();
  // freqOf reads the station bird's freq each time, so the final check compares it with the value
  // before any edit.
  const auto freqOf = [&] { return admin().value("SELECT freq FROM birds WHERE bird_id = ?", {bird}); };
  const QVariant before = freqOf();

  // A join that holds the key: the table's own columns are written, another table's are not.
  choose("Cet", "Tau Ceti");
  const std::int32_t scan = frmDB->setScan(newScan(1420000000, "the scan's notes"));
  // Linking the bird to the new scan gives the join exactly one row.
  admin().exec("UPDATE birds SET scan_id = ? WHERE bird_id = ?", {scan, bird});
  form().moBirdsSQL->setPlainText(
      "SELECT birds.*, scans.notes AS scan_notes FROM birds JOIN scans ON scans.scan_id = "
      "birds.scan_id");
  form().btnExecuteBirdsQuerySQL->click();
  ASSERT_EQ(q->RecordCount(), 1);
  EXPECT_TRUE(q->IsEditable(q->FieldIndex("freq")));
  EXPECT_FALSE(q->IsEditable(q->FieldIndex("scan_notes")));
  // Setting the joined scans column throws, and the scan's notes on the server are unchanged.
  EXPECT_THROW(q->SetValue(0, q->FieldIndex("scan_notes"), "x"), zoki::EDatabaseError);
  EXPECT_EQ(admin().value("SELECT notes FROM scans WHERE scan_id = ?", {scan}), "the scan's notes");

  // The same table twice: only the columns of the key's row.
  form().moBirdsSQL->setPlainText(
      "SELECT a.bird_id, a.freq, b.freq AS next_freq FROM birds a JOIN birds b ON b.bird_id > "
      "a.bird_id ORDER BY a.bird_id, b.bird_id");
  form().btnExecuteBirdsQuerySQL->click();
  EXPECT_TRUE(q->IsEditable(q->FieldIndex("freq")));
  EXPECT_FALSE(q->IsEditable(q->FieldIndex("next_freq")));

  // Rows of a union, of a derived table or computed: no table row to write, and the refusal
  // says why.
  const struct {
    const char* text;
    bool rowsOfTheTable;  // the key is the table's: the program's own edits of the row go in
  } shapes[] = {
      {"SELECT * FROM birds UNION ALL SELECT * FROM birds", false},
      {"SELECT * FROM (SELECT * FROM birds) AS b", false},
      {"SELECT bird_id, 5 AS freq FROM birds", true},
  };
  for (const auto& [text, rowsOfTheTable] : shapes) {
    SCOPED_TRACE(text);
    form().moBirdsSQL->setPlainText(text);
    form().btnExecuteBirdsQuerySQL->click();
    settle();
    ASSERT_FALSE(q->IsEmpty());
    const int freq = q->FieldIndex("freq");
    EXPECT_FALSE(form().gridBirds->model()->flags(form().gridBirds->model()->index(0, freq)) &
                 Qt::ItemIsEditable);
    EXPECT_FALSE(form().gridBirds->model()->setData(form().gridBirds->model()->index(0, freq),
                                                    qlonglong(5)));
    if (rowsOfTheTable) continue;
    try {
      q->Edit({{"freq", qlonglong(5)}});
      ADD_FAILURE() << "an edit of rows that cannot be told was written";
    } catch (const zoki::EDatabaseError& e) {
      EXPECT_TRUE(QString(e.what()).contains("cannot be told")) << e.what();
    }
  }
  // After every case the station bird's freq is still the value it had at the start.
  EXPECT_EQ(freqOf(), before);
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

// ---- The cells' editors

TEST_F(BrowserTest, ACellEditorKeepsEveryDigitAndALeftCellWritesNothing) {
  choose("Cet", "Tau Ceti");
  const std::int32_t scan = frmDB->setScan(newScan(1420000000));
  THit h = newHit(scan, 1420000100);  // right ascension 1.734467f, declination -15.9375
  h.notes = "kept";
  const std::int32_t hit = frmDB->setHit(h);
  // The amplitude has twelve decimals so that an editor dropping digits would change it.
  admin().exec("UPDATE hits SET amplitude = -70.123456789012 WHERE hit_id = ?", {hit});
  frmDB->ExecuteHitsSQL();
  settle();
  TDBGrid* grid = form().gridHits;
  QAbstractItemModel* m = grid->model();
  // COM_UPDATE counts the UPDATE statements run on the window's own connection. Equal counts
  // before and after mean the unchanged cells sent no UPDATE.
  const auto updates = [] {
    return frmDB->conDB
        .SelectValue("SELECT VARIABLE_VALUE FROM information_schema.SESSION_STATUS "
                     "WHERE VARIABLE_NAME = 'COM_UPDATE'")
        .toInt();
  };
  const auto column = [&](const char* name) {
    return admin().value(QString("SELECT %1 FROM hits WHERE hit_id = ?").arg(name), {hit});
  };
  // Opens the cell's editor as a double click would, lets `change` act on it, then presses Enter.
  const auto editCell = [&](const char* name, const std::function<void(QLineEdit*)>& change) {
    const QModelIndex cell = m->index(0, frmDB->quHits->FieldIndex(name));
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    QWidget* editor = nullptr;
    for (QWidget* w : grid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (w->isVisible()) editor = w;
    }
    if (!editor) {
      ADD_FAILURE() << "no editor for " << name;
      return QString();
    }
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QString shown = line ? line->text() : QString("<not a line edit>");
    change(line);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    settle();
    return shown;
  };

  // The default locale at the start is kept and restored at the end.
  const QLocale before;
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::German, QLocale::Germany)}) {
    SCOPED_TRACE(locale.name().toStdString());
    QLocale::setDefault(locale);
    const int writes = updates();
    const QVariant ra = column("right_ascension"), dec = column("declination"),
                   amplitude = column("amplitude"), notes = column("notes"), bin = column("et_bin");
    // The float 1.734467f widened to double is 1.7344670295715332. The editor must show every
    // digit, with the current locale's decimal point.
    EXPECT_EQ(editCell("right_ascension", [](QLineEdit*) {}),
              QString("1.7344670295715332").replace('.', locale.decimalPoint()));
    EXPECT_EQ(editCell("declination", [](QLineEdit*) {}),
              QString("-15.9375").replace('.', locale.decimalPoint()));
    editCell("amplitude", [](QLineEdit*) {});
    editCell("notes", [](QLineEdit*) {});
    editCell("et_bin", [](QLineEdit*) {});
    // Opening and confirming five cells without changes must send no UPDATE and leave every value
    // as it was.
    EXPECT_EQ(updates(), writes) << "cells left as they were write nothing";
    EXPECT_EQ(column("right_ascension"), ra);
    EXPECT_EQ(column("declination"), dec);
    EXPECT_EQ(column("amplitude"), amplitude);
    EXPECT_EQ(column("notes"), notes);
    EXPECT_EQ(column("et_bin"), bin);
  }
  // An edited value keeps its digits.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // type returns an action that sets the editor's text, doing nothing if the editor is not a line
  // edit.
  const auto type = [](const char* text) {
    return [text](QLineEdit* e) {
      if (e) e->setText(text);
    };
  };
  // Typed with a German decimal comma, the value must be stored as exactly that double.
  editCell("declination", type("-15,93751234567891"));
  EXPECT_EQ(column("declination").toDouble(), -15.93751234567891);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  editCell("right_ascension", type("23.999999999999996"));
  EXPECT_EQ(column("right_ascension").toDouble(), 23.999999999999996);
  QLocale::setDefault(before);
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

// ---- Memo texts of any size

TEST_F(BrowserTest, EveryMemoTextIsReadWholeOnceTheWindowIsFree) {
  choose("Cet", "Tau Ceti");
  const std::int32_t hit = frmDB->setHit(newHit(frmDB->setScan(newScan(1420000000)), 1));
  // Eighteen whole pages plus seven rows.
  constexpr int kRecords = 18 * TDBQuery::kPageRows + 7;
  // The names are padded to five digits, so their text order is their number order (r00001, r00002
  // and so on).
  admin().exec(QString("INSERT INTO zoki_data (hit_id, wav_file_name, zml) "
                       "SELECT ?, CONCAT('r', LPAD(seq, 5, '0')), '' FROM seq_1_to_%1")
                   .arg(kRecords),
               {hit});
  // Another hit's records stay out, the master's condition still applies.
  admin().exec("INSERT INTO zoki_data (hit_id, wav_file_name) VALUES (?, 'other')", {hit + 1});
  // name(n) builds the wav name of record n, as the insert made it.
  const auto name = [](int n) { return QString("r%1").arg(n, 5, 10, QChar('0')); };
  const struct {
    const char* text;
    int rows;
    std::function<QString(int)> row;  // the wav file name of a row, when the order is known
  } cases[] = {
      {"SELECT * FROM zoki_data LIMIT 1000000", kRecords, [&](int r) { return name(r + 1); }},
      {"SELECT * FROM zoki_data ORDER BY wav_file_name DESC LIMIT 5, 1000", 1000,
       [&](int r) { return name(kRecords - 5 - r); }},
      {"SELECT * FROM zoki_data ORDER BY wav_file_name LIMIT 1000 OFFSET 10", 1000,
       [&](int r) { return name(r + 11); }},
      {"SELECT * FROM zoki_data UNION ALL SELECT * FROM zoki_data", 2 * kRecords, {}},
      {"SELECT * FROM zoki_data LIMIT 0", 0, {}},
  };
  TDBQuery* q = frmDB->quZOKIData;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    form().moZOKIDataSQL->setPlainText(c.text);
    form().btnExecuteDataQuerySQL->click();
    ASSERT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
    // Right after Execute at most one page plus the current row is held.
    EXPECT_LE(q->RowsHeld(), TDBQuery::kPageRows + 1) << "the first rows at once";
    ASSERT_TRUE(readInBackground(q));
    const int wav = q->FieldIndex("wav_file_name"), hitColumn = q->FieldIndex("hit_id");
    ASSERT_GE(wav, 0);
    int rows = 0;
    // Value returns an invalid QVariant past the last row, which ends the count. Every row must
    // belong to `hit`, so the other hit's record never counts toward a limit.
    for (; q->Value(rows, wav).isValid(); ++rows) {
      ASSERT_EQ(q->Value(rows, hitColumn).toInt(), hit) << rows;
      if (c.row) {
        ASSERT_EQ(q->Value(rows, wav).toString(), c.row(rows)) << rows;
      }
    }
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(q->RecordCount(), c.rows);
    // Each row is held once, plus one more for the current row when there are rows at all.
    EXPECT_EQ(q->RowsHeld(), c.rows + (c.rows > 0 ? 1 : 0)) << "each row once, and the current";
    // serverEnds is given the first 20 characters of the text to check that none of it is still
    // running on the server.
    EXPECT_TRUE(serverEnds(QString(c.text).left(20))) << "nothing of it waits on the server";
    settle();
    // The grid may show at most the rows read, or a single row when there are none.
    EXPECT_LE(form().gridZOKIData->model()->rowCount(), std::max(c.rows, 1));
  }
}

TEST_F(BrowserTest, AFailingMemoTextIsQuotedAsTheOperatorWroteIt) {
  const struct {
    QPushButton* Ui::TfrmDB::*execute;
    zoki::TSqlMemo* Ui::TfrmDB::*memo;
    const char* text;
    // The server quotes part of the operator's text in its error. The shown message must quote it
    // and must contain none of these words, which are not in the memo's text.
    const char* quoted;  // what the server quotes of the operator's text
  } cases[] = {
      {&Ui::TfrmDB::btnExecuteBirdsQuerySQL, &Ui::TfrmDB::moBirdsSQL,
       "SELECT * FROM birds WHERE LIMIT 10", "'LIMIT 10'"},
      {&Ui::TfrmDB::btnExecuteDataQuerySQL, &Ui::TfrmDB::moZOKIDataSQL,
       "SELECT * FROM zoki_data WHERE LIMIT 10", "'LIMIT 10'"},
      {&Ui::TfrmDB::btnExecuteHitsQuerySQL, &Ui::TfrmDB::moHitsSQL,
       "SELECT * FROM hits UNION SELECT no_such_column FROM hits", "'no_such_column'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The exceptions are cleared per case, so each case must add exactly one.
    dialogs.exceptions.clear();
    (form().*c.memo)->setPlainText(c.text);
    (form().*c.execute)->click();
    ASSERT_EQ(dialogs.exceptions.size(), 1);
    const QString shown = dialogs.exceptions[0];
    EXPECT_TRUE(shown.contains(c.quoted)) << shown.toStdString();
    for (const char* ours : {"zoki_page", "LIMIT 0", "Hit_ID", "Scan_ID"}) {
      EXPECT_FALSE(shown.contains(ours)) << shown.toStdString();
    }
  }
}

TEST_F(BrowserTest, TheNavigatorShowsItsPicturesWithTheWindow) {
  frmDB->show();
  const QList<QToolButton*> buttons = form().DBNavigator1->findChildren<QToolButton*>();
  // After the window is shown the navigator has six tool buttons, each with an icon.
  ASSERT_EQ(buttons.size(), 6);
  for (QToolButton* b : buttons) EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
}

TEST_F(BrowserTest, OffLineTheExecuteButtonsShowTheDataLayersError) {
  // With the connection closed, each Execute button must show one box whose text contains "the
  // connection is closed".
  frmDB->conDB.Disconnect();
  QPushButton* Ui::TfrmDB::*const buttons[] = {
      &Ui::TfrmDB::btnExecuteConstellationsSQL, &Ui::TfrmDB::btnExecuteTargetQuerySQL,
      &Ui::TfrmDB::btnExecuteScansQuerySQL,     &Ui::TfrmDB::btnExecuteHitsQuerySQL,
      &Ui::TfrmDB::btnExecuteDataQuerySQL,      &Ui::TfrmDB::btnExecuteBirdsQuerySQL,
  };
  for (QPushButton* Ui::TfrmDB::*b : buttons) {
    SCOPED_TRACE((form().*b)->objectName().toStdString());
    dialogs.exceptions.clear();
    (form().*b)->click();
    ASSERT_EQ(dialogs.exceptions.size(), 1);
    EXPECT_TRUE(dialogs.exceptions[0].contains("the connection is closed"))
        << dialogs.exceptions[0].toStdString();
  }
  // A title click runs its table too.
  dialogs.exceptions.clear();
  // The title click also runs its text, so it too shows one box while offline.
  titleClick(form().gridScans, "start_freq");
  EXPECT_EQ(dialogs.exceptions.size(), 1);
}

struct TitleCase {
  TDBGrid* Ui::TfrmDB::*grid;
  zoki::TSqlMemo* Ui::TfrmDB::*memo;
  const char* field;
  const char* sorted;
};

TEST_F(BrowserTest, EveryTableGridButTheConstellationsSortsByATitleClick) {
  choose("Cet", "Tau Ceti");
  frmDB->setHit(newHit(frmDB->setScan(newScan(1420000000)), 1));
  // Each grid's Tag has not been touched yet, so the first click sorts ascending. The
  // constellations memo stays at its full-table text.
  const TitleCase cases[] = {
      {&Ui::TfrmDB::gridTargets, &Ui::TfrmDB::moTargetsSQL, "name",
       "SELECT * FROM targets ORDER BY name ASC"},
      {&Ui::TfrmDB::gridScans, &Ui::TfrmDB::moScansSQL, "notes",
       "SELECT * FROM scans ORDER BY notes ASC"},
      {&Ui::TfrmDB::gridHits, &Ui::TfrmDB::moHitsSQL, "freq", "SELECT * FROM hits ORDER BY freq ASC"},
      {&Ui::TfrmDB::gridZOKIData, &Ui::TfrmDB::moZOKIDataSQL, "amplitude",
       "SELECT * FROM zoki_data ORDER BY amplitude ASC"},
      {&Ui::TfrmDB::gridBirds, &Ui::TfrmDB::moBirdsSQL, "freq", "SELECT * FROM birds ORDER BY freq ASC"},
      {&Ui::TfrmDB::gridConstellations, &Ui::TfrmDB::moConstellationsSQL, "name",
       "SELECT * FROM constellations"},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.sorted);
    TDBGrid* grid = form().*c.grid;
    // FieldIndex of at least 0 shows that the field exists, so a failed sort is not a missing
    // column.
    ASSERT_GE(grid->gridModel()->query()->FieldIndex(c.field), 0);
    titleClick(grid, c.field);
    EXPECT_EQ((form().*c.memo)->toPlainText(), c.sorted);
  }
  EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
}

// Every grid shows its titles and the values of its rows whole, names and date-times included,
// at the platform's font.
TEST_F(BrowserTest, EveryGridShowsItsTitlesAndValuesWhole) {
  // A US locale fixes how the date-times are shown. The default is set to C at the end, not to the
  // locale the test found.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  choose("And", "Upsilon Andromedae A");
  const std::int32_t scan = frmDB->setScan(newScan(1420000000, "a scan in the afternoon"));
  THit h = newHit(scan, 1420001234);
  // Long texts in false_by, notes, file names and the CRLF zml give the grids wide values to fit.
  h.false_by = "Retest and Closed: 12/13/26 11:59:58 PM by: JO32et";
  h.notes = "Huge and Ugly";
  const std::int32_t hit = frmDB->setHit(h);
  TZOKIData d;
  d.hit_id = hit;
  d.date_time = zoki::test::Utc(2026, 12, 13, 23, 59, 58);
  d.Amplitude = -71.25f;
  d.wav_file_name = "ZOKI_20261213_235958_00042.wav";
  d.jpg_file_name = "ZOKI_20261213_235958_00042.jpg";
  d.zml = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<ZOKI_Station>\r\n</ZOKI_Station>\r\n";
  ASSERT_GT(frmDB->setZOKIData(d), 0);
  TBird b;
  b.scan_id = scan;
  b.date_time = zoki::test::Utc(2026, 12, 13, 23, 59, 58);
  b.freq = 1420405752;
  b.Amplitude = -80.5f;
  frmDB->setBird(b);
  frmDB->ExecuteBirdsSQL();
  settle();
  for (TDBGrid* grid : {form().gridConstellations, form().gridTargets, form().gridScans,
                        form().gridHits, form().gridZOKIData, form().gridBirds})
    EXPECT_GT(grid->model()->rowCount(), 0) << grid->objectName().toStdString();

  // TextsThatDoNotFit lists every text in the window that is cut off; none is allowed.
  const QStringList cut = zoki::test::TextsThatDoNotFit(frmDB);
  EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
  // Nor is a column wider than its texts: what follows it stays in view.
  for (TDBGrid* grid : {form().gridConstellations, form().gridTargets, form().gridScans,
                        form().gridHits, form().gridZOKIData, form().gridBirds}) {
    // Every column of each grid must also be no wider than its texts, allowing a slack of 4.
    const QStringList wide = zoki::test::GridColumnsWiderThanTheirTexts(grid, 4);
    EXPECT_TRUE(wide.isEmpty()) << wide.join('\n').toStdString();
  }
  QLocale::setDefault(QLocale::c());
}

TEST_F(BrowserTest, HitDataSelectionsFollowTheHitNotTheRecordNumber) {
  choose("Cet", "Tau Ceti");
  const std::int32_t scan = frmDB->setScan(newScan(1420000000));
  const std::int32_t first = frmDB->setHit(newHit(scan, 1));
  // Records of the first hit whose own numbers are far from any hit's number, and a record
  // numbered like the second hit but of the first.
  admin().exec("INSERT INTO zoki_data (zoki_data_id, hit_id, wav_file_name) VALUES (5000, ?, 'a')",
               {first});
  const std::int32_t second = frmDB->setHit(newHit(scan, 2));
  admin().exec("INSERT INTO zoki_data (zoki_data_id, hit_id, wav_file_name) VALUES (?, ?, 'b')",
               {second, first});
  admin().exec("INSERT INTO zoki_data (zoki_data_id, hit_id, wav_file_name) VALUES (6000, ?, 'c')",
               {second});
  ASSERT_NE(second, first);

  ASSERT_TRUE(frmDB->ZOKIDataSelect(second));
  // The select is by hit_id with LIMIT 1, and its single record is 'c', the second hit's.
  EXPECT_EQ(form().moZOKIDataSQL->toPlainText(),
            QString("SELECT * from zoki_data where hit_id =%1 LIMIT 1").arg(second));
  EXPECT_EQ(frmDB->getZOKIData().hit_id, second);
  EXPECT_EQ(frmDB->getZOKIData().wav_file_name, "c");

  // Reset: the grid holds the records of the current hit (the second), by their hit.
  frmDB->Reset();
  choose("Cet", "Tau Ceti");
  // The last scan is the one stored here, and its second hit is `second`.
  frmDB->quScans->SetRecNo(frmDB->quScans->RecordCount());
  frmDB->quHits->SetRecNo(2);
  ASSERT_EQ(frmDB->getHit().hit_id, second);
  EXPECT_EQ(column(form().gridZOKIData, "wav_file_name"), QStringList{"c"});
  frmDB->quHits->SetRecNo(1);
  settle();
  // Record 1, the first hit, shows its two records, 'b' before 'a'.
  EXPECT_EQ(column(form().gridZOKIData, "wav_file_name"), (QStringList{"b", "a"}));
}

// A title click sorts by the column it names, whatever the name: one with a blank, a semicolon,
// a quote or only digits is one name, not the end of the text or a column's number; a reserved
// word is the name, not the word, and one that looks like a number is not that number.
TEST_F(BrowserTest, ATitleClickSortsByTheColumnItNamesWhateverTheName) {
  // The column names hold a semicolon with a statement, a blank, a backquote, only a digit, a
  // reserved word and a text that reads like a number. None of them may break the sort text.
  admin().exec("ALTER TABLE birds ADD COLUMN `freq; DELETE FROM birds` INT NOT NULL DEFAULT 0, "
               "ADD COLUMN `two words` INT NOT NULL DEFAULT 0, ADD COLUMN `it``s` INT NOT NULL "
               "DEFAULT 0, ADD COLUMN `2` INT NOT NULL DEFAULT 0, ADD COLUMN `order` INT NOT NULL "
               "DEFAULT 0, ADD COLUMN `1e5` INT NOT NULL DEFAULT 0");
  // All birds are deleted and three rows stored with 2, 3 and 1 in every column, so any column
  // sorts to 1, 2, 3.
  admin().exec("DELETE FROM birds");
  for (int v : {2, 3, 1}) {
    admin().exec("INSERT INTO birds (freq, `freq; DELETE FROM birds`, `two words`, `it``s`, `2`, "
                 "`order`, `1e5`) VALUES (1420000000 + ?, ?, ?, ?, ?, ?, ?)",
                 {v, v, v, v, v, v, v});
  }
  frmDB->ExecuteBirdsSQL();
  settle();
  TDBGrid* grid = form().gridBirds;
  const struct {
    const char* field;
    const char* sorted;
  } cases[] = {
      {"freq; DELETE FROM birds", "SELECT * FROM birds ORDER BY `freq; DELETE FROM birds` ASC"},
      {"two words", "SELECT * FROM birds ORDER BY `two words` ASC"},
      {"it`s", "SELECT * FROM birds ORDER BY `it``s` ASC"},
      {"2", "SELECT * FROM birds ORDER BY `2` ASC"},
      {"order", "SELECT * FROM birds ORDER BY `order` ASC"},
      {"1e5", "SELECT * FROM birds ORDER BY `1e5` ASC"},
      {"freq", "SELECT * FROM birds ORDER BY freq ASC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // Tag is reset to 0 for each column, so its first click sorts ascending and its second
    // descending.
    grid->Tag = 0;
    titleClick(grid, c.field);
    EXPECT_EQ(form().moBirdsSQL->toPlainText(), c.sorted);
    EXPECT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').toStdString();
    EXPECT_EQ(column(grid, "two words"), (QStringList{"1", "2", "3"}));
    titleClick(grid, c.field);
    EXPECT_EQ(column(grid, "two words"), (QStringList{"3", "2", "1"}));
    // Three birds remain after both clicks, so the semicolon name never ran as a statement.
    EXPECT_EQ(admin().value("SELECT COUNT(*) FROM birds").toInt(), 3);
  }
}

// Every word the server knows, and every character set's name after an underscore (which
// starts a text), as the name of a column: the sort text of a title click sorts by that column,
// both ways, whichever letters the name is written in.
TEST(SortText, NamesTheColumnWhateverWordItsNameIs) {
  zoki::test::ScratchDatabase db(false);
  zoki::test::AdminConnection& admin = db.admin();
  QStringList names;
  QSqlQuery q(admin.db());
  // The candidates are every server keyword plus each character set's name after an underscore,
  // and '_utf8'.
  ASSERT_TRUE(q.exec("SELECT WORD FROM information_schema.KEYWORDS UNION "
                     "SELECT CONCAT('_', CHARACTER_SET_NAME) FROM information_schema.CHARACTER_SETS "
                     "UNION SELECT '_utf8'"));
  // Only names made of letters, digits and underscores that do not start with a digit are kept,
  // and more than 500 must remain.
  const QRegularExpression word("^[A-Za-z_][A-Za-z0-9_]*$");
  while (q.next()) {
    const QString name = q.value(0).toString();
    if (word.match(name).hasMatch()) names << name;
  }
  ASSERT_GT(names.size(), 500);
  // A table of at most 200 of them, with rows 2, 3 and 1 in each column.
  constexpr int kColumns = 200;
  QStringList misread;
  // The names are taken in tables of 200 columns each, named words_0, words_1 and so on.
  for (int first = 0; first < names.size(); first += kColumns) {
    const QStringList columns = names.mid(first, kColumns);
    const QString table = QStringLiteral("words_%1").arg(first / kColumns);
    QStringList defined, quoted;
    for (const QString& c : columns) {
      // The columns are defined and selected with QuotedName. Only the ORDER BY uses OrderByName,
      // the function under test.
      defined << zoki::sql::QuotedName(c) + " INT";
      quoted << zoki::sql::QuotedName(c);
    }
    admin.exec("CREATE TABLE " + table + " (" + defined.join(", ") + ")");
    for (const char* v : {"2", "3", "1"}) {
      admin.exec("INSERT INTO " + table + " VALUES (" + QStringList(columns.size(), v).join(", ") + ")");
    }
    for (int i = 0; i < columns.size(); ++i) {
      const QString& c = columns[i];
      // Each name is tried in upper and in lower case. ASC must put 1 first and DESC must put 3
      // first; any other result, or a refused text, adds the name to misread.
      for (const QString& written : {c.toUpper(), c.toLower()}) {
        const QString sorted = "SELECT " + quoted[i] + " FROM " + table + " ORDER BY " + zoki::OrderByName(written);
        QSqlQuery s(admin.db());
        const bool ran = s.exec(sorted + " ASC") && s.next() && s.value(0).toInt() == 1 &&
                         s.exec(sorted + " DESC") && s.next() && s.value(0).toInt() == 3;
        if (!ran) misread << written;
      }
    }
  }
  EXPECT_TRUE(misread.isEmpty()) << misread.join(' ').toStdString();
}

// A text of megabytes on one line, pasted into a memo, runs as it was written: the memo holds it
// in pieces of a line and gives it back whole.
TEST_F(BrowserTest, ALongTextPastedIntoAMemoRunsAsItWasWritten) {
  // The value is four million characters, so the text is about eight million characters on one
  // line.
  const QString value = QString("0123456789").repeated(400000);
  const QString text = "SELECT LENGTH('" + value + "') AS n, MD5('" + value + "') AS h";
  zoki::TSqlMemo* memo = form().moBirdsSQL;
  memo->clear();
  QApplication::clipboard()->setText(text);
  memo->paste();
  EXPECT_EQ(memo->SqlText(), text);
  // The memo splits the single line into pieces of kPieceChars, so it has at least about size /
  // kPieceChars blocks. SqlText must still return the line unsplit.
  EXPECT_GT(memo->document()->blockCount(), text.size() / zoki::TSqlMemo::kPieceChars - 1);
  form().btnExecuteBirdsQuerySQL->click();
  ASSERT_TRUE(dialogs.exceptions.isEmpty()) << dialogs.exceptions.join('\n').left(300).toStdString();
  TDBQuery* q = frmDB->quBirds;
  // LENGTH must equal the value's size, and MD5 must match the hash of its bytes, so the server
  // received the text whole.
  EXPECT_EQ(q->Value(0, q->FieldIndex("n")).toInt(), value.size());
  EXPECT_EQ(q->Value(0, q->FieldIndex("h")).toString(),
            QCryptographicHash::hash(value.toLatin1(), QCryptographicHash::Md5).toHex());
}

struct MemoKeyCase {
  const char* what;
  std::function<void(zoki::TSqlMemo*)> act;  // on a memo that holds one line of 2500 characters
  std::function<QString(const QString&)> expected;  // the text, from the line
};

// Keys and the clipboard act on a long line's pieces as on the line itself.
TEST(SqlMemo, KeysAndTheClipboardActOnALongLineAsOnTheLine) {
  QString line;
  // The line is 2500 letters of a to z repeated.
  for (int i = 0; i < 2500; ++i) line += QChar('a' + i % 26);
  const auto key = [](zoki::TSqlMemo* memo, Qt::Key k, int position) {
    QTextCursor c = memo->textCursor();
    c.setPosition(position);
    memo->setTextCursor(c);
    // Return carries the text "\r"; the other keys carry none.
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Return ? "\r" : "");
    QApplication::sendEvent(memo, &press);
  };
  // Document positions: each piece ends in a separator of its own.
  const int secondPiece = zoki::TSqlMemo::kPieceChars + 1;
  const MemoKeyCase cases[] = {
      {"Enter inside a piece breaks the line there",
       [&](zoki::TSqlMemo* m) { key(m, Qt::Key_Return, secondPiece + 500); },
       [](const QString& l) { return l.left(1500) + "\n" + l.mid(1500); }},
      {"Enter at a piece's start breaks the line there",
       [&](zoki::TSqlMemo* m) { key(m, Qt::Key_Return, secondPiece); },
       [](const QString& l) { return l.left(1000) + "\n" + l.mid(1000); }},
      {"Backspace at a piece's start takes the character before it",
       [&](zoki::TSqlMemo* m) { key(m, Qt::Key_Backspace, secondPiece); },
       [](const QString& l) { return l.left(999) + l.mid(1000); }},
      {"Delete at a piece's end takes the character after it",
       [&](zoki::TSqlMemo* m) { key(m, Qt::Key_Delete, secondPiece - 1); },
       [](const QString& l) { return l.left(1000) + l.mid(1001); }},
      {"a selection across pieces copies as one line",
       [&](zoki::TSqlMemo* m) {
         // The selection covers the last 10 characters of the first piece, the separator and the
         // first 10 of the second, which is line offsets 990 to 1009. Pasted at the end, they must
         // add those 20 characters with no break.
         QTextCursor c = m->textCursor();
         c.setPosition(secondPiece - 11);
         c.setPosition(secondPiece + 10, QTextCursor::KeepAnchor);
         m->setTextCursor(c);
         m->copy();
         m->moveCursor(QTextCursor::End);
         m->paste();
       },
       [](const QString& l) { return l + l.mid(990, 20); }},
      {"undone and done again, a paste stays one line",
       [&](zoki::TSqlMemo* m) {
         // On a fresh memo holding the pasted line, undoing and redoing the paste must leave the
         // line whole.
         m->undo();
         m->redo();
       },
       [](const QString& l) { return l; }},
  };
  for (const MemoKeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh, shown memo with the line pasted from the clipboard.
    zoki::TSqlMemo memo;
    memo.show();
    QApplication::clipboard()->setText(line);
    memo.paste();
    ASSERT_EQ(memo.SqlText(), line);
    c.act(&memo);
    EXPECT_EQ(memo.SqlText(), c.expected(line));
  }
}

struct DisplayCase {
  QLocale locale;
  QVariant value;
  QString shown;
};

TEST(GridCells, ValuesShowInTheLocalesFormatWithoutGrouping) {
  const QLocale us(QLocale::English, QLocale::UnitedStates), de(QLocale::German, QLocale::Germany);
  // DisplayText uses the default locale's decimal point with no group separators. A null string
  // shows empty, and a text over 256 characters is cut to 256 followed by "...".
  const DisplayCase cases[] = {
      {us, 1023.75, "1023.75"},
      {de, 1023.75, "1023,75"},
      {us, -15.9375, "-15.9375"},
      {us, QVariant(qlonglong(4500000123)), "4500000123"},
      {us, QVariant(QMetaType(QMetaType::QString)), ""},
      {us, QString(300, 'x'), QString(256, 'x') + "..."},
  };
  // The default locale at the start is restored after the cases.
  const QLocale before;
  for (const DisplayCase& c : cases) {
    QLocale::setDefault(c.locale);
    EXPECT_EQ(zoki::TDBGridModel::DisplayText(c.value), c.shown) << c.shown.toStdString();
  }
  QLocale::setDefault(before);
}

}  // namespace
