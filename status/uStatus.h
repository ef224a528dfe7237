#pragma once
// The status window: once a minute during a search it composes the station's status text, renders
// it and the snapshots into picture files in the status folder, and uploads them to the station's
// web host by FTP.
#include <QTimer>
#include <cstdint>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/Form.h"
#include "status/StatusUpload.h"

class QLabel;

namespace Ui {
class TfrmStatus;
}

class TfrmStatus : public zoki::TForm {
  Q_OBJECT
 public:
  explicit TfrmStatus(QWidget* parent = nullptr);
  ~TfrmStatus() override;

  // The station's site as the report prints it (the Dwingeloo radio telescope, the Netherlands),
  // independent of the mount window's site.
  static constexpr double kSiteLatitude = 52.8124;
  static constexpr double kSiteLongitude = 6.3964;
  // The files of a cycle in the status folder.
  static constexpr const char* kStatusFile = "status.jpg";  // a BMP all the same
  static constexpr const char* kSpecAnaFile = "specana.jpg";
  static constexpr const char* kSkyMapBmpFile = "skymap.bmp";
  static constexpr const char* kSkyMapFile = "skymap.jpg";
  static constexpr const char* kWaterfallFile = "waterfall.jpg";
  // A detection setting the analyser did not give.
  static constexpr const char* kNoAnswer = "no answer";

  // ---- Controls (from the form)
  std::unique_ptr<Ui::TfrmStatus> ui;
  QTimer* tmrUpdate;

  // Preparation steps of the current cycle that failed.
  std::int32_t Fails = 0;

  // ---- Handlers
  void FormCreate();
  void tmrUpdateTimer();
  void swStatusClick();
  void btnTestClick();

  // ---- The cycle's steps
  void LoadMemo();
  void PrepareStatus();
  static void Bmp2Jpg(const QString& BmpFileName, const QString& JpgFileName);
  void SendStatus();

  // The memo's lines as they stand.
  QStringList MemoLines() const;
  // True while a cycle runs (its upload lets other events run meanwhile).
  bool Busy() const { return FBusy; }
  // What the status bar says: the cycle's last step, or its failure.
  QString StatusText() const;

 signals:
  // The status bar was given a text.
  void statusShown(const QString& text);

 private:
  // LoadMemo, PrepareStatus and SendStatus once; a call while a cycle runs does nothing.
  void runCycle();
  void showStatus(const QString& text);
  QString path(const char* file) const { return FSettings.Folder + file; }

  // The status folder and FTP server of the current cycle, read as it starts.
  zoki::TStatusSettings FSettings;
  // The status bar's text; it wraps, so a long failure (a server's name and its answer) shows
  // whole in the narrow window.
  QLabel* lblStatusText;
  bool FBusy = false;
  // Connect, login and folder failures in a row: only the first of a streak opens a box.
  zoki::TFailureStreak FUploadFailures;
};

extern TfrmStatus* frmStatus;
