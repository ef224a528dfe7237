#pragma once
// The two numeric controls of the file manager that the shared controls do not cover: an edit
// that holds a whole 64-bit integer (frequencies in hertz, which a double would round above 2^53)
// and a spin that holds a double with limits, a step and a display mask.
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <limits>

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

// A numeric spin over a double; every value set into it, by the program or the operator, is
// clamped to its limits.
class TFloatSpin : public QAbstractSpinBox {
  Q_OBJECT
  Q_PROPERTY(double value READ value WRITE setValue)
  Q_PROPERTY(double increment READ increment WRITE setIncrement)
  Q_PROPERTY(QString displayMask READ displayMask WRITE setDisplayMask)
 public:
  explicit TFloatSpin(QWidget* parent = nullptr);
  double value() const { return value_; }
  void setValue(double v);
  double minValue() const { return min_; }
  double maxValue() const { return max_; }
  void setRange(double lo, double hi);
  double increment() const { return increment_; }
  void setIncrement(double step) { increment_ = step; }
  QString displayMask() const { return mask_; }
  void setDisplayMask(const QString& m);

  void stepBy(int steps) override;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;

 signals:
  void valueChanged(double v);

 protected:
  StepEnabled stepEnabled() const override;

 private:
  void commitText();
  void refresh();
  double value_ = 0;
  double min_ = -std::numeric_limits<double>::infinity();
  double max_ = std::numeric_limits<double>::infinity();
  double increment_ = 1;
  QString mask_ = QStringLiteral("#0.0#");
};

}  // namespace zoki
