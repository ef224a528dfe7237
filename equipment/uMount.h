#pragma once
#include <cstdint>

#include "platform/Form.h"

class TfrmMount : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmMount(QWidget* parent = nullptr);
};

extern TfrmMount* frmMount;
