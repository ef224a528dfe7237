#pragma once
#include <cstdint>

#include "platform/Form.h"

class TfrmAntenna : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmAntenna(QWidget* parent = nullptr);
  // Whether the motors are ready.
  bool Ready() const { return false; }
};

extern TfrmAntenna* frmAntenna;
