#pragma once
#include <cstdint>

#include "platform/Form.h"

class TfrmFileManager : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmFileManager(QWidget* parent = nullptr);
};

extern TfrmFileManager* frmFileManager;
