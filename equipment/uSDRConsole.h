#pragma once
#include <QtGlobal>
#include <cstdint>

#include "platform/Form.h"

class TfrmReceiver : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmReceiver(QWidget* parent = nullptr);
  // Whether the serial link is open.
  bool Ready() const { return false; }
  // Placeholders until the receiver link is built: the last reported frequency, and tuning.
  qint64 GetReceiverFrequency() { return 0; }
  void setReceiverFrequency(qint64 value) { (void)value; }
};

extern TfrmReceiver* frmReceiver;
