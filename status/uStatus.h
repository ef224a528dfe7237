#pragma once
#include <cstdint>

#include "platform/Form.h"

class TfrmStatus : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmStatus(QWidget* parent = nullptr);
};

extern TfrmStatus* frmStatus;
