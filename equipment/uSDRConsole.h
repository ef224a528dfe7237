#pragma once
// The receiver window: the station's only link to the receiver. The receiver is tuned by the SDR
// program, which listens on a serial line for CAT text commands; this window owns that line,
// sends the commands, parses the replies, shows the frequency and lets the operator tune.
//
// The frequency read is never fresh: a read returns the last frequency the SDR program reported
// and sends a new query, whose answer arrives later. A set only sends the command, so a read right
// after a set still gives the old frequency until the SDR program's next reply.
#include <QByteArray>
#include <QSerialPort>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>

#include "equipment/uSDRConsole_CAT.h"
#include "equipment/uSDRConsole_Port.h"
#include "equipment/uSDRControls.h"
#include "model/uZOKICommon.h"
#include "platform/Form.h"

namespace Ui {
class TfrmReceiver;
}

class TfrmReceiver : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmReceiver(QWidget* parent = nullptr);
  ~TfrmReceiver() override;

  // ---- Controls (from the form) and the serial line
  std::unique_ptr<Ui::TfrmReceiver> ui;
  QSerialPort* ComPort;
  QTimer* tmrTimeOut;  // the search for the SDR program
  QTimer* tmrRefresh;  // the periodic frequency refresh once it was found
  // ComPort's settings in the codes the settings key stores.
  zoki::TComSettings ComSettings;

  // Status-bar panels.
  static constexpr int sbModeID = 0;
  static constexpr int sbMode = 1;
  static constexpr int sbAlertID = 2;
  static constexpr int sbAlert = 3;

  // ---- Fields
  bool FSimulation = false;
  qint64 LastRecFreq = 1420000000;  // last reported frequency; sent when the link opens
  qint64 FSimFreq = 1420000000;
  TReceiverMode FMode = rmAM;
  std::int32_t CurrentKnobPos = 0;
  std::int32_t ScanSeconds = 0;
  qint64 FFrequency = 0;        // last reported, or changed by a digit step
  bool FrequencyReady = false;  // a reply has been processed since the last query
  bool swGHz = false;

  // ---- Properties
  // Link usable: true in simulation, otherwise whether the serial port is open.
  bool Ready() const { return getOpen(); }
  void setReady(bool value) { SetOpen(value); }
  bool getOpen() const;
  void SetOpen(bool value);

  qint64 Frequency() { return GetReceiverFrequency(); }
  void setFrequency(qint64 hertz) { setReceiverFrequency(hertz); }
  qint64 GetReceiverFrequency();
  void setReceiverFrequency(qint64 hertz);

  bool Simulation() const { return FSimulation; }
  void setSimulation(bool value);

  TReceiverMode Mode() const { return GetMode(); }
  void setMode(TReceiverMode m) { FMode = m; }
  TReceiverMode GetMode() const;
  void SetMode(TReceiverMode m);

  void RequestReceiverFrequency();
  void DisplayRecFreq(qint64 hertz);

  // ---- Handlers (timers and controls); tests call them to step time.
  void FormCreate();
  void FormActivate();
  void DisplayHint();
  void tmrTimeOutTimer();
  void tmrRefreshTimer();
  // A block of bytes arrived on the serial line.
  void ComPortAfterReceive(const QByteArray& block);
  void ComPortClose();
  void swOpenClick();
  void cbSimClick();
  void mnuSimulationClick();
  void btnConfigClick();
  void frequd1ChangingEx(zoki::TUpDown* sender, zoki::TUpDown::Direction direction);
  void ChangeRecFreq(zoki::TUpDown::Direction direction, qint64 amount);
  void knobFreqValueChange();
  void rgModeClick();
  void mnuHelpClick();
  void mnuHintsClick();
  void mnuAboutClick();
  void btnCloseClick() { close(); }
  void mnuExitClick() { close(); }
  void btnSetFreqClick() { setFrequency(4203963); }
  void Button1Click() { setFrequency(1234567890); }
  void btnTClick() { SendQuery(); }
  void btnFClick() { SendQuery(); }
  void ComPortDeviceArrival(const QString& deviceName);
  void pdGetModeStringPacket(const QByteArray&) {}

  // The settings key of the window.
  static const QString kRegistryKey;

 protected:
  void FormClose() override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void ProcessIncomingPacket(const std::string& reply);
  void Send(const QByteArray& bytes);
  void SendQuery();
  void SendFrequency(qint64 hertz);
  void CloseLink();
  void ComPortError(QSerialPort::SerialPortError error);
  void ComPortLost();
  void ReadSettings();
  void WriteSettings();
  void ShowHints(bool on);
  void setAlert(const QString& text);

  bool hintsShown_ = false;
  bool lostPending_ = false;
};

extern TfrmReceiver* frmReceiver;
