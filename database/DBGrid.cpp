#include "database/DBGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

#include "platform/Application.h"
#include "platform/EventWait.h"

namespace zoki {
namespace {

const QColor kMoneyGreen(192, 220, 192);
const QColor kSkyBlue(166, 202, 240);
// A cell shows no more of a long text (a station document) than fits a wide column.
constexpr int kShownChars = 256;

bool isFloating(const QVariant& v) {
  return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

}  // namespace

// ---- TDBGridModel

TDBGridModel::TDBGridModel(TDBQuery* query, QObject* parent)
    : QAbstractTableModel(parent), query_(query) {
  connect(query_, &TDBQuery::Changed, this, &TDBGridModel::restart);
  connect(query_, &TDBQuery::RowsKnown, this, &TDBGridModel::rowsKnown);
  connect(query_, &TDBQuery::RowChanged, this, &TDBGridModel::rowChanged);
  restart();
}

void TDBGridModel::setLive(bool live) { live_ = live; }

void TDBGridModel::restart() {
  beginResetModel();
  columns_ = int(query_->FieldNames().size());
  rows_ = query_->KnownRows();
  endResetModel();
}

void TDBGridModel::rowsKnown(int rows) {
  if (inData_) {
    // Learnt while painting a cell: tell the view once the paint is over.
    RunLater(this, [this] { rowsKnown(query_->KnownRows()); });
    return;
  }
  if (rows <= rows_) return;
  beginInsertRows(QModelIndex(), rows_, rows - 1);
  rows_ = rows;
  endInsertRows();
}

void TDBGridModel::rowChanged(int row) {
  if (row < 0 || row >= rows_ || columns_ == 0) return;
  emit dataChanged(index(row, 0), index(row, columns_ - 1));
}

int TDBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDBGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

QString TDBGridModel::DisplayText(const QVariant& v) {
  if (v.isNull()) return QString();
  switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: {
      QLocale locale;
      locale.setNumberOptions(QLocale::OmitGroupSeparator);
      return locale.toString(v.toDouble(), 'g', 15);
    }
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: {
      const QString text = v.toString();
      return text.size() > kShownChars ? text.left(kShownChars) + QStringLiteral("...") : text;
    }
  }
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      inData_ = true;
      const QVariant v = query_->Value(index.row(), index.column());
      inData_ = false;
      if (role == Qt::EditRole) return v.isNull() ? QVariant(QString()) : v;
      return DisplayText(v);
    }
    case Qt::BackgroundRole:
      if (!RowColours) return QVariant();
      return (index.row() + 1) % 2 == 1 ? kMoneyGreen : kSkyBlue;
    default:
      return QVariant();
  }
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal) return query_->FieldNames().value(section);
  return QVariant();
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (Editable && index.isValid() && query_->IsEditable(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

QString TDBGridModel::EditText(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

QVariant TDBGridModel::EditedValue(const QString& text) {
  bool ok = false;
  const double value = QLocale().toDouble(text.trimmed(), &ok);
  if (ok) return value;
  const double c = QLocale::c().toDouble(text.trimmed(), &ok);
  if (ok) return c;
  return text;
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  // An editor left as it was opened changes nothing, so nothing is written.
  if (value == data(index, Qt::EditRole)) return true;
  // The data layer's error reaches the operator in the application's error box; the edit is lost.
  bool written = false;
  Guarded([&] {
    query_->SetValue(index.row(), index.column(), value);
    written = true;
  });
  return written;
}

bool TDBGridModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && live_ && query_->CanFetchMore();
}

void TDBGridModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) query_->FetchMore();
}

// ---- TDBGridDelegate

QWidget* TDBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  if (!isFloating(index.data(Qt::EditRole))) {
    return QStyledItemDelegate::createEditor(parent, option, index);
  }
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  return edit;
}

void TDBGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QVariant v = index.data(Qt::EditRole);
  auto* edit = qobject_cast<QLineEdit*>(editor);
  if (!edit || !isFloating(v)) {
    QStyledItemDelegate::setEditorData(editor, index);
    return;
  }
  edit->setText(TDBGridModel::EditText(v.toDouble()));
}

void TDBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
  const QVariant v = index.data(Qt::EditRole);
  auto* edit = qobject_cast<QLineEdit*>(editor);
  if (!edit || !isFloating(v)) {
    QStyledItemDelegate::setModelData(editor, model, index);
    return;
  }
  if (edit->text() == TDBGridModel::EditText(v.toDouble())) return;
  model->setData(index, TDBGridModel::EditedValue(edit->text()), Qt::EditRole);
}

// ---- TDBGrid

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new TDBGridDelegate(this));
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  verticalHeader()->setFixedWidth(12);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (model_) emit TitleClick(model_->query()->FieldNames().value(section));
  });
}

void TDBGrid::setQuery(TDBQuery* query, bool rowSelect, bool editable, bool rowColours) {
  model_ = new TDBGridModel(query, this);
  model_->Editable = editable;
  model_->RowColours = rowColours;
  setModel(model_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  setEditTriggers(editable ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed)
                           : QAbstractItemView::NoEditTriggers);
  connect(query, &TDBQuery::CurrentChanged, this, &TDBGrid::followQuery);
  connect(model_, &QAbstractItemModel::modelReset, this, &TDBGrid::followQuery);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &TDBGrid::followQuery);
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { fitColumns(false); });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { fitColumns(true); });
  followQuery();
  fitColumns(false);
}

void TDBGrid::fitColumns(bool widenOnly) {
  if (!model_) return;
  if (!isVisible()) {
    fitPending_ = true;
    return;
  }
  // A fit owed from while the grid was hidden is a whole one, even when rows arriving as the
  // grid is shown ask first.
  if (fitPending_) widenOnly = false;
  fitPending_ = false;
  for (int c = 0; c < model_->columnCount(); ++c) {
    const int before = columnWidth(c);
    resizeColumnToContents(c);
    if (widenOnly && columnWidth(c) < before) setColumnWidth(c, before);
  }
}

void TDBGrid::showEvent(QShowEvent* e) {
  if (model_) {
    model_->setLive(true);
    // Fetch what the grid now shows.
    if (model_->canFetchMore(QModelIndex()) && model_->rowCount() <= 1) model_->fetchMore({});
  }
  QTableView::showEvent(e);
  if (fitPending_) fitColumns(false);
}

void TDBGrid::hideEvent(QHideEvent* e) {
  if (model_) model_->setLive(false);
  QTableView::hideEvent(e);
}

// The grid's current row is the query's current row.
void TDBGrid::followQuery() {
  if (!model_) return;
  const int row = model_->query()->CurrentIndex();
  if (row < 0 || row >= model_->rowCount()) return;
  if (currentIndex().isValid() && currentIndex().row() == row) return;
  following_ = true;
  const int column = currentIndex().isValid() ? currentIndex().column() : 0;
  setCurrentIndex(model_->index(row, column));
  following_ = false;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (following_ || !model_ || !current.isValid()) return;
  if (previous.isValid() && previous.row() == current.row()) return;
  // The operator moved the row: the query follows, and its details with it.
  Guarded([&] { model_->query()->SetRecNo(current.row() + 1); });
}

// ---- TDBNavigator

namespace {
const struct {
  const char* name;
  QStyle::StandardPixmap icon;
} kNavigatorButtons[] = {
    {"nbFirst", QStyle::SP_MediaSkipBackward}, {"nbPrior", QStyle::SP_MediaSeekBackward},
    {"nbNext", QStyle::SP_MediaSeekForward},   {"nbLast", QStyle::SP_MediaSkipForward},
    {"nbCancel", QStyle::SP_DialogCancelButton}, {"nbRefresh", QStyle::SP_BrowserReload},
};
}  // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  for (const auto& b : kNavigatorButtons) {
    auto* button = new QToolButton(this);
    button->setObjectName(b.name);
    button->setEnabled(false);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(button);
  }
}

void TDBNavigator::showEvent(QShowEvent* e) {
  if (!iconsSet_) {
    iconsSet_ = true;
    for (const auto& b : kNavigatorButtons) {
      findChild<QToolButton*>(QString::fromLatin1(b.name))->setIcon(style()->standardIcon(b.icon));
    }
  }
  QWidget::showEvent(e);
}

}  // namespace zoki
