/*
 * Drives the database window. It owns one connection and seven queries, chains five of them as
 * master and detail, and binds each table to a grid and an SQL memo. Executing a table copies the
 * memo's text into its query, but only when the two differ beyond leading and trailing blanks, and
 * then opens the query. Sorting and the select helpers first write a new text into the memo and
 * then run through that same path. The getters refill cached row structs from the current row and
 * report failures to streak counters, and the setters insert or edit rows from such structs.
 * ScanPost keeps a scan it could not close in FScansLeftOpen, and connecting or an answered ping
 * closes it later.
 */
#include "database/uDatabase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "database/DBGrid.h"
#include "database/SqlMemo.h"
#include "database/SqlText.h"
#include "equipment/uMount.h"
#include "equipment/uSDRConsole.h"
#include "model/uTime.h"
#include "platform/Ansi.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/FitTexts.h"
#include "platform/Paths.h"
#include "platform/Settings.h"
#include "ui_uDatabase.h"

TfrmDB* frmDB = nullptr;

using zoki::EDatabaseError;
using zoki::FromAnsi;
using zoki::SqlDateTime;
using zoki::TDBQuery;
using zoki::ToAnsi;

namespace zoki {

// Gives every line exactly one closing line break: "a\nb" and "a\nb\n" both become "a\nb\n", and
// an empty memo stays empty.
QString MemoText(const TSqlMemo* memo) {
  const QString text = memo->SqlText();
  if (text.isEmpty()) return text;
  QStringList lines = text.split('\n');
  if (text.endsWith('\n')) lines.removeLast();
  QString out;
  for (const QString& line : lines) out += line + '\n';
  return out;
}

QString OrderByName(const QString& field) {
  // Otherwise it would be read as a column's number, a constant (1e5) or the word (order).
  return sql::StandsAsName(field) ? field : sql::QuotedName(field);
}

}  // namespace zoki

namespace {

// Settings key under which the time-out values are read.
const QString kDatabaseKey = QStringLiteral("\\SOFTWARE\\ZOKI Net\\Database");

// A time-out in seconds from the "Database" settings, when it is a positive whole number.
int ReadTimeoutSetting(const char* name, int fallback) {
  // A registry error, a missing key or value, or a number that is zero or negative all leave the
  // fallback in place.
  zoki::TRegistry reg;
  try {
    if (reg.KeyExists(kDatabaseKey) && reg.OpenKeyReadOnly(kDatabaseKey) &&
        reg.ValueExists(name)) {
      const int seconds = reg.ReadInteger(name);
      if (seconds > 0) return seconds;
    }
  } catch (const zoki::ERegistryException&) {
  }
  return fallback;
}

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A file name without its folders, whichever separator the path uses.
QString bareFileName(const QString& path) {
  // lastIndexOf gives -1 when neither separator appears, so the +1 keeps the whole name:
  // "C:\\a\\b.jpg" gives "b.jpg", and "b.jpg" stays as it is.
  return path.mid(std::max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);
}

}  // namespace

TfrmDB::TfrmDB(QWidget* parent)
    : zoki::TForm(parent), ui(std::make_unique<Ui::TfrmDB>()), tmrPing(new QTimer(this)) {
  ui->setupUi(this);
  // The window size is derived from this fixed central size.
  ui->centralwidget->setFixedSize(1094, 651);
  setFixedSize(sizeHint());
  move(420, 353);

  // Fourteen panel widths. The Csb...ID panels hold labels, and setPanel writes values into the
  // Csb panels.
  ui->sbDatabase->setPanels({50, 150, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50});
  ui->sbDatabase->setPanelText(CsbStatusID, "Status:");
  ui->sbDatabase->setPanelText(CsbConnID, "Conn:");
  ui->sbDatabase->setPanelText(CsbTargetID, "Target:");
  ui->sbDatabase->setPanelText(CsbScanID, "Scan:");
  ui->sbDatabase->setPanelText(CsbHitID, "Hit:");
  ui->sbDatabase->setPanelText(CsbDataID, "Data:");
  ui->sbDatabase->setPanelText(CsbBirdID, "Bird:");

  // Each query gets the shared connection, its name, table, key column and starting text. It is
  // parented to the window, so it is deleted with it.
  auto query = [this](const char* name, const char* table, const char* key, const char* sql) {
    auto* q = new TDBQuery(&conDB, name, table, key, this);
    q->setSQL(sql);
    return q;
  };
  quConstellations = query("quConstellations", "constellations", "const_id",
                           "SELECT * FROM constellations");
  quTargets = query("quTargets", "targets", "target_id", "SELECT * FROM targets");
  quScans = query("quScans", "scans", "scan_id", "SELECT * FROM scans");
  quHits = query("quHits", "hits", "hit_id", "SELECT * FROM hits");
  quZOKIData = query("quZOKIData", "zoki_data", "zoki_data_id", "SELECT * FROM zoki_data");
  quBirds = query("quBirds", "birds", "bird_id", "SELECT * FROM birds");
  // The retest panel edits the hits row it finds, in the station's own schema whatever database
  // the login names.
  quRetest = query("quRetest", "zokiac7_zoki.hits", "hit_id", "SELECT * From targets");
  for (TDBQuery* q : {quConstellations, quTargets, quScans, quHits, quZOKIData, quBirds, quRetest}) {
    // Every query's Note signal goes to gridNote.
    connect(q, &TDBQuery::Note, this, &TfrmDB::gridNote);
  }
  // Each detail follows its master's current row through the id column named twice. Constellations
  // lead targets, targets lead scans, scans lead hits, and hits lead zoki data, while birds and
  // retest stand alone.
  quTargets->SetMaster(quConstellations, "Const_ID", "Const_ID");
  quScans->SetMaster(quTargets, "Target_ID", "Target_ID");
  quHits->SetMaster(quScans, "Scan_ID", "Scan_ID");
  quZOKIData->SetMaster(quHits, "Hit_ID", "Hit_ID");

  // The connection calls back after it connects; that callback starts the ping and opens every
  // table.
  conDB.AfterConnect = [this] { conDBAfterConnect(); };
  bindControls();

  tmrPing->setInterval(1000);
  connect(tmrPing, &QTimer::timeout, this, &TfrmDB::tmrPingTimer);
  // The ping has nothing to do while the connection is closed: its timer runs only while it is
  // open, so an idle station is not woken every second for nothing.
  connect(&conDB, &zoki::TMyConnection::Closing, tmrPing, &QTimer::stop);

  zoki::FitToTexts(ui->centralwidget);
  // The two lowest grids were designed to run under the status bar: they end above it, so their
  // last row and scroll bar stay in sight.
  const int statusTop = ui->sbDatabase->geometry().top();
  for (zoki::TDBGrid* grid : {ui->gridHits, ui->gridZOKIData}) {
    if (grid->geometry().bottom() >= statusTop) grid->resize(grid->width(), statusTop - grid->y());
  }

  // The window is fixed again because FitToTexts and the grid trims can change its size hint.
  setFixedSize(sizeHint());
  // Time-outs are read before anything can connect. Scans left open earlier are loaded so that a
  // later connect or an answered ping can close them.
  FormCreate();
  loadScansLeftOpen();
}

// The connection closes here, before the child queries are deleted along with the window.
TfrmDB::~TfrmDB() { conDB.Disconnect(); }

void TfrmDB::FormCreate() {
  // Each time-out falls back to its default when the setting is missing or not positive.
  conDB.ConnectionTimeout = ReadTimeoutSetting("ConnectTimeout", kDefaultConnectTimeout);
  conDB.ReadTimeout = ReadTimeoutSetting("ReadTimeout", kDefaultReadTimeout);
  conDB.WriteTimeout = ReadTimeoutSetting("WriteTimeout", kDefaultWriteTimeout);
}

void TfrmDB::setPanel(int panel, const QString& text) { ui->sbDatabase->setPanelText(panel, text); }

QString TfrmDB::panelText(int panel) const { return ui->sbDatabase->panelText(panel); }

void TfrmDB::bindControls() {
  using zoki::TDBGrid;
  // Constellations and targets are chosen by whole rows and not edited; the other tables take
  // the standard options. The retest grid has no row colours.
  ui->gridConstellations->setQuery(quConstellations, true, false, true);
  ui->gridTargets->setQuery(quTargets, true, false, true);
  ui->gridScans->setQuery(quScans, false, true, true);
  ui->gridHits->setQuery(quHits, false, true, true);
  ui->gridZOKIData->setQuery(quZOKIData, false, true, true);
  ui->gridBirds->setQuery(quBirds, false, true, true);
  ui->gridRetest->setQuery(quRetest, false, true, false);

  // Every handler runs inside the application's guard, however it is reached.
  const auto bind = [this](QPushButton* b, void (TfrmDB::*handler)()) {
    connect(b, &QPushButton::clicked, this,
            [this, handler] { zoki::Guarded([&] { (this->*handler)(); }); });
  };
  bind(ui->btnExecuteConstellationsSQL, &TfrmDB::btnExecuteConstellationsSQLClick);
  bind(ui->btnExecuteTargetQuerySQL, &TfrmDB::btnExecuteTargetQuerySQLClick);
  bind(ui->btnExecuteScansQuerySQL, &TfrmDB::btnExecuteScansQuerySQLClick);
  bind(ui->btnExecuteHitsQuerySQL, &TfrmDB::btnExecuteHitsQuerySQLClick);
  bind(ui->btnExecuteDataQuerySQL, &TfrmDB::btnExecuteDataQuerySQLClick);
  bind(ui->btnExecuteBirdsQuerySQL, &TfrmDB::btnExecuteBirdsQuerySQLClick);
  bind(ui->btnConstellationsAll, &TfrmDB::btnConstellationsAllClick);
  bind(ui->btnTargetAll, &TfrmDB::btnTargetAllClick);
  bind(ui->btnDefaultTargetSQL, &TfrmDB::btnDefaultTargetSQLClick);
  bind(ui->btnScansSelectAll, &TfrmDB::btnScansSelectAllClick);
  bind(ui->btnScansDefaultSQL, &TfrmDB::btnScansDefaultSQLClick);
  bind(ui->btnHitsSelectAll, &TfrmDB::btnHitsSelectAllClick);
  bind(ui->btnDefaulHitsSQL, &TfrmDB::btnDefaulHitsSQLClick);
  bind(ui->btnDataSelectAll, &TfrmDB::btnDataSelectAllClick);
  bind(ui->btnDefaultDataSQL, &TfrmDB::btnDefaultDataSQLClick);
  bind(ui->btnRetest, &TfrmDB::btnRetestClick);

  const auto titles = [this](TDBGrid* g, void (TfrmDB::*handler)(const QString&)) {
    // A title click passes the clicked field's name to its handler, also inside the guard.
    connect(g, &TDBGrid::TitleClick, this, [this, handler](const QString& field) {
      zoki::Guarded([&] { (this->*handler)(field); });
    });
  };
  titles(ui->gridTargets, &TfrmDB::gridTargetsTitleClick);
  titles(ui->gridScans, &TfrmDB::gridScansTitleClick);
  titles(ui->gridZOKIData, &TfrmDB::gridZOKIDataTitleClick);
  titles(ui->gridBirds, &TfrmDB::gridBirdsTitleClick);
  titles(ui->gridHits, &TfrmDB::gridHitsTitleClick);
}

// ---- Login and connect

void TfrmDB::setLogIn(const TConnection& value) {
  // Only copies the login into the connection; nothing connects here.
  conDB.Username = value.UserID;
  conDB.Password = value.Password;
  conDB.Server = value.Host;
  conDB.Port = value.Port;
  conDB.Database = value.Database;
}

void TfrmDB::conDBAfterConnect() {
  // The ping starts on every connect, and the Closing signal stops it.
  tmrPing->start();
  // Each table opens once, its master first: a query that opens while its details are still
  // closed does not run them, so no table is read twice for one connect.
  ExecuteConstellationsSQL();
  ExecuteTargetsSQL();
  ExecuteScansSQL();
  ExecuteHitsSQL();
  ExecuteZOKIDataSQL();
  ExecuteBirdsSQL();
  // The cached connection state is taken only after every table has tried to open.
  FConnection.Connected = conDB.Connected();
  // Scans still waiting to be closed are closed now that the server answers.
  closeScansLeftOpen();
}

void TfrmDB::tmrPingTimer() {
  // Skips the ping while the connection is closed.
  if (!conDB.Connected()) return;
  try {
    conDB.Ping();
  } catch (const std::exception&) {
    // The connection still counts as open, so the next tick pings again.
    FCloseWhenAnswered = true;
    emit pingFailed();
    return;
  }
  // A server that stopped answering and answers again: what waited for it can be written now.
  if (FCloseWhenAnswered) {
    FCloseWhenAnswered = false;
    closeScansLeftOpen();
  }
}

void TfrmDB::reportFailure(zoki::TFailureStreak& streak, const QString& boxText,
                           const QString& alertText) {
  // The streak gets the text for its message box, and storeFailed carries the alert text to
  // whoever listens.
  streak.Failed(boxText);
  emit storeFailed(alertText);
}

// ---- Table texts

void TfrmDB::takeMemoText(TDBQuery* query, const zoki::TSqlMemo* memo) {
  const QString memoText = zoki::MemoText(memo);
  // setSQL runs only when the texts differ beyond leading and trailing blanks and control
  // characters. A memo that only gained a final line break therefore leaves the query's text as it
  // is.
  if (zoki::sql::TrimControl(query->SQL()) != zoki::sql::TrimControl(memoText)) {
    query->setSQL(memoText);
  }
}

void TfrmDB::executeTable(TDBQuery* query, zoki::TSqlMemo* memo) {
  takeMemoText(query, memo);
  // Off line the data layer refuses, and says so.
  query->Open();
}

void TfrmDB::ExecuteConstellationsSQL() { executeTable(quConstellations, ui->moConstellationsSQL); }
void TfrmDB::ExecuteTargetsSQL() { executeTable(quTargets, ui->moTargetsSQL); }
void TfrmDB::ExecuteScansSQL() { executeTable(quScans, ui->moScansSQL); }
void TfrmDB::ExecuteHitsSQL() { executeTable(quHits, ui->moHitsSQL); }
void TfrmDB::ExecuteZOKIDataSQL() { executeTable(quZOKIData, ui->moZOKIDataSQL); }
void TfrmDB::ExecuteBirdsSQL() { executeTable(quBirds, ui->moBirdsSQL); }

void TfrmDB::Reset() {
  const struct {
    zoki::TSqlMemo* memo;
    TDBQuery* query;
    const char* text;
    void (TfrmDB::*execute)();
  } tables[] = {
      {ui->moConstellationsSQL, quConstellations, "SELECT * FROM constellations",
       &TfrmDB::ExecuteConstellationsSQL},
      {ui->moTargetsSQL, quTargets, "SELECT * FROM targets where const_id=:const_id",
       &TfrmDB::ExecuteTargetsSQL},
      {ui->moScansSQL, quScans, "Select * from scans where target_id=:target_id",
       &TfrmDB::ExecuteScansSQL},
      {ui->moHitsSQL, quHits, "SELECT * FROM hits WHERE scan_id = :scan_id",
       &TfrmDB::ExecuteHitsSQL},
      {ui->moZOKIDataSQL, quZOKIData, "SELECT *  FROM zoki_data WHERE hit_id = :hit_id",
       &TfrmDB::ExecuteZOKIDataSQL},
      {ui->moBirdsSQL, quBirds, "Select * from birds", &TfrmDB::ExecuteBirdsSQL},
  };
  // Tables are handled master first, in the same order as after a connect.
  for (const auto& t : tables) {
    t.memo->setPlainText(t.text);
    // Off line the texts wait for the next connect, which runs every table: leaving the retest
    // mode is not refused for want of a database.
    if (conDB.Connected()) {
      (this->*t.execute)();
    } else {
      takeMemoText(t.query, t.memo);
    }
  }
}

// ---- Browser

void TfrmDB::btnConstellationsAllClick() {
  // These buttons only change the memo text; the table runs when its execute button is pressed.
  ui->moConstellationsSQL->setPlainText("SELECT * FROM constellations");
}
void TfrmDB::btnTargetAllClick() { ui->moTargetsSQL->setPlainText("SELECT * FROM targets"); }
void TfrmDB::btnDefaultTargetSQLClick() { ui->moTargetsSQL->setPlainText("SELECT * FROM targets"); }
void TfrmDB::btnScansSelectAllClick() { ui->moScansSQL->setPlainText("SELECT * from scans"); }
void TfrmDB::btnScansDefaultSQLClick() { ui->moScansSQL->setPlainText("SELECT * from scans"); }
void TfrmDB::btnHitsSelectAllClick() { ui->moHitsSQL->setPlainText("SELECT * from hits"); }
void TfrmDB::btnDefaulHitsSQLClick() { ui->moHitsSQL->setPlainText("SELECT * FROM hits"); }
void TfrmDB::btnDataSelectAllClick() { ui->moZOKIDataSQL->setPlainText("SELECT * FROM zoki_data"); }
void TfrmDB::btnDefaultDataSQLClick() {
  ui->moZOKIDataSQL->setPlainText("SELECT * FROM zoki_data");
}

void TfrmDB::keyPressEvent(QKeyEvent* e) {
  // Escape without modifiers clicks the all-targets button, which only resets the targets memo
  // text.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    ui->btnTargetAll->click();
    return;
  }
  zoki::TForm::keyPressEvent(e);
}

// Any std::exception from loading or running the text becomes false, so callers get a yes or no;
// other exceptions pass through.
bool TfrmDB::selectThroughMemo(zoki::TSqlMemo* memo, const QString& text,
                               void (TfrmDB::*execute)()) {
  try {
    memo->setPlainText(text);
    (this->*execute)();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The ids are whole numbers written in the C locale (QString::number), never outside text.
bool TfrmDB::ConstellationSelect(std::int32_t id) {
  return selectThroughMemo(ui->moConstellationsSQL,
                           "SELECT * from constellations where const_id =" + QString::number(id),
                           &TfrmDB::ExecuteConstellationsSQL);
}

bool TfrmDB::TargetSelect(std::int32_t id) {
  return selectThroughMemo(ui->moTargetsSQL,
                           "SELECT * from targets where target_id =" + QString::number(id),
                           &TfrmDB::ExecuteTargetsSQL);
}

bool TfrmDB::ScanSelect(std::int32_t id) {
  return selectThroughMemo(ui->moScansSQL,
                           "SELECT * from scans where scan_id =" + QString::number(id),
                           &TfrmDB::ExecuteScansSQL);
}

bool TfrmDB::HitSelect(std::int32_t id) {
  return selectThroughMemo(ui->moHitsSQL, "SELECT * from hits WHERE hit_id=" + QString::number(id),
                           &TfrmDB::ExecuteHitsSQL);
}

bool TfrmDB::ZOKIDataSelect(std::int32_t id) {
  // Reads only the first data row of the hit.
  return selectThroughMemo(ui->moZOKIDataSQL,
                           "SELECT * from zoki_data where hit_id =" + QString::number(id) +
                               " LIMIT 1",
                           &TfrmDB::ExecuteZOKIDataSQL);
}

bool TfrmDB::HitRetestSelect(const QString& SelectStr) {
  // When opening fails here, ExecuteHitRetestSelectSQL shows its message and returns normally, so
  // the failure does not reach selectThroughMemo's catch.
  return selectThroughMemo(ui->moRetestSQL, SelectStr, &TfrmDB::ExecuteHitRetestSelectSQL);
}

void TfrmDB::ExecuteHitRetestSelectSQL() {
  takeMemoText(quRetest, ui->moRetestSQL);
  try {
    // A failed open is shown in a message box and goes no further.
    quRetest->Open();
  } catch (const std::exception&) {
    zoki::ShowMessage("ExecuteHitRestestSelectSQL Failure");
  }
}

void TfrmDB::sortTable(zoki::TDBGrid* grid, zoki::TSqlMemo* memo, const char* sortText,
                       const QString& field) {
  TDBQuery* query = grid->gridModel()->query();
  // DisableControls and EnableControls bracket the change, and EnableControls runs on both the
  // normal and the failing exit.
  query->DisableControls();
  try {
    // grid->Tag holds the direction. At 0 the sort is ascending and Tag becomes 1, so the next
    // title click on that grid sorts descending and sets Tag back to 0.
    if (grid->Tag == 0) {
      memo->setPlainText(sortText + zoki::OrderByName(field) + " ASC");
      grid->Tag = 1;
    } else {
      memo->setPlainText(sortText + zoki::OrderByName(field) + " DESC");
      grid->Tag = 0;
    }
    executeTable(query, memo);
  } catch (...) {
    // The controls come back on a failed sort too, or the grid would stay blind to its query.
    query->EnableControls();
    throw;
  }
  query->EnableControls();
}

void TfrmDB::gridTargetsTitleClick(const QString& field) {
  sortTable(ui->gridTargets, ui->moTargetsSQL, "SELECT * FROM targets ORDER BY ", field);
}
void TfrmDB::gridScansTitleClick(const QString& field) {
  sortTable(ui->gridScans, ui->moScansSQL, "SELECT * FROM scans ORDER BY ", field);
}
void TfrmDB::gridZOKIDataTitleClick(const QString& field) {
  sortTable(ui->gridZOKIData, ui->moZOKIDataSQL, "SELECT * FROM zoki_data ORDER BY ", field);
}
void TfrmDB::gridBirdsTitleClick(const QString& field) {
  sortTable(ui->gridBirds, ui->moBirdsSQL, "SELECT * FROM birds ORDER BY ", field);
}
void TfrmDB::gridHitsTitleClick(const QString& field) {
  sortTable(ui->gridHits, ui->moHitsSQL, "SELECT * FROM hits ORDER BY ", field);
}
void TfrmDB::gridConstellationsXTitleClick(const QString& field) {
  sortTable(ui->gridConstellations, ui->moConstellationsSQL,
            "SELECT * FROM constellations ORDER BY ", field);
}

// The columns both hit operations write, each value taken through getHit (which refills the
// cached hit from the current hits row first).
zoki::TFieldValues TfrmDB::hitColumnsFromCache() {
  // Each column calls getHit again, so the cached hit is refilled once per column, eight times in
  // all.
  const auto hit = [this]() -> THit& { return getHit(); };
  return {
      {"scan_id", hit().scan_id},
      {"date_time", SqlDateTime(hit().date_time)},
      {"freq", qlonglong(hit().freq)},
      {"amplitude", hit().Amplitude},
      {"ambiant", hit().Ambiant},
      {"et_bin", hit().et_bin},
      {"declination", double(hit().declination)},
      {"right_ascension", double(hit().right_ascension)},
  };
}

void TfrmDB::HitEdit() {
  zoki::TFieldValues values = hitColumnsFromCache();
  // Edit writes the shared columns plus falsified (as 0 or 1), false_by and notes.
  values << qMakePair(QString("falsified"), QVariant(getHit().falsified ? 1 : 0))
         << qMakePair(QString("false_by"), QVariant(getHit().false_by))
         << qMakePair(QString("notes"), QVariant(getHit().notes));
  quHits->Edit(values);
}

void TfrmDB::HitAppend() {
  zoki::TFieldValues values = hitColumnsFromCache();
  // Append writes the shared columns with false_by set to "none"; falsified and notes are not
  // written.
  values << qMakePair(QString("false_by"), QVariant("none"));
  // Insert returns the new row's id, narrowed to 32 bits for the cached hit.
  FHit.hit_id = std::int32_t(quHits->Insert(values));
}

// The birds columns both bird operations write, taken through getBird.
zoki::TFieldValues TfrmDB::birdColumnsFromCache() {
  const auto bird = [this]() -> TBird& { return getBird(); };
  return {
      {"scan_id", bird().scan_id},
      {"date_time", SqlDateTime(bird().date_time)},
      {"freq", qlonglong(bird().freq)},
      {"amplitude", double(bird().Amplitude)},
      {"ambiant", double(bird().Ambiant)},
  };
}

// Edit and insert both write the same five columns, each value refilled through getBird.
void TfrmDB::BirdEdit() { quBirds->Edit(birdColumnsFromCache()); }

void TfrmDB::BirdAppend() { quBirds->Insert(birdColumnsFromCache()); }

void TfrmDB::ZOKIDataAppend() {
  const auto data = [this]() -> TZOKIData& { return getZOKIData(); };
  // File names are stored without their folders, and zml is passed through FromAnsi.
  const std::int64_t id = quZOKIData->Insert({
      {"hit_id", data().hit_id},
      {"date_time", SqlDateTime(data().date_time)},
      {"amplitude", data().Amplitude},
      {"jpg_file_name", bareFileName(data().jpg_file_name)},
      {"wav_file_name", bareFileName(data().wav_file_name)},
      {"zml", FromAnsi(data().zml)},
  });
  FZOKIData.zoki_data_id = std::int32_t(id);
}

// ---- Constellations and targets

bool TfrmDB::beginRefill(const TDBQuery& query, const char* operation, int panel,
                         const char* key) {
  // Returns false while disconnected, so the caller hands back its cached struct unchanged.
  // Otherwise it shows the operation and the current key in the status bar.
  if (!conDB.Connected()) return false;
  setPanel(CsbStatus, operation);
  setPanel(panel, query.AsString(key));
  return true;
}

TConstellation& TfrmDB::getConstellation() {
  const TDBQuery& q = *quConstellations;
  if (!beginRefill(q, "getConstellation", CsbConn, "const_id")) return FConstellation;
  FConstellation.const_id = q.AsInteger("const_id");
  FConstellation.ra_group = q.AsInteger("ra_group");
  FConstellation.name = q.AsString("name");
  FConstellation.abbrevs = q.AsString("abbrevs");
  FConstellation.genitive = q.AsString("genitive");
  FConstellation.brightest_star = q.AsString("brightest_star");
  FConstellation.meaning = q.AsString("meaning");
  return FConstellation;
}

void TfrmDB::setConstellation(const TConstellation& value) {
  (void)value;
  // Written outside an edit, so the first write is refused and nothing is taken over.
  quConstellations->FieldValue("const_id");
  throw EDatabaseError("quConstellations: Dataset not in edit or insert mode");
}

TTarget& TfrmDB::getTarget() {
  // Unlike beginRefill, this shows getTarget in the status bar even while disconnected.
  setPanel(CsbStatus, "getTarget");
  if (!conDB.Connected()) return FTarget;
  const TDBQuery& q = *quTargets;
  FTarget.target_id = q.AsInteger("target_id");
  FTarget.name = q.AsString("name");
  FTarget.const_id = q.AsInteger("const_id");
  // Float columns are read as double and narrowed to the struct's float fields.
  FTarget.RA = float(q.AsFloat("right_ascension"));
  FTarget.DEC = float(q.AsFloat("declination"));
  FTarget.lowest_freq = q.AsLargeInt("lowest_freq");
  FTarget.highest_freq = q.AsLargeInt("highest_freq");
  FTarget.spectral_type = q.AsString("spectral_type");
  FTarget.max_mag = float(q.AsFloat("max_mag"));
  FTarget.bayer_ref = q.AsString("bayer_ref");
  FTarget.ra_hr = q.AsInteger("ra_hr");
  FTarget.dec_sign = ToAnsi(q.AsString("dec_sign"));
  FTarget.dec_deg = q.AsInteger("dec_deg");
  FTarget.dec_min = q.AsInteger("dec_min");
  FTarget.dec_sec = float(q.AsFloat("dec_sec"));
  FTarget.note = q.AsString("notes");
  return FTarget;
}

void TfrmDB::setTarget(const TTarget& value) {
  // The cache takes the new value even when the connection is closed and nothing is written.
  FTarget = value;
  setPanel(CsbStatus, "setTarget");
  if (!conDB.Connected()) return;
  quTargets->Edit({
      {"target_id", value.target_id},
      {"name", value.name},
      {"const_id", value.const_id},
      {"right_ascension", double(value.RA)},
      {"declination", double(value.DEC)},
      {"lowest_freq", qlonglong(value.lowest_freq)},
      {"highest_freq", qlonglong(value.highest_freq)},
      {"spectral_type", value.spectral_type},
      {"max_mag", double(value.max_mag)},
      {"bayer_ref", value.bayer_ref},
      {"ra_hr", value.ra_hr},
      {"dec_sign", FromAnsi(value.dec_sign)},
      {"dec_deg", value.dec_deg},
      {"dec_min", value.dec_min},
      {"dec_sec", double(value.dec_sec)},
      {"notes", value.note},
  });
}

// ---- Scans

const TScan& TfrmDB::getScan() {
  const TDBQuery& q = *quScans;
  setPanel(CsbStatus, "getScan");
  setPanel(CsbScan, q.AsString("Scan_ID"));
  FScan.scan_id = q.AsInteger("scan_id");
  FScan.target_id = q.AsInteger("target_id");
  // grid_square comes from the mount window when there is one, not from the row.
  FScan.grid_square = frmMount ? frmMount->getGridSquare() : QString();
  FScan.start_date_time = q.AsDateTime("start_date_time");
  FScan.end_date_time = q.AsDateTime("end_date_time");
  FScan.start_freq = q.AsLargeInt("start_freq");
  FScan.end_freq = q.AsLargeInt("end_freq");
  FScan.hits = q.AsInteger("hits");
  FScan.notes = q.AsString("notes");
  return FScan;
}

std::int32_t TfrmDB::setScan(const TScan& value) {
  // The opening is noted before the insert. It is then settled either with noteScanOpen(id) or
  // with noteScanNotOpened, after which the exception is rethrown.
  noteScanOpening(value);
  std::int32_t id = 0;
  try {
    // A new scan has no end yet: its end time is kUnassignedDate and its end frequency is 0, and
    // ScanPost fills both in.
    id = std::int32_t(quScans->Insert({
        {"target_id", value.target_id},
        {"grid_square", value.grid_square},
        {"start_date_time", SqlDateTime(value.start_date_time)},
        {"end_date_time", SqlDateTime(zoki::kUnassignedDate)},
        {"start_freq", qlonglong(value.start_freq)},
        {"end_freq", qlonglong(0)},
        {"hits", value.hits},
        {"notes", value.notes},
    }));
  } catch (const zoki::EMyError& e) {
    // For a server error, GaveUpDuringStatement(e.ErrorCode) decides what is noted; any other
    // exception notes false.
    noteScanNotOpened(zoki::GaveUpDuringStatement(e.ErrorCode));
    throw;
  } catch (const std::exception&) {
    noteScanNotOpened(false);
    throw;
  }
  noteScanOpen(id);
  return id;
}

void TfrmDB::ScanPost(std::int32_t scan_id) {
  setPanel(CsbStatus, "getScan");
  setPanel(CsbScan, QString::number(scan_id));
  TScanLeftOpen scan;
  scan.Server = conDB.Server;
  scan.Port = conDB.Port;
  scan.Database = conDB.Database;
  scan.scan_id = scan_id;
  scan.end_date_time = GetCurrentUTC();
  scan.end_freq = frmReceiver ? frmReceiver->GetReceiverFrequency() : 0;
  // quScans->Tag carries the scan's hit count and goes back to 0 only after a close that found its
  // row.
  scan.hits = quScans->Tag;
  // forgetScanOpen tells whether the scan was on record as open; only then does the saved list
  // change on success.
  const bool wasOpen = forgetScanOpen(scan);
  bool exists = false;
  try {
    if (!conDB.Connected()) {
      // A closed connection takes the same path as a failed close, so the scan is kept for later.
      throw EDatabaseError("quScans: Cannot perform this operation on a closed dataset");
    }
    exists = closeScan(scan);
  } catch (const std::exception&) {
    // The row stays open for now; it is closed as it would have been once the server is back.
    const bool known = std::any_of(FScansLeftOpen.cbegin(), FScansLeftOpen.cend(),
                                   [&](const TScanLeftOpen& s) {
                                     return s.scan_id == scan_id && s.Server == scan.Server &&
                                            s.Port == scan.Port && s.Database == scan.Database;
                                   });
    // A scan already listed with the same id, server, port and database is not added twice.
    if (!known) FScansLeftOpen << scan;
    // The saved list is rewritten when the scan was just added to it or was just taken off by
    // forgetScanOpen.
    if (!known || wasOpen) saveScansLeftOpen();
    throw;
  }
  if (wasOpen) saveScansLeftOpen();
  // A close that ran but matched no row is also an error, raised only after the saved list is up
  // to date.
  if (!exists) {
    throw EDatabaseError(QStringLiteral("scans: there is no scan %1 to close").arg(scan_id));
  }
  quScans->Tag = 0;
}

// ---- Hits

THit& TfrmDB::getHit() {
  const TDBQuery& q = *quHits;
  if (!beginRefill(q, "getHit", CsbHIT, "hit_id")) return FHit;
  try {
    // A read that fails partway leaves the remaining fields with earlier values and is reported to
    // the streak; a full read reports Succeeded.
    FHit.hit_id = q.AsInteger("hit_id");
    FHit.scan_id = q.AsInteger("scan_id");
    FHit.freq = q.AsLargeInt("freq");
    FHit.Amplitude = q.AsFloat("amplitude");
    FHit.et_bin = q.AsInteger("et_bin");
    FHit.declination = float(q.AsFloat("declination"));
    FHit.right_ascension = float(q.AsFloat("right_ascension"));
    FHit.falsified = q.AsBoolean("falsified");
    FHit.notes = q.AsString("notes");
    FHitReadFailures.Succeeded();
  } catch (const std::exception&) {
    reportFailure(FHitReadFailures, "getHit error", "getHit error");
  }
  return FHit;
}

std::int32_t TfrmDB::setHit(const THit& value) {
  setPanel(CsbStatus, "IN setHit");
  // The status shows the hit_id passed in, not the id that the insert returns.
  setPanel(CsbHIT, QString::number(value.hit_id));
  return std::int32_t(quHits->Insert({
      {"scan_id", value.scan_id},
      {"date_time", SqlDateTime(value.date_time)},
      {"freq", qlonglong(value.freq)},
      {"amplitude", value.Amplitude},
      {"et_bin", value.et_bin},
      {"declination", double(value.declination)},
      {"right_ascension", double(value.right_ascension)},
      {"falsified", value.falsified ? 1 : 0},
      {"notes", value.notes},
  }));
}

bool TfrmDB::HitAtPoint(double Freq, float DEC, float Ra) {
  setPanel(CsbStatus, "HitAtPoint");
  // The box is 1.5 either side of the declination and 0.1 either side of the right ascension,
  // computed in double and stored as float. For DEC 20 and Ra 5 it spans 18.5 to 21.5 and 4.9 to
  // 5.1.
  const float lowerDec = float(double(DEC) - 1.5), upperDec = float(double(DEC) + 1.5);
  const float lowerRa = float(double(Ra) - 0.1), upperRa = float(double(Ra) + 0.1);
  // This replaces quHits' text, so the hits grid shows the search rather than its memo. The next
  // execute puts the memo's text back because the two now differ.
  quHits->setSQL(
      "SELECT * FROM hits WHERE Freq>= :lower_freq AND Freq<= :upper_freq"
      " AND Declination >=:lower_dec AND Declination <=:upper_dec"
      " AND right_ascension >=:lower_ra AND right_ascension <=:upper_ra");
  // Frequency spans 10000 either side: 1420000000 gives 1419990000 to 1420010000.
  quHits->setParam("lower_freq", Freq - 10000.0);
  quHits->setParam("upper_freq", Freq + 10000.0);
  quHits->setParam("lower_dec", double(lowerDec));
  quHits->setParam("upper_dec", double(upperDec));
  quHits->setParam("lower_ra", double(lowerRa));
  quHits->setParam("upper_ra", double(upperRa));
  try {
    quHits->Open();
  } catch (const std::exception&) {
    zoki::ShowMessage("Database error in HitsAtFreq processing");
  }
  // True only when, after the attempt, the query is active and holds at least one row.
  return quHits->Active() && !quHits->IsEmpty();
}

// ---- Hit data records

TZOKIData& TfrmDB::getZOKIData() {
  setPanel(CsbStatus, "getZOKI_Data");
  try {
    const TDBQuery& q = *quZOKIData;
    FZOKIData.zoki_data_id = q.AsInteger("zoki_data_id");
    FZOKIData.hit_id = q.AsInteger("hit_id");
    FZOKIData.date_time = q.AsDateTime("date_time");
    FZOKIData.Amplitude = q.AsFloat("amplitude");
    FZOKIData.jpg_file_name = q.AsString("jpg_file_name");
    FZOKIData.wav_file_name = q.AsString("wav_file_name");
    FZOKIData.zml = ToAnsi(q.AsString("zml"));
    FDataReadFailures.Succeeded();
  } catch (const std::exception& e) {
    const QString failure = "getZOKIData " + zoki::ExceptionClassName(e) + ": " + errorText(e);
    // The box text adds the cached zml, which comes from an earlier read when this read failed
    // before reaching that field.
    reportFailure(FDataReadFailures, failure + ", " + FromAnsi(FZOKIData.zml), failure);
  }
  return FZOKIData;
}

std::int32_t TfrmDB::setZOKIData(const TZOKIData& value) {
  setPanel(CsbStatus, "setZOKIData");
  // On failure the error is reported and the method returns 0; the exception does not reach the
  // caller.
  try {
    const std::int32_t id = std::int32_t(quZOKIData->Insert({
        {"hit_id", value.hit_id},
        {"date_time", SqlDateTime(value.date_time)},
        {"amplitude", value.Amplitude},
        {"jpg_file_name", value.jpg_file_name},
        {"wav_file_name", value.wav_file_name},
        {"zml", FromAnsi(value.zml)},
    }));
    FDataInsertFailures.Succeeded();
    return id;
  } catch (const std::exception& e) {
    const QString failure = "setZOKIData " + zoki::ExceptionClassName(e) + ": " + errorText(e);
    reportFailure(FDataInsertFailures, failure, failure);
  }
  return 0;
}

// ---- Birds

TBird& TfrmDB::getBird() {
  const TDBQuery& q = *quBirds;
  if (!beginRefill(q, "getBird", CsbBird, "bird_id")) return FBird;
  // Only id, time, frequency and amplitude are refreshed. scan_id and Ambiant, which
  // birdColumnsFromCache writes, keep their earlier values.
  FBird.bird_id = q.AsInteger("bird_id");
  FBird.date_time = q.AsDateTime("date_time");
  FBird.freq = q.AsLargeInt("freq");
  FBird.Amplitude = float(q.AsFloat("amplitude"));
  return FBird;
}

void TfrmDB::setBird(const TBird& value) {
  setPanel(CsbStatus, "setBird");
  // setBird writes bird_id itself, whereas BirdAppend sends no bird_id.
  quBirds->Insert({
      {"bird_id", value.bird_id},
      {"date_time", SqlDateTime(value.date_time)},
      {"freq", qlonglong(value.freq)},
      {"amplitude", double(value.Amplitude)},
      {"ambiant", double(value.Ambiant)},
  });
}

bool TfrmDB::BirdAt(double Freq) {
  setPanel(CsbStatus, "BirdAt");
  // Unlike the other lookups, BirdAt connects first when the connection is closed.
  if (!conDB.Connected()) conDB.Connect();
  quBirds->setSQL("SELECT * FROM birds WHERE freq >= :lower AND freq <= :upper");
  // Frequency spans 10000 either side: 144000000 gives 143990000 to 144010000.
  quBirds->setParam("lower", Freq - 10000.0);
  quBirds->setParam("upper", Freq + 10000.0);
  try {
    quBirds->Open();
    FBirdFailures.Succeeded();
  } catch (const std::exception&) {
    reportFailure(FBirdFailures, "database error in BirdsAtFreq processing",
                  "database error in BirdsAtFreq processing");
  }
  return quBirds->Active() && !quBirds->IsEmpty();
}
