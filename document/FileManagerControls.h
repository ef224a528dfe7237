#pragma once
// The file manager's numeric control that the shared controls do not cover: an edit that holds a
// whole 64-bit integer (frequencies in hertz, which a double would round above 2^53).
#include <QLineEdit>
#include <QString>
#include <cstdint>

namespace zoki {

class TInt64Edit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(QString displayMask READ displayMask WRITE setDisplayMask)
 public:
  explicit TInt64Edit(QWidget* parent = nullptr);
  std::int64_t value() const { return value_; }
  void setValue(std::int64_t v);
  QString displayMask() const { return mask_; }
  void setDisplayMask(const QString& m);

 signals:
  void valueChanged(qint64 v);

 private:
  void commitText();
  void refresh();
  std::int64_t value_ = 0;
  QString mask_ = QStringLiteral("#,#");
};

}  // namespace zoki
