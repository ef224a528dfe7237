#pragma once
#include <cstdint>

#include "platform/Form.h"

class TfrmDB : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmDB(QWidget* parent = nullptr);
  // Whether the connection is open.
  bool OnLine() const { return false; }
  // Closes the scans row with this id (end time, end frequency, hits).
  void ScanPost(std::int32_t scan_id) { (void)scan_id; }
  // Restores the browse queries' default texts.
  void Reset() {}
  // Current row numbers of the constellations and targets queries; 0 while they are closed.
  int ConstellationRecNo() const { return 0; }
  int TargetRecNo() const { return 0; }
};

extern TfrmDB* frmDB;
