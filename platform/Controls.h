#pragma once
// The small custom controls of the station's windows. Each is a plain QWidget that paints itself;
// the windows' .ui files place them by class name.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <limits>

class QButtonGroup;
class QRadioButton;

namespace zoki {

// A round LED with a caption beside it. Some LEDs serve as buttons: they emit clicked().
class TLed : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool active READ active WRITE setActive)
  Q_PROPERTY(QString caption READ caption WRITE setCaption)
  Q_PROPERTY(QColor colorOn READ colorOn WRITE setColorOn)
 public:
  explicit TLed(QWidget* parent = nullptr);
  bool active() const { return active_; }
  void setActive(bool on);
  QString caption() const { return caption_; }
  void setCaption(const QString& c);
  QColor colorOn() const { return colorOn_; }
  void setColorOn(const QColor& c);
  // The colour of the dark lamp; unset, a darker shade of the on colour.
  QColor colorOff() const { return colorOff_; }
  void setColorOff(const QColor& c);
  QSize sizeHint() const override;
  // In a layout the caption is never cut.
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool active_ = false;
  QString caption_;
  QColor colorOn_ = Qt::green;
  QColor colorOff_;
};

// A lamp of several independently lit states, lit one at a time; clicking it reports the mouse
// button (left, right, middle) pressed on it.
class TLampButton : public QWidget {
  Q_OBJECT
 public:
  explicit TLampButton(QWidget* parent = nullptr);
  void setStates(const QStringList& names, const QVector<QColor>& colours);
  int stateCount() const { return int(names_.size()); }
  QString stateName(int i) const { return names_.value(i); }
  bool isLit(int i) const { return i >= 0 && i < lit_.size() && lit_[i]; }
  void setLit(int i, bool on);
  void lightOnly(int i);  // -1: all dark
  int litIndex() const;   // -1 when none is lit
  QColor unlitColor() const { return unlit_; }
  QColor litColor(int i) const { return colours_.value(i); }

 signals:
  void mouseDown(Qt::MouseButton button);

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  QStringList names_;
  QVector<QColor> colours_;
  QVector<bool> lit_;
  QColor unlit_ = QColor(0x2F, 0x4F, 0x4F);  // dark slate grey
};

// A numeric edit that shows its value through a display mask (FormatFloat.h) in the locale's
// format; the operator types a number, read on editing finished.
class TNumEdit : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(double value READ value WRITE setValue)
  Q_PROPERTY(QString displayMask READ displayMask WRITE setDisplayMask)
 public:
  explicit TNumEdit(QWidget* parent = nullptr);
  double value() const { return value_; }
  void setValue(double v);
  QString displayMask() const { return mask_; }
  void setDisplayMask(const QString& m);
  // On: an assignment reports valueChanged() only when the text shown changes (handlers that set
  // each other's edits then settle once the texts agree). Off: whenever the value changes.
  bool textChangeOnly() const { return textChangeOnly_; }
  void setTextChangeOnly(bool on) { textChangeOnly_ = on; }

 signals:
  void valueChanged(double v);

 private:
  void commitText();
  void refresh();
  double value_ = 0;
  QString mask_ = QStringLiteral("#0.00#");
  bool textChangeOnly_ = false;
};

// A numeric spin edit whose limits are enforced only when asked: an unenforced limit is shown
// but not applied.
class TNumSpin : public QSpinBox {
  Q_OBJECT
  Q_PROPERTY(int minValue READ minValue WRITE setMinValue)
  Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue)
  Q_PROPERTY(bool enforceMin READ enforceMin WRITE setEnforceMin)
  Q_PROPERTY(bool enforceMax READ enforceMax WRITE setEnforceMax)
  Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
 public:
  explicit TNumSpin(QWidget* parent = nullptr);
  int minValue() const { return min_; }
  void setMinValue(int v);
  int maxValue() const { return max_; }
  void setMaxValue(int v);
  bool enforceMin() const { return enforceMin_; }
  void setEnforceMin(bool on);
  bool enforceMax() const { return enforceMax_; }
  void setEnforceMax(bool on);
  int maxLength() const;
  void setMaxLength(int n);

 private:
  void applyRange();
  int min_ = 0, max_ = 100;
  bool enforceMin_ = true, enforceMax_ = true;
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

// A captioned group of radio buttons with an item index; itemClicked() fires only on the
// operator's click, not when the index is set by the program.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(QStringList items READ items WRITE setItems)
  Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
  Q_PROPERTY(int columns READ columns WRITE setColumns)
 public:
  explicit TRadioGroup(QWidget* parent = nullptr);
  int columns() const { return columns_; }
  void setColumns(int n);
  QStringList items() const { return items_; }
  void setItems(const QStringList& items);
  int itemIndex() const;
  void setItemIndex(int i);
  QRadioButton* button(int i) const;
  // What a click does: selects the item and fires itemClicked().
  void click(int i);

 signals:
  void itemClicked();

 private:
  void relayout();
  QStringList items_;
  int columns_ = 1;
  QButtonGroup* group_;
  QVector<QRadioButton*> buttons_;
};

// A status bar of fixed-width panels, each holding one text; the last panel takes the rest. A
// panel is never narrower than its designed width, and widens to show a longer text whole (only
// a spare panel gives way, below). Once the bar is shown its width is what its window gives it:
// a text longer than the room left beside the other panels is shown cut with "…", the whole text
// in the panel's tooltip, so no panel is pushed over another or out of the bar.
class TStatusBar : public QWidget {
  Q_OBJECT
 public:
  explicit TStatusBar(QWidget* parent = nullptr);
  void setPanels(const QVector<int>& widths);
  int panelCount() const { return int(labels_.size()); }
  // The whole text, however much of it the panel shows.
  QString panelText(int i) const;
  void setPanelText(int i, const QString& text);
  // Widens a panel's designed width so each of these texts shows whole in it.
  void reservePanel(int i, const QStringList& texts);
  // A panel that gives up the room its own text leaves unused when the other panels' texts need
  // more than the bar has (a hint panel, mostly empty).
  void setSparePanel(int i);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void arrange();
  // The width a panel needs to show `text` whole, frame included.
  int widthFor(const QString& text) const;
  // Measures texts as a panel would show them, so the panels themselves are never changed and
  // repainted just to be measured.
  QLabel* measure_;
  QVector<QLabel*> labels_;
  QVector<QString> texts_;
  QVector<int> widths_;
  int spare_ = -1;
};

// A picture that works as a button: it reports the mouse entering, leaving and clicking it.
class TImage : public QLabel {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr);

 signals:
  void clicked();
  void mouseEntered();
  void mouseLeft();

 protected:
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
};

// A two-position switch (rocker or toggle): horizontal, on to the right, unless made vertical
// (on at the top). A vertical switch may show a text at each position and take the colour of the
// position it stands in.
class TSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TSwitch(QWidget* parent = nullptr);
  void setVertical(const QString& onText, const QString& offText, const QColor& onColor,
                   const QColor& offColor);
  bool vertical() const { return vertical_; }
  QString onText() const { return onText_; }
  QString offText() const { return offText_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool vertical_ = false;
  QString onText_, offText_;
  QColor onColor_ = QColor(Qt::green).darker(120), offColor_ = QColor(0xC0, 0xC0, 0xC0);
};

}  // namespace zoki
