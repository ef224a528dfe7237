#pragma once
// Our windows are drawn at fixed positions for a narrow design font; the fonts found at run time
// are wider. FitToTexts grows each control until its text shows whole and opens room for it, so
// the designed arrangement (rows, columns, what lies beside and below what) is kept.
#include <QSize>

class QWidget;

namespace zoki {

// The size a control needs to show its whole text (or its laid-out contents); an empty size when
// it has nothing to show.
QSize TextSizeNeeded(const QWidget* w);

// Grows the controls placed inside `form` (children first) to their texts. Room is opened as a
// band through the whole container: what lies right of a grown control moves right, what
// reaches across the band widens; the same for heights. `form` itself grows by what it needs.
// Returns how much it grew.
QSize FitToTexts(QWidget* form);

}  // namespace zoki
