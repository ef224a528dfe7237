#pragma once
#include <QByteArray>
#include <cstdint>

#include "platform/Form.h"

class TfrmFileManager : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmFileManager(QWidget* parent = nullptr);
  // The whole station document as 8-bit ANSI text. Placeholder until the document is built.
  QByteArray GetZML() { return QByteArray(); }
};

extern TfrmFileManager* frmFileManager;
