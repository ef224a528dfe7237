#pragma once
// The about box: shows the entries of the program's version block.
#include <memory>

#include "control/About/VersionInfo.h"
#include "model/uZOKICommon.h"
#include "platform/Form.h"

namespace Ui {
class TfrmAbout;
}

class TfrmAbout : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent = nullptr);
  ~TfrmAbout() override;

  std::unique_ptr<Ui::TfrmAbout> ui;
  zoki::TVersionInfo PJVersionInfo1;

  // Fills and shows the box; returns the file version.
  QString ShowVersion();
  QString getFileVersion() const;
  // The time stamp of an executable image's file header as a date-time. The argument is not
  // used: the image read is the running program.
  TDateTime LinkerTimeStamp(const QString& FileName) const;
  void FormCreate();
  void OKButtonClick();
  void btnTestClick() { ShowVersion(); }
};

extern TfrmAbout* frmAbout;
