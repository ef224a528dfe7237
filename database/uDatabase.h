#pragma once
// The database window: the station's observation store. It owns the only database connection and
// one query a table; the current constellation, target, scan, hit, hit data record and bird are
// the current rows of those queries, and the detail queries follow their masters.
#include <QTimer>
#include <cstdint>
#include <memory>

#include "database/DBAccess.h"
#include "model/uZOKICommon.h"
#include "platform/Dialogs.h"
#include "platform/Form.h"

namespace Ui {
class TfrmDB;
}
namespace zoki {
class TDBGrid;
class TSqlMemo;
}

class TfrmDB : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmDB(QWidget* parent = nullptr);
  ~TfrmDB() override;

  // Status bar panels: label/value pairs.
  static constexpr int CsbStatusID = 0;
  static constexpr int CsbStatus = 1;
  static constexpr int CsbConnID = 2;
  static constexpr int CsbConn = 3;
  static constexpr int CsbTargetID = 4;
  static constexpr int CsbTarget = 5;
  static constexpr int CsbScanID = 6;
  static constexpr int CsbScan = 7;
  static constexpr int CsbHitID = 8;
  static constexpr int CsbHIT = 9;
  static constexpr int CsbDataID = 10;
  static constexpr int CsbData = 11;
  static constexpr int CsbBirdID = 12;
  static constexpr int CsbBird = 13;

  // The time-outs in seconds when the settings name none: the connect, and each read and write
  // on an open connection (so a server that stops answering fails the ping instead of holding
  // the station).
  static constexpr int kDefaultConnectTimeout = 300;
  static constexpr int kDefaultReadTimeout = 30;
  static constexpr int kDefaultWriteTimeout = 30;

 signals:
  // A ping of the open connection failed; start-up connects it to the scan control.
  void pingFailed();
  // An operation of the scan control's ticks failed and the store showed it (its failure box
  // stands once a streak); start-up puts the text into the scan control's alert panel.
  void storeFailed(const QString& text);
  // A grid holds less than its text returned (the rows a query holds are bounded, or the rest
  // could not be read), or could not follow a row the station inserted; start-up puts the remark
  // into the scan control's alert panel.
  void gridNote(const QString& text);

 public:

  // ---- Components (other windows use some of them directly)
  std::unique_ptr<Ui::TfrmDB> ui;
  zoki::TMyConnection conDB;
  zoki::TDBQuery* quConstellations;
  zoki::TDBQuery* quTargets;
  zoki::TDBQuery* quScans;  // its Tag counts the hit data records of the open scan's hit
  zoki::TDBQuery* quHits;
  zoki::TDBQuery* quZOKIData;
  zoki::TDBQuery* quBirds;
  zoki::TDBQuery* quRetest;
  QTimer* tmrPing;

  // ---- Properties. The getters refill the window's cached objects and return them; callers
  // may change their fields but never keep them.
  TConstellation& getConstellation();
  void setConstellation(const TConstellation& value);
  TTarget& getTarget();
  void setTarget(const TTarget& value);
  // The returned scan stays as it is until the next getScan.
  const TScan& getScan();
  // Inserts a scans row (open: end time 0001-01-01, end frequency 0); returns its scan_id.
  std::int32_t setScan(const TScan& value);
  THit& getHit();
  // Inserts a hits row; returns its hit_id.
  std::int32_t setHit(const THit& value);
  TZOKIData& getZOKIData();
  // Inserts a zoki_data row; returns its zoki_data_id, 0 when the insert failed (it is shown).
  std::int32_t setZOKIData(const TZOKIData& value);
  TBird& getBird();
  void setBird(const TBird& value);
  TConnection getLogIn() const { return FConnection; }
  void setLogIn(const TConnection& value);

  // ---- Operations
  bool OnLine() const { return conDB.Connected(); }
  // Closes the scans row with this id (end time, end frequency, hits) unless it is closed already.
  // When the row cannot be closed now (the connection is closed or the server does not answer),
  // what it was to be closed with is kept, and the row is closed by its id once this window is
  // connected to the same database again (a connect, or a ping that works again).
  void ScanPost(std::int32_t scan_id);
  // A scans row that could not be closed yet, and what it is to be closed with.
  struct TScanLeftOpen {
    QString Server;
    int Port = 0;
    QString Database;
    std::int32_t scan_id = 0;
    TDateTime end_date_time = 0;
    std::int64_t end_freq = 0;
    std::int32_t hits = 0;
    // The run that opened the scan ended without closing it (it died): the row is closed with
    // what its stored rows say instead, the end time of its last record (its start when there is
    // none) and the count of its hit data records; its end frequency stays as the row holds it.
    bool Open = false;
    // What an open scan's row holds from its insert: the entry is written before the row exists,
    // with scan_id 0 until the insert has answered, and the row is then the one open row that
    // holds all of it. An entry of a run that wrote open scans only with their ids has none.
    bool Identified = false;
    TDateTime start_date_time = 0;
    std::int32_t target_id = 0;
    std::int64_t start_freq = 0;
    QString grid_square;
  };
  const QList<TScanLeftOpen>& ScansLeftOpen() const { return FScansLeftOpen; }
  // The file in the data folder that keeps the rows left open across a restart, and the scans
  // this window opened and has not closed yet (so that a station that dies mid-scan has its scan
  // closed at its next start); there only while there are any.
  static QString ScansLeftOpenFile();
  bool BirdAt(double Freq);
  bool HitAtPoint(double Freq, float DEC, float Ra);
  void ExecuteConstellationsSQL();
  void ExecuteTargetsSQL();
  void ExecuteScansSQL();
  void ExecuteHitsSQL();
  void ExecuteZOKIDataSQL();
  void ExecuteBirdsSQL();
  // Restores the browse queries' master/detail texts.
  void Reset();

  // ---- Browser. The select-by-id family puts a select of one id into the table's memo and
  // runs it; false when that failed (nothing is shown).
  bool ConstellationSelect(std::int32_t ConstellationID);
  bool TargetSelect(std::int32_t TargetID);
  bool ScanSelect(std::int32_t ScanID);
  bool HitSelect(std::int32_t HitID);
  bool ZOKIDataSelect(std::int32_t ZOKIDataID);
  // Puts the text into the retest memo and runs it; the retest grid shows the result.
  bool HitRetestSelect(const QString& SelectStr);
  void ExecuteHitRetestSelectSQL();
  // Rows written from the store's cached records (nothing calls them).
  void HitEdit();
  void HitAppend();
  void BirdEdit();
  void BirdAppend();
  void ZOKIDataAppend();
  // Current row numbers of the constellations and targets queries; 0 while they are closed.
  int ConstellationRecNo() { return quConstellations->RecNo(); }
  int TargetRecNo() { return quTargets->RecNo(); }
  void setConstellationRecNo(int recNo) { quConstellations->SetRecNo(recNo); }
  void setTargetRecNo(int recNo) { quTargets->SetRecNo(recNo); }

  // The text of a status bar panel.
  QString panelText(int panel) const;

  // ---- Handlers
  void FormCreate();
  void conDBAfterConnect();
  void tmrPingTimer();
  void btnExecuteConstellationsSQLClick() { ExecuteConstellationsSQL(); }
  void btnExecuteTargetQuerySQLClick() { ExecuteTargetsSQL(); }
  void btnExecuteScansQuerySQLClick() { ExecuteScansSQL(); }
  void btnExecuteHitsQuerySQLClick() { ExecuteHitsSQL(); }
  void btnExecuteDataQuerySQLClick() { ExecuteZOKIDataSQL(); }
  void btnExecuteBirdsQuerySQLClick() { ExecuteBirdsSQL(); }
  void btnConstellationsAllClick();
  void btnTargetAllClick();
  void btnDefaultTargetSQLClick();
  void btnScansSelectAllClick();
  void btnScansDefaultSQLClick();
  void btnHitsSelectAllClick();
  void btnDefaulHitsSQLClick();
  void btnDataSelectAllClick();
  void btnDefaultDataSQLClick();
  void btnRetestClick() { ExecuteHitRetestSelectSQL(); }
  void gridTargetsTitleClick(const QString& field);
  void gridScansTitleClick(const QString& field);
  void gridZOKIDataTitleClick(const QString& field);
  void gridBirdsTitleClick(const QString& field);
  void gridHitsTitleClick(const QString& field);
  // Not bound: the constellations grid does not sort.
  void gridConstellationsXTitleClick(const QString& field);
  void moBirdsSQLClick() { ExecuteBirdsSQL(); }

 protected:
  void FormClose() override {}
  // Esc presses the window's cancel button, btnTargetAll.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void setPanel(int panel, const QString& text);
  // The start of the getters that refill from a current row: false while the connection is
  // closed (the cached record stays as it is and no panel changes); otherwise the operation's
  // name and the row's key go into the status bar.
  bool beginRefill(const zoki::TDBQuery& query, const char* operation, int panel, const char* key);
  // The memo's text becomes the query's when the two differ beyond blanks and line breaks at
  // their ends.
  void takeMemoText(zoki::TDBQuery* query, const zoki::TSqlMemo* memo);
  void executeTable(zoki::TDBQuery* query, zoki::TSqlMemo* memo);
  // Puts a text into a memo as its whole text and runs it; false when that failed.
  bool selectThroughMemo(zoki::TSqlMemo* memo, const QString& text, void (TfrmDB::*execute)());
  // Sorts the grid's table by a column: the sort text into the memo, the direction from the
  // grid's Tag, then the table runs.
  void sortTable(zoki::TDBGrid* grid, zoki::TSqlMemo* memo, const char* sortText,
                 const QString& field);
  void bindControls();
  zoki::TFieldValues hitColumnsFromCache();
  zoki::TFieldValues birdColumnsFromCache();
  // Closes a scans row with the values given, unless it is closed already, and brings the row
  // the scans query holds up to date; false when there is no such row. Raises when the statement
  // fails.
  bool closeScan(const TScanLeftOpen& scan);
  // The id of the one open row an open scan's entry identifies; 0, said in the station's log,
  // when no row or more than one holds what it holds.
  std::int32_t openRowOf(const TScanLeftOpen& scan);
  // Closes the rows left open in the database this window is connected to; a row that still
  // cannot be closed is kept for the next time.
  void closeScansLeftOpen();
  // Reads the rows left open by an earlier run; a file that cannot be read is set aside whole
  // (its name ends in ".unreadable") and shown, never taken in part.
  void loadScansLeftOpen();
  // Writes the rows left open and the scans open now whole (beside the file, then renamed over
  // it); a failure is shown once, until the file can be kept again.
  void saveScansLeftOpen();
  // A scan this window is about to insert is kept in the file from before its insert, with what
  // will identify its row, and completed with its id once the insert has answered; it is kept
  // while the scan is open. An insert that failed takes its entry out again, unless the server
  // may have stored its row though the answer did not come (mayBeStored): then the entry is kept
  // with the rows left open, to close that row if it exists.
  void noteScanOpening(const TScan& scan);
  void noteScanOpen(std::int32_t scan_id);
  void noteScanNotOpened(bool mayBeStored);
  // The scan is to be closed now: no longer kept as open; true when it was.
  bool forgetScanOpen(const TScanLeftOpen& scan);
  // Shows a failure of the ticks' work: the box once a streak, the alert every time.
  void reportFailure(zoki::TFailureStreak& streak, const QString& boxText,
                     const QString& alertText);

  TConstellation FConstellation;
  TBird FBird;
  THit FHit;
  TZOKIData FZOKIData;
  TTarget FTarget;
  TScan FScan;
  TConnection FConnection;
  QList<TScanLeftOpen> FScansLeftOpen;
  // The scans this window opened and has not closed (Open and Identified; the last one's scan_id
  // is 0 while its insert runs).
  QList<TScanLeftOpen> FScansOpen;
  // Rows left open wait for the server to answer again: a ping failed, or an insert's answer did
  // not come.
  bool FCloseWhenAnswered = false;
  zoki::TFailureStreak FHitReadFailures;
  zoki::TFailureStreak FDataReadFailures;
  zoki::TFailureStreak FDataInsertFailures;
  zoki::TFailureStreak FBirdFailures;
  zoki::TFailureStreak FLeftOpenFileFailures;
};

extern TfrmDB* frmDB;

namespace zoki {
// The text a memo holds, every line ended by a line break.
QString MemoText(const TSqlMemo* memo);
// A column's name as a sort text names it: as it is when the server reads it as the name (a
// plain name that is no reserved word), otherwise quoted as an identifier (a name with a blank,
// a semicolon or a quote in it is one name; `order` and `1e5` are names, not the word and a number).
QString OrderByName(const QString& field);
}  // namespace zoki
