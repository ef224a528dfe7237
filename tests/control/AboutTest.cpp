// The about box fills its lines from the version block and grows its memo with them.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <cmath>

#include "control/About/uAbout.h"
#include "equipment/uSDRConsole.h"
#include "tests/support/Fixtures.h"
#include "ui_uAbout.h"
#include "ui_uSDRConsole.h"

using namespace zoki;

namespace {

class About : public test::WindowsTest {
 protected:
  // Clears the block that a test points the about box at, such as the local array in
  // OnlyFileVersionAndProductName, before the rig's own teardown. Without this, the next test
  // would reach an array that no longer exists.
  void TearDown() override {
    TVersionInfo::SetBlock(nullptr);
    test::WindowsTest::TearDown();
  }
  // Converts the memo font's size from points to pixels: point size times the vertical DPI,
  // divided by 72, then rounded. For example, 9 pt at 96 DPI gives 12 px.
  int lineHeight() const {
    const QFont f = frmAbout->ui->moInfo->font();
    return int(std::lround(f.pointSizeF() * frmAbout->ui->moInfo->logicalDpiY() / 72.0));
  }
  // An empty memo yields no lines, where split would give one empty string.
  QStringList lines() const {
    const QString text = frmAbout->ui->moInfo->toPlainText();
    return text.isEmpty() ? QStringList() : text.split('\n');
  }
};

TEST_F(About, CaptionMarksTheBuild) {
  EXPECT_EQ(frmAbout->windowTitle(), "About box: (64 Bit)");
}

TEST_F(About, BuiltInBlockListsEveryNonEmptyEntryInOrder) {
  const QString version = frmAbout->ShowVersion();
  EXPECT_TRUE(frmAbout->isVisible());
  EXPECT_FALSE(version.isEmpty());
  const QStringList l = lines();
  ASSERT_FALSE(l.isEmpty());
  EXPECT_TRUE(l.first().startsWith("Company: "));
  EXPECT_TRUE(l.last().startsWith("Comments: "));
  EXPECT_TRUE(l.contains("FileVersion: " + version));
  EXPECT_EQ(frmAbout->ui->lblVersion->text(), "FileVersion: " + version);
  // The memo grows by four line heights per entry plus 20 px. For example, 10 entries of 12 px
  // give 4 × 10 × 12 + 20 = 500.
  EXPECT_EQ(frmAbout->ui->moInfo->height(), 4 * int(l.size()) * lineHeight() + 20);
}

TEST_F(About, OnlyFileVersionAndProductName) {
  frmAbout->ui->lblCompanyName->setText("before");
  std::array<QString, TVersionInfo::kEntries> block;
  block[TVersionInfo::FileVersion] = "2.3.4.5";
  block[TVersionInfo::ProductName] = "ZOKI";
  TVersionInfo::SetBlock(&block);

  for (int shown = 0; shown < 2; ++shown) {  // a second call neither duplicates nor keeps growing
    EXPECT_EQ(frmAbout->ShowVersion(), "2.3.4.5");
    EXPECT_EQ(lines(), (QStringList{"FileVersion: 2.3.4.5", "ProductName: ZOKI"}));
    EXPECT_EQ(frmAbout->ui->lblComments->text(), "");
    // An empty entry leaves its label as it was, so the company label keeps the text set before
    // the call.
    EXPECT_EQ(frmAbout->ui->lblCompanyName->text(), "before");
    EXPECT_EQ(frmAbout->ui->lblProductName->text(), "ZOKI");
    // Two entries: 4 × 2 × lineHeight + 20, the same on both passes.
    EXPECT_EQ(frmAbout->ui->moInfo->height(), 4 * 2 * lineHeight() + 20);
  }
  frmAbout->OKButtonClick();
  EXPECT_FALSE(frmAbout->isVisible());
}

TEST_F(About, TheReceiversAboutEntryShowsTheBox) {
  ASSERT_FALSE(frmAbout->isVisible());
  frmReceiver->ui->mnuAbout->trigger();
  EXPECT_TRUE(frmAbout->isVisible());
  EXPECT_FALSE(lines().isEmpty());
}

}  // namespace
