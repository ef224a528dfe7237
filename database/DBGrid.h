#pragma once
// The browser's data-aware controls: a grid over one query of the data layer, and the navigator
// bar. The grid's model shows the query's rows as they are read (a page at a time, when the
// grid scrolls to them), in the order the server sent them.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include "database/DBAccess.h"

class QLabel;

namespace zoki {

// The rows of a query as a table: one column a field, titled with the field's name.
class TDBGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TDBGridModel(TDBQuery* query, QObject* parent = nullptr);
  TDBQuery* query() const { return query_; }

  // Rows coloured by their record number (odd green, even blue).
  bool RowColours = true;
  // Cells of the query's own table may be edited in place.
  bool Editable = true;
  // While the grid is hidden no rows are fetched for it.
  void setLive(bool live);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // A value as the grid shows it: numbers as the server sent them (a floating number with the
  // digits that tell it from any other of its precision) in the locale's format, NULL as
  // nothing, long texts cut.
  static QString DisplayText(const QVariant& value);
  // An exact number, held as the server's text, in the locale's format; and back.
  static QString LocaleDecimal(const QString& serverText);
  static QString ServerDecimal(const QString& localeText);
  // A floating-point value as its cell's editor holds it: every digit the value has, so that
  // leaving the editor gives the same value back.
  static QString EditText(double value);
  static QString EditText(float value);
  // What an edited floating-point cell's text stands for: the number in the locale's format (or
  // in the C locale's), otherwise the text itself for the server to judge.
  static QVariant EditedValue(const QString& text);

 private:
  void restart();
  void rowsKnown(int rows);
  void rowChanged(int row);

  TDBQuery* query_;
  int rows_ = 0;
  int columns_ = 0;
  bool live_ = false;
};

// The cells' editors. Floating-point cells are edited as text holding every digit of the value
// (Qt's own editor for them rounds to two decimals), and an editor left without a change writes
// nothing.
class TDBGridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
};

class TDBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  // Binds the grid to its query (the data source). Whole-row selection without editing, or the
  // standard options (cells selected and edited one by one).
  void setQuery(TDBQuery* query, bool rowSelect, bool editable, bool rowColours);
  TDBGridModel* gridModel() const { return model_; }
  // The sort direction of the next title click: 0 ascending, 1 descending.
  int Tag = 0;

 signals:
  // A click on a column title, with the column's field name.
  void TitleClick(const QString& fieldName);

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void followQuery();
  // The rows a column is fitted to when a result comes, besides those in view.
  static constexpr int kFitRows = 1000;
  // Each column as wide as its title and the widest value of the first rows of the result and
  // of those in view; a hidden grid fits when it shows.
  void fitColumns();
  // Rows that come (among the first ones) or come into view only widen a column (one the
  // operator widened keeps its width).
  void widenFor(int first, int last);
  // The query's remark (its cut, its text's failure) over the foot of the rows, while it lasts.
  void showRemark();

  bool fitPending_ = false;
  QLabel* remark_ = nullptr;

  TDBGridModel* model_ = nullptr;
  bool following_ = false;
};

// A bar of record buttons (first, prior, next, last, cancel, refresh) linked to no query: its
// buttons stay disabled.
class TDBNavigator : public QWidget {
  Q_OBJECT
 public:
  explicit TDBNavigator(QWidget* parent = nullptr);

 protected:
  // The buttons' pictures come from the icon theme, which costs a search of it: they are taken
  // when the navigator first shows.
  void showEvent(QShowEvent* e) override;

 private:
  bool iconsSet_ = false;
};

}  // namespace zoki
