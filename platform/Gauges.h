#pragma once
// Gauges with hands: a round (angular) or a vertical (linear) scale, a main hand that shows the
// gauge's own value, and extra hands that the program sets and the operator may drag.
#include <QColor>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QWidget>

namespace zoki {

class TGauge;

// An extra hand of a gauge. Its value is not limited by the gauge's scale; every assignment
// (and every drag step) reports valueChanged(), also when the value is unchanged.
class TGaugeHand : public QObject {
  Q_OBJECT
 public:
  explicit TGaugeHand(TGauge* gauge);
  double value() const { return value_; }
  void setValue(double v);

  // The look: colour; length as a fraction of the radius (angular) or of the bar's width
  // (linear); tip width, tail length, tail width and tail indent in pixels.
  QColor color() const { return color_; }
  void setColor(const QColor& c);
  double length() const { return length_; }
  void setLength(double fraction);
  double tipWidth() const { return tipWidth_; }
  void setTipWidth(double px);
  double tailLength() const { return tailLength_; }
  double tailWidth() const { return tailWidth_; }
  double tailIndent() const { return tailIndent_; }
  void setTail(double length, double width, double indent);

 signals:
  void valueChanged(double value);

 private:
  TGauge* gauge_;
  double value_ = 0;
  QColor color_ = Qt::red;
  double length_ = 0.8;
  double tipWidth_ = 3;
  double tailLength_ = 1, tailWidth_ = 0.01, tailIndent_ = 1;
};

class TGauge : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString caption READ caption WRITE setCaption)
  Q_PROPERTY(double value READ value WRITE setValue)
 public:
  enum Kind { Angular, Linear };
  explicit TGauge(QWidget* parent = nullptr);

  Kind kind() const { return kind_; }
  void setKind(Kind k);
  // The scale from `lo` to `hi` with `majorTicks` labelled ticks (both ends included). An
  // angular scale of 360 units goes once round the dial, north up, clockwise; any other angular
  // scale sweeps 270 degrees.
  void setScale(double lo, double hi, int majorTicks);
  double minimum() const { return min_; }
  double maximum() const { return max_; }
  int majorTicks() const { return ticks_; }
  QString caption() const { return caption_; }
  void setCaption(const QString& c);

  // The main hand: the gauge's own value, clamped to the scale.
  double value() const { return value_; }
  void setValue(double v);
  QColor mainHandColor() const { return mainColor_; }
  void setMainHandColor(const QColor& c);
  bool mainHandVisible() const { return mainVisible_; }
  void setMainHandVisible(bool on);

  TGaugeHand* addHand(const QColor& color);

  // Where on the widget a value lies (the end of a hand of full length), and the value at a
  // point: what a drag to that point sets.
  QPointF pointOf(double value) const;
  double valueAt(const QPointF& p) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  friend class TGaugeHand;
  double sweep() const;
  QPointF centre() const;
  double radius() const;
  QRectF bar() const;
  double angleOf(double value) const;  // degrees clockwise from north
  void paintAngular(class QPainter& p);
  void paintLinear(class QPainter& p);
  TGaugeHand* handNear(const QPointF& p) const;

  Kind kind_ = Angular;
  double min_ = 0, max_ = 360;
  int ticks_ = 13;
  QString caption_;
  double value_ = 0;
  QColor mainColor_ = Qt::black;
  bool mainVisible_ = true;
  QVector<TGaugeHand*> hands_;
  TGaugeHand* dragging_ = nullptr;
};

}  // namespace zoki
