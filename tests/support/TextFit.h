#pragma once
// Finds the operator-visible texts of a window that do not fit their controls.
#include <QStringList>

class QWidget;

namespace zoki::test {

// One line per text that does not fit: "window/control: "text" needs WxH, has WxH".
// Labels (status panels among them), buttons, check and radio boxes, group titles and LED
// captions are measured with their own fonts; hidden controls and word-wrapped labels are skipped.
// A control that reaches out of one of its containers counts as cut off too.
QStringList TextsThatDoNotFit(QWidget* window);

}  // namespace zoki::test
