// The files of a hit, as the station and the analyser simulator leave them: every hit data record
// names a WAV and a JPG that are still there after the scans that follow, and the WAV carries the
// station document handed over for that record, so the road of a hit can be followed from the
// files alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QSet>
#include <QSqlQuery>

#include "control/uZOKI.h"
#include "document/ZOKI_ZML.h"
#include "document/uFileManager.h"
#include "platform/Ansi.h"
#include "tests/analyser/RiffReader.h"
#include "tests/support/StationRig.h"
#include "ui_uZOKI.h"

using namespace zoki;
using namespace zoki::test;

namespace {

class HitFiles : public StationRig {
 protected:
  void SetUp() override {
    StationRig::SetUp();
    startStation();
  }
  sim::TAnalyserSim& sim() { return analyser.sim(); }

  // Ticks until the machine scans again with a frame running (a new scan after a frame end).
  void untilScanning() {
    for (int k = 0; k < 6 && !(frmZOKI->getState() == ProcessScan && sim().Detecting()); ++k) tick();
    ASSERT_EQ(frmZOKI->getState(), ProcessScan) << alert().toStdString();
    ASSERT_TRUE(sim().Detecting());
  }
  // The running frame ends without a hit: AutoScan steps on and has the analyser delete the
  // frame's files.
  void plainFrame() {
    ASSERT_TRUE(sim().FinishFrame());
    tick();
    untilScanning();
  }
  // The running frame ends with a hit, which AutoScan follows through its data records to a new
  // scan.
  void hitFrame() {
    sim().SetHitEvery(1);
    ASSERT_TRUE(sim().FinishFrame());
    sim().SetHitEvery(0);
    tick();
    ASSERT_EQ(frmZOKI->getState(), EnterHit);
    tick();
    for (int record = 0; record < 6 && frmZOKI->getState() == ProcessHit; ++record) {
      sim().FinishFrame();  // none runs before the first record
      tick();
    }
    ASSERT_EQ(frmZOKI->getState(), ExitHit) << alert().toStdString();
    tick();
    untilScanning();
  }
};

TEST_F(HitFiles, EveryHitDataRecordKeepsItsFilesAndItsWavCarriesItsDocument) {
  frmZOKI->ui->rgOpMode->click(AutoScan);
  startScan();
  for (int hit = 0; hit < 2; ++hit) {
    SCOPED_TRACE(hit);
    plainFrame();
    hitFrame();
    plainFrame();
  }

  struct Record {
    int hitId;
    QString wav, jpg;
    QByteArray zml;
  };
  std::vector<Record> records;
  QSqlQuery q(db->admin().db());
  ASSERT_TRUE(q.exec("SELECT hit_id, wav_file_name, jpg_file_name, zml FROM zoki_data ORDER BY zoki_data_id"));
  while (q.next())
    records.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(),
                       ToAnsi(q.value(3).toString())});
  ASSERT_EQ(records.size(), 12u);

  QSet<QString> named;
  for (const Record& r : records) {
    SCOPED_TRACE(r.wav.toStdString());
    ASSERT_FALSE(r.wav.isEmpty());
    EXPECT_TRUE(QFile::exists(r.jpg));
    const TRiffRead wav = ReadRiff(r.wav);
    ASSERT_EQ(wav.error, "");
    EXPECT_EQ(wav.form, "WAVE");
    EXPECT_EQ(wav.ids(), (std::vector<std::string>{"fmt ", "data", "ZML "}));
    EXPECT_EQ(wav.chunk("ZML "), r.zml);
    named << QFileInfo(r.wav).fileName() << QFileInfo(r.jpg).fileName();
  }
  // The frames that ended without a hit had their files deleted: only the hits' are left.
  const QStringList left = QDir(analyser.folder()).entryList({"ZOKI_*"}, QDir::Files);
  EXPECT_EQ(QSet<QString>(left.begin(), left.end()), named);

  // The file manager takes the document of a hit's WAV back: it names the hit and that file.
  const Record& first = records.front();
  dialogs.answers.push_back(mrYes);
  frmFileManager->OpenWAVfile(first.wav);
  ASSERT_TRUE(frmFileManager->docZML->Active());
  const IXMLZOKI_Station_TitleBlock title = GetZOKI_Station(*frmFileManager->docZML)->Get_TitleBlock();
  EXPECT_EQ(title->Get_Target()->Get_HitID(), first.hitId);
  EXPECT_EQ(title->Get_Files()->Get_WAV(), first.wav);
}

}  // namespace
