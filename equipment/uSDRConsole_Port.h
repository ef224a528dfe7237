#pragma once
// The serial settings of the link to the SDR program, in the codes the receiver's settings key
// stores, and their translation to the serial port. The codes are the station's own
// (0 none / 1 odd / 2 even / 3 mark / 4 space, ...), not the serial library's enum values, so
// every code is mapped explicitly and an unknown code is refused.
#include <QDialog>
#include <QSerialPort>
#include <QString>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace zoki {

struct TComSettings {
  // The serial device. Empty: the device of the port number ("COM4" is /dev/ttyS3).
  QString Device;
  int Port = 4;
  int Rate = 57600;
  int Parity = 0;       // 0 none, 1 odd, 2 even, 3 mark, 4 space
  int DataBits = 8;     // 5..8
  int StopBits = 0;     // 0 one, 1 one and a half, 2 two
  int FlowControl = 0;  // 0 none, 1 XON/XOFF, 2 hardware

  bool operator==(const TComSettings&) const = default;
};

// The port numbers a setting can name (COM1 .. COM256).
inline constexpr int kMaxComPort = 256;

// The device path the settings name.
QString DevicePath(const TComSettings& s);

// Whether every code lies in its range (the port number too, whether or not a device is named);
// `why` names the first that does not.
bool ValidComSettings(const TComSettings& s, QString* why = nullptr);

QSerialPort::Parity ToParity(int code);
QSerialPort::StopBits ToStopBits(int code);
QSerialPort::FlowControl ToFlowControl(int code);
QSerialPort::DataBits ToDataBits(int bits);

// Gives the port the settings (device, rate, framing, flow control). Takes effect at once on an
// open port, except the device, which is used at the next open.
void ApplyComSettings(QSerialPort& port, const TComSettings& s);

// The serial port's own settings dialog: edits a copy of the settings.
class TComPortDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TComPortDialog(const TComSettings& s, QWidget* parent = nullptr);
  TComSettings settings() const;

  QLineEdit* edDevice;
  QSpinBox* sePort;
  QComboBox* cbRate;
  QComboBox* cbParity;
  QComboBox* cbDataBits;
  QComboBox* cbStopBits;
  QComboBox* cbFlowControl;
};

}  // namespace zoki
