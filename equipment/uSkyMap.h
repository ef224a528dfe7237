#pragma once
#include <cstdint>

#include "platform/Form.h"

class TfrmSkyMap : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmSkyMap(QWidget* parent = nullptr);
};

extern TfrmSkyMap* frmSkyMap;
