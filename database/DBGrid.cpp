/*
 * Shows a TDBQuery's rows in a table view. The model takes its values, row count and column titles
 * from the query and follows its signals: Changed resets the model, RowsKnown appends fetched rows
 * and RowChanged repaints one row. The grid keeps its current row and the query's current row in
 * step both ways. It fits columns to the first rows and to the rows in view, and shows the query's
 * remark in a label over the foot of the rows. Rows are fetched only while the grid is shown.
 * Floating cells are edited as text with the server's digits, and decimal columns travel as text
 * in the locale's format.
 */
#include "database/DBGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollBar>
#include <QToolButton>
#include <charconv>
#include <cstdlib>

#include "platform/Application.h"

namespace zoki {
namespace {

// Row fills alternate: rows 0, 2, 4 take the green and rows 1, 3, 5 the blue (see data).
const QColor kMoneyGreen(192, 220, 192);
const QColor kSkyBlue(166, 202, 240);
// A cell shows no more of a long text (a station document) than fits a wide column.
constexpr int kShownChars = 256;

// Decimal columns never count here, since data() hands them over as text, so only double and float
// cells get the line edit below.
bool isFloating(const QVariant& v) {
  return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

// The default locale with no group separators, so 12345.5 never shows a thousands mark.
QLocale shownLocale() {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale;
}

// A floating number as the server writes it, in the locale's format: the significant digits
// that tell a double from every other double (a single-precision number: at most six of them),
// written out plainly while its exponent lies within 15 of 0, with an exponent beyond.
QString serverNumberText(double value, bool single) {
  char buffer[64];
  // The shortest round-trip digits in scientific form: 1234.5 gives 1.2345e+03.
  const auto r = single ? std::to_chars(buffer, buffer + sizeof buffer, float(value),
                                        std::chars_format::scientific)
                        : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string text(buffer, size_t(r.ptr - buffer));
  if (single) {
    // The server's single-precision digits.
    const auto six = std::to_chars(buffer, buffer + sizeof buffer, float(value),
                                   std::chars_format::scientific, 5);
    const std::string rounded(buffer, size_t(six.ptr - buffer));
    // Comparing the positions of 'e' compares mantissa lengths, so the six-digit rounding replaces
    // only a longer shortest form: 0.1f stays 1e-01 and does not become 1.00000e-01.
    if (rounded.find('e') < text.find('e')) text = rounded;
  }
  const size_t e = text.find('e');
  // to_chars writes infinity and NaN without an 'e', so they fall back to the locale's own
  // formatting.
  if (r.ec != std::errc() || e == std::string::npos) return shownLocale().toString(value);
  const bool negative = text[0] == '-';
  std::string digits;
  // Sign and decimal point are dropped, leaving only the mantissa's digits: 1.2345e+03 gives
  // 12345.
  for (char c : text.substr(0, e)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // atoi reads "+03" as 3 and "-03" as -3.
  const int exponent = std::atoi(text.c_str() + e + 1);
  const QLocale locale = shownLocale();
  QString out = negative ? locale.negativeSign() : QString();
  const QString digitsText = QString::fromLatin1(digits);
  if (exponent >= -15 && exponent < 15) {
    if (exponent >= 0) {
      // Exponent 3 with digits 12345 gives whole 1234 and fraction 5, so 1234.5; exponent 5 with
      // digits 1 pads to 100000 and has no fraction.
      const QString whole = digitsText.left(exponent + 1).leftJustified(exponent + 1, QLatin1Char('0'));
      const QString fraction = digitsText.mid(exponent + 1);
      out += whole + (fraction.isEmpty() ? QString() : locale.decimalPoint() + fraction);
    } else {
      // Exponent -3 with digits 123 gives 0, the decimal point, two zeros and 123: 0.00123.
      out += QLatin1Char('0') + locale.decimalPoint() + QString(-exponent - 1, QLatin1Char('0')) + digitsText;
    }
  } else {
    // Outside the plain range one digit leads, so 1.5e+20 becomes 1.5e20.
    out += digitsText.left(1) + (digitsText.size() > 1 ? locale.decimalPoint() + digitsText.mid(1) : QString()) +
           QLatin1Char('e') + QString::number(exponent);
  }
  return out;
}

}  // namespace

// ---- TDBGridModel

TDBGridModel::TDBGridModel(TDBQuery* query, QObject* parent)
    : QAbstractTableModel(parent), query_(query) {
  // After the three connections, restart takes the query's present field count and known rows.
  connect(query_, &TDBQuery::Changed, this, &TDBGridModel::restart);
  connect(query_, &TDBQuery::RowsKnown, this, &TDBGridModel::rowsKnown);
  connect(query_, &TDBQuery::RowChanged, this, &TDBGridModel::rowChanged);
  restart();
}

// Set by the grid's show and hide events; while it is false, canFetchMore refuses, so a hidden
// grid pulls no rows.
void TDBGridModel::setLive(bool live) { live_ = live; }

void TDBGridModel::restart() {
  beginResetModel();
  columns_ = int(query_->FieldNames().size());
  rows_ = query_->KnownRows();
  endResetModel();
}

void TDBGridModel::rowsKnown(int rows) {
  // A count no higher than the rows already shown is ignored; rows leave the model only through
  // restart.
  if (rows <= rows_) return;
  beginInsertRows(QModelIndex(), rows_, rows - 1);
  rows_ = rows;
  endInsertRows();
}

void TDBGridModel::rowChanged(int row) {
  // With no columns, index(row, -1) would be invalid, so a query without fields signals nothing.
  if (row < 0 || row >= rows_ || columns_ == 0) return;
  emit dataChanged(index(row, 0), index(row, columns_ - 1));
}

int TDBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int TDBGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

// A null shows as an empty cell, floating numbers take the server's digits and a bool reads True
// or False; any other text is cut to kShownChars with "..." added, so a 300-character document
// shows 256 characters.
QString TDBGridModel::DisplayText(const QVariant& v) {
  if (v.isNull()) return QString();
  switch (v.metaType().id()) {
    case QMetaType::Double:
      return serverNumberText(v.toDouble(), false);
    case QMetaType::Float:
      return serverNumberText(v.toFloat(), true);
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: {
      const QString text = v.toString();
      return text.size() > kShownChars ? text.left(kShownChars) + QStringLiteral("...") : text;
    }
  }
}

// With a comma locale, the server's 12.50 shows as 12,50.
QString TDBGridModel::LocaleDecimal(const QString& serverText) {
  QString text = serverText;
  return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// Trims the text and turns the locale's 12,50 back into 12.50 before it is written.
QString TDBGridModel::ServerDecimal(const QString& localeText) {
  QString text = localeText.trimmed();
  return text.replace(QLocale().decimalPoint(), QLatin1String("."));
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_) return QVariant();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      const QVariant v = query_->Value(index.row(), index.column());
      // Decimal columns stay text in both roles, so every digit survives instead of passing
      // through a double.
      if (query_->IsDecimal(index.column()) && !v.isNull()) return LocaleDecimal(v.toString());
      // An editor gets the raw value, with a null as empty text; display gets DisplayText's
      // formatting.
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
  // QList::value gives an empty title for a section past the field list; rows get no titles.
  if (orientation == Qt::Horizontal) return query_->FieldNames().value(section);
  return QVariant();
}

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  // A cell is editable only when the grid allows edits and the query marks its column editable.
  if (Editable && index.isValid() && query_->IsEditable(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

QString TDBGridModel::EditText(double value) {
  // The shortest text in the locale that reads back as the same double, with no group separators.
  return shownLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

// A float gets at most six significant digits, as DisplayText shows it.
QString TDBGridModel::EditText(float value) { return serverNumberText(value, true); }

QVariant TDBGridModel::EditedValue(const QString& text) {
  bool ok = false;
  // The operator's locale is tried first, then the C locale's dot; text that neither reads goes on
  // unchanged, for the query to take or refuse.
  const double value = QLocale().toDouble(text.trimmed(), &ok);
  if (ok) return value;
  const double c = QLocale::c().toDouble(text.trimmed(), &ok);
  if (ok) return c;
  return text;
}

bool TDBGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Other roles, and cells that flags() leaves read-only, are refused before anything reaches the
  // query.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  // An editor left as it was opened changes nothing, so nothing is written.
  if (value == data(index, Qt::EditRole)) return true;
  // An exact number goes to the server as the text typed, every digit of it.
  const QVariant toWrite =
      query_->IsDecimal(index.column()) && value.metaType().id() == QMetaType::QString
          ? QVariant(ServerDecimal(value.toString()))
          : value;
  // The data layer's error reaches the operator in the application's error box; the edit is lost.
  bool written = false;
  // written turns true only after SetValue returns, so a failure that Guarded catches makes
  // setData report false.
  Guarded([&] {
    query_->SetValue(index.row(), index.column(), toWrite);
    written = true;
  });
  return written;
}

bool TDBGridModel::canFetchMore(const QModelIndex& parent) const {
  // Only the flat table fetches, and only while the grid is shown and the query has rows left.
  return !parent.isValid() && live_ && query_->CanFetchMore();
}

void TDBGridModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) query_->FetchMore();
}

// ---- TDBGridDelegate

namespace {
QString editText(const QVariant& v) {
  // Gives the text the editor was filled with, so setModelData can recognise an editor left
  // untouched.
  return v.metaType().id() == QMetaType::Float ? TDBGridModel::EditText(v.toFloat())
                                                 : TDBGridModel::EditText(v.toDouble());
}
}  // namespace

QWidget* TDBGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  // Non-floating cells, decimal text included, take the default editor; doubles and floats get a
  // frameless line edit holding their digits as text.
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
  edit->setText(editText(v));
}

void TDBGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
  const QVariant v = index.data(Qt::EditRole);
  auto* edit = qobject_cast<QLineEdit*>(editor);
  if (!edit || !isFloating(v)) {
    QStyledItemDelegate::setModelData(editor, model, index);
    return;
  }
  // Unchanged text writes nothing, so opening and closing the editor never replaces a double with
  // its reparsed text.
  if (edit->text() == editText(v)) return;
  model->setData(index, TDBGridModel::EditedValue(edit->text()), Qt::EditRole);
}

// ---- TDBGrid

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new TDBGridDelegate(this));
  // Each row is one line of text plus 4 pixels tall, and the row header shrinks to a narrow
  // 12-pixel strip.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  verticalHeader()->setFixedWidth(12);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setHighlightSections(false);
  // A column is fitted to the first rows of a result and to the rows in view: a result of tens
  // of thousands of rows is not laid out whole to find its widest value.
  horizontalHeader()->setResizeContentsPrecision(kFitRows);
  // rowAt gives -1 below the last row, which widenFor reads as reaching the last row, so a short
  // result in a tall view still has all its rows fitted.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    widenFor(rowAt(0), rowAt(viewport()->height() - 1));
  });
  remark_ = new QLabel(this);
  remark_->setObjectName(QStringLiteral("lblRemark"));
  remark_->setAutoFillBackground(true);
  remark_->setFrameShape(QFrame::Box);
  remark_->setMargin(2);
  QPalette palette = remark_->palette();
  palette.setColor(QPalette::Window, QColor(255, 255, 225));
  palette.setColor(QPalette::WindowText, Qt::black);
  remark_->setPalette(palette);
  remark_->hide();
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    // A click past the field list emits an empty name.
    if (model_) emit TitleClick(model_->query()->FieldNames().value(section));
  });
}

void TDBGrid::setQuery(TDBQuery* query, bool rowSelect, bool editable, bool rowColours) {
  // Each call builds a new model that the grid owns as its parent.
  model_ = new TDBGridModel(query, this);
  model_->Editable = editable;
  model_->RowColours = rowColours;
  setModel(model_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  setEditTriggers(editable ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed)
                           : QAbstractItemView::NoEditTriggers);
  // The current row is synced again when the query moves, when the model resets and when rows
  // arrive, because a query row beyond the known rows must wait until it is fetched.
  connect(query, &TDBQuery::CurrentChanged, this, &TDBGrid::followQuery);
  connect(query, &TDBQuery::RemarkChanged, this, &TDBGrid::showRemark);
  connect(model_, &QAbstractItemModel::modelReset, this, &TDBGrid::followQuery);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &TDBGrid::followQuery);
  connect(model_, &QAbstractItemModel::modelReset, this, &TDBGrid::fitColumns);
  connect(model_, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex&, int first, int last) {
            // Only rows among the first kFitRows widen columns here; later rows widen them as they
            // scroll into view.
            if (first < kFitRows) widenFor(first, std::min(last, kFitRows - 1));
          });
  followQuery();
  fitColumns();
  showRemark();
}

void TDBGrid::showRemark() {
  const QString text = model_ ? model_->query()->Remark() : QString();
  remark_->setToolTip(text);
  remark_->setVisible(!text.isEmpty());
  if (text.isEmpty()) return;
  // One line over the foot of the rows, as much of the text as it holds (the whole text in its
  // hint); in a grid lower than a line of it, over the titles too.
  const QRect rows = viewport()->geometry();
  const int frame = 2 * (remark_->margin() + remark_->frameWidth());
  // Room for the text is the viewport's width less margins, frame and 2 pixels, and never below 0.
  const int room = std::max(rows.width() - frame - 2, 0);
  remark_->setText(remark_->fontMetrics().elidedText(text, Qt::ElideRight, room));
  // The label keeps its natural height unless less space lies between the top of the contents and
  // the foot of the rows; then it takes that space and covers the titles.
  const int height = std::min(remark_->sizeHint().height(), rows.bottom() + 1 - contentsRect().top());
  remark_->setGeometry(rows.left(), rows.bottom() + 1 - height, rows.width(), height);
  // Raised so that it stays above the viewport's cells.
  remark_->raise();
}

void TDBGrid::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  // A new width changes how much of the remark fits, so it is laid out again.
  if (remark_->isVisible()) showRemark();
}

void TDBGrid::fitColumns() {
  if (!model_) return;
  // Widths need the grid laid out, so a hidden grid owes the fit until showEvent.
  if (!isVisible()) {
    fitPending_ = true;
    return;
  }
  fitPending_ = false;
  for (int c = 0; c < model_->columnCount(); ++c) resizeColumnToContents(c);
}

void TDBGrid::widenFor(int first, int last) {
  if (!model_) return;
  // A fit owed from while the grid was hidden is a whole one, even when rows arriving as the
  // grid is shown ask first.
  if (!isVisible() || fitPending_) {
    fitColumns();
    return;
  }
  first = std::max(first, 0);
  if (last < 0) last = model_->rowCount() - 1;
  last = std::min(last, model_->rowCount() - 1);
  // On an empty view both ends come as -1; first becomes 0 and last -1, so nothing is measured.
  if (first > last) return;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  for (int c = 0; c < model_->columnCount(); ++c) {
    int width = 0;
    for (int r = first; r <= last; ++r) {
      const QModelIndex index = model_->index(r, c);
      width = std::max(width, itemDelegateForIndex(index)->sizeHint(option, index).width());
    }
    // One pixel more leaves room for the grid line.
    if (showGrid()) ++width;
    // Columns only widen, so a width the operator chose or a wider earlier row stays.
    if (width > columnWidth(c)) setColumnWidth(c, width);
  }
}

void TDBGrid::showEvent(QShowEvent* e) {
  if (model_) {
    // The grid goes live before anything is fetched, because canFetchMore refuses while the grid
    // is hidden.
    model_->setLive(true);
    // Fetch what the grid now shows.
    if (model_->canFetchMore(QModelIndex()) && model_->rowCount() <= 1) model_->fetchMore({});
  }
  QTableView::showEvent(e);
  if (fitPending_) fitColumns();
  // The viewport now has its shown geometry, so the remark is placed again.
  showRemark();
}

void TDBGrid::hideEvent(QHideEvent* e) {
  // The view's own fetches stop while the grid is hidden.
  if (model_) model_->setLive(false);
  QTableView::hideEvent(e);
}

// The grid's current row is the query's current row.
void TDBGrid::followQuery() {
  if (!model_) return;
  const int row = model_->query()->CurrentIndex();
  // No current row (-1), or one not yet among the model's rows, is left until rowsInserted brings
  // it.
  if (row < 0 || row >= model_->rowCount()) return;
  if (currentIndex().isValid() && currentIndex().row() == row) return;
  // While following_ is set, currentChanged does not send the move back to the query.
  following_ = true;
  const int column = currentIndex().isValid() ? currentIndex().column() : 0;
  setCurrentIndex(model_->index(row, column));
  following_ = false;
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (following_ || !model_ || !current.isValid()) return;
  // A move within the same row leaves the query alone; otherwise grid row 0 becomes record 1 for
  // SetRecNo.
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
    // Buttons start disabled, and nothing here enables them; their object names are how they are
    // found.
    button->setEnabled(false);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(button);
  }
}

void TDBNavigator::showEvent(QShowEvent* e) {
  // Icons are set once, on the first show, from the widget's style at that moment.
  if (!iconsSet_) {
    iconsSet_ = true;
    for (const auto& b : kNavigatorButtons) {
      // findChild finds each button by the name the constructor gave it.
      findChild<QToolButton*>(QString::fromLatin1(b.name))->setIcon(style()->standardIcon(b.icon));
    }
  }
  QWidget::showEvent(e);
}

}  // namespace zoki
