#pragma once
// Controls of the receiver window: a dot-matrix text display, a tuning knob and a small up/down
// button pair. Each paints itself; the window's .ui file places them by class name.
#include <QColor>
#include <QString>
#include <QWidget>

class QToolButton;

namespace zoki {

// Text on a dot-matrix display: 5 x 7 dots per character, one character per cell, left-aligned.
class TDotMatrix : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)
  Q_PROPERTY(int cells READ cells WRITE setCells)
  Q_PROPERTY(QColor dotColor READ dotColor WRITE setDotColor)
 public:
  explicit TDotMatrix(QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& t);
  // The number of character cells across the display.
  int cells() const { return cells_; }
  void setCells(int n);
  QColor dotColor() const { return dot_; }
  void setDotColor(const QColor& c);
  // Left edge of character cell i, in the display's coordinates (to line up controls with
  // the characters).
  int cellLeft(int i) const;
  int cellWidth() const;
  // The 5 columns of a character's glyph, bit 0 the top row; '?' for characters it lacks.
  static const unsigned char* Glyph(QChar c);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  int cells_ = 13;
  QColor dot_ = QColor(0, 0xFF, 0);  // lime
};

// A gear-dial tuning knob: every turn of it changes its value (one unit per degree, within
// its range) and reports the change; the value also follows the mouse wheel and arrow keys.
class TKnob : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double value READ value WRITE setValue)
  Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
  Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
 public:
  explicit TKnob(QWidget* parent = nullptr);
  double value() const { return value_; }
  // Reports valueChanged() whenever the value changes, whoever changes it.
  void setValue(double v);
  double minimum() const { return min_; }
  void setMinimum(double v);
  double maximum() const { return max_; }
  void setMaximum(double v);

 signals:
  void valueChanged(double value);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  double angleAt(const QPointF& p) const;
  double value_ = 0;
  double min_ = 0, max_ = 100;
  double dragAngle_ = 0;
};

// An up/down button pair; a press reports the direction before anything else happens.
class TUpDown : public QWidget {
  Q_OBJECT
 public:
  enum Direction { updUp, updDown };
  explicit TUpDown(QWidget* parent = nullptr);
  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 signals:
  void changing(zoki::TUpDown::Direction direction);

 private:
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace zoki
