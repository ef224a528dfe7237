#pragma once
#include <cstdint>

#include "platform/Form.h"

class TfrmMount : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmMount(QWidget* parent = nullptr);
  // The station's grid square (the grid-square edit's text; its design text until the mount
  // window is built).
  QString getGridSquare() const { return QStringLiteral("Your Grid Square Here"); }
};

extern TfrmMount* frmMount;
