#pragma once
#include <cstdint>

#include "platform/Form.h"

class TfrmReceiver : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmReceiver(QWidget* parent = nullptr);
  // Whether the serial link is open.
  bool Ready() const { return false; }
};

extern TfrmReceiver* frmReceiver;
