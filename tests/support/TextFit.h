#pragma once
// Finds the operator-visible texts of a window that do not fit their controls.
#include <QStringList>

class QTableView;
class QWidget;

namespace zoki::test {

// One line per text that does not fit: "window/control: "text" needs WxH, has WxH".
// Labels (status panels among them; a word-wrapped label by the height of its lines), status-bar
// messages, buttons, check and radio boxes, group titles, LED captions and the titles and cells of
// grids are measured with their own fonts; hidden controls are skipped. A control that reaches
// out of one of its containers counts as cut off too.
QStringList TextsThatDoNotFit(QWidget* window);

// One line per column of the grid that is more than `slack` pixels wider than its title and its
// widest value need: room the columns after it could have had.
QStringList GridColumnsWiderThanTheirTexts(QTableView* grid, int slack);

}  // namespace zoki::test
