#pragma once
// The antenna window: drives the two antenna motors through the rotor wrapper (or simulates
// them), keeps the target out of the forbidden zone and inside the elevation limits, homes the
// motors, moves them on its status tick, shows targets, motor angles and the actual pointing on
// four gauges, reports the pointing to the mount window and switches the LNA band-pass filter.
//
// Every library call is bounded by the library's time-out. A line that fails in Run mode (the
// device gone, or a module that does not answer) ends in Off with a note naming what failed, at
// the first call that found it, and a homing that does not end within kHomingTimeLimitMs stops
// the motors and says so.
#include <QList>
#include <QSerialPortInfo>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>

#include "equipment/uSDRConsole_Port.h"
#include "model/uZOKICommon.h"
#include "platform/Form.h"

namespace Ui {
class TfrmAntenna;
}
namespace zoki {
class TGaugeHand;
}

class TfrmAntenna : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmAntenna(QWidget* parent = nullptr);
  ~TfrmAntenna() override;

  // ---- Controls (from the form), the extra hands and the timers
  std::unique_ptr<Ui::TfrmAntenna> ui;
  zoki::TGaugeHand* ndlAzMotorRed;
  zoki::TGaugeHand* ndlElMotorRed;
  zoki::TGaugeHand* ndlAzYellow;
  zoki::TGaugeHand* ndlAzGreen;
  zoki::TGaugeHand* ndlElYellow;
  zoki::TGaugeHand* ndlElGreen;
  QTimer* tmrStatus;
  QTimer* tmrHoming;

  // The serial settings that are never opened here: the controller search hands their device
  // (empty: the device of the port number, port 1 being /dev/ttyS0) and rate to the library.
  zoki::TComSettings nrComm1;
  // The device the environment (ZOKI_ROTOR_DEVICE) names for this run, until the operator picks
  // one; it is never stored.
  QString FRunDevice;
  // The device the controller search opens.
  QString RotorDevice() const;

  // Status-bar panels.
  static constexpr int CsbAzStatusID = 0;
  static constexpr int CsbAzStatus = 1;
  static constexpr int CsbElStatusID = 2;
  static constexpr int CsbElStatus = 3;
  static constexpr int CsbNoteID = 4;
  static constexpr int CsbNote = 5;
  static constexpr bool FilterIn = true;
  static constexpr bool FilterOut = false;

  // How long a homing run may take before it counts as failed: the longest run, 181 degrees of
  // elevation at the homing speed, takes some 80 s.
  static constexpr std::uint32_t kHomingTimeLimitMs = 150000;
  // The notes of the failures the window ends itself: the line, one module silent, the homing.
  static const QString kLineLostNote;
  static const QString kAzSilentNote;
  static const QString kElSilentNote;
  static const QString kIoSilentNote;
  static const QString kHomingFailedNote;

  // ---- Fields
  bool MotorsFound = false;
  bool FSimulation = false;
  TAntMode FMode = antOff;  // the switch's design position
  bool FAtHome = false;
  std::int32_t FAzMotorPositionSimulated = 0;
  std::int32_t FElMotorPositionSimulated = 0;
  std::int32_t FQuickStartAzMotorPosition = 0;
  std::int32_t FQuickStartElMotorPosition = 0;
  std::uint8_t AzAddr = 0, ElAddr = 0, IOAddr = 0;
  bool FReady = false;
  float AzServoPosSimulation = 0;
  float ElServoPosSimulation = 0;

  // ---- Properties
  bool Ready() const { return GetReady(); }
  bool GetReady() const { return FReady; }
  void SetReady(bool v);
  bool Simulation() const { return FSimulation; }
  // Turns the mode switch to "Sim" (true) or "Off" (false); the mode changes only when the
  // operator clicks the switch.
  void setSimulation(bool value);
  TAntMode ModeSwitch() const;
  TAntMode Mode() const { return FMode; }
  void setMode(TAntMode m);
  bool AtHome() const { return getAtHome(); }
  bool getAtHome() const { return FAtHome; }
  void SetAtHome(bool = true);
  bool AzMoveDone() { return getAzMoveDone(); }
  bool ElMoveDone() { return getElMoveDone(); }
  bool getAzMoveDone();
  bool getElMoveDone();
  // The LNA band-pass filter: the state last switched in Run mode.
  bool Filter() const { return getFilter(); }
  bool getFilter() const;
  void setFilter(bool value);
  // The target azimuth and elevation (the yellow hands).
  double getAzYellow() const;
  double getElYellow() const;
  void SetAzYellow(double az);
  void SetElYellow(double el);

  // Motor positions in counts: the servos in Run mode, the simulated counters otherwise.
  std::int32_t getAzMotorPosition();
  std::int32_t getElMotorPosition();
  void setAzMotorPosition(std::int32_t p);
  void setElMotorPosition(std::int32_t p);

  void QuickStart();
  void GoHome();
  void ChangeMode(TAntMode m);
  // The controller search on the window's rotor line.
  void DLLTest();

  // ---- Handlers (timers and controls); tests call them to step time.
  void FormCreate();
  void tmrStatusTimer();
  void tmrHomingTimer();
  void swOnOffClick();
  void ledHomeClick() { GoHome(); }
  void swFilterClick();
  void ndlAzYellowChange();
  void ndlElYellowChange();
  void ndlAzGreenChange();
  void ndlElGreenChange();
  void neAzValueChanged();
  void neElValueChanged();
  void sbAzUpClick();
  void sbAzDownClick();
  void nsElUpClick();
  void nsElDownClick();
  void btnQuickStartClick();
  void btnTestClick();
  void btnSimpleMsgBoxClick();
  void btnSearchAgainClick() {}
  void btnSetHomeClick() {}
  void btnSerialConfigClick();
  void nrDeviceBox1Change();
  void cmboPortClick();
  void mnuMountClick();
  void mnuSkyMapClick();
  void mnuAboutClick() { emit aboutRequested(); }

  // The settings key of the window.
  static const QString kRegistryKey;

 protected:
  void FormClose() override;
  void showEvent(QShowEvent* e) override;

 private:
  void setAzMotorRed(double az);
  void setElMotorRed(double x);
  void setLed(const QString& caption, int color);
  void setNote(const QString& text);
  void setGaugesEnabled(bool on);
  void ReadSettings();
  void WriteSettings();
  void ListPorts();
  // After library calls in Run mode: a line that failed ends Run; true when it did.
  bool LineLost();
  void EndRun(const QString& note);
  void HomingFailed();

  // The serial devices as ListPorts last found them: the picker's items and the property list
  // both come from here, so the system is asked once a listing.
  QList<QSerialPortInfo> ports_;
  std::uint32_t homingStart_ = 0;
  int clampDepth_ = 0;
};

extern TfrmAntenna* frmAntenna;
