#pragma once
// The main window: the scan controller and the operator's console.
#include <QMainWindow>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>

#include "model/uZOKICommon.h"
#include "platform/Dialogs.h"

namespace Ui {
class TfrmZOKI;
}
namespace zoki {
class TBinMessage;
class THTTPChannel;
class TForm;
}
class QComboBox;

class TfrmZOKI : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfrmZOKI(QWidget* parent = nullptr);
  ~TfrmZOKI() override;

 signals:
  // The window has closed (its close-time work is done); the program ends with it.
  void formClosed();

 public:

  // ---- Controls (from the form)
  std::unique_ptr<Ui::TfrmZOKI> ui;
  QTimer* tmrRefresh;
  QTimer* timerChirp;
  // Runs while the note that input was not taken stands in the alert panel.
  QTimer* tmrInputNote;

  // ---- Logins and settings
  QString FTPHost() const { return FFTPHost; }
  QString FTPUserName() const { return FFTPUserName; }
  QString FTPPassword() const { return FFTPPassword; }
  TConnection LocalHostConnection;
  TConnection RemoteHostConnection;
  TConnection dBConnection;
  QString PaletteFileName;
  std::int32_t LastConstellationRecNo = 0;
  std::int32_t LastTargetRecNo = 0;
  // Where the diagnostic log goes; nothing writes to it.
  QString LogFileName;

  // ---- Scan state machine
  static constexpr std::int64_t kFrequencyStep = 20000;  // Hz
  // Bird skips give up after this many 20 kHz steps (20 MHz, far past any run of known birds), so
  // a bird query that keeps answering yes cannot hold the station for ever.
  static constexpr int kMaxBirdSkipSteps = 1000;
  // Lamps of btnState.
  enum { stOff = 0, stSetup = 1, stScan = 2, stHit = 3 };

  TState getState() const { return FState; }
  void setState(TState s) { FState = s; }
  TOperatingMode getOperatingMode() const { return FOperatingMode; }
  bool Simulation() const { return FSimulation; }
  std::int64_t FirstFreqOfScan = 0;
  std::unique_ptr<TScan> FScan;
  TET ET;
  // The id of the scans row this window opened and has not closed yet; 0 when none is open.
  // Kept here because the state alone cannot tell whether the row was already closed.
  std::int32_t OpenScanId = 0;
  // The id of the hits row of the hit being processed; 0 outside a hit and until the row is
  // stored.
  std::int32_t OpenHitId = 0;
  // A refresh tick is running. Ticks never nest: one that comes meanwhile (inside a box the tick
  // opened, or from anywhere else) does nothing.
  bool InTick() const { return FTickDepth > 0; }

  void enterOffState();
  void processOFFState();
  void exitOFFState();
  void enterSetupState();
  void processSetupState();
  void exitSetupState();
  void EnterScanState();
  void processScanState();
  void exitScanState();
  void enterHitState();
  void processHitState();
  void exitHitState();
  void btnStateMouseDown(Qt::MouseButton button);
  void ControlPanelUpdate();
  void FileManagerUpdate();
  void ClearStatusBar();
  // The frequency as the alert texts show it: the locale's grouped number, no decimals.
  static QString FrequencyText(std::int64_t hz);

  // ---- Road of a hit
  // The document hand-over is tried once a tick; after this many refusals the road goes on.
  static constexpr int kMaxHandOverAttempts = 30;
  // Remaining Data at the start and after a hit.
  static constexpr int kRemainingData = 5;
  void PlayResourceWAV(const QString& SoundResourceID);
  int getRemainingData() const;
  void setRemainingData(int value);

  // ---- Doppler tracking
  float StartIDoppler = 0;
  float iDoppler = 0;
  float Doppler(std::int64_t OperatingFreq);
  void timerChirpTimer();
  void swChirpClick();

  // ---- Database choice and simulation
  void btndBConnectClick();
  void btnDBDisconnectClick();
  // The database window's ping failed: "Ping Fail" and back to Off.
  void DatabasePingFailed();
  void setSimulation(bool value);
  void cbSimulationClick();
  void swSimulationClick();

  // ---- Retest and one-click tools
  // The two selections of the retest, for a hit number.
  static QString RetestSelection(std::int32_t hitId);
  static QString RetestHitSelection(std::int32_t hitId);
  void btnRetestClick();
  void btnMakeFalseClick();
  void btnKeepOpenClick();
  void comboFalsifiedClick();
  void ledGoStarClick();
  void ledBumpReceiverClick();
  void btnQuickStartClick();

  // ---- Status bar
  QString panelText(int i) const;
  void setPanelText(int i, const QString& text);
  // The alert panel's text; while the note that input was not taken stands, the latest text
  // waits for it to end.
  void setAlert(const QString& text);
  // The alert after input made while the analyser stalled or failed was dropped.
  static constexpr const char* kInputNotTaken = "Input not taken: SpecAna busy";
  // How long that note stands before the tick's texts (one a second) may replace it.
  static constexpr int kInputNoteMs = 4000;

  // The status window, above this one in the house: start-up hands it over as a plain form, so
  // the status picture can show and pin it without this window knowing its class.
  zoki::TForm* StatusForm = nullptr;

  // ---- Handlers
  void FormCreate();
  void FormActivate();
  void DisplayHint();
  void imageClick(QWidget* image);
  void imageMouseEnter(QWidget* image);
  void imageMouseLeave(QWidget* image);
  void FormClose();
  void mnuAboutClick();
  void AboutClick() { mnuAboutClick(); }
  void lblHelpAboutClick() { mnuAboutClick(); }
  void Button1Click();
  void btnNoteClick() {}
  void imgHitNotesClick() {}
  void btnHearEtClick() { PlayResourceWAV("FoundEtWAV"); }
  void nsTestValueChanged() {}
  void AntennaUpdate() {}
  void rgOpModeClick();
  void tmrRefreshTimer();

  // Starts the refresh timer; called once every window exists.
  void StartRefresh();

  // ---- Analyser call wrappers
  // The only way to the analyser. Each makes one exchange on the window's one message and one
  // channel; a failure of any kind shows its text in the alert panel, sets its fallback next
  // state and returns its fallback value: no wrapper lets an exception out.
  std::unique_ptr<zoki::TBinMessage> ROMessage;
  std::unique_ptr<zoki::THTTPChannel> ROChannel;
  // The answer of the last getRun; false after a failed one.
  bool FRun = false;
  // Whether the last analyser call failed (and so may have set its fallback state).
  bool LastAnalyserCallFailed = false;
  // How many analyser calls have failed: a handler that uses several answers together compares
  // it before and after, since a failed call's fallback is no reading.
  unsigned AnalyserFailures = 0;
  // One handler's run of analyser calls (a tick, the status minute, a button, the closing): once a
  // call of the run has failed on the transport (no answer, a time-out), the run's later calls
  // fail at once with their own texts and fallbacks instead of waiting out the same dead link.
  class TAnalyserRound {
   public:
    explicit TAnalyserRound(TfrmZOKI& w);
    ~TAnalyserRound();
    TAnalyserRound(const TAnalyserRound&) = delete;
    TAnalyserRound& operator=(const TAnalyserRound&) = delete;

   private:
    TfrmZOKI& w_;
    bool outerDown_;
  };
  // Calls are not tried: this round's link failed on the transport.
  bool AnalyserLinkDown() const { return FRounds > 0 && FLinkDown; }
  // A call of the current round failed on the transport.
  void AnalyserTransportFailed() {
    if (FRounds > 0) FLinkDown = true;
  }
  bool setDelFiles();
  QString getJPGFileName();
  QString getWAVFileName();
  std::int32_t getLinesPerFrame();
  std::int32_t getIntegration();
  std::int64_t getAmbiant();
  float getAmplitude();
  std::int32_t getAudioFreq();
  std::int32_t getBin();
  bool getRun();
  void setRun(bool value);
  bool getWaterRun();
  void setWaterRun(bool value);
  void setFrequencyReference(std::int64_t value);
  bool getScan();
  void setScan(bool value);
  void setReset(bool value);
  // The station document as 8-bit ANSI text, as the file manager gives it.
  bool setWavZML(const QByteArray& value);
  float getVerticalRange();
  std::int32_t getThreshold();
  std::int32_t getFFTSize();
  std::int64_t getFrequencyET();
  std::int32_t getSegmentSize();
  float getBinWidth();
  bool getHit();
  void setSnapShot(const QString& value);
  // The detection values of the frame just finished: fourteen calls, each standing alone.
  TET getET();
  // FrequencyReceiver: forwards to the receiver window; no analyser call.
  std::int64_t getFrequencyReceiver();
  void setFrequencyReceiver(std::int64_t value);
  void btnDelFilesClick();
  void btnFClick();
  void btnResetClick();
  void btnTagFileClick();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void setOperatingMode(TOperatingMode m) { FOperatingMode = m; }
  void lightLamp(int lamp);
  void updateModuleLeds();
  // Steps a candidate frequency in 20 kHz steps until no bird lies within 10 kHz of it.
  std::int64_t SkipBirds(std::int64_t candidate, bool* gaveUp);
  // Frame end in Normal, AutoScan and AutoStare: delete the frame's files, then end the scan.
  void frameEndDeleteFiles();
  // Closes the open scans row, once. A failure is shown ("Last Scan NOT posted", and a failure box
  // once a streak), the store closes the row when its connection is back, and the machine goes to
  // Off (false). The scan's count of hit data records starts again either way.
  bool postOpenScan();
  // Ends what belonged to a hit or a scan the machine is no longer in, whatever road it took
  // there; returns the state to handle (Off when the open scan row could not be closed).
  TState settleLeftStates(TState state);
  // Clears what belonged to the hit the machine has left.
  void leaveHit();
  // A store operation of the tick raised: the failure goes into the alert panel and, once a
  // streak, into a failure box; the state stays, so the next tick tries again.
  void tickFailed(const std::exception& e);
  // Sets the falsified list's text with no item selected.
  void setFalsifiedText(const QString& text);
  // Hands the station document to the analyser once.
  enum class THandOverResult { Accepted, Pending, GaveUp };
  THandOverResult handOverDocument(const char* waitText);
  void finishHitDataRecord(bool accepted);
  enum class THandOver { None, EnterHit, ProcessHit };
  THandOver FHandOver = THandOver::None;
  int FHandOverAttempts = 0;
  // The hit was announced (sound, lamp); a hit whose row could not be stored yet is tried again on
  // the next ticks without announcing it again.
  bool FHitAnnounced = false;
  // Remaining Data was counted down by this hit's records.
  bool FCountedDown = false;
  void bindRetest();
  // Writes the re-tested hit's verdict into its row (through the database window's retest query).
  void closeRetestedHit(bool falsified, const QString& byText);
  // The window is to close: the analyser exchange under way and the ones still to come get only a
  // moment of silence before they are given up (THTTPChannel::End).
  void endWaitForClose();
  void ReadLogins();
  void ReadSettings();
  void WriteSettings();
  void ConfigureLog();
  QWidget* moduleWindow(QWidget* image) const;
  bool* moduleInUse(QWidget* image) const;

  QString FFTPHost, FFTPUserName, FFTPPassword;
  int FTickDepth = 0;
  int FRounds = 0;
  bool FLinkDown = false;
  bool FClosePending = false;
  zoki::TFailureStreak FTickFailures;
  zoki::TFailureStreak FScanPostFailures;
  TState FState = EnterOff;
  TOperatingMode FOperatingMode = Normal;
  bool FSimulation = false;
  bool closed_ = false;
  // The alert that came while the input note stood, shown when it ends.
  std::optional<QString> FAlertAfterNote;
};

extern TfrmZOKI* frmZOKI;

// The Doppler shift of a target for a receiver frequency: the shift in Hz and its change per minute.
struct TDopplerResult {
  float Shift = 0;
  float PerMinute = 0;
};
TDopplerResult DopplerShift(std::int64_t operatingFreq, float latitude, float declination,
                            float hourAngleDeg);

// The colours of the station's windows.
namespace zoki {
inline const QColor clMoneyGreen(0xC0, 0xDC, 0xC0);
inline const QColor clSilver(0xC0, 0xC0, 0xC0);
inline const QColor clCream(0xFF, 0xFB, 0xF0);
void SetBackground(QWidget* w, const QColor& c);
}  // namespace zoki
