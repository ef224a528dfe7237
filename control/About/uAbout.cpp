/*
 * Builds the about box. The constructor styles it and draws its round Z icon. ShowVersion fills
 * the labels and memo from the version block, then sizes the memo, panel, OK button and window
 * around what they hold before showing the box. LinkerTimeStamp turns the running program's
 * modification time into a day count.
 */
#include "control/About/uAbout.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QtEndian>
#include <cmath>

#include "control/uZOKI.h"
#include "platform/FitTexts.h"
#include "ui_uAbout.h"

TfrmAbout* frmAbout = nullptr;

using zoki::TVersionInfo;

TfrmAbout::TfrmAbout(QWidget* parent) : zoki::TForm(parent), ui(std::make_unique<Ui::TfrmAbout>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
  zoki::SetBackground(ui->centralwidget, zoki::clMoneyGreen);
  zoki::SetBackground(ui->Panel1, Qt::white);
  QPalette navy = ui->lblProductName->palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 0x80));
  ui->lblProductName->setPalette(navy);
  QPixmap icon(36, 36);
  icon.fill(Qt::transparent);
  {
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x46, 0x82, 0xB4));
    p.drawEllipse(2, 2, 32, 32);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 36, 36), Qt::AlignCenter, "Z");
  }
  ui->ProgramIcon->setPixmap(icon);
  connect(ui->OKButton, &QPushButton::clicked, this, &TfrmAbout::OKButtonClick);
  FormCreate();
}

TfrmAbout::~TfrmAbout() = default;

// Appends the fixed text " (64 Bit)" to the title the designer gave, once per construction.
void TfrmAbout::FormCreate() { setWindowTitle(windowTitle() + " (" + "64" + " Bit)"); }

void TfrmAbout::OKButtonClick() { close(); }

QString TfrmAbout::getFileVersion() const { return PJVersionInfo1.String(TVersionInfo::FileVersion); }

QString TfrmAbout::ShowVersion() {
  PJVersionInfo1.FileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  ui->moInfo->setUpdatesEnabled(false);
  ui->moInfo->clear();
  QStringList lines;
  ui->lblComments->setText(PJVersionInfo1.String(TVersionInfo::Comments));
  struct Line {
    TVersionInfo::Entry entry;
    const char* prefix;
  };
  static const Line kLines[] = {
      {TVersionInfo::CompanyName, "Company: "},
      {TVersionInfo::FileDescription, "FileDescription: "},
      {TVersionInfo::FileVersion, "FileVersion: "},
      {TVersionInfo::InternalName, "InternalName: "},
      {TVersionInfo::LegalCopyright, "Copyright: "},
      {TVersionInfo::LegalTrademarks, "Trademarks: "},
      {TVersionInfo::OriginalFileName, "OriginalFileName: "},
      {TVersionInfo::ProductName, "ProductName: "},
      {TVersionInfo::ProductVersion, "ProductVersion: "},
      {TVersionInfo::Comments, "Comments: "},
  };
  // Empty entries are skipped, so their labels keep the design's text; Comments shows both in its
  // own label and as the memo's last line.
  for (const Line& l : kLines) {
    const QString value = PJVersionInfo1.String(l.entry);
    if (value.isEmpty()) continue;
    if (l.entry == TVersionInfo::CompanyName) ui->lblCompanyName->setText(value);
    if (l.entry == TVersionInfo::FileVersion) ui->lblVersion->setText("FileVersion: " + value);
    if (l.entry == TVersionInfo::ProductName) ui->lblProductName->setText(value);
    lines << QString::fromLatin1(l.prefix) + value;
  }
  ui->moInfo->setPlainText(lines.join('\n'));
  // The memo grows with its lines: twice 2 x n x h, plus a margin.
  const int n = int(lines.size());
  const QFont f = ui->moInfo->font();
  // Line height in pixels is the font's pixel size if it has one, else its point size scaled by
  // the memo's vertical DPI; for example, 8 pt at 96 DPI gives lround(10.67) = 11.
  const int h = f.pixelSize() > 0 ? f.pixelSize()
                                  : int(std::lround(f.pointSizeF() * ui->moInfo->logicalDpiY() / 72.0));
  // With n = 9 and h = 11, the first call sets 198 and the second 198 + 198 + 20 = 416.
  ui->moInfo->setFixedHeight(2 * n * h);
  ui->moInfo->setFixedHeight(ui->moInfo->height() + 2 * n * h + 20);
  // The panel grows, or shrinks, so that its bottom sits 8 pixels below the memo's.
  const int grow = ui->moInfo->geometry().bottom() + 8 - ui->Panel1->height();
  ui->Panel1->resize(ui->Panel1->width(), ui->Panel1->height() + grow);
  // The labels' new texts may need more room than the design gave them.
  zoki::FitToTexts(ui->centralwidget);
  // Centres the OK button under the panel's width and puts it 6 pixels below the panel.
  ui->OKButton->move((ui->Panel1->geometry().right() + 8 - ui->OKButton->width()) / 2,
                     ui->Panel1->geometry().bottom() + 6);
  // The box is as large as what it holds: taken from the controls, never from the central
  // widget, which a window not yet shown has not laid out.
  setFixedSize(ui->Panel1->geometry().right() + 9, ui->OKButton->geometry().bottom() + 9);
  ui->moInfo->setUpdatesEnabled(true);
  show();
  return PJVersionInfo1.String(TVersionInfo::FileVersion);
}

TDateTime TfrmAbout::LinkerTimeStamp(const QString& FileName) const {
  Q_UNUSED(FileName);
  // An ELF image has no link time stamp in its header; the closest is when the image was written.
  const QFileInfo fi(QCoreApplication::applicationFilePath());
  const qint64 stamp = fi.lastModified().toSecsSinceEpoch();
  // Seconds since the Unix epoch become days with the offset 25569 added; for example, 86400 s
  // gives 1 + 25569 = 25570.0.
  return double(stamp) / 86400.0 + 25569.0;
}
