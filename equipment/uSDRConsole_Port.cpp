/*
 * Maps the station's stored serial codes onto the serial port and lets the operator edit them.
 * ValidComSettings checks stored codes before use. The To* functions translate each code and fall
 * back to a default for anything unknown. ApplyComSettings pushes a whole TComSettings onto a
 * port, and TComPortDialog edits a copy whose result comes back from settings().
 */
#include "equipment/uSDRConsole_Port.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QSpinBox>

namespace zoki {

QString DevicePath(const TComSettings& s) {
  if (!s.Device.trimmed().isEmpty()) return s.Device.trimmed();
  // Port numbers count from 1 and tty devices from 0, so port 4 names /dev/ttyS3.
  return QStringLiteral("/dev/ttyS%1").arg(s.Port - 1);
}

bool ValidComSettings(const TComSettings& s, QString* why) {
  auto fail = [why](const char* name) {
    if (why) *why = QString::fromLatin1(name);
    return false;
  };
  // The port number is checked even when a device is named, because it still reaches DevicePath
  // and the dialog's spin box.
  if (s.Port < 1 || s.Port > kMaxComPort) return fail("Port");
  if (s.Rate <= 0) return fail("Rate");
  if (s.Parity < 0 || s.Parity > 4) return fail("Parity");
  if (s.DataBits < 5 || s.DataBits > 8) return fail("DataBits");
  if (s.StopBits < 0 || s.StopBits > 2) return fail("StopBits");
  if (s.FlowControl < 0 || s.FlowControl > 2) return fail("FlowControl");
  return true;
}

QSerialPort::Parity ToParity(int code) {
  switch (code) {
    case 1: return QSerialPort::OddParity;
    case 2: return QSerialPort::EvenParity;
    case 3: return QSerialPort::MarkParity;
    case 4: return QSerialPort::SpaceParity;
    // Codes outside 1..4 fall back to no parity rather than failing; ValidComSettings is where
    // unknown codes are refused.
    default: return QSerialPort::NoParity;
  }
}

QSerialPort::StopBits ToStopBits(int code) {
  switch (code) {
    case 1: return QSerialPort::OneAndHalfStop;
    case 2: return QSerialPort::TwoStop;
    default: return QSerialPort::OneStop;
  }
}

QSerialPort::FlowControl ToFlowControl(int code) {
  switch (code) {
    case 1: return QSerialPort::SoftwareControl;
    case 2: return QSerialPort::HardwareControl;
    default: return QSerialPort::NoFlowControl;
  }
}

QSerialPort::DataBits ToDataBits(int bits) {
  switch (bits) {
    case 5: return QSerialPort::Data5;
    case 6: return QSerialPort::Data6;
    case 7: return QSerialPort::Data7;
    // Anything other than 5, 6 or 7 gives 8 data bits.
    default: return QSerialPort::Data8;
  }
}

void ApplyComSettings(QSerialPort& port, const TComSettings& s) {
  // The device name can change only while the port is closed; on an open port the new device waits
  // for the next open.
  if (!port.isOpen()) port.setPortName(DevicePath(s));
  port.setBaudRate(s.Rate);
  port.setParity(ToParity(s.Parity));
  port.setDataBits(ToDataBits(s.DataBits));
  port.setStopBits(ToStopBits(s.StopBits));
  port.setFlowControl(ToFlowControl(s.FlowControl));
}

TComPortDialog::TComPortDialog(const TComSettings& s, QWidget* parent)
    : QDialog(parent),
      edDevice(new QLineEdit(s.Device, this)),
      sePort(new QSpinBox(this)),
      cbRate(new QComboBox(this)),
      cbParity(new QComboBox(this)),
      cbDataBits(new QComboBox(this)),
      cbStopBits(new QComboBox(this)),
      cbFlowControl(new QComboBox(this)) {
  setWindowTitle(tr("Serial port"));
  edDevice->setPlaceholderText(tr("the device of the port number"));
  sePort->setRange(1, kMaxComPort);
  // The spin box starts at 1 or above even if the stored port number is lower.
  sePort->setValue(qMax(1, s.Port));
  cbRate->setEditable(true);
  // The validator accepts rates from 1 to 4000000, including rates not in the list.
  cbRate->setValidator(new QIntValidator(1, 4000000, cbRate));
  for (int r : {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200})
    cbRate->addItem(QString::number(r));
  // A stored rate not in the list still shows, since the box is editable.
  cbRate->setCurrentText(QString::number(s.Rate));
  // Item index = the stored code.
  cbParity->addItems({tr("None"), tr("Odd"), tr("Even"), tr("Mark"), tr("Space")});
  cbParity->setCurrentIndex(s.Parity);
  cbDataBits->addItems({"5", "6", "7", "8"});
  // Data bits are stored as 5..8, so they are shifted to the item indices 0..3.
  cbDataBits->setCurrentIndex(s.DataBits - 5);
  cbStopBits->addItems({tr("One"), tr("One and a half"), tr("Two")});
  cbStopBits->setCurrentIndex(s.StopBits);
  cbFlowControl->addItems({tr("None"), tr("XON/XOFF"), tr("Hardware")});
  cbFlowControl->setCurrentIndex(s.FlowControl);

  auto* form = new QFormLayout(this);
  form->addRow(tr("Device"), edDevice);
  form->addRow(tr("Port number"), sePort);
  form->addRow(tr("Baud rate"), cbRate);
  form->addRow(tr("Parity"), cbParity);
  form->addRow(tr("Data bits"), cbDataBits);
  form->addRow(tr("Stop bits"), cbStopBits);
  form->addRow(tr("Flow control"), cbFlowControl);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TComSettings TComPortDialog::settings() const {
  TComSettings s;
  s.Device = edDevice->text().trimmed();
  s.Port = sePort->value();
  bool ok = false;
  const int rate = cbRate->currentText().toInt(&ok);
  // Text that does not convert to a positive rate falls back to 57600, the default rate.
  s.Rate = ok && rate > 0 ? rate : 57600;
  s.Parity = cbParity->currentIndex();
  // The shift from item index back to 5..8 data bits is undone here.
  s.DataBits = cbDataBits->currentIndex() + 5;
  s.StopBits = cbStopBits->currentIndex();
  s.FlowControl = cbFlowControl->currentIndex();
  return s;
}

}  // namespace zoki
