#pragma once
#include <cstdint>

#include "model/uZOKICommon.h"
#include "platform/Form.h"

// The antenna window: two servo motors, homing and the LNA filter switch.
class TfrmAntenna : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmAntenna(QWidget* parent = nullptr);
  // Whether the motors are ready.
  bool Ready() const { return FReady; }
  void SetReady(bool value) { FReady = value; }
  // Turns the mode switch to "Sim" (true) or "Off" (false); the antenna simulates only once the
  // operator clicks that switch.
  void setSimulation(bool value) { FSwitch = value ? antSim : antOff; }
  TAntMode ModeSwitch() const { return FSwitch; }
  // The LNA band-pass filter: the state last switched in Run mode.
  bool getFilter() const { return FFilter; }
  void setFilter(bool) {}
  // The antenna's target azimuth and elevation (degrees).
  double getAzYellow() const { return FAzYellow; }
  double getElYellow() const { return FElYellow; }
  void SetAzYellow(double az) { FAzYellow = az; }
  void SetElYellow(double el) { FElYellow = el; }

 private:
  bool FReady = false;
  TAntMode FSwitch = antOff;
  bool FFilter = false;
  double FAzYellow = 0;
  double FElYellow = 0;
};

extern TfrmAntenna* frmAntenna;
