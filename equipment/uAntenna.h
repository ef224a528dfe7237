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
  bool Ready() const { return false; }
  // Turns the mode switch to "Sim" (true) or "Off" (false); the antenna simulates only once the
  // operator clicks that switch.
  void setSimulation(bool value) { FSwitch = value ? antSim : antOff; }
  TAntMode ModeSwitch() const { return FSwitch; }

 private:
  TAntMode FSwitch = antOff;
};

extern TfrmAntenna* frmAntenna;
