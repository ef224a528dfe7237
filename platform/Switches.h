#pragma once
// A rotary switch with named positions and a lamp button that blinks between two colours.
#include <QAbstractButton>
#include <QColor>
#include <QStringList>
#include <QWidget>

class QTimer;

namespace zoki {

// A knob whose pointer stands at one of its positions, named above it. An operator's click on a
// position turns the switch there and reports clicked(); setting the position from the program
// reports nothing.
class TRotarySwitch : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QStringList positions READ positions WRITE setPositions)
  Q_PROPERTY(int position READ position WRITE setPosition)
 public:
  explicit TRotarySwitch(QWidget* parent = nullptr);
  QStringList positions() const { return positions_; }
  void setPositions(const QStringList& names);
  int position() const { return position_; }
  void setPosition(int i);
  // What the operator's click on position i does.
  void click(int i);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QRect labelRect(int i) const;
  QPointF knobCentre() const;
  double knobRadius() const;
  QStringList positions_;
  int position_ = 0;
};

// A round lamp with a caption beside it that works as a button. Its colour scheme is one of four:
// 1 silver (off), 2 silver and maroon, 3 silver and yellow, 4 lime; with a blink interval it
// alternates between the scheme's two colours, without one it shows the second steadily.
class TBlinkLamp : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(int colorIndex READ colorIndex WRITE setColorIndex)
  Q_PROPERTY(int blink READ blink WRITE setBlink)
 public:
  explicit TBlinkLamp(QWidget* parent = nullptr);
  int colorIndex() const { return colorIndex_; }
  void setColorIndex(int i);
  // Milliseconds between colour changes; 0 steady.
  int blink() const { return blink_; }
  void setBlink(int ms);
  // Whether the lamp changes colour now: it blinks while it shows and its two colours differ.
  bool blinking() const;
  // The colour shown now.
  QColor currentColor() const;
  // Every caption the lamp will show: it is made wide enough for the longest.
  void setCaptions(const QStringList& captions);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  // A lamp that nobody sees, or whose colours are the same, changes nothing when it blinks: its
  // timer runs only while the blinking shows.
  void followBlink();
  QTimer* timer_;
  int colorIndex_ = 1;
  int blink_ = 0;
  bool phase_ = false;
  QStringList captions_;
};

}  // namespace zoki
